// Runs placed anew by their km-posts: a mistyped start, a wrong direction, a
// slipping wheel, a long chain; the corrections the library keeps.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/file_digest.h"
#include "analysis/pair_placement.h"
#include "chainage/post_input.h"
#include "run_fixtures.h"
#include "runs/library_placement.h"
#include "runs/run_comparison.h"
#include "runs/run_library.h"

namespace sundrel::runs {
namespace {

using Kind = LibraryLocation::Kind;

// 2 km of track with a corrugated stretch on each rail (the left one 1 200
// to 1 300 m into the run); no roughness, which the synthetic recorder
// makes slowly.
synth::RecordingPlan trackAt(const std::string& startTime, double startM, bool forward = true) {
    synth::RecordingPlan p = testing::plan(startTime, startM, 2000);
    p.forward = forward;
    p.left.corrugations = {{60, 0.04, 1200, 1300}};
    p.right.corrugations = {{250, 0.06, 400, 520}};
    p.left.roughnessMm = p.right.roughnessMm = 0;
    return p;
}

// Keeps every stage of one run's processing, so a test can compare two runs at the analysis, the
// assessment and the stored level.
struct Judged {
    analysis::PairResult pair;
    assessment::PairAssessment assessment;
    StoredRun run;
};

// Writes the synthetic pair, analyses it with the same band values for every run, places it by the
// correction and chainage table, then assesses and stores it; the defaults mean no correction and
// no table.
Judged judged(const synth::RecordingPlan& plan, const std::string& folder,
              const chainage::RunCorrection& correction = {},
              const chainage::ChainageTable& table = {}) {
    const auto files = synth::writeRecordingPair(plan, folder);
    Judged j;
    j.pair = analysis::PairAnalysis().analyse(files.leftPath, {0.06, 0.06, 0.3, 0.3});
    std::string error;
    // A failed placement is reported, but the run is still assessed and stored, so the test goes
    // on to show what the unplaced run gives.
    EXPECT_TRUE(analysis::placePair(j.pair, correction, table, error)) << error;
    j.assessment = analysis::assessPair(j.pair, assessment::defaultAcceptanceSettings());
    // The fixed storage time keeps stored runs from different calls alike apart from their
    // recordings.
    j.run = storedRunOf(j.pair, j.assessment, "2026-12-13T10:00:00Z");
    return j;
}

// The same sections (texts and values) and stretches.
void expectSameJudgement(const Judged& a, const Judged& b) {
    ASSERT_EQ(a.pair.rails.size(), b.pair.rails.size());
    for (std::size_t r = 0; r < a.pair.rails.size(); ++r) {
        const auto& x = a.pair.rails[r];
        const auto& y = b.pair.rails[r];
        ASSERT_EQ(x.sections.size(), y.sections.size());
        for (std::size_t s = 0; s < x.sections.size(); ++s) {
            // Ranges are compared as C strings because the section records hold them as character
            // arrays.
            EXPECT_STREQ(x.sections[s].range, y.sections[s].range) << s;
            for (std::size_t band = 0; band < 4; ++band) {
                // Copies: the records are packed, a reference would be misaligned.
                const float ratioA = x.sections[s].bands[band].ratio;
                const float ratioB = y.sections[s].bands[band].ratio;
                // Exact float equality: a correction only moves positions, so the same samples
                // must give identical ratios.
                EXPECT_EQ(ratioA, ratioB);
                EXPECT_STREQ(x.sections[s].bands[band].position,
                             y.sections[s].bands[band].position);
            }
        }
    }
    ASSERT_EQ(a.assessment.rails.size(), b.assessment.rails.size());
    for (std::size_t r = 0; r < a.assessment.rails.size(); ++r) {
        const auto& x = a.assessment.rails[r].stretches;
        const auto& y = b.assessment.rails[r].stretches;
        ASSERT_EQ(x.size(), y.size());
        // An empty stretch list would let the loop below pass without checking anything; the
        // corrugations of trackAt must yield stretches on each rail.
        ASSERT_FALSE(x.empty());
        for (std::size_t s = 0; s < x.size(); ++s) {
            // Stretch ends are line metres, so they agree only when both runs were placed at the
            // same posts.
            EXPECT_NEAR(x[s].startM, y[s].startM, 1e-6);
            EXPECT_NEAR(x[s].endM, y[s].endM, 1e-6);
            EXPECT_EQ(x[s].band, y[s].band);
        }
    }
}

void expectSameComparison(const RunComparison& a, const RunComparison& b) {
    ASSERT_EQ(a.rails.size(), b.rails.size());
    for (std::size_t r = 0; r < a.rails.size(); ++r) {
        ASSERT_EQ(a.rails[r].sections.size(), b.rails[r].sections.size());
        for (std::size_t s = 0; s < a.rails[r].sections.size(); ++s) {
            const auto& x = a.rails[r].sections[s];
            const auto& y = b.rails[r].sections[s];
            EXPECT_EQ(x.range, y.range);
            EXPECT_EQ(x.beforeRange, y.beforeRange);
            for (std::size_t band = 0; band < 4; ++band) {
                // The per-band change must agree as well, which shows the corrected run is matched
                // against the earlier run as the right one is.
                EXPECT_EQ(x.peakToPeakMm[band].change(), y.peakToPeakMm[band].change());
            }
        }
    }
}

TEST(KmPostCorrection, AMistypedStartCorrectedIsTheRightRecording) {
    const sundrel::testing::ScratchFolder scratch;
    const Judged before = judged(trackAt("20260101080000", 12000), scratch.file("before"));
    // right and mistyped share the start time and everything else but the typed start, so any
    // difference after correction comes from the start alone.
    const Judged right = judged(trackAt("20260601080000", 12000), scratch.file("right"));
    chainage::RunCorrection correction;
    correction.start = chainage::parsePost("K12+000");
    // Typed K11+000 instead of K12+000.
    const Judged mistyped =
        judged(trackAt("20260601080000", 11000), scratch.file("mistyped"), correction);
    expectSameJudgement(mistyped, right);
    // The first section is named from the corrected post, not from the typed K11.
    EXPECT_EQ(mistyped.pair.rails[0].sections[0].range, std::string("12+0-->12+100"));
    expectSameComparison(compareRuns(before.run, mistyped.run), compareRuns(before.run, right.run));
}

TEST(KmPostCorrection, AWrongDirectionCorrectedIsTheRightRecording) {
    // Both reference runs are recorded backwards from K14, so they cover K14 down to K12 over
    // their 2 000 m.
    const sundrel::testing::ScratchFolder scratch;
    const Judged before = judged(trackAt("20260101080000", 14000, false), scratch.file("before"));
    const Judged right = judged(trackAt("20260601080000", 14000, false), scratch.file("right"));
    chainage::RunCorrection correction;
    // Only the direction is corrected; the typed start K14 stays, so the run is reread as going
    // from K14 towards K12.
    correction.forward = false;
    // The switch was left on 前进: the header and trailer say K14 to K16.
    const Judged wrong =
        judged(trackAt("20260601080000", 14000, true), scratch.file("wrong"), correction);
    expectSameJudgement(wrong, right);
    EXPECT_EQ(wrong.run.forward, false);
    // Backwards over 2 000 m from 14 000 m ends at 12 000 m.
    EXPECT_NEAR(wrong.run.endM, 12000, 1e-6);
    expectSameComparison(compareRuns(before.run, wrong.run), compareRuns(before.run, right.run));
}

TEST(KmPostCorrection, MarkersPlaceARunWhoseWheelSlipped) {
    const sundrel::testing::ScratchFolder scratch;
    // Over the second kilometre each frame covered 2 % more track than it
    // counted; the crew read the km stones as they passed them.
    synth::RecordingPlan slipping = trackAt("20260601080000", 12000);
    slipping.slipFromM = 1000;
    slipping.slipScale = 1.02;
    // The typed end is the true one, 12 000 + 1 000 + 1 020 = 14 020 m, which the placement must
    // reach from a count that says less.
    slipping.typedEndM = 12000 + 1000 + 1000 * 1.02;
    const synth::RailFrameSource source(slipping, recording::RailSide::Left);
    chainage::RunCorrection correction;
    // Each marker posts the true position of its frame as km and metres: a frame at 13 010.0 m
    // gives km 13 and 10.0 m, as a crew reading the stones would.
    for (std::size_t frame : {50000, 62500, 75000, 87500, 99999}) {
        const double at = 12000 + source.trackPositionM(frame);
        const double km = std::floor(at / 1000);
        correction.markers.push_back({frame, {static_cast<int>(km), at - km * 1000}});
    }
    const Judged fitted = judged(slipping, scratch.file("slipping"), correction);
    for (const analysis::RailResult& rail : fitted.pair.rails) {
        for (const chainage::PostMarker& marker : correction.markers) {
            // At every marker frame, on both rails, the placed distance must lie within 0.1 m of
            // the true position.
            EXPECT_NEAR(rail.distances[marker.frame], 12000 + source.trackPositionM(marker.frame),
                        0.1);
        }
    }
    // Without the markers the typed end spreads the slip over the whole run:
    // K13 is 10 m out.
    const Judged unfitted = judged(slipping, scratch.file("unfitted"));
    EXPECT_GT(
        std::abs(unfitted.pair.rails[0].distances[50000] - (12000 + source.trackPositionM(75000))),
        5);
}

TEST(KmPostCorrection, ALongChainPutsEveryLaterSectionAndStretchAtItsPost) {
    const sundrel::testing::ScratchFolder scratch;
    std::string error;
    // K12 is made 1 012.4 m long; the run's other kms are read as 1 000 m, which the 2 012.4 m
    // length below relies on.
    const auto table = chainage::ChainageTable::make({{12, 1012.4}}, error);
    ASSERT_TRUE(table);
    // From K11+500 over the long K12 to K13+500: 2 012.4 m of track, the
    // left rail corrugated from K13+100 to K13+200 (1 612.4 m into the run).
    synth::RecordingPlan crossing = trackAt("20260601080000", 11500);
    // 500 m of K11, 1 012.4 m of K12 and 500 m of K13.
    crossing.lengthM = 2012.4;
    crossing.left.corrugations = {{60, 0.04, 1612.4, 1712.4}};
    crossing.typedEndM = 13500;
    const Judged placed = judged(crossing, scratch.file("crossing"), {}, *table);
    const analysis::RailResult& left = *placed.pair.rail(recording::RailSide::Left);
    std::vector<std::string> ranges;
    for (const SectionRecord& section : left.sections) {
        ranges.emplace_back(section.range);
    }
    // Five 100 m sections in K11, ten in K12, one 12.4 m remainder, then five in K13: 21.
    ASSERT_EQ(ranges.size(), 21u);
    EXPECT_EQ(ranges[14], "12+900-->12+1000");
    // The remainder of the long km is a section of its own, named up to 12+1000 and ending at
    // 13+0.
    EXPECT_EQ(ranges[15], "12+1000-->13+0");
    EXPECT_EQ(ranges[16], "13+0-->13+100");
    EXPECT_EQ(ranges[17], "13+100-->13+200");
    // The stretch to grind lies at the posts the track carries.
    const auto& stretches = placed.assessment.rail(recording::RailSide::Left)->stretches;
    ASSERT_FALSE(stretches.empty());
    // (within the half window and the filters' reach of its ends)
    EXPECT_NEAR(stretches[0].startM, table->lineMetres({13, 100}), 1.0);
    EXPECT_NEAR(stretches[0].endM, table->lineMetres({13, 200}), 1.0);
    EXPECT_EQ(table->postText(stretches[0].startM).substr(0, 4), "K13+");
    // The stored sections keep their true lengths.
    const StoredRail& stored = *placed.run.rail(recording::RailSide::Left);
    // Section 15 is the 12.4 m remainder, not stretched to 100 m.
    EXPECT_NEAR(stored.sections[15].endM - stored.sections[15].startM, 12.38, 0.03);
}

// Runs each library test against both storage backends, the parameter picking which.
class KmPostLibraryTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override {
        // When no library of the kind can be had, the test stops in SetUp with the Postgres
        // problem text.
        auto found = testing::libraryOfKind(GetParam(), scratch_.path().string());
        ASSERT_TRUE(found) << testing::postgres().problem();
        std::string error;
        library_ = RunLibrary::open(*found, error);
        ASSERT_NE(library_, nullptr) << error;
    }

