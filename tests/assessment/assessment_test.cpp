// Acceptance, where to grind and the roughness spectrum, against signals
// whose answers the tests work out themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "assessment/band_acceptance.h"
#include "assessment/rail_assessment.h"
#include "assessment/roughness_spectrum.h"
#include "recording/km_post.h"
#include "report/assessment_tables.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::analysis {
namespace {

using report::spectrumSectionsTable;
using report::stretchTable;
using report::TextTable;

// π to double precision, used to build the test sines.
constexpr double kPi = 3.14159265358979323846;

// Returns n evenly spaced positions. For example, evenAxis(0, 0.02, 3) gives {0, 0.02, 0.04}. The
// tests use it as a distance axis in metres at 20 mm spacing.
std::vector<double> evenAxis(double start, double step, std::size_t n) {
    std::vector<double> axis(n);
    for (std::size_t i = 0; i < n; ++i) {
        axis[i] = start + step * static_cast<double>(i);
    }
    return axis;
}

// This is a brute-force check. Each window runs from i−half to i+half inclusive, clipped at both
// ends of the record. A half of 1000 is longer than every record here, so each window covers
// everything. Equality is exact because both sides subtract the same two samples.
TEST(MovingPeakToPeak, EqualsAScanOfEveryWindow) {
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    for (const std::size_t n : {1u, 2u, 17u, 500u}) {
        std::vector<double> signal(n);
        for (double& v : signal) {
            v = noise(random);
        }
        for (const std::size_t half : {0u, 1u, 3u, 40u, 1000u}) {
            const std::vector<double> fast = assessment::movingPeakToPeak(signal, half);
            ASSERT_EQ(fast.size(), n);
            for (std::size_t i = 0; i < n; ++i) {
                // The comparison keeps the unsigned index from wrapping below zero. For example, i
                // = 2 with half = 3 gives from = 0.
                const std::size_t from = i > half ? i - half : 0;
                const std::size_t to = std::min(n - 1, i + half);
                const auto [lo, hi] =
                    std::minmax_element(signal.begin() + from, signal.begin() + to + 1);
                ASSERT_EQ(fast[i], *hi - *lo) << n << " " << half << " " << i;
            }
        }
    }
}

// The window extremes by another method (monotonic queues), for records
// too long to scan every window of.
std::vector<double> slidingPeakToPeak(const std::vector<double>& signal, std::size_t half) {
    const std::size_t n = signal.size();
    std::deque<std::size_t> highs;
    std::deque<std::size_t> lows;
    std::vector<double> result(n);
    std::size_t next = 0;  // the next sample to enter a window
    for (std::size_t i = 0; i < n; ++i) {
        // Each sample enters once, as soon as it falls inside the window's right edge, i + half.
        // That keeps the whole pass linear in n.
        for (; next < n && next <= i + half; ++next) {
            // From front to back, highs holds indices whose values strictly decrease, so its front
            // is the window's maximum. A sample no larger than the newcomer can never be the
            // maximum again while the newcomer stays in the window.
            while (!highs.empty() && signal[highs.back()] <= signal[next]) {
                highs.pop_back();
            }
            // The same rule, mirrored: lows holds strictly increasing values, so its front is the
            // minimum.
            while (!lows.empty() && signal[lows.back()] >= signal[next]) {
                lows.pop_back();
            }
            highs.push_back(next);
            lows.push_back(next);
        }
        const std::size_t from = i > half ? i - half : 0;
        // This drops indices left of the window. The deque never empties, because the last index
        // pushed is at least i, and i is never below from.
        while (highs.front() < from) {
            highs.pop_front();
        }
        while (lows.front() < from) {
            lows.pop_front();
        }
        result[i] = signal[highs.front()] - signal[lows.front()];
    }
    return result;
}

// Records of several chunks: every window across a seam between two chunks
// sees both sides of it, whether the whole record is asked for at once or
// sample by sample.
TEST(MovingPeakToPeak, ChunksJoinWithoutASeam) {
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 1);
    // The record spans two full chunks and part of a third, so there are two seams to cross.
    const std::size_t n = 2 * assessment::kPeakToPeakChunk + 123;
    std::vector<double> signal(n);
    for (double& v : signal) {
        v = noise(random);
    }
    // A spike just past a seam, which windows before the seam must see.
    signal[assessment::kPeakToPeakChunk + 3] = 50;
    for (const std::size_t half : {0u, 7u, 2500u, 40000u}) {
        const std::vector<double> expected = slidingPeakToPeak(signal, half);
        ASSERT_EQ(assessment::movingPeakToPeak(signal, half), expected) << half;
        assessment::PeakToPeakReader reader(signal, half);
        // The reader is asked forward in uneven strides of 1 to 5 samples. Each answer must still
        // match the whole-record result exactly.
        for (std::size_t i = 0; i < n; i += 1 + i % 5) {
            ASSERT_EQ(reader(i), expected[i]) << half << " " << i;
        }
    }
}

