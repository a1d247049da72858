#include "assessment/band_acceptance.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace sundrel::assessment {
namespace {

// The samples of a band that are filtered: not its zero ends.
struct ValidRange {
    std::size_t first = 0;
    std::size_t end = 0;  // one past the last
};

ValidRange validRange(std::size_t n, std::size_t band) {
    const std::size_t delay = kBandFilterDelay[band];
    if (n <= 2 * delay) {
        return {};
    }
    return {delay, n - delay};
}

double spacingMetres(std::span<const double> distances) {
    if (distances.size() < 2) {
        return 0;
    }
    return std::abs(distances.back() - distances.front()) /
           static_cast<double>(distances.size() - 1);
}

// Counts gathered over some samples, and what they make.
struct Tally {
    std::size_t samples = 0;
    std::size_t exceeding = 0;
    double largest = 0;

    BandAcceptance judge(double windowMm, double limitMm, double allowedShare) const {
        BandAcceptance result;
        result.windowMm = windowMm;
        result.limitMm = limitMm;
        result.judged = limitMm > 0;
        result.samples = samples;
        result.largestPeakToPeakMm = largest;
        result.sharePercent =
            samples > 0 && result.judged
                ? 100.0 * static_cast<double>(exceeding) / static_cast<double>(samples)
                : 0;
        result.passes = !result.judged || result.sharePercent <= allowedShare;
        return result;
    }
};

}  // namespace

AcceptanceSettings defaultAcceptanceSettings() {
    AcceptanceSettings settings;
    settings.windowMm = kDefaultWindowMm;
    settings.limitMm = kDefaultLimitMm;
    settings.allowedSharePercent = kDefaultAllowedSharePercent;
    return settings;
}

std::optional<std::string> acceptanceSettingsProblem(const AcceptanceSettings& settings) {
    static constexpr const char* kBands[4] = {"30-100mm", "100-300mm", "300-1000mm", "1000-3000mm"};
    for (std::size_t band = 0; band < 4; ++band) {
        if (!(settings.windowMm[band] >= kWindowRangeMm.min &&
              settings.windowMm[band] <= kWindowRangeMm.max)) {
            return std::string(kBands[band]) + "波段验收窗长设置不合理！";
        }
        if (!(settings.limitMm[band] >= kLimitRangeMm.min &&
              settings.limitMm[band] <= kLimitRangeMm.max)) {
            return std::string(kBands[band]) + "波段验收限值设置不合理！";
        }
    }
    if (!(settings.allowedSharePercent >= kAllowedShareRangePercent.min &&
          settings.allowedSharePercent <= kAllowedShareRangePercent.max)) {
        return std::string("允许超限比例设置不合理！");
    }
    return std::nullopt;
}

void movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth,
                      std::span<double> result) {
    // Van Herk / Gil-Werman: the signal, padded by halfWidth on both sides
    // with values that never win, is cut into blocks of one window; within
    // each block a running extreme from the right is kept, and one from the
    // left is carried along. A window spans the tail of one block and the
    // head of the next: its extreme is the better of the two running values
    // at its ends. Two straight passes, whatever the window.
    const std::size_t n = std::min(signal.size(), result.size());
    if (n == 0) {
        return;
    }
    const std::size_t half = std::min(halfWidth, n);
    const std::size_t window = 2 * half + 1;
    const std::size_t padded = n + 2 * half;
    const double inf = std::numeric_limits<double>::infinity();
    const auto high = [&](std::size_t j) {
        return j >= half && j - half < n ? signal[j - half] : -inf;
    };
    const auto low = [&](std::size_t j) {
        return j >= half && j - half < n ? signal[j - half] : inf;
    };
    // Kept between calls: fresh pages of a record's size cost more than the passes.
    thread_local std::vector<double> highFromRight;
    thread_local std::vector<double> lowFromRight;
    highFromRight.resize(padded);
    lowFromRight.resize(padded);
    std::size_t blockStart = (padded - 1) / window * window;  // of the last block
    for (std::size_t j = padded; j-- > 0;) {
        if (j + 1 == padded || j + 1 == blockStart) {
            if (j + 1 == blockStart) {
                blockStart -= window;
            }
            highFromRight[j] = high(j);
            lowFromRight[j] = low(j);
        } else {
            highFromRight[j] = std::max(high(j), highFromRight[j + 1]);
            lowFromRight[j] = std::min(low(j), lowFromRight[j + 1]);
        }
    }
    // From the left, carried: sample i's window is padded[i .. i + window - 1],
    // and its last index moves on by one with i.
    double highFromLeft = -inf;
    double lowFromLeft = inf;
    std::size_t inBlock = 0;  // place of the window's last index in its block
    const auto advance = [&](std::size_t last) {
        highFromLeft = inBlock == 0 ? high(last) : std::max(highFromLeft, high(last));
        lowFromLeft = inBlock == 0 ? low(last) : std::min(lowFromLeft, low(last));
        inBlock = inBlock + 1 == window ? 0 : inBlock + 1;
    };
    for (std::size_t last = 0; last + 1 < window; ++last) {
        advance(last);
    }
    for (std::size_t i = 0; i < n; ++i) {
        advance(i + window - 1);
        result[i] =
            std::max(highFromRight[i], highFromLeft) - std::min(lowFromRight[i], lowFromLeft);
    }
}

