// A pair as the program keeps it while shown: its profile and bands as
// floats, judged and stored from the engine's values. Judged again from the
// floats (under other acceptance settings), it answers alike: the same
// shares, verdicts, sections and stretches, the peak-to-peak values within
// a float's rounding, the roughness spectrum as the engine's values gave
// it; and what the library keeps of it is what it keeps of the engine's
// values.
#include "analysis/pair_assessment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "runs/stored_run.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::analysis {
namespace {

// How far two judgements may differ: peak-to-peak values in mm, levels in
// dB.
struct Tolerance {
    double mm = 0;
    double db = 0;
};

void expectSameAcceptance(const assessment::BandAcceptance& got,
                          const assessment::BandAcceptance& expected, Tolerance tolerance) {
    EXPECT_EQ(got.judged, expected.judged);
    EXPECT_EQ(got.samples, expected.samples);
    EXPECT_EQ(got.sharePercent, expected.sharePercent);
    EXPECT_EQ(got.passes, expected.passes);
    EXPECT_NEAR(got.largestPeakToPeakMm, expected.largestPeakToPeakMm, tolerance.mm);
}

void expectSameLevels(const assessment::RoughnessLevels& got,
                      const assessment::RoughnessLevels& expected, Tolerance tolerance) {
    for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
        ASSERT_EQ(got.levelDb[b].has_value(), expected.levelDb[b].has_value()) << b;
        if (got.levelDb[b]) {
            EXPECT_NEAR(*got.levelDb[b], *expected.levelDb[b], tolerance.db) << b;
        }
    }
}

void expectSameRail(const assessment::RailAssessment& got,
                    const assessment::RailAssessment& expected, Tolerance tolerance) {
    EXPECT_EQ(got.side, expected.side);
    EXPECT_EQ(got.sectionRanges, expected.sectionRanges);
    EXPECT_EQ(got.grindLengthM, expected.grindLengthM);
    for (std::size_t band = 0; band < 4; ++band) {
        SCOPED_TRACE(band);
        expectSameAcceptance(got.bands[band].run, expected.bands[band].run, tolerance);
        ASSERT_EQ(got.bands[band].sections.size(), expected.bands[band].sections.size());
        for (std::size_t s = 0; s < got.bands[band].sections.size(); ++s) {
            SCOPED_TRACE(s);
            expectSameAcceptance(got.bands[band].sections[s], expected.bands[band].sections[s],
                                 tolerance);
        }
    }
    ASSERT_EQ(got.stretches.size(), expected.stretches.size());
    for (std::size_t i = 0; i < got.stretches.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got.stretches[i].band, expected.stretches[i].band);
        EXPECT_EQ(got.stretches[i].startM, expected.stretches[i].startM);
        EXPECT_EQ(got.stretches[i].endM, expected.stretches[i].endM);
        EXPECT_NEAR(got.stretches[i].largestPeakToPeakMm, expected.stretches[i].largestPeakToPeakMm,
                    tolerance.mm);
    }
    expectSameLevels(got.spectrum.run, expected.spectrum.run, tolerance);
    ASSERT_EQ(got.spectrum.sections.size(), expected.spectrum.sections.size());
    for (std::size_t s = 0; s < got.spectrum.sections.size(); ++s) {
        SCOPED_TRACE(s);
        expectSameLevels(got.spectrum.sections[s], expected.spectrum.sections[s], tolerance);
    }
    EXPECT_EQ(got.spectrum.blind, expected.spectrum.blind);
}

void expectSameJudgement(const assessment::PairAssessment& got,
                         const assessment::PairAssessment& expected, Tolerance tolerance) {
    ASSERT_EQ(got.rails.size(), expected.rails.size());
    for (std::size_t r = 0; r < got.rails.size(); ++r) {
        SCOPED_TRACE(r);
        expectSameRail(got.rails[r], expected.rails[r], tolerance);
    }
}

struct Case {
    const char* name;
    synth::RecordingPlan plan;
    bool rightFileMissing;
};

std::vector<Case> cases() {
    synth::RecordingPlan corrugated;
    corrugated.lengthM = 700;
    corrugated.startPositionM = 3000;
    corrugated.startTime = "20261213010000";
    corrugated.left.corrugations = {{60, 0.05, 140, 170}, {250, 0.08, 300, 520}};
    corrugated.left.roughnessMm = 0.004;
    corrugated.right.corrugations = {{450, 0.07}};
    corrugated.right.spikes = 4;
    synth::RecordingPlan smooth;
    smooth.lengthM = 330.24;
    smooth.startPositionM = 12000;
    smooth.forward = false;
    smooth.startTime = "20261213020000";
    smooth.left.roughnessMm = 0.002;
    smooth.right.roughnessMm = 0.002;
    synth::RecordingPlan lone = corrugated;
    lone.startTime = "20261213030000";
    return {{"corrugated", corrugated, false},
            {"smooth, backward", smooth, false},
            {"one rail", lone, true}};
}