TEST(BandAcceptance, AWindowOfExactlyTheLimitDoesNotExceed) {
    // A square wave of peak-to-peak 0.02 mm: every window holds both levels.
    const std::size_t n = 20000;
    std::vector<double> band(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The levels alternate every 5 samples. Any window of at least 6 samples therefore holds
        // both, and its range is 0.01 − (−0.01) = 0.02.
        band[i] = (i / 5) % 2 == 0 ? 0.01 : -0.01;
    }
    const auto axis = evenAxis(0, 0.02, n);
    const auto sections = recording::recordSections(axis);
    assessment::AcceptanceSettings settings = assessment::defaultAcceptanceSettings();
    // limitMm[0] is the limit of band 0, the only band assessed here.
    settings.limitMm[0] = 0.02;
    const assessment::BandAssessment exact =
        assessment::assessBand(band, axis, sections, 0, settings);
    EXPECT_DOUBLE_EQ(exact.run.largestPeakToPeakMm, 0.02);
    // A window exactly at the limit must not count as exceeding it, so only a strictly larger
    // peak-to-peak adds to the share.
    EXPECT_EQ(exact.run.sharePercent, 0.0);
    EXPECT_TRUE(exact.run.passes);
    EXPECT_TRUE(exact.stretches.empty());
    // Just below 0.02, every window exceeds the limit, which gives a share of 100 %.
    settings.limitMm[0] = 0.0199;
    const assessment::BandAssessment above =
        assessment::assessBand(band, axis, sections, 0, settings);
    EXPECT_EQ(above.run.sharePercent, 100.0);
    EXPECT_FALSE(above.run.passes);
    settings.limitMm[0] = 0;  // no limit: reported, not judged
    const assessment::BandAssessment unjudged =
        assessment::assessBand(band, axis, sections, 0, settings);
    EXPECT_FALSE(unjudged.run.judged);
    EXPECT_TRUE(unjudged.run.passes);
    EXPECT_TRUE(unjudged.stretches.empty());
}