std::vector<double> movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth) {
    std::vector<double> result(signal.size());
    movingPeakToPeak(signal, halfWidth, result);
    return result;
}

BandAssessment assessBand(std::span<const double> signal, std::span<const double> distances,
                          std::span<const recording::SampleSpan> sections, std::size_t band,
                          const AcceptanceSettings& settings) {
    BandAssessment assessment;
    const double windowMm = settings.windowMm[band];
    const double limitMm = settings.limitMm[band];
    const double allowed = settings.allowedSharePercent;
    const ValidRange valid = validRange(std::min(signal.size(), distances.size()), band);
    const double spacingMm = spacingMetres(distances) * 1000;
    const std::size_t halfWidth =
        spacingMm > 0 ? static_cast<std::size_t>(std::llround(windowMm / 2 / spacingMm)) : 0;
    const std::size_t window = 2 * halfWidth + 1;
    // A limit of 0 judges nothing: no sample exceeds it.
    const double limit = limitMm > 0 ? limitMm : std::numeric_limits<double>::infinity();

    // Kept between calls: fresh pages of a record's size cost more than the passes.
    thread_local std::vector<double> peakToPeak;
    peakToPeak.resize(signal.size());
    if (valid.end > valid.first) {
        const std::size_t count = valid.end - valid.first;
        movingPeakToPeak(signal.subspan(valid.first, count), halfWidth,
                         std::span<double>(peakToPeak).subspan(valid.first, count));
    }
    // One pass over the filtered samples, section by section (the sections
    // cut the record without gap or overlap): their tallies, the run's as
    // their sum, and the stretches, joined across gaps shorter than a window.
    Tally run;
    GrindStretch* open = nullptr;
    std::size_t openLast = 0;
    for (const recording::SampleSpan& section : sections) {
        const std::size_t from = std::max(section.first, valid.first);
        const std::size_t to = std::max(from, std::min(section.first + section.count, valid.end));
        Tally tally;
        tally.samples = to - from;
        for (std::size_t i = from; i < to; ++i) {
            const double value = peakToPeak[i];
            tally.largest = std::max(tally.largest, value);
            // A window of exactly the limit does not exceed.
            if (!(value > limit)) {
                continue;
            }
            ++tally.exceeding;
            if (open == nullptr || i - openLast >= window) {
                assessment.stretches.push_back({band, distances[i], distances[i], 0, 0, 0});
                open = &assessment.stretches.back();
            }
            open->endM = distances[i];
            open->largestPeakToPeakMm = std::max(open->largestPeakToPeakMm, value);
            openLast = i;
        }
        assessment.sections.push_back(tally.judge(windowMm, limitMm, allowed));
        run.samples += tally.samples;
        run.exceeding += tally.exceeding;
        run.largest = std::max(run.largest, tally.largest);
    }
    assessment.run = run.judge(windowMm, limitMm, allowed);
    for (GrindStretch& stretch : assessment.stretches) {
        stretch.lengthM = std::abs(stretch.endM - stretch.startM);
        stretch.severity = (stretch.largestPeakToPeakMm - limitMm) / limitMm;
    }
    return assessment;
}

void sortBySeverity(std::vector<GrindStretch>& stretches) {
    std::stable_sort(
        stretches.begin(), stretches.end(),
        [](const GrindStretch& a, const GrindStretch& b) { return a.severity > b.severity; });
}

}  // namespace sundrel::assessment
