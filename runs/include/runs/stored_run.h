#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "assessment/band_acceptance.h"
#include "assessment/rail_assessment.h"
#include "assessment/roughness_spectrum.h"

namespace sundrel::runs {

// One band of one 100 m section as the library keeps it.
struct StoredBand {
    double ratioPercent = 0;                   // share of samples beyond half the limit
    double peakToPeakMm = 0;                   // of the longest exceeding run
    std::optional<double> windowSharePercent;  // acceptance; none: band not judged
    double windowLargestMm = 0;                // largest window peak-to-peak
};

struct StoredSection {
    std::string range;  // "%d+%d-->%d+%d"
    double startM = 0;  // km-post positions of its first and last sample
    double endM = 0;
    std::array<StoredBand, 4> bands;
    std::array<std::optional<double>, assessment::kRoughnessBandCount> levelDb{};
};

// One rail of a stored run.
struct StoredRail {
    recording::RailSide side = recording::RailSide::None;
    std::string path;    // the file as it was analysed
    std::string sha256;  // of its bytes, hex
    // How its profile was made: "four-sensor", "three-sensor-noise" or
    // "three-sensor"; empty for runs stored before the library kept it
    // (all of them from the chord of three).
    std::string inversion;
    std::vector<StoredSection> sections;
    std::array<std::optional<double>, assessment::kRoughnessBandCount> runLevelDb{};
    double grindLengthM = 0;
    // The profile, evenly spaced: sample i lies at firstM + i * stepM.
    double firstM = 0;
    double stepM = 0;
    std::vector<float> profileMm;
};

// An analysed pair as the run library keeps it.
struct StoredRun {
    std::int64_t id = 0;    // the library's; 0 before it was stored
    std::string identity;   // the recordings' fingerprint (runIdentity)
    std::string startTime;  // "YYYYMMDDhhmmss"
    std::string line;       // UTF-8
    std::string department;
    std::string staff;
    bool forward = true;
    double startM = 0;  // km-post range
    double endM = 0;
    double metresPerFrame = 0;  // dEncoder of the files
    analysis::Thresholds limitsMm{};
    assessment::AcceptanceSettings acceptance;
    std::string analysedAt;         // ISO 8601, UTC
    std::vector<StoredRail> rails;  // left before right
    // The line's chainage its positions are in (not stored with the run:
    // the library keeps each line's).
    chainage::ChainageTable chainage;

    const StoredRail* rail(recording::RailSide side) const;
};

// The rail's profile evenly spaced, as the library keeps it, with its first
// position and step: a rail placed by markers (its spacing changes from one
// marker to the next) is read at even steps between its first and last
// position.
void keepProfile(const analysis::RailResult& result, StoredRail& rail);

// What the library keeps of an analysed pair; each rail's file is known by
// the SHA-256 its analysis found (else computed here).
StoredRun storedRunOf(const analysis::PairResult& pair,
                      const assessment::PairAssessment& assessment,
                      const std::string& analysedAt = {});

// How a stored rail's profile was made, as the engine's inversion code, from
// the library's word for it (StoredRail::inversion): the chord of three for
// the runs stored before the word was kept.
std::int32_t inversionOfName(const std::string& name);

// The fingerprint of a run's recordings, from each rail's side and SHA-256:
// equal for the same files whatever limits and acceptance settings judged
// them, so that a judgement under other settings replaces the run's.
std::string runIdentity(const StoredRun& run);
// The same fingerprint of an analysed pair's recordings, before it is
// judged or stored.
std::string pairIdentity(const analysis::PairResult& pair);

}  // namespace sundrel::runs
