#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runs/run_comparison.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

// Who ground and who accepts, for the sheet's header and signatures.
struct SheetPeople {
    std::string unit;       // 打磨单位
    std::string crew;       // 作业班组
    std::string inspector;  // 验收人
};

// One band of one 100 m stretch of the job on one rail, before and after.
struct SheetRow {
    recording::RailSide side = recording::RailSide::None;
    std::size_t band = 0;
    std::string range;  // the after run's section
    double fromM = 0;
    double toM = 0;
    std::optional<double> beforeMm;  // the largest window value of the section
    std::optional<double> afterMm;
    std::optional<double> afterSharePercent;  // beyond the limit, after
    bool judged = false;                      // a limit is set and the after run judged it
    bool passes = true;
};

// 钢轨打磨作业质量验收表: a grinding job's stretches before and after, judged
// by the after run's acceptance settings.
struct AcceptanceSheet {
    std::string line;
    bool forward = true;
    double fromM = 0;  // the job's km range
    double toM = 0;
    std::string beforeTime;  // "YYYYMMDDhhmmss"
    std::string afterTime;
    SheetPeople people;
    assessment::AcceptanceSettings settings;
    chainage::ChainageTable chainage;  // what the positions read as
    std::vector<SheetRow> rows;        // by rail, stretch, band
    // Per rail the length of the job the after run measured (ground).
    std::vector<std::pair<recording::RailSide, double>> groundM;
    bool passes = true;  // every judged row passes
    std::string inversionNote;
};

// What a sheet is asked for: the job's line, direction, km range (either
// order), the acceptance it is judged by and the people.
struct SheetJob {
    std::string line;
    bool forward = true;
    assessment::AcceptanceSettings settings;
    double fromM = 0;
    double toM = 0;
    SheetPeople people;
};

// The sheet of the job from the comparison of the runs before and after
// grinding: the after run's sections whose middle lies in the range, each
// matched with the before run's by the comparison's alignment, so that a
// km-post off by metres still matches stretch to stretch.
AcceptanceSheet acceptanceSheet(const RunComparison& comparison, const SheetJob& job);
// The same from the two runs, compared first; `after` says the job's line,
// direction and acceptance.
AcceptanceSheet acceptanceSheet(const StoredRun& before, const StoredRun& after, double fromM,
                                double toM, const SheetPeople& people);

}  // namespace sundrel::runs
