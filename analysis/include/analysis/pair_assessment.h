#pragma once

#include "analysis/pair_analysis.h"
#include "assessment/rail_assessment.h"

namespace sundrel::analysis {

// What the judgement reads of an analysed rail: its arrays, still the
// rail's (empty where the rail keeps floats only).
assessment::RailSignals signalsOf(const RailResult& rail);

// The judgement of one analysed rail: of the engine's values, or of the
// floats a rail keeps for display, widened.
assessment::RailAssessment judgeRail(const RailResult& rail,
                                     const assessment::AcceptanceSettings& settings,
                                     assessment::RoughnessAnalyser& analyser);

// The judgement of an analysed pair: each rail the engine analysed, left
// before right.
assessment::PairAssessment assessPair(const PairResult& pair,
                                      const assessment::AcceptanceSettings& settings);

// The pair judged `before` judged again under other acceptance settings:
// each band from the arrays the pair keeps (the floats the program shows,
// widened: they judge as the engine's values do, their peak-to-peak values
// within a float's rounding, tests/analysis/pair_assessment_test.cpp), the
// roughness spectrum, which no acceptance setting changes, as it was.
assessment::PairAssessment reassessPair(const PairResult& pair,
                                        const assessment::AcceptanceSettings& settings,
                                        const assessment::PairAssessment& before);

}  // namespace sundrel::analysis
