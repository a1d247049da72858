// A night recorded in pieces, joined into one run: the pieces of one track
// give what one continuous recording of it gives.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/pair_joining.h"
#include "analysis/pair_placement.h"
#include "run_fixtures.h"
#include "runs/run_library.h"
#include "runs/stored_run.h"

namespace sundrel::runs {
namespace {

constexpr double kStartM = 12000;
constexpr double kStepM = 0.02;  // one sample

// The part of one 2 km track from `fromM` to `toM` metres into it, typed
// `typedShiftM` off; no roughness, which the synthetic recorder makes slowly.
synth::RecordingPlan piece(const std::string& startTime, double fromM, double toM,
                           double typedShiftM = 0, double roughnessMm = 0) {
    synth::RecordingPlan p = testing::plan(startTime, kStartM + fromM + typedShiftM, toM - fromM);
    p.trackOffsetM = fromM;
    p.left.corrugations = {{60, 0.04, 1200, 1300}};
    p.right.corrugations = {{250, 0.06, 400, 520}};
    p.left.roughnessMm = p.right.roughnessMm = roughnessMm;
    return p;
}

struct JudgedPair {
    analysis::PairResult pair;
    assessment::PairAssessment assessment;
};

const analysis::Thresholds kLimits = {0.06, 0.06, 0.3, 0.3};

analysis::PairResult analysed(const synth::RecordingPlan& plan, const std::string& folder) {
    const auto files = synth::writeRecordingPair(plan, folder);
    return analysis::PairAnalysis().analyse(files.leftPath, kLimits);
}

JudgedPair judgedOf(analysis::PairResult pair) {
    JudgedPair j{std::move(pair), {}};
    j.assessment = analysis::assessPair(j.pair, assessment::defaultAcceptanceSettings());
    return j;
}

JudgedPair joined(std::vector<analysis::PairResult> pieces) {
    std::string error;
    auto pair = analysis::joinPairs(std::move(pieces), {}, error);
    EXPECT_TRUE(pair) << error;
    return judgedOf(pair ? std::move(*pair) : analysis::PairResult{});
}

// Sections at the same km-posts with the same verdicts, and stretches
// within a sample.
void expectSameRun(const JudgedPair& a, const JudgedPair& b) {
    ASSERT_EQ(a.pair.rails.size(), b.pair.rails.size());
    for (std::size_t r = 0; r < a.pair.rails.size(); ++r) {
        const auto& x = a.pair.rails[r];
        const auto& y = b.pair.rails[r];
        EXPECT_NEAR(x.distances.front(), y.distances.front(), kStepM);
        EXPECT_NEAR(x.distances.back(), y.distances.back(), kStepM);
        ASSERT_EQ(x.sections.size(), y.sections.size()) << "rail " << r;
        for (std::size_t s = 0; s < x.sections.size(); ++s) {
            EXPECT_STREQ(x.sections[s].range, y.sections[s].range) << s;
            for (std::size_t band = 0; band < 4; ++band) {
                const float ratioA = x.sections[s].bands[band].ratio;
                const float ratioB = y.sections[s].bands[band].ratio;
                EXPECT_EQ(ratioA > 0, ratioB > 0) << "section " << s << " band " << band;
            }
        }
    }
    ASSERT_EQ(a.assessment.rails.size(), b.assessment.rails.size());
    for (std::size_t r = 0; r < a.assessment.rails.size(); ++r) {
        const auto& x = a.assessment.rails[r].stretches;
        const auto& y = b.assessment.rails[r].stretches;
        ASSERT_EQ(x.size(), y.size()) << "rail " << r;
        ASSERT_FALSE(x.empty());
        for (std::size_t s = 0; s < x.size(); ++s) {
            EXPECT_NEAR(x[s].startM, y[s].startM, kStepM + 1e-9);
            EXPECT_NEAR(x[s].endM, y[s].endM, kStepM + 1e-9);
            EXPECT_EQ(x[s].band, y[s].band);
        }
    }
}

TEST(RunJoining, ThreePiecesOfOneNightAreOneContinuousRecording) {
    const sundrel::testing::ScratchFolder scratch;
    const JudgedPair whole =
        judgedOf(analysed(piece("20261210220000", 0, 2000), scratch.file("whole")));
    // Stopped for a train and again at a turnout, each time started a
    // little behind where it stopped; given in any order.
    std::vector<analysis::PairResult> pieces;
    pieces.push_back(analysed(piece("20261210234000", 1400, 2000), scratch.file("night")));
    pieces.push_back(analysed(piece("20261210220000", 0, 750), scratch.file("night")));
    pieces.push_back(analysed(piece("20261210230000", 700, 1450), scratch.file("night")));
    const JudgedPair night = joined(std::move(pieces));
    expectSameRun(night, whole);
    ASSERT_EQ(night.pair.pieces.size(), 3u);
    EXPECT_TRUE(night.pair.gaps.empty());
    EXPECT_EQ(night.pair.pieces[1].startTime, "20261210230000");
    EXPECT_NEAR(night.pair.pieces[1].fromM, kStartM + 750, kStepM);
    EXPECT_NE(night.pair.rails[0].sha256, whole.pair.rails[0].sha256);
}

TEST(RunJoining, AGapStaysAGapThatNoSectionStraddles) {
    const sundrel::testing::ScratchFolder scratch;
    std::vector<analysis::PairResult> pieces;
    pieces.push_back(analysed(piece("20261210220000", 0, 1350), scratch.file("night")));
    pieces.push_back(analysed(piece("20261210230000", 1410, 2000), scratch.file("night")));
    const JudgedPair night = joined(std::move(pieces));
    ASSERT_EQ(night.pair.gaps.size(), 1u);
    EXPECT_NEAR(night.pair.gaps[0].fromM, kStartM + 1350 - kStepM, kStepM);
    EXPECT_NEAR(night.pair.gaps[0].toM, kStartM + 1410, kStepM);
    for (const analysis::RailResult& rail : night.pair.rails) {
        for (const recording::SampleSpan& span : rail.spans()) {
            const double from = rail.distances[span.first];
            const double to = rail.distances[span.first + span.count - 1];
            EXPECT_FALSE(from < night.pair.gaps[0].fromM && to > night.pair.gaps[0].toM)
                << from << " .. " << to;
        }
    }
    // The sections end where the first piece ends and begin again at the
    // second's first sample, then at the run's 100 m posts.
    const auto& sections = night.pair.rails[0].sections;
    ASSERT_EQ(sections.size(), 20u);
    EXPECT_STREQ(sections[13].range, "13+300-->13+350");
    EXPECT_STREQ(sections[14].range, "13+410-->13+500");
    EXPECT_STREQ(sections[15].range, "13+500-->13+600");
    EXPECT_NE(analysis::joinSummary(night.pair).find("间断 K13+349.98–K13+410.00"),
              std::string::npos)
        << analysis::joinSummary(night.pair);
}

TEST(RunJoining, ALaterPieceTypedOffIsAlignedToTheEarlierByItsProfiles) {
    const sundrel::testing::ScratchFolder scratch;
    constexpr double kRoughMm = 0.01;
    const JudgedPair whole =
        judgedOf(analysed(piece("20261210220000", 0, 700, 0, kRoughMm), scratch.file("whole")));
    std::vector<analysis::PairResult> pieces;
    pieces.push_back(analysed(piece("20261210220000", 0, 400, 0, kRoughMm), scratch.file("night")));
    // Typed 3.4 m short of where it started.
    pieces.push_back(
        analysed(piece("20261210230000", 300, 700, -3.4, kRoughMm), scratch.file("night")));
    std::string error;
    const auto night = analysis::joinPairs(std::move(pieces), {}, error);
    ASSERT_TRUE(night) << error;
    ASSERT_EQ(night->pieces.size(), 2u);
    EXPECT_TRUE(night->pieces[1].aligned);
    EXPECT_NEAR(night->pieces[1].shiftM, 3.4, kStepM);
    EXPECT_NEAR(night->rails[0].distances.back(), whole.pair.rails[0].distances.back(), kStepM);
    EXPECT_TRUE(night->gaps.empty());
}

TEST(RunJoining, PiecesThatDoNotContinueEachOtherAreRefused) {
    const analysis::RunSpan run{"京沪线下行", "20261210220000", true, 12000, 13000};
    struct Case {
        const char* what;
        analysis::RunSpan piece;
        const char* refusal;  // none: joined
    };
    const Case cases[] = {
        {"overlapping", {"京沪线下行", "20261210230000", true, 12900, 14000}, nullptr},
        {"after a gap", {"京沪线下行", "20261210230000", true, 13500, 14000}, nullptr},
        {"another line", {"京广线", "20261210230000", true, 12900, 14000}, "线路不同"},
        {"other direction", {"京沪线下行", "20261210230000", false, 14000, 12900}, "方向不同"},
        {"next day", {"京沪线下行", "20261211130000", true, 12900, 14000}, "同一晚"},
        {"recorded before", {"京沪线下行", "20261210210000", true, 12900, 14000}, "同一晚"},
        {"within the run", {"京沪线下行", "20261210230000", true, 12100, 12900}, "已被"},
        {"begins before", {"京沪线下行", "20261210230000", true, 11900, 14000}, "之前开始"},
        {"too far on", {"京沪线下行", "20261210230000", true, 14100, 15000}, "1 公里"},
    };
    for (const Case& c : cases) {
        const auto refusal = analysis::joinRefusal(run, c.piece);
        if (c.refusal == nullptr) {
            EXPECT_FALSE(refusal) << c.what << ": " << *refusal;
        } else {
            ASSERT_TRUE(refusal) << c.what;
            EXPECT_NE(refusal->find(c.refusal), std::string::npos) << c.what << ": " << *refusal;
        }
    }
    const analysis::RunSpan backward{"京沪线下行", "20261210220000", false, 13000, 12000};
    EXPECT_FALSE(
        analysis::joinRefusal(backward, {"京沪线下行", "20261210230000", false, 12100, 11000}));
    std::string error;
    EXPECT_FALSE(analysis::joinPairs({}, {}, error));
    EXPECT_EQ(error, "拼接至少需要两段测量");
}

}  // namespace
}  // namespace sundrel::runs
