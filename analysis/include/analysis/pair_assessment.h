#pragma once

#include "analysis/pair_analysis.h"
#include "assessment/rail_assessment.h"

namespace sundrel::analysis {

// What the judgement reads of an analysed rail: its arrays, still the
// rail's.
assessment::RailSignals signalsOf(const RailResult& rail);

// The judgement of an analysed pair: each rail the engine analysed, left
// before right.
assessment::PairAssessment assessPair(const PairResult& pair,
                                      const assessment::AcceptanceSettings& settings);

}  // namespace sundrel::analysis
