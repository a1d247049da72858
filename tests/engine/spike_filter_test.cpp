#include "spike_filter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>
#include <vector>

#include "engine_constants.h"
#include "gap_filling.h"
#include "running_median.h"
#include "test_support/test_recordings.h"

namespace kestova {
namespace {

// The definition: sort each window of 81 and take the 41st value.
std::vector<double> sortedMedians(const std::vector<double>& values, std::size_t width) {
    std::vector<double> medians;
    for (std::size_t i = 0; i + width <= values.size(); ++i) {
        std::vector<double> window(values.begin() + static_cast<std::ptrdiff_t>(i),
                                   values.begin() + static_cast<std::ptrdiff_t>(i + width));
        std::sort(window.begin(), window.end());
        medians.push_back(window[width / 2]);
    }
    return medians;
}

struct Wave {
    double wavelengthMm;
    double amplitudeMm;
};

// Chord samples, every 20 mm, of a rail whose profile is a sum of sinusoids.
std::vector<double> chordOf(std::size_t n, const std::vector<Wave>& waves) {
    std::vector<double> samples(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (const ChordTap& tap : kChordTaps) {
            const double mm = static_cast<double>(i) * 20.0 + tap.offsetMm;
            for (const Wave& wave : waves) {
                samples[i] += tap.weight * wave.amplitudeMm *
                              std::sin(2 * std::numbers::pi * mm / wave.wavelengthMm);
            }
        }
    }
    return samples;
}

// The median rule on its own: every sample more than 0.1 mm from the median
// of its 81-sample window, with that median.
SpikeList medianRuleSpikes(const std::vector<double>& values) {
    SpikeList spikes;
    const auto medians = sortedMedians(values, 81);
    for (std::size_t j = 0; j < medians.size(); ++j) {
        if (std::fabs(medians[j] - values[j + 40]) > 0.1) {
            spikes.at.push_back(j + 40);
            spikes.medians.push_back(medians[j]);
        }
    }
    return spikes;
}

// ... and each such sample replaced by its median.
std::vector<double> medianRuleOnly(const std::vector<double>& values) {
    auto result = values;
    const auto medians = sortedMedians(values, 81);
    for (std::size_t j = 0; j < medians.size(); ++j) {
        if (std::fabs(medians[j] - values[j + 40]) > 0.1) {
            result[j + 40] = medians[j];
        }
    }
    return result;
}

TEST(RunningMedian, EqualsSortingEveryWindow) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coarse(-20, 20);  // many ties
    std::normal_distribution<double> fine(0.0, 1.0);
    for (std::size_t n : {81u, 82u, 200u, 3000u}) {
        std::vector<double> values(n);
        for (std::size_t i = 0; i < n; ++i) {
            values[i] = i % 3 == 0 ? coarse(random) : fine(random);
        }
        EXPECT_EQ(RunningMedian(81).compute(values), sortedMedians(values, 81)) << n;
    }
    EXPECT_TRUE(RunningMedian(81).compute(std::vector<double>(80, 1.0)).empty());
}

// Windows asked for with gaps, shorter and longer than a window, must be
// the windows themselves, sorted, whether reached by sliding or sorting.
TEST(SortedWindow, AnyWindowInOrderIsTheSortedWindow) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coarse(-5, 5);
    std::vector<double> values(2000);
    for (double& v : values) {
        v = coarse(random) * 0.5;
    }
    values[700] = std::numeric_limits<double>::quiet_NaN();
    for (const bool withNan : {false, true}) {
        auto record = values;
        if (!withNan) {
            record[700] = 0.25;
        }
        SortedWindow window(record, 81);
        for (std::size_t first : {0u, 1u, 2u, 40u, 120u, 121u, 300u, 650u, 660u, 700u, 1919u}) {
            std::vector<double> expected(record.begin() + first, record.begin() + first + 81);
            std::sort(expected.begin(), expected.end(), [](double a, double b) {
                return !std::isnan(a) && (std::isnan(b) || a < b);
            });
            const auto sorted = window.at(first);
            ASSERT_EQ(sorted.size(), 81u);
            for (std::size_t k = 0; k < 81; ++k) {
                ASSERT_TRUE(sorted[k] == expected[k] ||
                            (std::isnan(sorted[k]) && std::isnan(expected[k])))
                    << "window at " << first << " element " << k << (withNan ? " with NaN" : "");
            }
        }
    }
}

