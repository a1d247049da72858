/*
 * Turns each acceptance preset into its settings and gives the display texts and stored words for
 * presets and statistics. Each published preset starts from the shipped windows, limits and
 * allowed share and differs by its statistic; Rms also replaces the limits. Custom has no settings
 * of its own. statisticWord and statisticOfWord invert each other over the three statistics, so a
 * statistic written with one is read back by the other.
 */
#include "assessment/acceptance_presets.h"

namespace sundrel::assessment {

std::optional<AcceptanceSettings> presetSettings(AcceptancePreset preset) {
    AcceptanceSettings settings;
    settings.windowMm = kDefaultWindowMm;
    settings.limitMm = kDefaultLimitMm;
    settings.allowedSharePercent = kDefaultAllowedSharePercent;
    // The preset is set before the switch, but Custom falls out of it to the empty result.
    settings.preset = preset;
    switch (preset) {
        case AcceptancePreset::ShippedTable:
            settings.statistic = WindowStatistic::MeanValleyDepth;
            return settings;
        case AcceptancePreset::WindowRange:
            settings.statistic = WindowStatistic::Range;
            return settings;
        case AcceptancePreset::Rms:
            // 7/7/45/100 µm RMS over less than 5 % of the length in the
            // bands 30-100 ... 1000-3000 mm (3 µm in 10-30 mm, unseen here).
            settings.statistic = WindowStatistic::Rms;
            // Only the limits change: the windows stay 600/1000/5000/10000 mm and the share stays
            // 5 %. The last band, not judged in the shipped table, is judged here at 0.1 mm.
            settings.limitMm = {0.007, 0.007, 0.045, 0.100};
            return settings;
        case AcceptancePreset::Custom:
            break;
    }
    return std::nullopt;
}

const char* presetName(AcceptancePreset preset) {
    switch (preset) {
        case AcceptancePreset::ShippedTable:
            return "出厂验收表";
        case AcceptancePreset::WindowRange:
            return "窗口极差";
        case AcceptancePreset::Rms:
            return "均方根(Grassie)";
        case AcceptancePreset::Custom:
            break;
    }
    // Custom, and any value outside the enum, falls through to the custom name.
    return "自定义";
}

const char* statisticName(WindowStatistic statistic) {
    switch (statistic) {
        case WindowStatistic::MeanValleyDepth:
            return "谷深平均值";
        case WindowStatistic::Rms:
            return "均方根";
        case WindowStatistic::Range:
            break;
    }
    return "窗口极差";
}

std::string presetNote(AcceptancePreset preset) {
    // Only these two presets carry the note; WindowRange and Custom give an empty string.
    if (preset == AcceptancePreset::ShippedTable || preset == AcceptancePreset::Rms) {
        return "10-30mm波段：采样间隔20mm无法分辨，不予评判";
    }
    return {};
}

std::string judgedByText(const AcceptanceSettings& settings) {
    // The Rms preset, for instance, gives 均方根（均方根(Grassie)）, with full-width brackets around the
    // preset name.
    return std::string(statisticName(settings.statistic)) + "（" + presetName(settings.preset) +
           "）";
}

const char* statisticWord(WindowStatistic statistic) {
    switch (statistic) {
        case WindowStatistic::MeanValleyDepth:
            return "mean-valley-depth";
        case WindowStatistic::Rms:
            return "rms";
        case WindowStatistic::Range:
            break;
    }
    return "range";
}

std::optional<WindowStatistic> statisticOfWord(const std::string& word) {
    for (const WindowStatistic statistic :
         {WindowStatistic::Range, WindowStatistic::MeanValleyDepth, WindowStatistic::Rms}) {
        // The match is exact and case-sensitive, so "Range" or " rms" gives none.
        if (word == statisticWord(statistic)) {
            return statistic;
        }
    }
    return std::nullopt;
}

}  // namespace sundrel::assessment
