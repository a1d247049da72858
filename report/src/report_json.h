#pragma once

#include <string_view>

#include "platform/json_writer.h"
#include "recording/sensor_frame.h"
#include "runs/run_comparison.h"

// Parts that more than one of the report's JSON documents write, each
// written once.
namespace sundrel::report {

// The rail as the documents name it: "left" or "right".
inline const char* jsonRailKey(recording::RailSide side) {
    return side == recording::RailSide::Right ? "right" : "left";
}

// Roughness levels, dB re 1 µm, per band, two decimals; null where the band
// reports none.
template <typename Levels>
void writeLevelsJson(platform::JsonWriter& json, const Levels& levelsDb) {
    json.beginArray();
    for (const auto& level : levelsDb) {
        json.fixed(level, 2);
    }
    json.endArray();
}

// The comparison with another run as one object (run_tables.cpp).
void writeComparisonJson(platform::JsonWriter& json, const runs::RunComparison& comparison);

}  // namespace sundrel::report
