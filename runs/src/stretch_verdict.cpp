/*
 * Gives a verdict for one stretch of a section's history on one rail side. historyDays turns each
 * run's start time into an optional day number once. stretchVerdict then indexes that list by the
 * run number stored in each value, so both functions must be given the same history.
 */
#include "runs/stretch_verdict.h"

namespace sundrel::runs {

std::vector<std::optional<double>> historyDays(const SectionHistory& history) {
    std::vector<std::optional<double>> days;
    days.reserve(history.runs.size());
    for (const HistoryRun& run : history.runs) {
        days.push_back(assessment::dayOfTime(run.startTime.c_str(), run.startTime.size()));
    }
    return days;
}

StretchVerdict stretchVerdict(const SectionHistory& history, const HistoryStretch& stretch,
                              const StretchForecast& forecast,
                              const std::vector<std::optional<double>>& days,
                              const PlanSettings& settings) {
    StretchVerdict verdict;
    for (const HistoryValue& v : stretch.values) {
        if (v.side != forecast.side) {
            continue;
        }
        // The last value of the forecast's side, in stretch order, becomes latest; runs dated on
        // or after the growth fit's first day are listed as fit runs.
        verdict.latest = &v;
        const std::optional<double>& day = days[v.run];
        if (day && *day >= forecast.growth.fromDay) {
            verdict.fitRuns.push_back(history.runs[v.run].id);
        }
    }
    if (verdict.latest == nullptr) {
        return verdict;
    }
    const double limit = settings.limitMm[history.band];
    // A window share, when present, is judged against the allowed share; otherwise the
    // peak-to-peak is judged against the band's limit.
    verdict.failsNow = verdict.latest->windowSharePercent
                           ? *verdict.latest->windowSharePercent > settings.allowedSharePercent
                           : verdict.latest->peakToPeakMm > limit;
    const auto& crossing = forecast.growth.crossingDay;
    verdict.dueSoon =
        forecast.growth.enough && crossing && *crossing <= settings.today + settings.horizonDays;
    return verdict;
}

}  // namespace sundrel::runs
