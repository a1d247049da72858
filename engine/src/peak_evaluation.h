#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine_constants.h"
#include "kestova/kestova.h"
#include "recording/section_judgement.h"

namespace kestova {

using sundrel::recording::evaluateRun;
using sundrel::recording::exceedRatio;
using sundrel::recording::kPositionMatchM;
using sundrel::recording::kRunGapM;
using sundrel::recording::RunResult;

// Cuts the record into whole 100 m sections plus one record for the rest and
// evaluates every band in each. An empty record gives no section.
std::vector<SectionRecord> evaluateSections(
    std::span<const double> distances, const std::array<std::span<const double>, kBandCount>& bands,
    std::int32_t side, const std::array<double, kBandCount>& limits);

}  // namespace kestova
