#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "recording/record_sections.h"

namespace sundrel::assessment {

// One-third-octave bands of wavelength, as rail roughness is stated
// (EN 15610): base-10 bands with edges at the exact centre 10^(k/10) mm
// times 10^(±1/20), named by their nominal centres, longest first.
inline constexpr std::size_t kRoughnessBandCount = 17;
struct RoughnessBand {
    int nominalMm;  // 2000, 1600, ..., 50
    double lowMm;   // the band holds wavelengths in [lowMm, highMm)
    double highMm;
    bool chordBlind;  // the chord of 1# 2# 4# cannot see part of it: its level reads low there
    std::optional<double> isoLimitDb;  // ISO 3095 limit, dB re 1 µm, where it has one
};
const std::array<RoughnessBand, kRoughnessBandCount>& roughnessBands();

// The wavelengths (mm) where the chord's response is below the inversion's
// floor of 0.2, so that the profile keeps the chord's weakened lines there.
struct WavelengthGap {
    double lowMm;
    double highMm;
};
inline constexpr std::array<WavelengthGap, 3> kChordBlindGaps = {
    {{46.15, 48.09}, {77.15, 82.33}, {110.66, 120.54}}};

// A band's level needs this many spectral lines in it.
inline constexpr std::size_t kFewestLinesPerBand = 8;

// Levels L = 10 lg(r_rms² / r0²), r0 = 1 µm, per band; none where the band
// holds fewer than kFewestLinesPerBand lines.
struct RoughnessLevels {
    std::array<std::optional<double>, kRoughnessBandCount> levelDb{};
    std::array<std::optional<double>, kRoughnessBandCount> meanSquareUm2{};
};

// A rail's spectrum: one set of levels per section and the whole run's, the
// mean-square average over the sections that report a band.
struct RoughnessSpectrum {
    std::vector<RoughnessLevels> sections;
    RoughnessLevels run;
    // The bands the rail's inversion could not see whole (its levels read
    // low): the chord's gaps for the three sensors, none for four.
    std::array<bool, kRoughnessBandCount> blind{};
};

// The bands an inversion cannot see whole: with four sensors none from
// 50 mm to 2 m; with the chord of three those holding one of its gaps.
std::array<bool, kRoughnessBandCount> blindBands(bool fourSensor);

// Computes spectra of profiles. Keeps one transform plan per length it met
// (a few kB each); not for use from several threads at once.
class RoughnessAnalyser {
public:
    RoughnessAnalyser();
    ~RoughnessAnalyser();
    RoughnessAnalyser(const RoughnessAnalyser&) = delete;
    RoughnessAnalyser& operator=(const RoughnessAnalyser&) = delete;

    // One stretch of profile (mm) at `spacingM` metres per sample: mean and
    // linear trend removed, a Hann window (its power corrected for), one
    // transform, the lines' power summed into each band.
    RoughnessLevels levels(std::span<const double> profileMm, double spacingM);

    // A rail: `distances` (metres, evenly spaced) and its sections.
    RoughnessSpectrum spectrum(std::span<const double> profileMm, std::span<const double> distances,
                               std::span<const recording::SampleSpan> sections);

private:
    struct Plans;
    std::unique_ptr<Plans> plans_;
};

// The level of a mean square, dB re 1 µm²; no lower than -120 dB.
inline constexpr double kQuietestMeanSquareUm2 = 1e-12;
double levelOfMeanSquare(double meanSquareUm2);

}  // namespace sundrel::assessment