TEST(RunningMedian, StaysDefinedWithNaN) {
    std::vector<double> values(300, 1.0);
    values[100] = std::numeric_limits<double>::quiet_NaN();
    values[101] = std::numeric_limits<double>::quiet_NaN();
    const auto medians = RunningMedian(81).compute(values);
    ASSERT_EQ(medians.size(), 220u);
    for (double m : medians) {
        EXPECT_EQ(m, 1.0);
    }
}

TEST(RemoveSpikes, ReplacesOnlyWhatStraysMoreThanATenth) {
    std::vector<double> flat(200, 2.0);
    auto spiked = flat;
    spiked[100] = 2.5;   // replaced by the median
    spiked[20] = 2.5;    // within the first 40: never changed
    spiked[180] = 2.5;   // within the last 40: never changed
    spiked[120] = 2.09;  // within tolerance
    EXPECT_EQ(findSpikes(spiked).at, std::vector<std::size_t>{100});
    removeSpikes(spiked);
    EXPECT_NEAR(spiked[100], 2.0, 0.01);
    EXPECT_EQ(spiked[20], 2.5);
    EXPECT_EQ(spiked[180], 2.5);
    // Within the median rule's tolerance, but a lone sample that nothing
    // around it explains: a glitch all the same.
    EXPECT_NEAR(spiked[120], 2.0, 0.01);

    // Exactly 0.1 from the median is no spike by the median rule.
    std::vector<double> exact(200, 0.0);
    exact[100] = 0.1;
    EXPECT_TRUE(findSpikes(exact).at.empty());
}

TEST(RemoveSpikes, UsesInputMediansNotCorrectedOnes) {
    // A plateau of 41 raised samples in 200: its medians flip as the window
    // passes it; correcting in place would change later medians.
    std::vector<double> values(200, 0.0);
    for (std::size_t i = 60; i < 101; ++i) {
        values[i] = 1.0;
    }
    const SpikeList expected = medianRuleSpikes(values);
    const SpikeList found = findSpikes(values);
    EXPECT_EQ(found.at, expected.at);
    EXPECT_EQ(found.medians, expected.medians);
}

// Corrugation whose chord swings far more than 0.1 mm about its median is
// the rail itself, not a spike: the median rule alone would cut it back.
TEST(RemoveSpikes, LeavesCorrugationOfAnyAmplitudeAlone) {
    struct Case {
        std::vector<Wave> waves;
        bool severe;  // the median rule alone would change it
    };
    std::vector<Case> cases;
    for (double wavelength : {42.0, 50.0, 60.0, 75.0, 100.0, 150.0, 250.0, 500.0, 1000.0, 2000.0}) {
        for (double amplitude : {0.05, 0.2, 0.5, 1.0}) {
            cases.push_back({{{wavelength, amplitude}}, amplitude == 1.0});
        }
    }
    // Long waves: a window holds too few periods for a steady spread, and the
    // crests stand out of its quartiles; they are smooth from sample to sample.
    cases.push_back({{{500.0, 0.5}, {1000.0, 1.0}}, true});
    // Short waves on long ones: many periods per window, jagged from sample to
    // sample, but well inside the window's spread.
    cases.push_back({{{60.0, 0.5}, {400.0, 0.5}}, true});
    cases.push_back({{{42.0, 0.3}, {2000.0, 1.0}}, true});
    for (const Case& c : cases) {
        const auto samples = chordOf(3000, c.waves);
        if (c.severe) {
            EXPECT_NE(medianRuleOnly(samples), samples)
                << c.waves[0].wavelengthMm << " mm, " << c.waves[0].amplitudeMm << " mm";
        }
        auto filtered = samples;
        removeSpikes(filtered);
        EXPECT_EQ(filtered, samples) << c.waves[0].wavelengthMm << " mm, " << c.waves[0].amplitudeMm
                                     << " mm, " << c.waves.size() << " waves";
    }
}