    // Declared before library_, so the library is destroyed before the scratch folder it was
    // opened in.
    sundrel::testing::ScratchFolder scratch_;
    std::unique_ptr<RunLibrary> library_;
};

TEST_P(KmPostLibraryTest, CorrectionsAreKeptUndoneAndAppliedWithoutTouchingTheRecordings) {
    const synth::RecordingPlan plan = trackAt("20260601080000", 11000);
    const auto files = synth::writeRecordingPair(plan, scratch_.file("run"));
    // Digests taken before any correction, to show at the end that these corrections leave the
    // recording files unchanged.
    const std::string leftDigest = analysis::fileSha256(files.leftPath);
    const std::string rightDigest = analysis::fileSha256(files.rightPath);
    analysis::PairResult pair =
        analysis::PairAnalysis().analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
    // Corrections are kept by the pair's identity, so this pair is corrected without ever being
    // stored.
    const std::string identity = pairIdentity(pair);
    std::string error;
    // A pair never corrected reads as an empty correction, and undoing then fails with its own
    // message.
    ASSERT_EQ(library_->correction(identity, error), chainage::RunCorrection{}) << error;
    EXPECT_FALSE(library_->undoCorrection(identity, "李工", "2026-12-13T10:00:00Z", "", error));
    EXPECT_EQ(error, "没有可撤销的里程校正");

    chainage::RunCorrection first;
    first.start = chainage::Post{12, 0};
    first.by = "张工";
    first.at = "2026-12-13T09:00:00Z";
    first.why = "起点公里标输错";
    ASSERT_TRUE(library_->correct(identity, first, error)) << error;
    // The second copies the first and adds a marker, so both stay in the history and the second is
    // in force.
    chainage::RunCorrection second = first;
    second.markers = {{50000, {13, 0.5}}};
    second.why = "K13 公里标石";
    ASSERT_TRUE(library_->correct(identity, second, error)) << error;
    EXPECT_EQ(library_->correction(identity, error), second);

    // placeByLibrary places the pair by the correction in force: the start post gives 12 000 m at
    // frame 0 and the marker 13 000.5 m at frame 50000.
    ASSERT_TRUE(placeByLibrary(*library_, pair, error)) << error;
    EXPECT_EQ(pair.correction, second);
    EXPECT_NEAR(pair.rails[0].distances[0], 12000, 1e-9);
    EXPECT_NEAR(pair.rails[0].distances[50000], 13000.5, 1e-9);

    // The undo restores the first correction's content but records the undoer as its author,
    // adding a third history entry rather than deleting the second.
    ASSERT_TRUE(
        library_->undoCorrection(identity, "李工", "2026-12-13T10:00:00Z", "标记有误", error))
        << error;
    const auto inForce = library_->correction(identity, error);
    ASSERT_TRUE(inForce);
    EXPECT_TRUE(inForce->markers.empty());
    EXPECT_EQ(inForce->start->km, 12);
    EXPECT_EQ(inForce->by, "李工");
    EXPECT_EQ(library_->corrections(identity, error)->size(), 3u);

    EXPECT_EQ(analysis::fileSha256(files.leftPath), leftDigest);
    EXPECT_EQ(analysis::fileSha256(files.rightPath), rightDigest);
}

TEST_P(KmPostLibraryTest, EachLineKeepsItsChainage) {
    std::string error;
    const auto table = chainage::ChainageTable::make({{12, 1012.4}, {15, 987.6}}, error);
    ASSERT_TRUE(table);
    ASSERT_TRUE(library_->setChainage("京沪线下行", *table, error)) << error;
    EXPECT_EQ(library_->chainage("京沪线下行", error), *table);
    // A line without a table reads as an empty one, not as an error.
    EXPECT_EQ(library_->chainage("京广线", error), chainage::ChainageTable{});
    EXPECT_EQ(library_->chainageLines(error), std::vector<std::string>{"京沪线下行"});
    // The history of the line reads its positions by the same breaks.
    EXPECT_EQ(testing::historyOf(*library_, "京沪线下行", 12000, 13000, 0).chainage, *table);
    // Setting an empty table clears the line's chainage.
    ASSERT_TRUE(library_->setChainage("京沪线下行", {}, error)) << error;
    EXPECT_TRUE(library_->chainage("京沪线下行", error)->empty());
}

// A new table moves the runs stored on the line: a run beyond the long km
// is where the same recordings analysed on the table put it; a run the break
// lies inside keeps its samples (the trolley measured them from its start)
// and names its sections by the new posts; the old table puts all back.
TEST_P(KmPostLibraryTest, RunsStoredBeforeFollowTheLinesNewChainage) {
    std::string error;
    // beyond starts at K15, past the km the new table lengthens; across starts at K12+500 and runs
    // 2 000 m over K13.
    const Judged beyond = judged(trackAt("20260601080000", 15000), scratch_.file("beyond"));
    const Judged across = judged(trackAt("20260602080000", 12500), scratch_.file("across"));
    const std::int64_t beyondId = library_->store(beyond.run, error);
    const std::int64_t acrossId = library_->store(across.run, error);
    ASSERT_TRUE(beyondId != 0 && acrossId != 0) << error;
    // K13 becomes 1 012.4 m, which moves every post from K14 on.
    const auto table = chainage::ChainageTable::make({{13, 1012.4}}, error);
    ASSERT_TRUE(table);
    const std::string& line = beyond.run.line;

    RunLibrary::ChainageRemap remap;
    // remap reports how many stored runs moved and which ones the break lies inside.
    ASSERT_TRUE(library_->setChainage(line, *table, error, &remap)) << error;
    EXPECT_EQ(remap.moved, 2u);
    EXPECT_EQ(remap.crossing, std::vector<std::int64_t>{acrossId});

    // The reference is the same recording analysed fresh with the table, which the moved run must
    // match to 1e-6.
    const StoredRun expected =
        judged(trackAt("20260601080000", 15000), scratch_.file("again"), {}, *table).run;
    const auto moved = library_->load(beyondId, true, &error);
    ASSERT_TRUE(moved) << error;
    EXPECT_NEAR(moved->startM, expected.startM, 1e-6);
    EXPECT_NEAR(moved->endM, expected.endM, 1e-6);
    for (std::size_t r = 0; r < expected.rails.size(); ++r) {
        const StoredRail& a = moved->rails[r];
        const StoredRail& b = expected.rails[r];
        EXPECT_NEAR(a.firstM, b.firstM, 1e-6);
        ASSERT_EQ(a.sections.size(), b.sections.size());
        for (std::size_t i = 0; i < a.sections.size(); ++i) {
            EXPECT_EQ(a.sections[i].range, b.sections[i].range) << i;
            EXPECT_NEAR(a.sections[i].startM, b.sections[i].startM, 1e-6) << i;
            EXPECT_NEAR(a.sections[i].endM, b.sections[i].endM, 1e-6) << i;
        }
    }
    // From K12+500 over K13 (1 012.4 m) the run ends 12.4 m short of K14+500.
    const auto kept = library_->load(acrossId, false, &error);
    ASSERT_TRUE(kept) << error;
    // Its line metres stay; only the post names of its positions change.
    EXPECT_NEAR(kept->startM, across.run.startM, 1e-6);
    EXPECT_NEAR(kept->endM, across.run.endM, 1e-6);
    EXPECT_EQ(table->postText(kept->endM), "K14+487.60");
    const StoredSection& last = kept->rails[0].sections.back();
    // The last section's name is rebuilt from its stored ends by the new table.
    EXPECT_EQ(last.range, table->rangeText(last.startM, last.endM));
    EXPECT_EQ(last.range.substr(0, 3), "14+");

    // The same table again moves nothing; none puts every run back.
    ASSERT_TRUE(library_->setChainage(line, *table, error, &remap)) << error;
    EXPECT_EQ(remap.moved, 0u);
    // An empty table reverses the move, so both runs return to their first positions and names.
    ASSERT_TRUE(library_->setChainage(line, {}, error, &remap)) << error;
    EXPECT_EQ(remap.moved, 2u);
    const auto back = library_->load(beyondId, false, &error);
    ASSERT_TRUE(back) << error;
    EXPECT_NEAR(back->startM, beyond.run.startM, 1e-6);
    EXPECT_EQ(back->rails[0].sections[3].range, beyond.run.rails[0].sections[3].range);
    EXPECT_EQ(library_->load(acrossId, false, &error)->rails[0].sections.back().range,
              across.run.rails[0].sections.back().range);
}

// The name generator gives the two backends readable test names instead of numbers.
INSTANTIATE_TEST_SUITE_P(Both, KmPostLibraryTest, ::testing::Values(Kind::Sqlite, Kind::Postgres),
                         [](const ::testing::TestParamInfo<Kind>& param) {
                             return param.param == Kind::Sqlite ? "Sqlite" : "Postgres";
                         });

}  // namespace
}  // namespace sundrel::runs
