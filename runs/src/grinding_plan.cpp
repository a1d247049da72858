/*
 * Turns a run library into a ranked grinding plan. makeGrindingPlan takes each line's km extent
 * over its runs, keeping only the lines in settings.lines when that list is not empty. For every
 * band with a positive limit it builds a section history and forecasts its growth. findStretches
 * keeps each rail of a stretch that stretchVerdict finds failing now or due soon. mergeIntoJobs
 * joins those stretches, line by line, into jobs across gaps shorter than joinGapM, widens short
 * jobs and ranks them, and per-line totals count the jobs and their length. Any library failure
 * ends the plan with the reason in `error`.
 */
#include "runs/grinding_plan.h"

#include <algorithm>
#include <map>

#include "assessment/growth_forecast.h"
#include "runs/section_history.h"
#include "runs/stretch_verdict.h"

namespace sundrel::runs {
namespace {

// A linear search keeps the first-seen order; the job's lists are sorted afterwards.
template <typename T>
void addOnce(std::vector<T>& values, const T& value) {
    if (std::find(values.begin(), values.end(), value) == values.end()) {
        values.push_back(value);
    }
}

// The stretches of one line and band to plan.
void findStretches(const SectionHistory& history, const PlanSettings& settings,
                   std::vector<PlannedStretch>& found) {
    // This limit is positive, because makeGrindingPlan only builds histories for bands whose limit
    // is above 0, so the division below is defined.
    const double limit = settings.limitMm[history.band];
    const std::vector<std::optional<double>> days = historyDays(history);
    for (const HistoryStretch& stretch : history.stretches) {
        for (const StretchForecast& forecast : stretch.forecasts) {
            StretchVerdict verdict = stretchVerdict(history, stretch, forecast, days, settings);
            const HistoryValue* latest = verdict.latest;
            const bool failsNow = verdict.failsNow;
            const bool dueSoon = verdict.dueSoon;
            const auto& crossing = forecast.growth.crossingDay;
            // A rail without data, or one that passes now and is not due soon, gives no stretch to
            // plan.
            if (latest == nullptr || (!failsNow && !dueSoon)) {
                continue;
            }
            PlannedStretch planned;
            planned.line = history.line;
            planned.side = forecast.side;
            planned.band = history.band;
            planned.fromM = stretch.fromM;
            planned.toM = stretch.toM;
            planned.valueMm = latest->peakToPeakMm;
            planned.failsNow = failsNow;
            // The crossing day is kept only when it is the reason for the entry, so a rail that
            // fails now without being due soon carries none.
            planned.crossingDay = dueSoon ? crossing : std::nullopt;
            // Severity is the excess relative to the limit: value 0.15 with limit 0.1 gives 0.5.
            // It is negative for a rail that is only due soon.
            planned.severity = (latest->peakToPeakMm - limit) / limit;
            // A rail that fails now but has no growth fit still names the run it failed in.
            planned.runs = failsNow && verdict.fitRuns.empty()
                               ? std::vector<std::int64_t>{history.runs[latest->run].id}
                               : std::move(verdict.fitRuns);
            found.push_back(std::move(planned));
        }
    }
}

// Ranks jobs: failing now first, the most severe first; then by the date
// they are forecast to fail.
bool before(const GrindJob& a, const GrindJob& b) {
    if (a.failsNow != b.failsNow) {
        return a.failsNow;
    }
    if (a.failsNow) {
        return a.severity > b.severity;
    }
    // Jobs without a forecast crossing sort after every dated one.
    return a.earliestCrossingDay.value_or(1e300) < b.earliestCrossingDay.value_or(1e300);
}

}  // namespace

std::vector<GrindJob> mergeIntoJobs(std::vector<PlannedStretch> stretches,
                                    const PlanSettings& settings) {
    // Sorting by line, then start, lets the merge below meet each line's stretches in position
    // order.
    std::sort(stretches.begin(), stretches.end(), [](const auto& a, const auto& b) {
        return a.line != b.line ? a.line < b.line : a.fromM < b.fromM;
    });
    std::vector<GrindJob> jobs;
    for (PlannedStretch& s : stretches) {
        const double low = std::min(s.fromM, s.toM);
        const double high = std::max(s.fromM, s.toM);
        // A new job starts at a new line, or when the stretch begins at least joinGapM after the
        // job's end. With joinGapM 200 and a job ending at 1000, a stretch from 1150 joins it and
        // one from 1200 opens a new job.
        if (jobs.empty() || jobs.back().line != s.line ||
            low - jobs.back().toM >= settings.joinGapM) {
            // The job opens at this stretch's low..high, with its other fields empty or at their
            // lowest, so the max and min below take the values of its stretches.
            jobs.push_back({s.line, low, high, 0, false, -1e300, std::nullopt, {}, {}, {}, {}});
        }
        GrindJob& job = jobs.back();
        job.toM = std::max(job.toM, high);
        job.failsNow = job.failsNow || s.failsNow;
        job.severity = std::max(job.severity, s.severity);
        if (s.crossingDay) {
            job.earliestCrossingDay =
                std::min(job.earliestCrossingDay.value_or(1e300), *s.crossingDay);
        }
        addOnce(job.rails, s.side);
        addOnce(job.bands, s.band);
        for (const std::int64_t run : s.runs) {
            addOnce(job.runs, run);
        }
        job.stretches.push_back(std::move(s));
    }
    for (GrindJob& job : jobs) {
        // A job shorter than a grinding train's least run is widened about
        // its middle.
        if (job.toM - job.fromM < settings.shortestJobM) {
            // For example, with shortestJobM 500 a job 1000..1100 has middle 1050 and becomes
            // 800..1300.
            const double middle = (job.fromM + job.toM) / 2;
            job.fromM = middle - settings.shortestJobM / 2;
            job.toM = middle + settings.shortestJobM / 2;
        }
        job.lengthM = job.toM - job.fromM;
        std::sort(job.rails.begin(), job.rails.end());
        std::sort(job.bands.begin(), job.bands.end());
        std::sort(job.runs.begin(), job.runs.end());
    }
    // A stable sort keeps equally ranked jobs in line and position order.
    std::stable_sort(jobs.begin(), jobs.end(), before);
    return jobs;
}

std::optional<GrindingPlan> makeGrindingPlan(RunLibrary& library, const PlanSettings& settings,
                                             std::string& error) {
    GrindingPlan plan;
    plan.settings = settings;
    error.clear();
    // An empty filter asks for every run, and a non-empty error marks a failed read.
    const std::vector<RunLibrary::RunSummary> runs = library.runs({}, &error);
    if (!error.empty()) {
        return std::nullopt;
    }
    // Each line's km extent over its runs.
    std::map<std::string, std::pair<double, double>> extents;
    for (const RunLibrary::RunSummary& run : runs) {
        if (!settings.lines.empty() && std::find(settings.lines.begin(), settings.lines.end(),
                                                 run.line) == settings.lines.end()) {
            continue;
        }
        const double low = std::min(run.startM, run.endM);
        const double high = std::max(run.startM, run.endM);
        // A line's first run sets its extent; each later run widens it.
        auto [at, added] = extents.emplace(run.line, std::pair{low, high});
        if (!added) {
            at->second.first = std::min(at->second.first, low);
            at->second.second = std::max(at->second.second, high);
        }
    }
    std::vector<PlannedStretch> stretches;
    for (const auto& [line, extent] : extents) {
        for (std::size_t band = 0; band < 4; ++band) {
            // The negated test also skips a NaN limit.
            if (!(settings.limitMm[band] > 0)) {
                continue;
            }
            // The history covers the line's whole extent; on failure `error` already holds the
            // reason.
            auto history = sectionHistory(library, line, extent.first, extent.second, band, error);
            if (!history) {
                return std::nullopt;
            }
            forecastHistory(*history, settings.limitMm[band]);
            // Each band of a line writes the same line's chainage here.
            plan.chainage[line] = history->chainage;
            findStretches(*history, settings, stretches);
        }
    }
    plan.jobs = mergeIntoJobs(std::move(stretches), settings);
    for (const GrindJob& job : plan.jobs) {
        // Totals are found per line by linear search, then sorted by line name.
        auto total = std::find_if(plan.totals.begin(), plan.totals.end(),
                                  [&](const LineTotal& t) { return t.line == job.line; });
        if (total == plan.totals.end()) {
            plan.totals.push_back({job.line, 0, 0});
            total = plan.totals.end() - 1;
        }
        ++total->jobs;
        total->lengthM += job.lengthM;
    }
    std::sort(plan.totals.begin(), plan.totals.end(),
              [](const LineTotal& a, const LineTotal& b) { return a.line < b.line; });
    return plan;
}

}  // namespace sundrel::runs
