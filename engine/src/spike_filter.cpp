#include "spike_filter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

#include "gap_filling.h"
#include "running_median.h"

namespace kestova {

SpikeList findSpikes(std::span<const double> samples) {
    SpikeList found;
    const std::size_t width = 2 * kMedianHalfWidth + 1;
    if (samples.size() < width) {
        return found;
    }
    const std::size_t lowerQuartile = width / 4;
    const std::size_t upperQuartile = width - 1 - width / 4;
    // The neighbour test costs nothing and most samples fail it, so it comes
    // first: a window is sorted only for the samples that pass it.
    SortedWindow windows(samples, width);
    for (std::size_t i = kMedianHalfWidth; i + kMedianHalfWidth < samples.size(); ++i) {
        const double sample = samples[i];
        if (!(std::fabs(sample - (samples[i - 1] + samples[i + 1]) / 2) > kSpikeToleranceMm)) {
            continue;
        }
        const std::span<const double> sorted = windows.at(i - kMedianHalfWidth);
        const double median = sorted[kMedianHalfWidth];
        if (!(std::fabs(median - sample) > kSpikeToleranceMm)) {
            continue;
        }
        const double q1 = sorted[lowerQuartile];
        const double q3 = sorted[upperQuartile];
        const double reach = kSpikeFenceFactor * (q3 - q1);
        if (sample > q3 + reach || sample < q1 - reach) {
            found.at.push_back(i);
            found.medians.push_back(median);
        }
    }
    return found;
}

namespace {

// The glitches of one block [block, end) against the model fitted around
// it: the samples that miss what the model predicts by more than the
// threshold and more than their neighbours do, appended to `found`.
// `misfit` and `spread` are the caller's, kept from block to block.
void blockGlitches(std::span<const double> samples, const std::vector<std::uint8_t>& clean,
                   const GapModel& model, std::size_t block, std::size_t end,
                   std::vector<double>& misfit, std::vector<double>& spread,
                   std::vector<std::size_t>& found) {
    misfit.assign(end - block, 0.0);
    model.misfits(samples, block, end, misfit);
    // A sample beside one that is not finite has no misfit to speak of
    // (and NaN would break the ordering below).
    for (std::size_t i = block; i < end; ++i) {
        if (!clean[i] || !std::isfinite(misfit[i - block])) {
            misfit[i - block] = 0;
        }
    }
    // The misfits' median and median absolute deviation: the model's
    // bias and its noise, whatever a few glitches do to the mean.
    // Every fourth misfit tells them well enough, at a quarter of the cost.
    spread.clear();
    for (std::size_t k = 0; k < misfit.size(); k += 4) {
        spread.push_back(misfit[k]);
    }
    const auto middle = spread.begin() + static_cast<std::ptrdiff_t>(spread.size() / 2);
    std::nth_element(spread.begin(), middle, spread.end());
    const double bias = *middle;
    for (double& d : spread) {
        d = std::fabs(d - bias);
    }
    std::nth_element(spread.begin(), middle, spread.end());
    // The median absolute deviation of Gaussian noise is 0.6745 sigma.
    const double sigma = *middle / 0.6745;
    const double threshold = std::max(kGlitchSigmas * sigma, kGlitchFloorMm);
    auto away = [&](std::size_t i) { return std::fabs(misfit[i - block] - bias); };
    for (std::size_t i = block; i < end; ++i) {
        const double d = away(i);
        if (!(d > threshold)) {
            continue;
        }
        // A glitch also throws off the prediction of its neighbours, by
        // less: only the sample that misfits most is the glitch.
        const bool peak = (i == block || d >= away(i - 1)) && (i + 1 == end || d >= away(i + 1));
        if (peak) {
            found.push_back(i);
        }
    }
}

// Adds the glitches `found` (ascending) to `spikes`, each with the median of
// its window, keeping the list in ascending order.
void joinGlitches(std::span<const double> samples, const std::vector<std::size_t>& found,
                  SpikeList& spikes) {
    std::vector<std::pair<std::size_t, double>> all;
    for (std::size_t k = 0; k < spikes.at.size(); ++k) {
        all.emplace_back(spikes.at[k], spikes.medians[k]);
    }
    for (std::size_t i : found) {
        std::array<double, 2 * kMedianHalfWidth + 1> window{};
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(i - kMedianHalfWidth),
                    window.size(), window.begin());
        std::nth_element(window.begin(), window.begin() + kMedianHalfWidth, window.end());
        all.emplace_back(i, window[kMedianHalfWidth]);
    }
    std::sort(all.begin(), all.end());
    spikes.at.clear();
    spikes.medians.clear();
    for (const auto& [at, median] : all) {
        spikes.at.push_back(at);
        spikes.medians.push_back(median);
    }
}

}  // namespace

