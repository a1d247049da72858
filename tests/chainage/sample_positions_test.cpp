/*
 * Checks how samplePositions turns a RecordedRun (start metre, end metre, forward flag, frame
 * count) and a RunCorrection into one track position per frame. As recorded, the frames are spread
 * evenly, and placedAsRecorded tells that case apart. A corrected start, direction or end moves or
 * rescales every frame. Post markers split the run into stretches, each with its own spacing, and
 * corrections that do not fit the run are refused with a message. A ChainageTable with a long
 * kilometre feeds both the positions and the 100 m spans from sectionSpans, and the marker text
 * helpers must read back what they write.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "chainage/run_correction.h"
#include "chainage/sample_positions.h"
#include "chainage/section_spans.h"
#include "recording/record_sections.h"

namespace sundrel::chainage {
namespace {

// 1 km recorded forward from K12+000 at 0.02 m per frame.
RecordedRun kmRun() {
    return {12000, 13000, true, 50000};
}

// Keeps the tests short: a refusal fails the test with samplePositions' own message and yields an
// empty vector.
std::vector<double> placed(const RecordedRun& run, const RunCorrection& correction,
                           const ChainageTable& table = {}) {
    std::string error;
    const auto positions = samplePositions(run, correction, table, error);
    EXPECT_TRUE(positions) << error;
    return positions.value_or(std::vector<double>{});
}

TEST(SamplePositions, AsRecordedTheyAreTheEnginesOwn) {
    const RecordedRun run = kmRun();
    EXPECT_TRUE(placedAsRecorded(run, {}, {}));
    const auto positions = placed(run, {});
    // 1000 m over 50000 frames gives 0.02 m, so frame 49999 sits at 12999.98 and no frame lands on
    // 13000.
    const double step = (run.endM - run.startM) / static_cast<double>(run.samples);
    // A stride of 997 is prime to the 50000 frames, so the checked frames fall all along the run
    // instead of on round numbers.
    for (std::size_t i = 0; i < run.samples; i += 997) {
        EXPECT_EQ(positions[i], run.startM + static_cast<double>(i) * step);
    }
}

TEST(SamplePositions, StartDirectionAndEndCorrected) {
    const RecordedRun run = kmRun();
    RunCorrection start;
    start.start = Post{13, 0};  // typed a km short
    EXPECT_FALSE(placedAsRecorded(run, start, {}));
    const auto shifted = placed(run, start);
    EXPECT_EQ(shifted.front(), 13000);
    // Only the start moves and the spacing stays 0.02, so the last frame is 13000 + 49999 × 0.02 =
    // 13999.98.
    EXPECT_NEAR(shifted.back(), 13999.98, 1e-9);

    RunCorrection direction;
    direction.forward = false;  // the switch was left on 前进
    const auto backward = placed(run, direction);
    EXPECT_EQ(backward.front(), 12000);
    // Backward, the same spacing is subtracted: 12000 − 999.98 = 11000.02.
    EXPECT_NEAR(backward.back(), 11000.02, 1e-9);

    RunCorrection end;
    end.end = Post{12, 980};  // measured at the end: the wheel read 2 % long
    const auto rescaled = placed(run, end);
    // A 980 m end over 50000 frames gives 0.0196 m per frame, so frame 25000 is at 12000 + 490 =
    // 12490. The end post belongs to frame 50000, one past the last frame, so the last frame falls
    // 0.0196 m short of it.
    EXPECT_NEAR(rescaled[25000], 12490, 1e-9);
    EXPECT_NEAR(rescaled.back(), 12980 - 0.0196, 1e-9);
}

TEST(SamplePositions, MarkersFitASlippingWheelPieceByPiece) {
    // The wheel slipped over the second half: each frame there covered
    // 0.0204 m of track though the recording counted 0.02 m.
    const RecordedRun run = {12000, 13000, true, 50000};
    const auto truth = [](std::size_t i) {
        const double counted = static_cast<double>(i) * 0.02;
        // Up to 500 counted metres (frame 25000) the truth is the count itself. Past that, each
        // counted metre is 1.02 m of track, so frame 30000 is at 12000 + 500 + 100 × 1.02 = 12602.
        return 12000 + (counted < 500 ? counted : 500 + (counted - 500) * 1.02);
    };
    RunCorrection correction;
    for (const std::size_t frame : {25000, 30000, 40000, 49000}) {
        const double x = truth(frame);
        // Each marker gives its post as km 12 plus the metres past K12+000. Frame 30000, for
        // example, becomes {12, 602}.
        correction.markers.push_back({frame, {12, x - 12000}});
    }
    const auto positions = placed(run, correction);
    for (const PostMarker& marker : correction.markers) {
        EXPECT_NEAR(positions[marker.frame], truth(marker.frame), 0.1);
    }
    // Between and beyond the markers the spacing is each stretch's own.
    for (std::size_t i = 0; i < run.samples; i += 101) {
        // Before the first marker, frames keep the start-to-marker spacing (500 m over 25000
        // frames = 0.02). Past the last marker, frames continue at the last stretch's 0.0204, so
        // the whole run must match the truth.
        EXPECT_NEAR(positions[i], truth(i), 1e-6) << i;
    }
    EXPECT_NEAR(positions.back(), truth(run.samples - 1), 1e-6);
}

TEST(SamplePositions, RefusesCorrectionsThatDoNotFitTheRun) {
    const RecordedRun run = kmRun();
    struct Case {
        RunCorrection correction;
        const char* error;
    };
    RunCorrection beyond;
    // Frame 50000 equals the frame count: valid frames are 0 to 49999.
    beyond.markers = {{50000, {12, 999}}};
    RunCorrection order;
    order.markers = {{30000, {12, 600}}, {20000, {12, 400}}};
    RunCorrection against;
    against.markers = {{25000, {11, 500}}};
    RunCorrection far;
    // Frames 0 to 25000 count 500 m while the post says 2000 m past the start.
    far.markers = {{25000, {14, 0}}};  // 2 km in 500 m of frames
    RunCorrection endAgainst;
    endAgainst.forward = true;
    endAgainst.end = Post{11, 0};
    const Case cases[] = {
        {beyond, "标记点超出记录范围（共 50000 帧）"},
        {order, "标记点应按帧号从小到大排列"},
        {against, "公里标与运行方向不符（第 25000 帧）"},
        {far, "第 0 至 25000 帧的距离与记录相差过大，请检查公里标"},
        {endAgainst, "终点公里标与运行方向不符"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(samplePositions(run, c.correction, {}, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(SamplePositions, ALongChainMovesEveryPostAfterIt) {
    std::string error;
    const auto table = ChainageTable::make({{12, 1012.4}}, error);
    ASSERT_TRUE(table);
    // From K11+500 to K13+500: 2 012.4 m of track, posts as typed.
    const RecordedRun run = {11500, 13500, true, 100620};
    EXPECT_FALSE(placedAsRecorded(run, {}, *table));
    const auto positions = placed(run, {}, *table);
    EXPECT_NEAR(positions[1] - positions[0], 0.02, 1e-12);  // the true distance per frame
    // K11+500 to K12+000 takes 25000 frames and the 1012.4 m kilometre 12 takes 50620 more, so
    // frame 75620 is the first one at K13.
    EXPECT_EQ(table->postText(positions[75620]), "K13+000.00");
    const auto spans = sectionSpans(positions, *table, true);
    // Cutting at each hundred metres gives 5 spans up to K12, 10 in K12+000 to K12+1000, the 12.4
    // m leftover, and 5 more to K13+500.
    ASSERT_EQ(spans.size(), 21u);
    EXPECT_EQ(table->postText(positions[spans[10].first]), "K12+500.00");
    EXPECT_EQ(spans[15].count, 620u);  // K12+1000 to K13+000: 12.4 m
    EXPECT_EQ(table->postText(positions[spans[16].first]), "K13+000.00");
    EXPECT_EQ(table->postText(positions[spans[20].first]), "K13+400.00");
}

TEST(SectionSpans, EvenRunsWithoutBreaksAreCutAsTheEngineCutsThem) {
    // 25021 frames cover 500.00 to 1000.40, so the run ends just past a post and the last section
    // is short.
    std::vector<double> positions(25021);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = 500.0 + static_cast<double>(i) * 0.02;
    }
    const auto spans = sectionSpans(positions, {}, true);
    const auto engine = recording::recordSections(positions);
    ASSERT_EQ(spans.size(), engine.size());
    for (std::size_t s = 0; s < spans.size(); ++s) {
        EXPECT_EQ(spans[s].first, engine[s].first);
        EXPECT_EQ(spans[s].count, engine[s].count);
    }
    // Cut by their posts, the same run gives the same sections.
    const auto byPosts = sectionSpans(positions, {}, false);
    ASSERT_EQ(byPosts.size(), engine.size());
    for (std::size_t s = 0; s < spans.size(); ++s) {
        // Cutting by posts may pick the neighbouring frame of a boundary, so the start frames only
        // have to agree within one frame.
        EXPECT_NEAR(static_cast<double>(byPosts[s].first), static_cast<double>(engine[s].first), 1);
    }
}

TEST(RunCorrection, MarkersAndArgumentsReadBack) {
    const std::vector<PostMarker> markers = {{120000, {12, 345.6}}, {240000, {13, 1005}}};
    const std::string text = markersText(markers);
    // Each marker is written as frame@post with two decimals, and markers are joined by
    // semicolons.
    EXPECT_EQ(text, "120000@K12+345.60;240000@K13+1005.00");
    EXPECT_EQ(parseMarkers(text), markers);
    EXPECT_EQ(parseMarkers(""), std::vector<PostMarker>{});
    // One bad frame number refuses the whole text rather than keeping the good markers.
    EXPECT_FALSE(parseMarkers("12@K1+1;x@K2+2"));
    const auto typed = parseMarkerArgument("120000=K12+345.6");
    ASSERT_TRUE(typed);
    EXPECT_EQ(*typed, markers[0]);
    // A negative frame is refused.
    EXPECT_FALSE(parseMarkerArgument("-1=K12+1"));
    RunCorrection correction;
    correction.start = Post{12, 500};
    correction.forward = false;
    correction.markers = markers;
    EXPECT_EQ(correctionSummary(correction), "起点 K12+500.00；方向 后退；标记 2 处");
}

}  // namespace
}  // namespace sundrel::chainage
