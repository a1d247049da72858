#pragma once

#include <array>
#include <span>
#include <string>
#include <vector>

#include "assessment/band_acceptance.h"
#include "assessment/roughness_spectrum.h"
#include "chainage/chainage_table.h"
#include "recording/sensor_frame.h"

namespace sundrel::assessment {

// What the judgement reads of one analysed rail, as the engine gave it; the
// arrays are the caller's and live as long as the call.
struct RailSignals {
    recording::RailSide side = recording::RailSide::None;
    std::span<const double> distances;  // m, the position of each sample along the line
    std::span<const double> profileMm;  // one value per sample
    std::array<std::span<const double>, 4>
        bandsMm;                             // 30-100 ... 1000-3000 mm, one value per sample
    std::vector<std::string> sectionRanges;  // "%d+%d-->%d+%d" of each 100 m section
    // The samples of each section; empty: cut as the engine cuts evenly
    // spaced samples (recordSections).
    std::vector<recording::SampleSpan> sections;
    bool fourSensor = false;  // the profile came from all four sensors
};

// What a grinding job is accepted and planned by, for one rail: each band's
// moving-window acceptance over the run and per section, where to grind, and
// the roughness spectrum.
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
    // The line's chainage the positions are in: what their km-posts read.
    chainage::ChainageTable chainage;

    const RailAssessment* rail(recording::RailSide side) const;
    // Whether a rail's inversion could not see spectrum band `b` whole.
    bool spectrumBandBlind(std::size_t b) const;
};

// Judges each rail given, in their order (left before right, as the
// outputs show them).
PairAssessment assessRails(std::span<const RailSignals> rails, const AcceptanceSettings& settings);
RailAssessment assessRail(const RailSignals& rail, const AcceptanceSettings& settings,
                          RoughnessAnalyser& analyser);
// The same without the roughness spectrum (which no acceptance setting
// changes): each band's acceptance, the stretches, the length to grind.
RailAssessment assessBands(const RailSignals& rail, const AcceptanceSettings& settings);

}  // namespace sundrel::assessment
