/*
 * Judges each band's roughness. A moving peak-to-peak over a window of set length is compared with
 * a limit, giving the share of samples above it for the whole run and for each section. Samples
 * above the limit are grouped into stretches that can be ranked by severity. assessBand turns the
 * window in mm into a half-width in samples from the average distance spacing, and skips the ends
 * affected by the band filter delay. It then runs movingPeakToPeak on the rest and passes the
 * result to judge. Defaults, record conversion and range checks for the settings sit alongside.
 */
#include "analysis/band_acceptance.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace sundrel::analysis {
namespace {

// The samples of a band that are filtered: not its zero ends.
struct ValidRange {
    std::size_t first = 0;
    std::size_t end = 0;  // one past the last
};

// With a delay of 10 and 100 samples, the range is [10, 90); with 20 or fewer samples, it is empty
// at {0, 0}.
ValidRange validRange(std::size_t n, std::size_t band) {
    const std::size_t delay = kBandFilterDelay[band];
    if (n <= 2 * delay) {
        return {};
    }
    return {delay, n - delay};
}

// This is the average spacing. abs() lets descending distances work. With fewer than two samples
// it returns 0, which makes the half-width 0.
double spacingMetres(std::span<const double> distances) {
    if (distances.size() < 2) {
        return 0;
    }
    return std::abs(distances.back() - distances.front()) /
           static_cast<double>(distances.size() - 1);
}

// Counts over [from, to). A limit of 0 or less means the band is not judged: it passes, with 0%
// share, though the largest peak-to-peak is still found. For example, 5 samples above the limit
// out of 200 give 2.5%, which passes when at most 2.5% is allowed.
BandAcceptance judge(std::span<const double> peakToPeak, std::size_t from, std::size_t to,
                     double windowMm, double limitMm, double allowedShare) {
    BandAcceptance result;
    result.windowMm = windowMm;
    result.limitMm = limitMm;
    result.judged = limitMm > 0;
    std::size_t exceeding = 0;
    for (std::size_t i = from; i < to; ++i) {
        result.largestPeakToPeakMm = std::max(result.largestPeakToPeakMm, peakToPeak[i]);
        // A window of exactly the limit does not exceed.
        if (result.judged && peakToPeak[i] > limitMm) {
            ++exceeding;
        }
    }
    // An empty or reversed range gives 0 samples and 0% rather than dividing by zero.
    result.samples = to > from ? to - from : 0;
    result.sharePercent = result.samples > 0 ? 100.0 * static_cast<double>(exceeding) /
                                                   static_cast<double>(result.samples)
                                             : 0;
    result.passes = !result.judged || result.sharePercent <= allowedShare;
    return result;
}

}  // namespace

AcceptanceSettings defaultAcceptanceSettings() {
    AcceptanceSettings settings;
    for (std::size_t band = 0; band < 4; ++band) {
        settings.windowMm[band] = core::kDefaultAcceptanceWindowMm[band];
        settings.limitMm[band] = core::kDefaultAcceptanceLimitMm[band];
    }
    settings.allowedSharePercent = core::kDefaultAcceptanceAllowedShare;
    return settings;
}

AcceptanceSettings acceptanceSettingsOf(const core::SettingsRecord& settings) {
    AcceptanceSettings acceptance;
    acceptance.windowMm = {settings.dAccWindow30_100, settings.dAccWindow100_300,
                           settings.dAccWindow300_1000, settings.dAccWindow1000_3000};
    acceptance.limitMm = {settings.dAccLimit30_100, settings.dAccLimit100_300,
                          settings.dAccLimit300_1000, settings.dAccLimit1000_3000};
    acceptance.allowedSharePercent = settings.dAccAllowedShare;
    return acceptance;
}

void storeAcceptanceSettings(const AcceptanceSettings& acceptance, core::SettingsRecord& settings) {
    settings.dAccWindow30_100 = acceptance.windowMm[0];
    settings.dAccWindow100_300 = acceptance.windowMm[1];
    settings.dAccWindow300_1000 = acceptance.windowMm[2];
    settings.dAccWindow1000_3000 = acceptance.windowMm[3];
    settings.dAccLimit30_100 = acceptance.limitMm[0];
    settings.dAccLimit100_300 = acceptance.limitMm[1];
    settings.dAccLimit300_1000 = acceptance.limitMm[2];
    settings.dAccLimit1000_3000 = acceptance.limitMm[3];
    settings.dAccAllowedShare = acceptance.allowedSharePercent;
}

// Windows must be 20–100000 mm, limits 0–10 mm and the share 0–100%. The negated tests also reject
// NaN, and the first failing band is reported.
std::optional<std::string> acceptanceSettingsProblem(const AcceptanceSettings& settings) {
    static constexpr const char* kBands[4] = {"30-100mm", "100-300mm", "300-1000mm", "1000-3000mm"};
    for (std::size_t band = 0; band < 4; ++band) {
        if (!(settings.windowMm[band] >= 20 && settings.windowMm[band] <= 100000)) {
            return std::string(kBands[band]) + "波段验收窗长设置不合理！";
        }
        if (!(settings.limitMm[band] >= 0 && settings.limitMm[band] <= 10)) {
            return std::string(kBands[band]) + "波段验收限值设置不合理！";
        }
    }
    if (!(settings.allowedSharePercent >= 0 && settings.allowedSharePercent <= 100)) {
        return std::string("允许超限比例设置不合理！");
    }
    return std::nullopt;
}

