#pragma once

#include <string>

#include "analysis/pair_analysis.h"
#include "core/settings_record.h"

namespace sundrel::analysis {

// The four-sensor inversion with each box's 3# where the settings keep it
// (none yet: measured from the recordings).
InversionChoice inversionChoiceOf(const core::SettingsRecord& settings);

// Keeps where a pair's analysis measured each box's 3#, for the settings not
// yet holding it: those analysed next need not measure it again. The status
// text saying so (UTF-8), empty when nothing was kept.
std::string keepMeasuredSensor3(const PairResult& pair, core::SettingsRecord& settings);

// How a rail's profile was made, for the information panel and the
// reports: "四传感器（3#位于 -300.0 mm）", "三传感器（噪声自适应）：...".
std::string inversionText(const RailResult& rail);

}  // namespace sundrel::analysis