// What the library keeps of a pair stored from its floats is what it keeps
// of the engine's values.
void expectSameStoredRun(const runs::StoredRun& got, const runs::StoredRun& expected) {
    EXPECT_EQ(got.identity, expected.identity);
    EXPECT_EQ(got.metresPerFrame, expected.metresPerFrame);
    ASSERT_EQ(got.rails.size(), expected.rails.size());
    for (std::size_t r = 0; r < got.rails.size(); ++r) {
        const runs::StoredRail& a = got.rails[r];
        const runs::StoredRail& b = expected.rails[r];
        EXPECT_EQ(a.profileMm, b.profileMm);
        EXPECT_EQ(a.firstM, b.firstM);
        EXPECT_EQ(a.stepM, b.stepM);
        EXPECT_EQ(a.grindLengthM, b.grindLengthM);
        EXPECT_EQ(a.runLevelDb, b.runLevelDb);
        ASSERT_EQ(a.sections.size(), b.sections.size());
        for (std::size_t s = 0; s < a.sections.size(); ++s) {
            EXPECT_EQ(a.sections[s].range, b.sections[s].range);
            EXPECT_EQ(a.sections[s].startM, b.sections[s].startM);
            EXPECT_EQ(a.sections[s].endM, b.sections[s].endM);
            EXPECT_EQ(a.sections[s].levelDb, b.sections[s].levelDb);
            for (std::size_t band = 0; band < 4; ++band) {
                const runs::StoredBand& x = a.sections[s].bands[band];
                const runs::StoredBand& y = b.sections[s].bands[band];
                EXPECT_EQ(x.ratioPercent, y.ratioPercent);
                EXPECT_EQ(x.peakToPeakMm, y.peakToPeakMm);
                EXPECT_EQ(x.windowSharePercent, y.windowSharePercent);
                EXPECT_EQ(x.windowLargestMm, y.windowLargestMm);
            }
        }
    }
}

TEST(PairAssessment, APairKeptAsFloatsIsJudgedAndStoredAsTheEnginesValues) {
    const testing::ScratchFolder scratch;
    const Thresholds limits = {0.1, 0.1, 0.1, 0.1};
    assessment::AcceptanceSettings strict = assessment::defaultAcceptanceSettings();
    strict.limitMm = {0.005, 0.01, 0.02, 0.05};
    strict.windowMm = {300, 2000, 3000, 20000};
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const auto files = synth::writeRecordingPair(c.plan, scratch.path().string());
        if (c.rightFileMissing) {
            std::filesystem::remove(files.rightPath);
        }
        const PairResult full = PairAnalysis().analyse(files.leftPath, limits);
        const PairResult kept = full.narrowedCopy();
        ASSERT_EQ(kept.rails.size(), c.rightFileMissing ? 1u : 2u);
        for (std::size_t r = 0; r < kept.rails.size(); ++r) {
            const RailResult& rail = kept.rails[r];
            const RailResult& engines = full.rails[r];
            EXPECT_EQ(rail.path, engines.path);
            EXPECT_EQ(rail.sha256, engines.sha256);
            EXPECT_EQ(rail.result, engines.result);
            EXPECT_EQ(rail.side, engines.side);
            EXPECT_EQ(rail.hasInfo, engines.hasInfo);
            EXPECT_EQ(std::memcmp(&rail.info, &engines.info, sizeof rail.info), 0);
            EXPECT_EQ(rail.distances, engines.distances);
            EXPECT_EQ(rail.exceedRatios, engines.exceedRatios);
            ASSERT_EQ(rail.sections.size(), engines.sections.size());
            EXPECT_EQ(std::memcmp(rail.sections.data(), engines.sections.data(),
                                  rail.sections.size() * sizeof(SectionRecord)),
                      0);
            ASSERT_TRUE(rail.inversion && engines.inversion);
            EXPECT_EQ(
                std::memcmp(&*rail.inversion, &*engines.inversion, sizeof(KestovaInversionInfo)),
                0);
            EXPECT_TRUE(rail.profile.narrowed());
            EXPECT_TRUE(rail.profile.values().empty());
            EXPECT_EQ(rail.profile.shown(), engines.profile.floats());
            for (std::size_t band = 0; band < 4; ++band) {
                EXPECT_TRUE(rail.bands[band].narrowed());
                EXPECT_EQ(rail.bands[band].shown(), engines.bands[band].floats());
            }
        }
        const assessment::PairAssessment shown =
            assessPair(full, assessment::defaultAcceptanceSettings());
        for (const auto& settings : {assessment::defaultAcceptanceSettings(), strict}) {
            const assessment::PairAssessment expected = assessPair(full, settings);
            expectSameJudgement(reassessPair(kept, settings, shown), expected, {1e-7, 0});
            // From the floats alone, the quietest bands' levels move by
            // their rounding (some 60 dB below the profile), less than a
            // hundredth of a dB.
            expectSameJudgement(assessPair(kept, settings), expected, {1e-7, 0.01});
            expectSameStoredRun(runs::storedRunOf(kept, expected, "2026-12-13T00:00:00Z"),
                                runs::storedRunOf(full, expected, "2026-12-13T00:00:00Z"));
        }
    }
}

}  // namespace
}  // namespace sundrel::analysis