// Each output i is max minus min over [i−halfWidth, i+halfWidth], clipped to the ends. For
// example, {1,3,2} with half-width 1 gives {2,2,1}. Each sample enters and leaves each deque at
// most once, so the whole pass is linear.
std::vector<double> movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth) {
    const std::size_t n = signal.size();
    std::vector<double> result(n);
    // Indices of candidates for the window's maximum (values falling) and
    // minimum (values rising); the front is the extreme.
    std::deque<std::size_t> highs;
    std::deque<std::size_t> lows;
    std::size_t next = 0;  // the next sample to enter a window
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t last = std::min(n - 1, i + halfWidth);
        // next only moves forward, so each sample is pushed once, as soon as the window of some i
        // first reaches it.
        for (; next <= last; ++next) {
            while (!highs.empty() && signal[highs.back()] <= signal[next]) {
                highs.pop_back();
            }
            highs.push_back(next);
            while (!lows.empty() && signal[lows.back()] >= signal[next]) {
                lows.pop_back();
            }
            lows.push_back(next);
        }
        const std::size_t first = i > halfWidth ? i - halfWidth : 0;
        // Neither deque can empty here, because the last sample pushed is at or after i, which is
        // at or after first.
        while (highs.front() < first) {
            highs.pop_front();
        }
        while (lows.front() < first) {
            lows.pop_front();
        }
        result[i] = signal[highs.front()] - signal[lows.front()];
    }
    return result;
}

BandAssessment assessBand(std::span<const double> signal, std::span<const double> distances,
                          std::span<const recording::SampleSpan> sections, std::size_t band,
                          const AcceptanceSettings& settings) {
    BandAssessment assessment;
    const double windowMm = settings.windowMm[band];
    const double limitMm = settings.limitMm[band];
    const double allowed = settings.allowedSharePercent;
    // Only as many samples as both spans share are assessed.
    const ValidRange valid = validRange(std::min(signal.size(), distances.size()), band);
    const double spacingMm = spacingMetres(distances) * 1000;
    // For example, a 1000 mm window with 250 mm spacing gives a half-width of 2, a window of 5
    // samples; with zero spacing each value becomes 0.
    const std::size_t halfWidth =
        spacingMm > 0 ? static_cast<std::size_t>(std::llround(windowMm / 2 / spacingMm)) : 0;

    // Samples outside the valid range stay 0 and are left out of every judgement.
    std::vector<double> peakToPeak(signal.size(), 0.0);
    if (valid.end > valid.first) {
        const std::vector<double> inside =
            movingPeakToPeak(signal.subspan(valid.first, valid.end - valid.first), halfWidth);
        std::copy(inside.begin(), inside.end(),
                  peakToPeak.begin() + static_cast<std::ptrdiff_t>(valid.first));
    }
    assessment.run = judge(peakToPeak, valid.first, valid.end, windowMm, limitMm, allowed);
    // Each section is clipped to the valid range; a section wholly outside it gets an empty
    // judgement with 0 samples.
    for (const recording::SampleSpan& section : sections) {
        const std::size_t from = std::max(section.first, valid.first);
        const std::size_t to = std::min(section.first + section.count, valid.end);
        assessment.sections.push_back(
            judge(peakToPeak, from, std::max(from, to), windowMm, limitMm, allowed));
    }
    // An unjudged band makes no stretches; the severity below would otherwise divide by a limit of
    // zero or less.
    if (limitMm <= 0) {
        return assessment;
    }
    // Runs of exceeding samples, joined across gaps shorter than one window.
    const std::size_t window = 2 * halfWidth + 1;
    GrindStretch* open = nullptr;
    std::size_t openLast = 0;
    for (std::size_t i = valid.first; i < valid.end; ++i) {
        if (!(peakToPeak[i] > limitMm)) {
            continue;
        }
        // A gap of a full window or more starts a new stretch. With a window of 5, exceeding
        // samples at 10 and 14 join, while 10 and 15 split.
        if (open == nullptr || i - openLast >= window) {
            assessment.stretches.push_back({band, distances[i], distances[i], 0, 0, 0});
            // push_back may move the vector, but open is taken again right after it, so the
            // pointer stays valid.
            open = &assessment.stretches.back();
        }
        open->endM = distances[i];
        open->largestPeakToPeakMm = std::max(open->largestPeakToPeakMm, peakToPeak[i]);
        openLast = i;
    }
    for (GrindStretch& stretch : assessment.stretches) {
        stretch.lengthM = std::abs(stretch.endM - stretch.startM);
        // Severity is the relative excess over the limit: a largest value of 1.5 against a limit
        // of 1.0 gives 0.5.
        stretch.severity = (stretch.largestPeakToPeakMm - limitMm) / limitMm;
    }
    return assessment;
}

// Stretches of equal severity keep their previous relative order.
void sortBySeverity(std::vector<GrindStretch>& stretches) {
    std::stable_sort(
        stretches.begin(), stretches.end(),
        [](const GrindStretch& a, const GrindStretch& b) { return a.severity > b.severity; });
}

}  // namespace sundrel::analysis
