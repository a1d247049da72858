#pragma once

#include <array>
#include <string>
#include <vector>

#include "analysis/band_acceptance.h"
#include "analysis/pair_analysis.h"
#include "analysis/roughness_spectrum.h"
#include "recording/km_post.h"

namespace sundrel::analysis {

// What a grinding job is accepted and planned by, for one rail: each band's
// moving-window acceptance over the run and per section, where to grind, and
// the roughness spectrum. Computed from the pair analysis's results.
struct RailAssessment {
    recording::RailSide side = recording::RailSide::None;
    std::vector<std::string> sectionRanges;  // "%d+%d-->%d+%d", as the detailed table
    std::array<BandAssessment, 4> bands;
    std::vector<GrindStretch> stretches;  // every band's, the most severe first
    double grindLengthM = 0;              // track covered by at least one stretch
    RoughnessSpectrum spectrum;
};

// The acceptance settings used and each analysed rail, left before right.
struct PairAssessment {
    AcceptanceSettings settings;
    std::vector<RailAssessment> rails;

    const RailAssessment* rail(recording::RailSide side) const;
    // Whether a rail's inversion could not see spectrum band `b` whole.
    bool spectrumBandBlind(std::size_t b) const;
};

PairAssessment assessPair(const PairResult& pair, const AcceptanceSettings& settings);
RailAssessment assessRail(const RailResult& rail, const AcceptanceSettings& settings,
                          RoughnessAnalyser& analyser);

// "K35+200.00": the km-posts of the assessment's outputs.
using recording::kmPostText;

}  // namespace sundrel::analysis
