#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "chainage/chainage_table.h"
#include "recording/sensor_frame.h"
#include "runs/run_library.h"

namespace sundrel::runs {

// What the plan takes in: which lines, how far ahead, how stretches merge
// into jobs, and the limits they are judged by.
struct PlanSettings {
    std::vector<std::string> lines;   // none: every line in the library
    double horizonDays = 180;         // forecast to fail within this many days
    double joinGapM = 50;             // stretches closer than this are one job
    double shortestJobM = 100;        // a shorter job is widened to this
    std::array<double, 4> limitMm{};  // per band; 0: the band is not planned
    double allowedSharePercent = 5;   // a stretch fails now beyond this share
    double today = 0;                 // days since 1970-01-01 (UTC)
};

// A 100 m stretch of one rail and band that fails now or is forecast to.
struct PlannedStretch {
    std::string line;
    recording::RailSide side = recording::RailSide::None;
    std::size_t band = 0;
    double fromM = 0;
    double toM = 0;
    double valueMm = 0;  // the latest run's largest window value
    bool failsNow = false;
    std::optional<double> crossingDay;  // when forecast, days since 1970-01-01
    double severity = 0;                // (value - limit) / limit
    std::vector<std::int64_t> runs;     // the runs it rests on
};

// Stretches merged into one job: one line, one km range, the rails and
// bands it grinds.
struct GrindJob {
    std::string line;
    double fromM = 0;
    double toM = 0;
    double lengthM = 0;
    bool failsNow = false;                      // some stretch fails now
    double severity = 0;                        // the largest of its stretches'
    std::optional<double> earliestCrossingDay;  // of the stretches forecast
    std::vector<recording::RailSide> rails;
    std::vector<std::size_t> bands;
    std::vector<std::int64_t> runs;
    std::vector<PlannedStretch> stretches;
};

struct LineTotal {
    std::string line;
    std::size_t jobs = 0;
    double lengthM = 0;
};

// The jobs in the order to grind: those failing now by severity, then those
// forecast by date; totals per line.
struct GrindingPlan {
    PlanSettings settings;
    std::vector<GrindJob> jobs;
    std::vector<LineTotal> totals;
    std::map<std::string, chainage::ChainageTable> chainage;  // each line's: its posts
};

// The plan over the library's lines: each line's runs traced per 100 m
// stretch and band, the stretches whose latest run fails or whose growth
// since its last grind reaches the limit within the horizon, merged into
// jobs. None, with the reason, when the library cannot be read.
std::optional<GrindingPlan> makeGrindingPlan(RunLibrary& library, const PlanSettings& settings,
                                             std::string& error);

// Merges stretches (of one line) into jobs and ranks them; what
// makeGrindingPlan does once the stretches are found.
std::vector<GrindJob> mergeIntoJobs(std::vector<PlannedStretch> stretches,
                                    const PlanSettings& settings);

}  // namespace sundrel::runs