// A 30 m stretch of 0.05 mm corrugation at 60 mm in an otherwise smooth
// 100 m section (the middle one of three), through the engine.
TEST(BandAcceptance, ACorrugatedStretchIsItsShareAndOneStretchToGrind) {
    const testing::ScratchFolder scratch;
    synth::RecordingPlan plan;
    // The plan is 300.5 m of rail starting at position 2000. The left-rail corrugation spans 140
    // to 170 m into the run, i.e. positions 2140 to 2170. The right rail gets no corrugation.
    plan.lengthM = 300.5;
    plan.startPositionM = 2000;
    plan.startTime = "20261212010000";
    plan.left.corrugations = {{60, 0.05, 140, 170}};
    const auto files = synth::writeRecordingPair(plan, scratch.path().string());
    const PairResult pair = PairAnalysis().analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
    const assessment::AcceptanceSettings settings = assessment::defaultAcceptanceSettings();
    const assessment::PairAssessment assessed = assessPair(pair, settings);
    const assessment::RailAssessment* left = assessed.rail(recording::RailSide::Left);
    ASSERT_NE(left, nullptr);
    // Four sections are expected for 300.5 m. Index 1, from 100 to 200 m into the run, holds the
    // whole stretch.
    ASSERT_EQ(left->bands[0].sections.size(), 4u);
    const assessment::BandAcceptance& section = left->bands[0].sections[1];
    // Windows that reach into the stretch count too: 30 m plus one window
    // (0.6 m, 31 samples), with a sample's give either way.
    const double window = settings.windowMm[0] / 1000;
    // The tolerance is window + 0.04 percentage points of the 100 m section. With a 0.6 m window
    // that is 0.64 points, which covers the extra 0.6 m added by windows overhanging the stretch.
    EXPECT_NEAR(section.sharePercent, 30.0, 100.0 * (window + 0.04) / 100);
    EXPECT_FALSE(section.passes);
    EXPECT_EQ(left->bands[0].sections[0].sharePercent, 0.0);
    EXPECT_TRUE(left->bands[0].sections[0].passes);
    EXPECT_FALSE(left->bands[0].run.passes);
    ASSERT_EQ(left->bands[0].stretches.size(), 1u);
    const assessment::GrindStretch& stretch = left->bands[0].stretches[0];
    EXPECT_NEAR(stretch.startM, 2140, window);
    EXPECT_NEAR(stretch.endM, 2170, window);
    const TextTable stretches = stretchTable(assessed);
    // The table holds a header row plus one row per stretch. Columns 2 and 3 are the start and end
    // as km-post text.
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1][2], recording::kmPostText(stretch.startM));
    EXPECT_EQ(stretches[1][3], recording::kmPostText(stretch.endM));
    // rfind with position 0 tests for a prefix: a start near 2140 m must read as a km post
    // beginning "K2+1".
    EXPECT_EQ(stretches[1][2].rfind("K2+1", 0), 0u) << stretches[1][2];
    // The mean depth of its waves, some lowered by the roughness in the band.
    EXPECT_NEAR(stretch.largestPeakToPeakMm, 0.1, 0.015);
    // Severity is the excess over the limit, relative to that limit; the 0.02 divisor is band 0's
    // limit here. For example, a peak-to-peak of 0.1 mm gives (0.1 − 0.02) / 0.02 = 4.
    EXPECT_NEAR(stretch.severity, (stretch.largestPeakToPeakMm - 0.02) / 0.02, 1e-12);
    EXPECT_NEAR(left->grindLengthM, stretch.lengthM, 1e-9) << "only band 1 exceeds";
    // The right rail is smooth: nothing to grind.
    const assessment::RailAssessment* right = assessed.rail(recording::RailSide::Right);
    ASSERT_NE(right, nullptr);
    EXPECT_TRUE(right->stretches.empty());
    EXPECT_TRUE(right->bands[0].run.passes);
}

// The cut made by recordSections must match the sections the analysis reports itself. The test
// compares the whole-metre range text of each section.
TEST(RecordSections, CutARecordAsTheEnginesSectionsDo) {
    const testing::ScratchFolder scratch;
    synth::RecordingPlan plan;
    plan.lengthM = 250.4;
    plan.startPositionM = 1000;
    plan.startTime = "20261212020000";
    const auto files = synth::writeRecordingPair(plan, scratch.path().string());
    const PairResult pair = PairAnalysis().analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
    const RailResult& rail = pair.rails[0];
    const auto spans = recording::recordSections(rail.distances);
    ASSERT_EQ(spans.size(), rail.sections.size());
    for (std::size_t s = 0; s < spans.size(); ++s) {
        const bool last = s + 1 == spans.size();
        const double from = rail.distances[spans[s].first];
        const double to =
            rail.distances[last ? rail.distances.size() - 1 : spans[s].first + spans[s].count];
        EXPECT_EQ(recording::rangeText(recording::wholeMetre(from), recording::wholeMetre(to)),
                  rail.sections[s].range);
    }
}

// The level a sine of amplitude A has: 20 lg(A / √2 / 1 µm).
double sineLevel(double amplitudeMm) {
    // The RMS of a sine is A/√2, and multiplying by 1000 turns mm into µm. For example, A = 0.03
    // mm gives 21.2 µm, about 26.5 dB.
    return 20 * std::log10(amplitudeMm / std::sqrt(2.0) * 1000);
}

