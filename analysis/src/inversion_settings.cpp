/*
 * Carries each box's sensor-3 offset between the settings record and the engine's inversion
 * choice, where a non-finite setting means unset, writes offsets the engine measured back into
 * unset settings, and words the inversion a rail used for display.
 */
#include "analysis/inversion_settings.h"

#include <cmath>
#include <optional>

#include "core/number_text.h"

namespace sundrel::analysis {
namespace {

// NaN or infinity becomes none, so the choice carries no offset for that box.
std::optional<double> kept(double offsetMm) {
    return std::isfinite(offsetMm) ? std::optional<double>(offsetMm) : std::nullopt;
}

// Unknown codes give an empty text, which inversionText takes as no reason to add.
const char* fallbackText(std::int32_t fallback) {
    switch (fallback) {
        case KESTOVA_FALLBACK_TOO_SHORT:
            return "记录过短，无法测定3#位置";
        case KESTOVA_FALLBACK_AMBIGUOUS:
            return "钢轨波长成分过少，无法测定3#位置";
        case KESTOVA_FALLBACK_INCONSISTENT:
            return "3#位置前后不一致";
        case KESTOVA_FALLBACK_GIVEN_DOES_NOT_FIT:
            return "3#不在设定位置";
        default:
            return "";
    }
}

}  // namespace

InversionChoice inversionChoiceOf(const core::SettingsRecord& settings) {
    InversionChoice choice;
    choice.leftSensor3OffsetMm = kept(settings.dLeftSensor3Offset);
    choice.rightSensor3OffsetMm = kept(settings.dRightSensor3Offset);
    return choice;
}

std::string keepMeasuredSensor3(const PairResult& pair, core::SettingsRecord& settings) {
    std::string text;
    for (const RailResult& rail : pair.rails) {
        const std::optional<double> measured = measuredSensor3Offset(rail);
        const bool right = rail.side == recording::RailSide::Right;
        double& field = right ? settings.dRightSensor3Offset : settings.dLeftSensor3Offset;
        // A finite field is a setting already made and is never overwritten; only unset fields
        // take a measurement.
        if (!measured || std::isfinite(field)) {
            continue;
        }
        field = *measured;
        text += std::string(text.empty() ? "" : "，") + (right ? "右" : "左") + "箱3#传感器位于 " +
                core::fixedText(*measured, 1) + " mm";
    }
    // Empty when neither rail stored anything, otherwise the per-rail clauses wrapped in one
    // sentence.
    return text.empty() ? text : "已测定" + text + "，记入设置";
}

std::string inversionText(const RailResult& rail) {
    // No inversion record from the engine reads as plain three-sensor.
    if (!rail.inversion) {
        return "三传感器";
    }
    const KestovaInversionInfo& info = *rail.inversion;
    switch (info.used) {
        case KESTOVA_INVERSION_FOUR_SENSOR:
            return "四传感器（3#位于 " + core::fixedText(info.sensor3OffsetMm, 1) + " mm" +
                   (info.offsetMeasured != 0 ? "，本次测定）" : "）");
        case KESTOVA_INVERSION_THREE_SENSOR_NOISE: {
            const std::string why = fallbackText(info.fallback);
            return why.empty() ? "三传感器（噪声自适应）" : "三传感器（噪声自适应）：" + why;
        }
        default:
            return "三传感器";
    }
}

}  // namespace sundrel::analysis
