#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "runs/stored_run.h"

namespace sundrel::runs {

// What a run library may hold, checked on every row read and on every run
// stored, so that a damaged or tampered library (or a recording that claims
// an absurd range) is refused instead of trusted: no position, count or size
// read from a library sizes an allocation, indexes an array or reaches a
// conversion that is undefined for it.
//
// Positions on the line, metres: 10 000 km either side of zero is farther
// than any line (and recordSections' limit of 100 000 sections).
inline constexpr double kFarthestPositionM = 1e7;
// The sections of one rail: recordSections makes at most kMaxSections whole
// ones and one more.
inline constexpr std::int64_t kMostSectionsPerRail = 100001;
// Largest peak-to-peak or window peak-to-peak kept, mm (the sensors measure
// a few mm).
inline constexpr double kLargestPeakToPeakMm = 1000;
// Roughness levels, dB re 1 µm.
inline constexpr double kLargestLevelDb = 1000;
// A metre per frame is far coarser than any encoder.
inline constexpr double kLargestMetresPerFrame = 1000;

// Rows of one run as read from a library: every column decoded to its C++
// type but trusted in nothing. A column that did not decode (NULL where a
// number belongs, text in a number column) reads as NaN for a number and
// kUndecoded for an integer, which every check refuses.
inline constexpr std::int64_t kUndecoded = std::numeric_limits<std::int64_t>::min();

struct RunRow {  // runs
    std::string identity;
    std::string startTime;
    std::string line;
    std::string department;
    std::string staff;
    std::int64_t forward = 0;
    double startM = 0;
    double endM = 0;
    double metresPerFrame = 0;
    std::array<double, 4> limitsMm{};
    std::string analysedAt;
    std::string acceptance;  // "window limit" per band and the allowed share, or empty
};

struct FileRow {  // run_files
    std::int64_t rail = 0;
    std::string path;
    std::string sha256;
    double grindLengthM = 0;
    std::string inversion;
};

struct SectionRow {  // run_sections
    std::int64_t rail = 0;
    std::int64_t section = 0;
    std::int64_t band = 0;
    std::string range;
    double startM = 0;
    double endM = 0;
    double ratioPercent = 0;
    double peakToPeakMm = 0;
    std::optional<double> windowSharePercent;  // NULL: band not judged
    double windowLargestMm = 0;
};

struct SpectrumRow {  // run_spectra; section -1 is the whole rail
    std::int64_t rail = 0;
    std::int64_t section = 0;
    std::array<std::optional<double>, assessment::kRoughnessBandCount> levelDb{};
};

struct ProfileRow {  // run_profiles
    std::int64_t rail = 0;
    double firstM = 0;
    double stepM = 0;
    std::string samples;  // the blob: native floats, 4 bytes each
};

struct RunRows {
    std::int64_t id = 0;
    RunRow run;
    std::vector<FileRow> files;
    std::vector<SectionRow> sections;
    std::vector<SpectrumRow> spectra;
    std::vector<ProfileRow> profiles;
};

// The run the rows make (the entry point for a fuzz target: any decoded
// values in, a sound StoredRun or a refusal out). None, with what is wrong
// in `problem` (UTF-8), when any row is not what this program stores:
// a rail other than left or right or one given twice, a section or band
// index outside the rail's sections (they count 0, 1, ... without a gap, at
// most kMostSectionsPerRail), a row of a rail the run has no file of, a
// position or number that is not finite or out of its range, a profile blob
// whose size is not whole floats or that holds a non-finite sample.
std::optional<StoredRun> runFromRows(const RunRows& rows, std::string& problem);

// What is wrong with a run as it would be stored or as it was read (the
// same checks as runFromRows on the values): none when it is sound.
std::optional<std::string> runProblem(const StoredRun& run);

// The acceptance settings of the runs table's text; the defaults for an
// empty text (a library of version 1), none for one that is not nine
// finite non-negative numbers.
std::optional<assessment::AcceptanceSettings> acceptanceOfText(const std::string& text);
// The text a run's acceptance settings are stored as.
std::string acceptanceText(const assessment::AcceptanceSettings& acceptance);

// Whether `positionM` is a position the library keeps: finite and within
// kFarthestPositionM of zero.
bool isPlausiblePosition(double positionM);

}  // namespace sundrel::runs
