/*
 * Copies acceptance settings in both directions between the flat per-band fields of a
 * SettingsRecord and an assessment::AcceptanceSettings. Array positions 0 to 3 follow the band
 * order in the field names, from 30-100 up to 1000-3000. The statistic and preset are cast
 * directly between their enums and 32-bit integers. The two functions mirror each other, so
 * storing settings and then reading them back yields the same values.
 */
#include "analysis/acceptance_record.h"

namespace sundrel::analysis {

assessment::AcceptanceSettings acceptanceSettingsOf(const core::SettingsRecord& settings) {
    assessment::AcceptanceSettings acceptance;
    acceptance.windowMm = {settings.dAccWindow30_100, settings.dAccWindow100_300,
                           settings.dAccWindow300_1000, settings.dAccWindow1000_3000};
    acceptance.limitMm = {settings.dAccLimit30_100, settings.dAccLimit100_300,
                          settings.dAccLimit300_1000, settings.dAccLimit1000_3000};
    acceptance.allowedSharePercent = settings.dAccAllowedShare;
    acceptance.statistic = static_cast<assessment::WindowStatistic>(settings.nAccStatistic);
    acceptance.preset = static_cast<assessment::AcceptancePreset>(settings.nAccPreset);
    return acceptance;
}

void storeAcceptanceSettings(const assessment::AcceptanceSettings& acceptance,
                             core::SettingsRecord& settings) {
    // The indices here must stay in the same band order as the arrays filled in
    // acceptanceSettingsOf.
    settings.dAccWindow30_100 = acceptance.windowMm[0];
    settings.dAccWindow100_300 = acceptance.windowMm[1];
    settings.dAccWindow300_1000 = acceptance.windowMm[2];
    settings.dAccWindow1000_3000 = acceptance.windowMm[3];
    settings.dAccLimit30_100 = acceptance.limitMm[0];
    settings.dAccLimit100_300 = acceptance.limitMm[1];
    settings.dAccLimit300_1000 = acceptance.limitMm[2];
    settings.dAccLimit1000_3000 = acceptance.limitMm[3];
    settings.dAccAllowedShare = acceptance.allowedSharePercent;
    settings.nAccStatistic = static_cast<std::int32_t>(acceptance.statistic);
    settings.nAccPreset = static_cast<std::int32_t>(acceptance.preset);
}

}  // namespace sundrel::analysis