void addGlitches(std::span<const double> samples, SpikeList& spikes,
                 std::span<const std::size_t> near) {
    const std::size_t n = samples.size();
    const std::size_t width = 2 * kMedianHalfWidth + 1;
    if (n < width) {
        return;
    }
    // The model fits only on samples that are no spike yet.
    std::vector<std::uint8_t> clean(n);
    for (std::size_t i = 0; i < n; ++i) {
        clean[i] = std::isfinite(samples[i]) ? 1 : 0;
    }
    for (std::size_t at : spikes.at) {
        clean[at] = 0;
    }
    std::vector<std::size_t> found;
    std::vector<double> misfit;
    std::vector<double> spread;
    const std::size_t firstChangeable = kMedianHalfWidth;
    const std::size_t lastChangeable = n - 1 - kMedianHalfWidth;
    for (std::size_t block = firstChangeable; block <= lastChangeable; block += kGlitchBlock) {
        const std::size_t end = std::min(lastChangeable + 1, block + kGlitchBlock);
        if (!near.empty()) {
            const auto next = std::lower_bound(near.begin(), near.end(), block);
            if (next == near.end() || *next >= end) {
                continue;
            }
        }
        // A block holds 64 equations per coefficient: the model needs no
        // more than the block and its edges.
        const std::size_t lo = block > kGapModelOrder ? block - kGapModelOrder : 0;
        const std::size_t hi = std::min(n - 1, end - 1 + kGapModelOrder);
        GapModel model;
        if (fitGapModel(samples, clean, lo, hi, model)) {
            blockGlitches(samples, clean, model, block, end, misfit, spread, found);
        }
    }
    if (!found.empty()) {
        joinGlitches(samples, found, spikes);
    }
}

namespace {

// Replaces `spikes` (found on the input) and the glitches found around them.
void replaceSpikesAndGlitches(std::span<double> samples, SpikeList spikes) {
    // Beside a spike the model's predictions see its median, not the spike.
    // Only spikes change from here on, and fillGaps starts every gap from
    // its median again.
    for (std::size_t k = 0; k < spikes.at.size(); ++k) {
        samples[spikes.at[k]] = spikes.medians[k];
    }
    addGlitches(samples, spikes);
    fillGaps(samples, spikes.at, spikes.medians);
    // A glitch right beside another misfits less than it and waits for the
    // next look, once its neighbour is filled; then all gaps are filled again
    // together, since the new one spoilt its neighbour's filling.
    std::vector<std::size_t> previous = spikes.at;
    for (int look = 1; !previous.empty() && look < kGlitchLooks; ++look) {
        const std::vector<std::size_t> known = spikes.at;
        addGlitches(samples, spikes, previous);
        previous.clear();
        std::set_difference(spikes.at.begin(), spikes.at.end(), known.begin(), known.end(),
                            std::back_inserter(previous));
        if (!previous.empty()) {
            fillGaps(samples, spikes.at, spikes.medians);
        }
    }
}

}  // namespace

void removeSpikes(std::span<double> samples) {
    // Every window is taken over the input, never over corrected samples: the
    // spikes are all found before the first is replaced.
    replaceSpikesAndGlitches(samples, findSpikes(samples));
}

void removeGlitches(std::span<double> samples) {
    replaceSpikesAndGlitches(samples, SpikeList{});
}

}  // namespace kestova
