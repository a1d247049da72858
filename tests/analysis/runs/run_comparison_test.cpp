// Two runs of one stretch: aligned by their profiles, compared per section.
#include "runs/run_comparison.h"

#include <gtest/gtest.h>

#include <cmath>

#include "run_fixtures.h"

namespace sundrel::runs {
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
    const std::vector<PieceAlignment> pieces = alignProfiles(profileOf(a), profileOf(b));
    ASSERT_EQ(pieces.size(), 6u);  // five pieces of 200 m and a short rest
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
        const PieceAlignment& piece = pieces[i];
        SCOPED_TRACE(i);
        EXPECT_TRUE(piece.accepted) << piece.correlation;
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
    const std::vector<PieceAlignment> pieces =
        alignProfiles(profileOf(*other.rail(recording::RailSide::Right)),
                      profileOf(*one.rail(recording::RailSide::Right)));
    ASSERT_FALSE(pieces.empty());
    for (const PieceAlignment& piece : pieces) {
        EXPECT_FALSE(piece.accepted) << piece.correlation;
        EXPECT_LT(piece.correlation, kLeastCorrelation);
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
    // The 63 mm band of the spectrum drops by 20 lg(0.08 / 0.01) = 18 dB.
    ASSERT_TRUE(left.levelBeforeDb[15] && left.levelAfterDb[15]);
    EXPECT_NEAR(*left.levelBeforeDb[15] - *left.levelAfterDb[15], 18.1, 1.5);
}

}  // namespace
}  // namespace sundrel::runs
