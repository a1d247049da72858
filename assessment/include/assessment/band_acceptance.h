#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assessment/moving_peak_to_peak.h"
#include "assessment/window_statistic.h"
#include "recording/record_sections.h"

namespace sundrel::assessment {

// Where acceptance settings come from: a published table or the crew's own.
enum class AcceptancePreset {
    ShippedTable = 0,  // the grinding-acceptance table shipped, by mean valley depth
    WindowRange = 1,   // the same windows and limits, by the window's range
    Rms = 2,           // RMS limits after Grassie et al.
    Custom = 3,        // typed by the crew
};

// How a band is accepted after grinding: a statistic of the band signal
// over a centred window of `windowMm` at every sample, which may exceed
// `limitMm` over at most `allowedSharePercent` of the length.
// The program keeps them in config.ini's section [ACCEPTANCE_PARA].
struct AcceptanceSettings {
    std::array<double, 4> windowMm{};  // > 0, bands 30-100 ... 1000-3000 mm
    std::array<double, 4> limitMm{};   // mm; 0: the band is reported, not judged
    double allowedSharePercent = 5;    // 0..100
    WindowStatistic statistic = WindowStatistic::MeanValleyDepth;
    AcceptancePreset preset = AcceptancePreset::ShippedTable;
};

// The acceptance settings where none are set (windows and limits in mm per
// band, 30-100 ... 1000-3000 mm; the last band is reported, not judged,
// until a limit is set).
inline constexpr std::array<double, 4> kDefaultWindowMm = {600, 1000, 5000, 10000};
inline constexpr std::array<double, 4> kDefaultLimitMm = {0.02, 0.03, 0.15, 0};
inline constexpr double kDefaultAllowedSharePercent = 5;

// What acceptance settings may hold, wherever they are typed: windows in
// mm, limits in mm (0: not judged), the allowed share in percent.
struct ValueRange {
    double min;
    double max;
};
inline constexpr ValueRange kWindowRangeMm = {20, 100000};
inline constexpr ValueRange kLimitRangeMm = {0, 10};
inline constexpr ValueRange kAllowedShareRangePercent = {0, 100};

// The shipped table: 30-100 mm: 600 mm, 0.02 mm; 100-300 mm: 1000 mm,
// 0.03 mm; 300-1000 mm: 5000 mm, 0.15 mm; 1000-3000 mm: 10 000 mm, not
// judged; 5 %; by mean valley depth.
AcceptanceSettings defaultAcceptanceSettings();

// Whether settings can judge anything: windows of 20 mm to 100 m, limits of
// 0 (not judged) to 10 mm, an allowed share of 0 to 100 %. The first field
// out of range, in the words of the program's input checks, or none.
std::optional<std::string> acceptanceSettingsProblem(const AcceptanceSettings& settings);

// Samples at the ends of each band that the band filter leaves at zero
// (half its kernel): they take no part in the acceptance.
inline constexpr std::array<std::size_t, 4> kBandFilterDelay = {139, 52, 139, 209};

// One band judged over some stretch of track, by the statistic of its
// settings (its "peak-to-peak" values are that statistic's).
struct BandAcceptance {
    double windowMm = 0;
    double limitMm = 0;
    bool judged = false;             // a limit is set
    double sharePercent = 0;         // of the samples whose window exceeds the limit
    bool passes = true;              // share <= allowed share (true when not judged)
    double largestPeakToPeakMm = 0;  // the largest window peak-to-peak
    std::size_t samples = 0;         // samples that took part
};

// A stretch where a band's window peak-to-peak exceeds its limit; stretches
// closer than one window are one.
struct GrindStretch {
    std::size_t band = 0;  // 0..3
    double startM = 0;     // km-post positions of its first and last sample
    double endM = 0;
    double lengthM = 0;  // |end - start|
    double largestPeakToPeakMm = 0;
    double severity = 0;  // (largest - limit) / limit
};

// One band of one rail: the window peak-to-peak at every sample and what it
// gives for the run, per section, and where to grind.
struct BandAssessment {
    BandAcceptance run;
    std::vector<BandAcceptance> sections;  // one per section of the record
    std::vector<GrindStretch> stretches;   // in track order
};

// Judges one band. `distances` (metres, evenly spaced) and `signal` (mm) are
// the record's, `sections` its 100 m sections.
BandAssessment assessBand(std::span<const double> signal, std::span<const double> distances,
                          std::span<const recording::SampleSpan> sections, std::size_t band,
                          const AcceptanceSettings& settings);

// Sorts stretches by severity, the most severe first (ties in track order).
void sortBySeverity(std::vector<GrindStretch>& stretches);

}  // namespace sundrel::assessment
