#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "assessment/growth_forecast.h"
#include "assessment/window_statistic.h"
#include "runs/run_library.h"

namespace sundrel::runs {

// One stored run as a point in time.
struct HistoryRun {
    std::int64_t id = 0;
    std::string startTime;  // "YYYYMMDDhhmmss"
    // The statistic its window values are: runs judged by another one are
    // not points of the same growth.
    assessment::WindowStatistic statistic = assessment::WindowStatistic::Range;
};

// What one run measured on one 100 m stretch of one rail.
struct HistoryValue {
    std::size_t run = 0;  // index into SectionHistory::runs
    recording::RailSide side = recording::RailSide::None;
    double peakToPeakMm = 0;  // the largest window value (its run's statistic)
    std::optional<double> windowSharePercent;
};

// How one rail's corrugation grows on a stretch (forecastHistory).
struct StretchForecast {
    recording::RailSide side = recording::RailSide::None;
    assessment::GrowthForecast growth;
};

struct HistoryStretch {
    double fromM = 0;  // fromM + 100 k .. + 100 of the range asked for
    double toM = 0;
    std::vector<HistoryValue> values;        // by start time, left before right
    std::vector<StretchForecast> forecasts;  // per rail measured, once forecast
};

// Every run of a line over a km range, as a time series per 100 m stretch
// for one band: the stretches are counted from `fromM` on, a stored section
// counts for the stretch its middle lies in (the largest where several do).
// Only the stretches from the first to the last that a stored section
// counts for are kept: their number follows what the library holds, never
// the range asked for.
struct SectionHistory {
    std::string line;
    std::size_t band = 0;
    std::vector<HistoryRun> runs;  // by start time
    std::vector<HistoryStretch> stretches;
    chainage::ChainageTable chainage;  // the line's: what the positions read as
    double limitMm = 0;                // the acceptance limit the forecasts reach for; 0: none
};

// None, with the reason in `error`, for a range that is not finite or lies
// beyond ±10 000 km (--to 1e300), a band outside 0..3, or a library that
// cannot be read or is damaged.
std::optional<SectionHistory> sectionHistory(RunLibrary& library, const std::string& line,
                                             double fromM, double toM, std::size_t band,
                                             std::string& error);

// Each stretch's growth per rail, fitted on its runs since its last grind
// that were judged by the statistic of its latest run, and when it reaches
// `limitMm` (the band's acceptance limit; 0: none).
void forecastHistory(SectionHistory& history, double limitMm);

}  // namespace sundrel::runs