TEST(RoughnessSpectrum, ASineAtABandsCentreIsItsLevelThereAndQuietTwoBandsAway) {
    assessment::RoughnessAnalyser analyser;
    const auto& bands = assessment::roughnessBands();
    const std::size_t n = 5000;  // 100 m at 20 mm
    for (std::size_t b = 0; b < bands.size(); ++b) {
        // The sine sits at the band's geometric centre. Its period is centreMm / 20 samples at 20
        // mm spacing. The offset of 0.5 and a trend of 1e-4 per sample are added, and the level
        // must come out as if they were absent.
        const double centreMm = std::sqrt(bands[b].lowMm * bands[b].highMm);
        const double amplitude = 0.03;
        std::vector<double> profile(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double x = static_cast<double>(i);
            profile[i] = amplitude * std::sin(2 * kPi * x * 20.0 / centreMm + 0.3) + 0.5 +
                         1e-4 * static_cast<double>(i);  // mean and trend go
        }
        const assessment::RoughnessLevels levels = analyser.levels(profile, 0.02);
        ASSERT_TRUE(levels.levelDb[b]) << bands[b].nominalMm;
        EXPECT_NEAR(*levels.levelDb[b], sineLevel(amplitude), 0.5) << bands[b].nominalMm;
        // For b below 2, b − 2 wraps to a huge size_t, which the away < bands.size() check then
        // drops. Bands that report no level are skipped too.
        for (const std::size_t away : {b + 2, b - 2}) {
            if (away < bands.size() && levels.levelDb[away]) {
                EXPECT_LE(*levels.levelDb[away], sineLevel(amplitude) - 20)
                    << bands[b].nominalMm << " vs " << bands[away].nominalMm;
            }
        }
    }
}

TEST(RoughnessSpectrum, RoughnessOfKnownRmsInABandIsItsLevel) {
    assessment::RoughnessAnalyser analyser;
    const auto& bands = assessment::roughnessBands();
    const std::size_t b = 9;  // 250 mm
    const std::size_t n = 5000;
    const double recordMm = n * 20.0;
    // Every line of the band with one amplitude and a random phase.
    std::mt19937 random(3);
    std::uniform_real_distribution<double> phase(0, 2 * kPi);
    std::vector<double> profile(n, 0.0);
    std::size_t lines = 0;
    const double amplitude = 0.004;
    // Line k has a wavelength of recordMm / k over the 100 000 mm record; for example, k = 400
    // gives 250 mm. The 1 % margins keep every line clear of the band's edges.
    for (std::size_t k = 1; k < n / 2; ++k) {
        const double wavelength = recordMm / static_cast<double>(k);
        if (wavelength >= bands[b].lowMm * 1.01 && wavelength < bands[b].highMm * 0.99) {
            const double p = phase(random);
            for (std::size_t i = 0; i < n; ++i) {
                profile[i] +=
                    amplitude *
                    std::sin(2 * kPi * static_cast<double>(k * i) / static_cast<double>(n) + p);
            }
            ++lines;
        }
    }
    ASSERT_GE(lines, 8u);
    // Each line fits a whole number of cycles into the record, so the lines add their mean squares
    // of A²/2. This gives rms = A·√(lines/2), which is then expressed in dB relative to 1 µm.
    const double rms = amplitude * std::sqrt(static_cast<double>(lines) / 2.0);
    const assessment::RoughnessLevels levels = analyser.levels(profile, 0.02);
    ASSERT_TRUE(levels.levelDb[b]);
    EXPECT_NEAR(*levels.levelDb[b], 20 * std::log10(rms * 1000), 1.0);
}

TEST(RoughnessSpectrum, BandsNeedEightLinesAndTheBlindOnesAreMarked) {
    assessment::RoughnessAnalyser analyser;
    // 20 m: the longest bands hold fewer than 8 lines.
    const std::vector<double> profile(1000, 0.0);
    const assessment::RoughnessLevels levels = analyser.levels(profile, 0.02);
    const auto& bands = assessment::roughnessBands();
    EXPECT_FALSE(levels.levelDb[0]) << "2000 mm: 10 lines in 100 m, 2 in 20 m";
    EXPECT_TRUE(levels.levelDb[bands.size() - 1]);
    std::vector<int> blind;
    std::vector<int> withLimit;
    for (const assessment::RoughnessBand& band : bands) {
        if (band.chordBlind) {
            blind.push_back(band.nominalMm);
        }
        if (band.isoLimitDb) {
            withLimit.push_back(band.nominalMm);
        }
    }
    // Both lists run from long to short wavelengths: index 0 is the 2000 mm band and the last
    // index the shortest.
    EXPECT_EQ(blind, (std::vector<int>{125, 100, 80, 50}));
    EXPECT_EQ(withLimit, (std::vector<int>{400, 315, 250, 200, 160, 125, 100, 80, 63, 50}));
    EXPECT_EQ(*bands[7].isoLimitDb, 17.1);
    EXPECT_EQ(*bands[16].isoLimitDb, -1.1);
}