// Single-sample spikes of 0.3 to 2 mm on a rail with mild corrugation and
// sensor noise go exactly as the median rule alone removes them; so does a
// pair of adjacent spikes of 0.5 mm or more.
TEST(RemoveSpikes, RemovesSpikesOnMildCorrugationAsTheMedianRuleDoes) {
    const auto noise = testing::randomRecord(3000);
    for (double wavelength : {42.0, 60.0, 100.0, 250.0, 500.0, 2000.0}) {
        for (double height : {0.3, 0.5, 1.0, 2.0, -0.3, -0.7, -2.0}) {
            for (std::size_t burst : {1u, 2u}) {
                if (burst == 2 && std::fabs(height) < 0.5) {
                    continue;
                }
                auto samples = chordOf(3000, {{wavelength, 0.05}});
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    samples[i] += 0.005 * noise[i];
                }
                // Spikes at different phases of the corrugation, one per window.
                for (std::size_t at = 200; at + 200 < samples.size(); at += 97) {
                    for (std::size_t k = 0; k < burst; ++k) {
                        samples[at + k] += height;
                    }
                }
                const SpikeList expected = medianRuleSpikes(samples);
                const SpikeList found = findSpikes(samples);
                ASSERT_EQ(found.at, expected.at)
                    << wavelength << " mm, spike " << height << " mm, burst " << burst;
                EXPECT_EQ(found.medians, expected.medians);
                auto filtered = samples;
                removeSpikes(filtered);
                for (std::size_t at = 200; at + 200 < samples.size(); at += 97) {
                    EXPECT_NE(filtered[at], samples[at]) << wavelength << " mm, at " << at;
                }
            }
        }
    }
}

// A removed spike is filled with what the rail around it predicts (here at
// known places, pairs among them), not with
// the window's median: on corrugation the median lies up to the wave's
// amplitude from the rail under the spike, and that step rings through the
// inversion and the band filters as a stretch to grind. The filled sample
// stays within a few micrometres of the clean record, whatever the phase.
TEST(RemoveSpikes, FillsASpikeWithTheRailAroundIt) {
    const auto noise = testing::randomRecord(6000);
    for (const std::vector<Wave>& waves :
         std::vector<std::vector<Wave>>{{{60.0, 0.05}},
                                        {{42.0, 0.03}, {180.0, 0.04}},
                                        {{75.0, 0.1}, {450.0, 0.2}, {1500.0, 0.3}},
                                        {{250.0, 0.05}}}) {
        auto clean = chordOf(6000, waves);
        for (std::size_t i = 0; i < clean.size(); ++i) {
            clean[i] += 0.001 * noise[i];  // sensor noise
        }
        auto spiked = clean;
        std::vector<std::size_t> where;
        for (std::size_t at = 300; at + 300 < spiked.size(); at += 211) {
            where.push_back(at);
            spiked[at] += at % 2 ? 0.4 : -0.3;
            if (at % 3 == 0) {
                spiked[at + 1] += 0.5;  // a pair of glitches
                where.push_back(at + 1);
            }
        }
        auto filtered = spiked;
        std::vector<double> medians;
        const auto byMedian = medianRuleOnly(spiked);
        for (std::size_t at : where) {
            medians.push_back(byMedian[at]);
        }
        fillGaps(filtered, where, medians);
        double worst = 0;
        double worstMedian = 0;
        for (std::size_t at : where) {
            worst = std::max(worst, std::fabs(filtered[at] - clean[at]));
            worstMedian = std::max(worstMedian, std::fabs(byMedian[at] - clean[at]));
        }
        EXPECT_LT(worst, 0.004) << waves[0].wavelengthMm << " mm";
        EXPECT_LT(worst, worstMedian / 3) << waves[0].wavelengthMm << " mm";
        for (std::size_t i = 0; i < clean.size(); ++i) {
            if (std::find(where.begin(), where.end(), i) == where.end()) {
                ASSERT_EQ(filtered[i], spiked[i]) << "only the gaps change, " << i;
            }
        }
        // The whole filter finds them all, pairs included, and leaves the
        // rail as the gaps' filling does.
        auto removed = spiked;
        removeSpikes(removed);
        for (std::size_t at : where) {
            EXPECT_NEAR(removed[at], clean[at], 0.004) << waves[0].wavelengthMm << " mm, at " << at;
        }
    }
}

