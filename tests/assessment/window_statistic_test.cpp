// The statistics a band's window is judged by, against cases worked out by
// hand: a sine, random roughness, noise riding on a wave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "assessment/window_statistic.h"

namespace sundrel::assessment {
namespace {

std::vector<double> sine(std::size_t n, double depthMm, double periodSamples, double phase = 0.3) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = depthMm / 2 *
               std::sin(2 * std::numbers::pi * static_cast<double>(i) / periodSamples + phase);
    }
    return x;
}

// The rule for waves as first written, one loop for every state: the scan
// the judgement uses must find exactly its extremes.
std::vector<std::size_t> extremesByThePlainRule(const std::vector<double>& signal,
                                                double hysteresisMm) {
    std::vector<std::size_t> extremes;
    int seeking = 0;
    std::size_t peak = 0;
    std::size_t valley = 0;
    for (std::size_t i = 1; i < signal.size(); ++i) {
        const double value = signal[i];
        if (seeking >= 0 && value > signal[peak]) {
            peak = i;
        }
        if (seeking <= 0 && value < signal[valley]) {
            valley = i;
        }
        if (seeking >= 0 && signal[peak] - value > hysteresisMm) {
            extremes.push_back(peak);
            seeking = -1;
            valley = i;
        } else if (seeking <= 0 && value - signal[valley] > hysteresisMm) {
            extremes.push_back(valley);
            seeking = 1;
            peak = i;
        }
    }
    return extremes;
}

TEST(WaveDepths, TheScanFindsTheExtremesOfThePlainRule) {
    std::mt19937 random(11);
    std::normal_distribution<double> roughness(0, 0.003);
    // Rough waves, flats, a glitch left as NaN, the first sample an extreme
    // or not; hysteresis from none to more than the waves.
    std::vector<std::vector<double>> signals = {{}, {0.1}, {0.1, 0.1}, {0.0, 0.01, -0.01}};
    for (double phase : {0.0, std::numbers::pi / 2, 2.0}) {
        std::vector<double> x = sine(4000, 0.03, 37, phase);
        for (double& value : x) {
            value += roughness(random);
        }
        std::fill(x.begin() + 1000, x.begin() + 1100, 0.004);
        x[2500] = std::nan("");
        signals.push_back(x);
    }
    signals.push_back(std::vector<double>{std::nan(""), 0.1, -0.1, 0.2});
    for (const std::vector<double>& x : signals) {
        for (double hysteresis : {0.0, kWaveHysteresisMm, 0.01, 1.0}) {
            const std::vector<std::size_t> expected = extremesByThePlainRule(x, hysteresis);
            const std::vector<WaveDepth> waves = waveDepths(x, hysteresis);
            ASSERT_EQ(waves.size(), expected.empty() ? 0 : expected.size() - 1)
                << x.size() << " samples, hysteresis " << hysteresis;
            for (std::size_t k = 0; k < waves.size(); ++k) {
                const std::size_t a = expected[k];
                const std::size_t b = expected[k + 1];
                ASSERT_EQ(waves[k].at, (static_cast<double>(a) + static_cast<double>(b)) / 2) << k;
                ASSERT_EQ(waves[k].depthMm, std::abs(x[b] - x[a])) << k;
            }
        }
    }
}

