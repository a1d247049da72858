// Two runs of one stretch: aligned by their profiles, compared per section.
#include "runs/run_comparison.h"

#include <gtest/gtest.h>

#include <cmath>

#include "report/run_tables.h"
#include "run_fixtures.h"
#include "runs/comparison_candidates.h"

namespace sundrel::runs {

void PrintTo(assessment::Placement placement, std::ostream* out) {
    *out << assessment::placementText(placement);
}

namespace {

using testing::analysedRun;
using testing::plan;

// The same 1 km of rough track, recorded twice: what the profiles have in
// common is the rails' roughness.
synth::RecordingPlan track(const std::string& startTime, double startM, std::uint64_t seed = 7) {
    synth::RecordingPlan p = plan(startTime, startM, 1000);
    p.left.corrugations.clear();
    p.right.corrugations.clear();
    p.left.roughnessMm = p.right.roughnessMm = 0.03;
    p.seed = seed;
    return p;
}

TEST(RunAlignment, FindsAKnownShiftAndAWheelThatReadsLong) {
    const sundrel::testing::ScratchFolder scratch;
    const StoredRun before = analysedRun(track("20260101080000", 1000), scratch.file("before"));
    // The crew typed the start 3.70 m further on, and the wheel read 0.5 % long.
    synth::RecordingPlan later = track("20260601080000", 1003.70);
    later.recordedLengthScale = 1.005;
    const StoredRun after = analysedRun(later, scratch.file("after"));
    const StoredRail& a = *after.rail(recording::RailSide::Left);
    const StoredRail& b = *before.rail(recording::RailSide::Left);
    const std::vector<assessment::PieceAlignment> pieces =
        assessment::alignProfiles(profileOf(a), profileOf(b));
    ASSERT_EQ(pieces.size(), 6u);  // five pieces of 200 m and a short rest
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const assessment::PieceAlignment& piece = pieces[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(piece.placement, assessment::Placement::Correlated) << piece.correlation;
        // At a position of the later run, x metres of true travel in: the
        // earlier run has it at 1000 + x, the later at 1003.70 + 1.005 x.
        const double middle = (piece.fromM + piece.toM) / 2;
        const double travelled = (middle - 1003.70) / 1.005;
        const double expected = (1000 + travelled) - middle;
        EXPECT_NEAR(piece.offsetM, expected, 0.1);
    }
    EXPECT_NEAR(pieces[0].offsetM, -3.70 - 0.005 * 100 / 1.005, 0.1);
}

TEST(RunAlignment, APieceOfOtherTrackIsNotAligned) {
    const sundrel::testing::ScratchFolder scratch;
    const StoredRun one = analysedRun(track("20260101080000", 1000, 7), scratch.file("one"));
    const StoredRun other = analysedRun(track("20260601080000", 1000, 99), scratch.file("other"));
    const std::vector<assessment::PieceAlignment> pieces =
        assessment::alignProfiles(profileOf(*other.rail(recording::RailSide::Right)),
                                  profileOf(*one.rail(recording::RailSide::Right)));
    ASSERT_FALSE(pieces.empty());
    for (const assessment::PieceAlignment& piece : pieces) {
        EXPECT_NE(piece.placement, assessment::Placement::Correlated) << piece.correlation;
        EXPECT_LT(piece.correlation, assessment::kLeastCorrelation);
    }
}

// The corrugation of a ground rail is gone and its fine roughness renewed:
// the two runs share no long waves, and the crew typed the start 3 m off.
// Each section still has what the earlier run measured there, placed by
// the km-posts, and the table says so.
TEST(RunComparison, AGroundCopyWithoutSharedLongWavesHasEverySectionBeforeAndAfter) {
    const sundrel::testing::ScratchFolder scratch;
    synth::RecordingPlan corrugated = track("20260101080000", 2000, 7);
    corrugated.left.roughnessMm = corrugated.right.roughnessMm = 0.001;
    corrugated.left.corrugations = {{60, 0.04}};
    const StoredRun before = analysedRun(corrugated, scratch.file("before"));
    synth::RecordingPlan ground = track("20260115080000", 2003, 8);
    ground.left.roughnessMm = ground.right.roughnessMm = 0.001;
    ground.left.corrugations = {{60, 0.005}};
    const StoredRun after = analysedRun(ground, scratch.file("after"));

    const RunComparison comparison = compareRuns(before, after);
    ASSERT_EQ(comparison.rails.size(), 2u);
    for (const RailComparison& rail : comparison.rails) {
        SCOPED_TRACE(report::railName(rail.side));
        for (const assessment::PieceAlignment& piece : rail.pieces) {
            EXPECT_EQ(piece.placement, assessment::Placement::KmPost) << piece.correlation;
        }
        ASSERT_EQ(rail.sections.size(), 10u);
        for (std::size_t s = 0; s < rail.sections.size(); ++s) {
            const SectionComparison& section = rail.sections[s];
            SCOPED_TRACE(section.range);
            EXPECT_EQ(section.placement, assessment::Placement::KmPost);
            ASSERT_TRUE(section.offsetM);
            EXPECT_EQ(section.beforeRange, before.rail(rail.side)->sections[s].range);
            for (std::size_t band = 0; band < 4; ++band) {
                EXPECT_TRUE(section.peakToPeakMm[band].change()) << band;
            }
            EXPECT_TRUE(section.windowSharePercent[0].change());
        }
    }
    const RailComparison& left = comparison.rails[0];
    EXPECT_LT(*left.sections[0].peakToPeakMm[0].change(), -0.05) << "the corrugation ground away";

    const report::TextTable table = report::comparisonTable(comparison);
    ASSERT_EQ(table.size(), 1 + 2 * 10 * 4u);
    EXPECT_EQ(table[0][4], "对齐方式");
    for (std::size_t row = 1; row < table.size(); ++row) {
        EXPECT_EQ(table[row][4], "按公里标") << row;
        EXPECT_FALSE(table[row][6].empty()) << "之前峰峰值, row " << row;
    }
    const report::TextTable pieces = report::alignmentTable(comparison);
    ASSERT_GT(pieces.size(), 1u);
    EXPECT_EQ(pieces[1][5], "按公里标");
    EXPECT_EQ(pieces[1][3], "0.00");
}

// 前后对比 offers the runs before the pair first, the newest of them first
// (and so chosen unless the operator picks another), then the later ones,
// and never the pair itself.
TEST(ComparisonCandidates, EarlierRunsFirstTheNewestOfThemFirstNeverThePairItself) {
    const auto summary = [](std::int64_t id, const char* startTime, const char* identity) {
        RunLibrary::RunSummary run;
        run.id = id;
        run.startTime = startTime;
        run.identity = identity;
        return run;
    };
    const std::vector<RunLibrary::RunSummary> line = {
        summary(1, "20260101080000", "a"),    summary(2, "20260301080000", "b"),
        summary(3, "20260601080000", "pair"), summary(4, "20261001080000", "d"),
        summary(5, "20260201080000", "e"),    summary(6, "20260801080000", "f")};
    struct Case {
        const char* name;
        std::int64_t id;
        const char* startTime;
        const char* identity;
        std::vector<std::int64_t> offered;
    };
    const Case cases[] = {
        {"the pair stored", 3, "20260601080000", "pair", {2, 5, 1, 6, 4}},
        {"the pair not stored, its recordings are", 0, "20260601080000", "pair", {2, 5, 1, 6, 4}},
        {"the line's first run", 1, "20260101080000", "a", {5, 2, 3, 6, 4}},
        {"the line's latest run", 4, "20261001080000", "d", {6, 3, 2, 5, 1}},
        {"a pair new to the library", 0, "20260701080000", "new", {3, 2, 5, 1, 6, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoredRun current;
        current.id = c.id;
        current.startTime = c.startTime;
        current.identity = c.identity;
        std::vector<std::int64_t> offered;
        for (const RunLibrary::RunSummary& run : comparisonCandidates(line, current)) {
            offered.push_back(run.id);
        }
        EXPECT_EQ(offered, c.offered);
    }
}

TEST(RunComparison, GrindingShowsAsTheChangeOfEverySection) {
    const sundrel::testing::ScratchFolder scratch;
    // Corrugation 0.08 mm deep before grinding and 0.01 mm after, over fine
    // roughness that the acceptance lets pass.
    synth::RecordingPlan ground = track("20260101080000", 2000);
    ground.left.roughnessMm = 0.001;
    ground.left.corrugations = {{60, 0.04}};
    const StoredRun before = analysedRun(ground, scratch.file("before"));
    synth::RecordingPlan accepted = track("20260115080000", 2000);
    accepted.left.roughnessMm = 0.001;
    accepted.left.corrugations = {{60, 0.005}};
    const StoredRun after = analysedRun(accepted, scratch.file("after"));

    const RunComparison comparison = compareRuns(before, after);
    EXPECT_EQ(comparison.beforeStartTime, "20260101080000");
    ASSERT_EQ(comparison.rails.size(), 2u);
    const RailComparison& left = comparison.rails[0];
    EXPECT_EQ(left.side, recording::RailSide::Left);
    EXPECT_GT(left.grindBeforeM, 900);
    EXPECT_LT(left.grindAfterM, 100);
    ASSERT_EQ(left.sections.size(), 10u);
    for (const SectionComparison& section : left.sections) {
        SCOPED_TRACE(section.range);
        ASSERT_TRUE(section.offsetM);
        EXPECT_NEAR(*section.offsetM, 0, 0.05);
        EXPECT_EQ(section.beforeRange, section.range);
        // The 30-100 mm band's window peak-to-peak: 0.08 mm before, 0.01 after.
        const ValueChange& share = section.windowSharePercent[0];
        ASSERT_TRUE(share.before && share.after);
        EXPECT_GT(*share.before, 90);
        const ValueChange& ptp = section.peakToPeakMm[0];
        ASSERT_TRUE(ptp.change());
        EXPECT_LT(*ptp.change(), -0.05);
    }
    EXPECT_EQ(comparison.inversionNote, "") << "both from four sensors";
    // A run stored before the library kept the inversion was made by the
    // chord of three: part of a change may be the inversion's, and it says so.
    StoredRun older = before;
    for (StoredRail& rail : older.rails) {
        rail.inversion.clear();
    }
    EXPECT_NE(compareRuns(older, after).inversionNote.find("之前三传感器，之后四传感器"),
              std::string::npos);
    // The 63 mm band of the spectrum drops by 20 lg(0.08 / 0.01) = 18 dB.
    ASSERT_TRUE(left.levelBeforeDb[15] && left.levelAfterDb[15]);
    EXPECT_NEAR(*left.levelBeforeDb[15] - *left.levelAfterDb[15], 18.1, 1.5);
}

}  // namespace
}  // namespace sundrel::runs
