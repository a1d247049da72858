/*
 * Judges each band of a rail signal against its acceptance window, limit and allowed share.
 * assessBand drops the band's filter delay at both ends, turns the window length in millimetres
 * into a half width in samples from the mean sample spacing, and reads the window statistic over
 * the remaining samples in track order. It walks the sections in one pass, tallying per section
 * and for the whole run how many samples exceed the limit. Exceeding samples are gathered into
 * grind stretches, and Tally::judge turns each tally into a BandAcceptance.
 */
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

// A record no longer than twice the band's delay has no filtered samples and gets the empty range
// {0, 0}; for example, a delay of 50 over 1000 samples gives [50, 950).
ValidRange validRange(std::size_t n, std::size_t band) {
    const std::size_t delay = kBandFilterDelay[band];
    if (n <= 2 * delay) {
        return {};
    }
    return {delay, n - delay};
}

// The mean step is the end-to-end distance over n - 1 gaps: 0 to 2.0 m over 5 samples gives 0.5 m.
// With fewer than two samples it is 0, which gives assessBand a half width of 0.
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

    // An unjudged limit (0 or less) always passes with a share of 0; otherwise, for example, 30
    // exceeding samples out of 1000 give 3 %, which passes if the allowed share is at least 3.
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
    settings.statistic = WindowStatistic::MeanValleyDepth;
    settings.preset = AcceptancePreset::ShippedTable;
    return settings;
}

// Reports only the first problem, band by band with the window checked before the limit. The
// negated range tests also reject NaN.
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

BandAssessment assessBand(std::span<const double> signal, std::span<const double> distances,
                          std::span<const recording::SampleSpan> sections, std::size_t band,
                          const AcceptanceSettings& settings) {
    BandAssessment assessment;
    const double windowMm = settings.windowMm[band];
    const double limitMm = settings.limitMm[band];
    const double allowed = settings.allowedSharePercent;
    const ValidRange valid = validRange(std::min(signal.size(), distances.size()), band);
    const double spacingMm = spacingMetres(distances) * 1000;
    // A 300 mm window at a 25 mm spacing gives 300 / 2 / 25 = 6, so the window is 13 samples.
    const std::size_t halfWidth =
        spacingMm > 0 ? static_cast<std::size_t>(std::llround(windowMm / 2 / spacingMm)) : 0;
    const std::size_t window = 2 * halfWidth + 1;
    // A limit of 0 judges nothing: no sample exceeds it.
    const double limit = limitMm > 0 ? limitMm : std::numeric_limits<double>::infinity();

    // The filtered samples' window statistic, read in track order.
    WindowStatisticReader peakToPeak(
        settings.statistic, signal.subspan(valid.first, valid.end - valid.first), halfWidth);
    // One pass over the filtered samples, section by section (the sections
    // cut the record without gap or overlap): their tallies, the run's as
    // their sum, and the stretches, joined across gaps shorter than a window.
    Tally run;
    GrindStretch* open = nullptr;
    std::size_t openLast = 0;
    for (const recording::SampleSpan& section : sections) {
        const std::size_t from = std::max(section.first, valid.first);
        // Clipped to the filtered range; `to` is never below `from`, so a section lying wholly in
        // the trimmed ends counts 0 samples instead of wrapping.
        const std::size_t to = std::max(from, std::min(section.first + section.count, valid.end));
        Tally tally;
        tally.samples = to - from;
        for (std::size_t i = from; i < to; ++i) {
            // The reader covers only the filtered subspan, so its index is offset by valid.first.
            const double value = peakToPeak(i - valid.first);
            tally.largest = std::max(tally.largest, value);
            // A window of exactly the limit does not exceed.
            if (!(value > limit)) {
                continue;
            }
            ++tally.exceeding;
            // `open` carries over between sections, so a stretch can span a section boundary. With
            // a 13-sample window and the last exceeding sample at 100, a sample at 112 joins the
            // stretch and one at 113 starts a new one. `open` is always re-pointed at the back
            // element right after push_back.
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
        // A zero limit is read as infinite, so no stretch exists and this never divides by zero. A
        // peak of 0.15 mm against a 0.1 mm limit gives a severity of 0.5.
        stretch.severity = (stretch.largestPeakToPeakMm - limitMm) / limitMm;
    }
    return assessment;
}

void sortBySeverity(std::vector<GrindStretch>& stretches) {
    // The stable sort keeps the existing band and track order among stretches of equal severity.
    std::stable_sort(
        stretches.begin(), stretches.end(),
        [](const GrindStretch& a, const GrindStretch& b) { return a.severity > b.severity; });
}

}  // namespace sundrel::assessment