TEST(WaveDepths, ASineIsWavesOfItsDepthPlacedBetweenItsExtremes) {
    // 0.04 mm peak to valley, 30 samples a wave (60 mm at 20 mm spacing).
    const std::vector<double> x = sine(3000, 0.04, 30, std::numbers::pi / 2);
    const std::vector<WaveDepth> waves = waveDepths(x, kWaveHysteresisMm);
    // 100 peaks from sample 0 and 100 valleys between: every neighbouring
    // pair a wave.
    ASSERT_EQ(waves.size(), 2 * 3000 / 30 - 1);
    for (const WaveDepth& wave : waves) {
        EXPECT_NEAR(wave.depthMm, 0.04, 1e-9);
    }
    // The first peak is sample 0 (phase pi/2), the valley sample 15.
    EXPECT_DOUBLE_EQ(waves.front().at, 7.5);
    for (WindowStatistic statistic : {WindowStatistic::Range, WindowStatistic::MeanValleyDepth}) {
        const std::vector<double> values = windowStatistic(statistic, x, 15);
        for (std::size_t i = 100; i < 2900; i += 37) {
            EXPECT_NEAR(values[i], 0.04, 2e-4) << static_cast<int>(statistic) << " at " << i;
        }
    }
    // The RMS of a sine is its amplitude over root two.
    const std::vector<double> rms = windowStatistic(WindowStatistic::Rms, x, 150);
    for (std::size_t i = 300; i < 2700; i += 41) {
        EXPECT_NEAR(rms[i], 0.02 / std::sqrt(2.0), 2e-4) << i;
    }
}

TEST(WaveDepths, OnRandomRoughnessTheMeanDepthIsTheMeanOfItsWavesBelowTheRange) {
    std::mt19937 random(7);
    std::normal_distribution<double> roughness(0, 0.01);
    std::vector<double> x(20000);
    for (double& value : x) {
        value = roughness(random);
    }
    constexpr std::size_t kHalf = 15;
    const std::vector<WaveDepth> waves = waveDepths(x, kWaveHysteresisMm);
    const std::vector<double> mean = windowStatistic(WindowStatistic::MeanValleyDepth, x, kHalf);
    const std::vector<double> range = windowStatistic(WindowStatistic::Range, x, kHalf);
    // At a sample: the plain mean of the depths centred in its window.
    for (std::size_t i = 500; i < 19500; i += 997) {
        double sum = 0;
        int count = 0;
        for (const WaveDepth& wave : waves) {
            if (wave.at >= static_cast<double>(i - kHalf) &&
                wave.at <= static_cast<double>(i + kHalf)) {
                sum += wave.depthMm;
                ++count;
            }
        }
        ASSERT_GT(count, 0);
        EXPECT_NEAR(mean[i], sum / count, 1e-12) << i;
        EXPECT_LT(mean[i], range[i]) << i;
    }
}

TEST(WaveDepths, NoiseBelowTheHysteresisDoesNotSplitAWave) {
    // A 0.06 mm wave of 100 samples with a 0.001 mm ripple every 4 samples.
    std::vector<double> x = sine(5000, 0.06, 100);
    for (std::size_t i = 0; i < x.size(); ++i) {
        x[i] += (i % 4 < 2 ? 0.0005 : -0.0005);
    }
    const std::vector<double> judged = windowStatistic(WindowStatistic::MeanValleyDepth, x, 50);
    const std::vector<double> split =
        windowStatistic(WindowStatistic::MeanValleyDepth, x, 50, /*hysteresisMm=*/0);
    for (std::size_t i = 200; i < 4800; i += 53) {
        EXPECT_NEAR(judged[i], 0.061, 0.001) << i;
        EXPECT_LT(split[i], 0.02) << i;  // every ripple a wave of its own
    }
}

TEST(WaveDepths, ASignalWithoutWavesIsZeroAndEmptyIsEmpty) {
    const std::vector<double> flat(200, 0.003);
    for (WindowStatistic statistic :
         {WindowStatistic::Range, WindowStatistic::MeanValleyDepth, WindowStatistic::Rms}) {
        EXPECT_TRUE(windowStatistic(statistic, {}, 5).empty());
        const std::vector<double> values = windowStatistic(statistic, flat, 5);
        EXPECT_EQ(values.size(), flat.size());
        EXPECT_NEAR(values[100], statistic == WindowStatistic::Rms ? 0.003 : 0, 1e-12);
    }
    EXPECT_TRUE(waveDepths(flat, kWaveHysteresisMm).empty());
}

}  // namespace
}  // namespace sundrel::assessment