// Only what the rail's own inversion could not see is marked: the chord of
// three sensors' gaps, nothing for four.
TEST(RoughnessSpectrum, TheBlindBandsAreTheInversionsOwn) {
    const testing::ScratchFolder scratch;
    synth::RecordingPlan plan;
    plan.lengthM = 300;
    plan.startTime = "20261212020000";
    plan.left.roughnessMm = plan.right.roughnessMm = 0.005;
    // The same recording is analysed once with each inversion. Only the inversion decides which
    // bands are marked.
    const auto files = synth::writeRecordingPair(plan, scratch.path().string());
    for (const std::int32_t inversion :
         {KESTOVA_INVERSION_FOUR_SENSOR, KESTOVA_INVERSION_THREE_SENSOR}) {
        PairAnalysis analysis;
        InversionChoice choice;
        choice.inversion = inversion;
        analysis.setInversion(choice);
        const PairResult pair = analysis.analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
        const assessment::PairAssessment assessed =
            assessPair(pair, assessment::defaultAcceptanceSettings());
        std::vector<std::string> marked;
        for (const auto& row : spectrumSectionsTable(assessed)) {
            // Column 1 picks the whole-run rows and column 5 the blind mark. Rail name plus band,
            // from columns 0 and 2, identifies each marked row.
            if (row[1] == "全程" && row[5] == "弦测盲区") {
                marked.push_back(row[0] + row[2]);
            }
        }
        if (inversion == KESTOVA_INVERSION_FOUR_SENSOR) {
            // The four-sensor inversion must really have been used. Otherwise an empty list of
            // marks would prove nothing.
            ASSERT_EQ(pair.rails[0].inversion->used, KESTOVA_INVERSION_FOUR_SENSOR);
            EXPECT_TRUE(marked.empty());
            EXPECT_FALSE(assessed.spectrumBandBlind(14));  // 80 mm
        } else {
            EXPECT_EQ(marked, (std::vector<std::string>{"左轨125", "左轨100", "左轨80", "左轨50",
                                                        "右轨125", "右轨100", "右轨80", "右轨50"}));
            EXPECT_TRUE(assessed.spectrumBandBlind(14));
        }
    }
}

TEST(RoughnessSpectrum, TheRunIsTheMeanSquareOfItsSections) {
    assessment::RoughnessAnalyser analyser;
    // The 15001 samples span 0 to 300 m. The amplitude is 0.01 mm over the first 100 m and 0.02 mm
    // after, at 250 mm, the wavelength of band 9.
    const std::size_t n = 15001;  // 300 m: three sections
    const auto axis = evenAxis(0, 0.02, n);
    std::vector<double> profile(n);
    for (std::size_t i = 0; i < n; ++i) {
        // 0.01 mm in the first section, 0.02 mm after, at 250 mm.
        const double amplitude = i < 5000 ? 0.01 : 0.02;
        profile[i] = amplitude * std::sin(2 * kPi * static_cast<double>(i) * 20.0 / 250.0);
    }
    const auto sections = recording::recordSections(axis);
    const assessment::RoughnessSpectrum spectrum = analyser.spectrum(profile, axis, sections);
    ASSERT_EQ(spectrum.sections.size(), sections.size());
    const std::size_t b = 9;
    double sum = 0;
    int reported = 0;
    for (const assessment::RoughnessLevels& section : spectrum.sections) {
        // A section may report no mean square for the band, and only reported sections enter the
        // mean.
        if (section.meanSquareUm2[b]) {
            sum += *section.meanSquareUm2[b];
            ++reported;
        }
    }
    ASSERT_TRUE(spectrum.run.levelDb[b]);
    // The run's level is 10 lg of the mean of the sections' mean squares, not a mean of their dB
    // values. For example, if the sections report 50, 200 and 200 µm², the level is 10 lg 150 ≈
    // 21.8 dB.
    EXPECT_DOUBLE_EQ(*spectrum.run.levelDb[b], 10 * std::log10(sum / reported));
}

}  // namespace
}  // namespace sundrel::analysis