// Without the median rule the local model alone finds a glitch of any
// height, the highest included (the first look's model is fitted over it),
// and one right beside another; the rest of the rail stays within the
// noise (a sample the model happens to misfit is replaced by what the rail
// around it predicts).
TEST(RemoveGlitches, FindsGlitchesOfAnyHeightWithoutTheMedianRule) {
    const auto noise = testing::randomRecord(8000);
    for (const double height : {0.03, 0.3, 5.0, -5.0, 40.0}) {
        auto clean = chordOf(8000, {{75.0, 0.1}, {450.0, 0.2}});
        for (std::size_t i = 0; i < clean.size(); ++i) {
            clean[i] += 0.001 * noise[i];
        }
        auto glitched = clean;
        std::vector<std::size_t> where;
        for (std::size_t at = 200; at + 200 < glitched.size(); at += 397) {
            glitched[at] += height;
            where.push_back(at);
            if (at % 2 == 0) {
                glitched[at + 1] -= height / 2;  // and its neighbour, by half
                where.push_back(at + 1);
            }
        }
        removeGlitches(glitched);
        double worstAtGlitches = 0;
        double worstElsewhere = 0;
        for (std::size_t i = 0; i < clean.size(); ++i) {
            const double error = std::fabs(glitched[i] - clean[i]);
            if (std::find(where.begin(), where.end(), i) != where.end()) {
                worstAtGlitches = std::max(worstAtGlitches, error);
            } else {
                worstElsewhere = std::max(worstElsewhere, error);
            }
        }
        EXPECT_LT(worstAtGlitches, 0.004) << height << " mm";
        EXPECT_LT(worstElsewhere, 0.004) << height << " mm";
    }
}

// Gaps near the record's ends, or on a flat record, have no model: they get
// the median as before.
TEST(FillGaps, FallsBackWhereNoModelCanBeFitted) {
    std::vector<double> flat(400, 1.5);
    flat[200] = 3.0;
    const std::vector<std::size_t> gaps = {200};
    fillGaps(flat, gaps, std::vector<double>{1.5});
    EXPECT_EQ(flat[200], 1.5);

    auto wave = chordOf(60, {{60.0, 0.05}});
    const std::vector<std::size_t> early = {30};
    fillGaps(wave, early, std::vector<double>{-7.0});
    EXPECT_EQ(wave[30], -7.0) << "60 samples: too few equations for a model of 16";
}

// Readings that are not finite take no part in any model and break no
// ordering; a glitch beside them is still filled.
TEST(RemoveSpikes, SamplesThatAreNotFiniteBreakNothing) {
    auto samples = chordOf(4000, {{60.0, 0.05}, {300.0, 0.1}});
    const auto clean = samples;
    samples[1000] = std::numeric_limits<double>::quiet_NaN();
    samples[1001] = std::numeric_limits<double>::infinity();
    samples[2500] = 1e300;
    samples[3000] += 0.3;
    removeSpikes(samples);
    EXPECT_NEAR(samples[3000], clean[3000], 0.004);
    EXPECT_TRUE(std::isnan(samples[1000]) || std::isfinite(samples[1000]));
    EXPECT_EQ(samples[100], clean[100]);
}

TEST(RemoveSpikes, ShortRecordsAreLeftAlone) {
    std::vector<double> values(80, 0.0);
    values[40] = 9.0;
    removeSpikes(values);
    EXPECT_EQ(values[40], 9.0);
}

}  // namespace
}  // namespace kestova
