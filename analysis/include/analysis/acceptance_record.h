#pragma once

#include "assessment/band_acceptance.h"
#include "core/settings_record.h"

namespace sundrel::analysis {

// The acceptance settings held in the program's settings ([ACCEPTANCE_PARA]).
assessment::AcceptanceSettings acceptanceSettingsOf(const core::SettingsRecord& settings);
void storeAcceptanceSettings(const assessment::AcceptanceSettings& acceptance,
                             core::SettingsRecord& settings);

}  // namespace sundrel::analysis
