#pragma once

#include <optional>
#include <string>

#include "assessment/band_acceptance.h"

namespace sundrel::assessment {

// The settings of a published preset; none for Custom (the crew's own).
std::optional<AcceptanceSettings> presetSettings(AcceptancePreset preset);

// 出厂验收表, 窗口极差, 均方根(Grassie), 自定义 (UTF-8).
const char* presetName(AcceptancePreset preset);
// 谷深平均值, 窗口极差, 均方根 (UTF-8).
const char* statisticName(WindowStatistic statistic);

// What a preset's table names that these recordings cannot judge: the
// 10-30 mm band, which samples 20 mm apart do not resolve. Empty for none
// (UTF-8).
std::string presetNote(AcceptancePreset preset);

// "谷深平均值（出厂验收表）": which statistic and preset judged (UTF-8).
std::string judgedByText(const AcceptanceSettings& settings);

// The words the stored settings use for a statistic ("range",
// "mean-valley-depth", "rms") and back; none for another word.
const char* statisticWord(WindowStatistic statistic);
std::optional<WindowStatistic> statisticOfWord(const std::string& word);

}  // namespace sundrel::assessment
