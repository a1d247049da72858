#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "recording/record_sections.h"

// How the exceeding samples of each 100 m section are judged: one rule for
// the engine, which places a run by its header, and the program, which
// places it by its corrected km-posts.
namespace sundrel::recording {

// Exceeding samples at most this far apart belong to one run.
inline constexpr double kRunGapM = 1.0;
// A sample lies at a position when it is this close to it.
inline constexpr double kPositionMatchM = 0.01;

struct RunResult {
    double ratio = 0;          // percent of the section's samples that exceed
    double peakToPeak = 0;     // mm, of the longest exceeding run; 0 if none
    std::size_t runStart = 0;  // index within the section
    std::size_t runEnd = 0;
};

// Share of samples whose magnitude exceeds half the peak-to-peak limit, in
// percent of the whole band; 0 for an empty band.
double exceedRatio(std::span<const double> band, double limit);

// One band over one section: the share of samples beyond half the limit and
// the longest run of exceeding samples that lie at most 1 m apart, with its
// peak-to-peak value.
RunResult evaluateRun(std::span<const double> x, std::span<const double> positions, double limit);

// One band of one section as the detailed table shows it.
struct JudgedBand {
    float ratio = 0;       // percent
    float peakToPeak = 0;  // mm
    std::string where;     // "%d+%d" or "%d+%d-->%d+%d" of the run, "-" for none
};

struct JudgedSection {
    std::string range;  // "%d+%d-->%d+%d": its first sample to the next section's
    std::array<JudgedBand, 4> bands;
};

// The "%d+%d" text of a position.
using WholeMetreText = std::function<std::string(double)>;

// Judges the four bands in each of `sections` (samples of `positions`),
// each against its limit; a whole section's range ends at the next
// section's first sample, the last one's at its own last sample.
std::vector<JudgedSection> judgeSections(std::span<const SampleSpan> sections,
                                         std::span<const double> positions,
                                         const std::array<std::span<const double>, 4>& bands,
                                         const std::array<double, 4>& limits,
                                         const WholeMetreText& text);

}  // namespace sundrel::recording
