/*
 * Judges each band of each section against a peak-to-peak limit. A sample exceeds when its
 * magnitude is above half the limit. evaluateRun gives the exceeding share and groups the
 * exceeding samples into runs by position, taking the peak-to-peak value of the widest run.
 * judgeSections slices the positions and all four bands by the same sample spans, so each must
 * cover every section's samples. Ranges print through the caller's text function.
 */
#include "recording/section_judgement.h"

#include <algorithm>
#include <cmath>

namespace sundrel::recording {
namespace {

bool exceeds(double value, double limit) {
    // The test is strict: with a limit of 4, a sample of exactly ±2 does not exceed.
    return std::fabs(value) > limit / 2;
}

}  // namespace

double exceedRatio(std::span<const double> band, double limit) {
    if (band.empty()) {
        return 0.0;
    }
    const auto over = std::count_if(band.begin(), band.end(),
                                    [limit](double value) { return exceeds(value, limit); });
    return 100.0 * static_cast<double>(over) / static_cast<double>(band.size());
}

RunResult evaluateRun(std::span<const double> x, std::span<const double> positions, double limit) {
    RunResult result;
    const std::size_t count = x.size();
    if (count == 0) {
        return result;
    }
    // Indices of the exceeding samples, gathered without a branch per sample.
    std::vector<std::size_t> over(count);
    std::size_t runs = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Each index is written to slot runs, but runs only advances past exceeding samples, so
        // over[0..runs) ends up holding them in order.
        over[runs] = i;
        runs += exceeds(x[i], limit) ? 1 : 0;
    }
    over.resize(runs);
    result.ratio = 100.0 * static_cast<double>(runs) / static_cast<double>(count);
    // A single exceeding sample still counts in the ratio but forms no run, so peakToPeak stays 0.
    if (runs < 2) {
        return result;
    }

    // Split into runs at gaps wider than 1 m; the last exceeding sample always
    // joins the run open when it is reached. The widest run wins, the earliest
    // of equals.
    auto position = [&](std::size_t k) { return positions[over[k]]; };
    std::size_t open = 0;
    std::size_t bestFirst = 0;
    std::size_t bestLast = 0;
    // Starting below zero lets the first run win even when all its samples share one position.
    double bestSpan = -1.0;
    auto close = [&](std::size_t first, std::size_t last) {
        const double span = std::fabs(position(last) - position(first));
        if (span > bestSpan) {
            bestSpan = span;
            bestFirst = first;
            bestLast = last;
        }
    };
    for (std::size_t k = 1; k < runs; ++k) {
        if (k == runs - 1) {
            close(open, k);
        } else if (std::fabs(position(k) - position(k - 1)) > kRunGapM) {
            close(open, k - 1);
            open = k;
        }
    }
    // A one-sample run gives no peak-to-peak value, so judgeSections shows "-" for the band.
    if (bestFirst == bestLast) {
        return result;
    }

    // Example: run values 3 and 5 give 10 (twice the higher), -4 and -1 give 8 (twice |lowest|),
    // and -2 and 4 give 6.
    double highest = -100.0;
    double lowest = 100.0;
    for (std::size_t k = bestFirst; k <= bestLast; ++k) {
        highest = std::max(highest, x[over[k]]);
        lowest = std::min(lowest, x[over[k]]);
    }
    if (highest != lowest) {
        result.peakToPeak = highest - lowest;
    }
    if (highest > 0 && lowest > 0) {
        result.peakToPeak = 2 * highest;
    }
    if (highest <= 0 && lowest <= 0) {
        result.peakToPeak = 2 * std::fabs(lowest);
    }

    // The last section sample at the run's first and last positions.
    auto lastAt = [&](double where) {
        // Keeps the latest match, so a repeated position resolves to its last sample; the result
        // is 0 when nothing lies within 1 cm.
        std::size_t found = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (std::fabs(positions[i] - where) < kPositionMatchM) {
                found = i;
            }
        }
        return found;
    };
    result.runStart = lastAt(position(bestFirst));
    result.runEnd = lastAt(position(bestLast));
    return result;
}

std::vector<JudgedSection> judgeSections(std::span<const SampleSpan> sections,
                                         std::span<const double> positions,
                                         const std::array<std::span<const double>, 4>& bands,
                                         const std::array<double, 4>& limits,
                                         const WholeMetreText& text) {
    std::vector<JudgedSection> judged(sections.size());
    for (std::size_t s = 0; s < sections.size(); ++s) {
        const std::size_t first = sections[s].first;
        const std::size_t end = first + sections[s].count;  // one past the last
        // For the last section, end - 1 relies on a count of at least one.
        const std::size_t rangeEnd = s + 1 == sections.size() ? end - 1 : end;
        JudgedSection& section = judged[s];
        section.range = text(positions[first]) + "-->" + text(positions[rangeEnd]);
        const auto within = positions.subspan(first, end - first);
        for (std::size_t b = 0; b < bands.size(); ++b) {
            const RunResult run =
                evaluateRun(bands[b].subspan(first, end - first), within, limits[b]);
            JudgedBand& band = section.bands[b];
            band.ratio = static_cast<float>(run.ratio);
            band.peakToPeak = static_cast<float>(run.peakToPeak);
            band.where = "-";
            // runStart and runEnd are indices within the section, hence the offset by first; a run
            // whose two ends print alike is shown once.
            if (run.ratio != 0 && run.peakToPeak != 0) {
                const std::string from = text(positions[first + run.runStart]);
                const std::string to = text(positions[first + run.runEnd]);
                band.where = from == to ? from : from + "-->" + to;
            }
        }
    }
    return judged;
}

}  // namespace sundrel::recording
