#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "runs/grinding_plan.h"
#include "runs/section_history.h"

namespace sundrel::runs {

// One rail of one stretch judged as the plan judges it: by its latest run,
// and by its growth since its last grind.
struct StretchVerdict {
    const HistoryValue* latest = nullptr;  // the rail's latest value; none: no data
    bool failsNow = false;                 // the latest run fails its acceptance
    bool dueSoon = false;                  // forecast to fail within the horizon
    std::vector<std::int64_t> fitRuns;     // the runs the growth fit rests on
};

// Each run's day (days since 1970-01-01), worked out once for every stretch.
std::vector<std::optional<double>> historyDays(const SectionHistory& history);

// `forecast` is one of the stretch's (forecastHistory); `days` the history's.
StretchVerdict stretchVerdict(const SectionHistory& history, const HistoryStretch& stretch,
                              const StretchForecast& forecast,
                              const std::vector<std::optional<double>>& days,
                              const PlanSettings& settings);

}  // namespace sundrel::runs
