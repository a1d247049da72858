#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace kestova {

inline constexpr std::size_t kMedianHalfWidth = 40;  // 81-sample window
inline constexpr double kSpikeToleranceMm = 0.1;
// How far beyond the window's quartiles a spike lies, in interquartile
// ranges. A sinusoid's extremes lie 0.7 IQR beyond its quartiles; a 0.3 mm
// spike on a rail with 0.05 mm corrugation and roughness at least 3.4 IQR.
inline constexpr double kSpikeFenceFactor = 2.5;

// Finds a spike by the median of the 81 input samples centred on it: a sample
// is one when all three hold:
//  - it lies more than 0.1 mm from that median;
//  - it lies outside the window's fences, lower quartile - 2.5 IQR .. upper
//    quartile + 2.5 IQR (quartiles: the 21st and 61st of the 81 sorted values);
//  - it lies more than 0.1 mm from the mean of its two neighbours.
// The first condition alone would cut back every corrugation whose chord
// swings more than 0.1 mm. The fences let through whatever the window's own
// spread explains, which covers corrugation of many periods per window; the
// neighbour test lets through smooth long waves whose few periods per window
// give no steady spread. A single-sample spike fails neither.
// A spike is replaced by what the samples around it predict (fillGaps), not
// by the median: the median sits up to a corrugation's amplitude away from
// the rail under the spike, and that step would ring through the inversion
// and the band filters as a stretch to grind. The median stands in only where
// no local model can be fitted.
// The first and last 40 samples are never changed; records of 80 samples or
// fewer are left as they are.
void removeSpikes(std::span<double> samples);

// removeSpikes without the median rule: the glitches alone, however high.
// The local model finds a spike of any height (the first look's model, fitted
// over it, predicts the rail no better than its mean, and the spike misses
// that by its height); the median rule's sorted windows cost more than the
// whole rest on a rail whose corrugation passes the neighbour test at most
// samples. For records without the legacy rule's promise (the second chord).
void removeGlitches(std::span<double> samples);

// The spikes removeSpikes replaces, in ascending order, each with the median
// of its window (windows over the input only).
struct SpikeList {
    std::vector<std::size_t> at;
    std::vector<double> medians;
};
SpikeList findSpikes(std::span<const double> samples);

// Glitches too small for the median rule: a reading spike of one sensor
// reaches the chord at 13 to 44 % of its height, so a 0.5 mm spike of 1# is
// 0.065 mm there, which the rule lets through and the inversion and the band
// filters turn into 0.07 mm of ringing. What the rail around a sample
// predicts for it (the local model of fillGaps) misses a glitch by its full
// height but the rail by no more than its noise: a sample is a glitch when
// it misses by more than kGlitchSigmas times the block's robust noise level
// and at least kGlitchFloorMm, and misses by more than its neighbours do.
// The samples at `spikes` take no part in the model; their neighbours'
// predictions see them as they are. Adds the glitches to `spikes`, which
// stays in ascending order.
inline constexpr std::size_t kGlitchBlock = 1024;
// Looks for glitches at most, each after the ones found before are filled.
inline constexpr int kGlitchLooks = 3;
inline constexpr double kGlitchSigmas = 10.0;
inline constexpr double kGlitchFloorMm = 0.01;
// With `near` (ascending) given, only the blocks that hold one of those
// samples are looked at.
void addGlitches(std::span<const double> samples, SpikeList& spikes,
                 std::span<const std::size_t> near = {});

}  // namespace kestova
