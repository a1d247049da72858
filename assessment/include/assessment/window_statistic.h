#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "assessment/moving_peak_to_peak.h"

namespace sundrel::assessment {

// What a band's acceptance judges over the centred window at each sample.
enum class WindowStatistic {
    // The window's largest minus smallest value.
    Range,
    // The mean of the peak-to-valley depths of the waves whose middle lies
    // in the window (谷深平均值), as published grinding-acceptance tables
    // judge: below the range on random roughness, equal to it on a sine.
    MeanValleyDepth,
    // The root mean square of the band signal over the window.
    Rms,
};

// Turns of the band signal smaller than this do not split a wave: noise
// riding on a wave is not a wave of its own.
inline constexpr double kWaveHysteresisMm = 0.002;

// One wave's peak-to-valley depth, at the middle of its two extremes
// (a sample index, a half where they are an odd number of samples apart).
struct WaveDepth {
    double at = 0;
    double depthMm = 0;
};

// The depths of the waves of `signal`: its successive extremes, each
// confirmed once the signal has turned back from it by more than
// `hysteresisMm`, each neighbouring pair one depth (a peak and the valley
// after it, the valley and the next peak). The last extreme, which the
// signal never turned back from, ends no wave.
std::vector<WaveDepth> waveDepths(std::span<const double> signal, double hysteresisMm);

// The same waves one at a time, in track order, so that a window can read
// them without an array of the record's length.
class WaveScanner {
public:
    // The signal is the caller's and outlives the scanner.
    WaveScanner(std::span<const double> signal, double hysteresisMm);

    // The next wave; false once the signal has no more.
    bool next(WaveDepth& wave);

private:
    // The next confirmed extreme's sample; false at the signal's end.
    bool nextExtreme(std::size_t& extreme);

    std::span<const double> signal_;
    double hysteresisMm_;
    std::size_t i_ = 1;  // the next sample to read
    // Seeking: +1 the next peak, -1 the next valley, 0 either (at the start).
    int seeking_ = 0;
    // The highest sample since the last valley and the lowest since the
    // last peak, with their values at hand.
    std::size_t peak_ = 0;
    std::size_t valley_ = 0;
    double peakValue_ = 0;
    double valleyValue_ = 0;
    bool hasLast_ = false;  // the last extreme confirmed, which a wave starts at
    std::size_t last_ = 0;
};

// A band's window statistic at each sample of `signal`, read in track
// order: the statistic over the `halfWidth` samples either side, clipped to
// the signal. A value per call, from scratch of a chunk (range) or of the
// signal's waves (mean valley depth), never an array of the record's length.
class WindowStatisticReader {
public:
    // The signal is the caller's and outlives the reader.
    WindowStatisticReader(WindowStatistic statistic, std::span<const double> signal,
                          std::size_t halfWidth, double hysteresisMm = kWaveHysteresisMm);

    // The statistic at sample i < the signal's size; i never decreases from
    // one call to the next.
    double operator()(std::size_t i);

private:
    double meanDepth(std::size_t i);
    double rms(std::size_t i);

    WindowStatistic statistic_;
    std::span<const double> signal_;
    std::size_t halfWidth_;
    std::optional<PeakToPeakReader> range_;
    // Mean valley depth: the waves in the window, the next one after them
    // and their sum.
    std::optional<WaveScanner> scanner_;
    std::deque<WaveDepth> waves_;
    WaveDepth nextWave_;
    bool hasNextWave_ = false;
    long double depthSum_ = 0;
    double mean_ = 0;  // of the waves in the window when it was last asked
    // RMS: the samples in the window and the sum of their squares.
    std::size_t first_ = 0;
    std::size_t end_ = 0;
    long double squareSum_ = 0;
};

// The statistic over the whole signal at every sample (for tests and small
// signals; the judgement reads it sample by sample).
std::vector<double> windowStatistic(WindowStatistic statistic, std::span<const double> signal,
                                    std::size_t halfWidth, double hysteresisMm = kWaveHysteresisMm);

}  // namespace sundrel::assessment
