#pragma once

#include <optional>
#include <string>

#include "analysis/analysis_rules.h"
#include "analysis/pair_analysis.h"
#include "assessment/band_acceptance.h"
#include "chainage/run_correction.h"
#include "runs/run_library.h"

namespace sundrel::report_tool {

// What --correct or --undo-correction asks of a recording pair.
struct CorrectionRequest {
    std::string recording;
    chainage::RunCorrection correction;  // its by and why; at is now
    bool undo = false;
};

// Tries the correction on the analysed pair, keeps it in the library (or
// undoes the one in force) and stores the pair judged anew; the recordings
// are not touched. The exit status; what went wrong is said on stderr.
int correctRun(runs::RunLibrary& library, analysis::PairAnalysis& analysis,
               const CorrectionRequest& request, const analysis::Thresholds& limits,
               const assessment::AcceptanceSettings& acceptance);

// Prints a line's chainage breaks as CSV, after replacing them with those
// of `importPath` when given. The exit status.
int chainageCommand(runs::RunLibrary& library, const std::string& line,
                    const std::string& importPath);

}  // namespace sundrel::report_tool
