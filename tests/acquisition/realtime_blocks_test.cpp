/*
 * Feeds RealtimeBlocks batches of 12-byte frames for each rail and checks what reaches the sink.
 * start(settings) resets both sides. addBatch decodes one side's bytes, calls the sink once per
 * pass with a block of at most kBlockCapacity frames, and returns how many frames it decoded.
 * frames() and pending() report a side's running frame count and the bytes held back from an
 * unfinished frame. Left and right keep separate counts and leftovers, distances run from zero in
 * steps of dEncoder, and each sensor value is a word scaled by its side's calibration pair.
 */
#include "acquisition/realtime_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace sundrel::acquisition {
namespace {

// Frame i of a stream carries the words i, i + 1000, i + 2000, i + 3000.
recording::SensorWords wordsOfFrame(std::size_t i) {
    // Truncates to 16 bits; the largest word used here is 2999 + 3000, well inside that range.
    const auto w = static_cast<std::uint16_t>(i);
    return {w, static_cast<std::uint16_t>(w + 1000), static_cast<std::uint16_t>(w + 2000),
            static_cast<std::uint16_t>(w + 3000)};
}

// Frames first through first + frames − 1, laid end to end with no gaps, so a slice at a multiple
// of 12 bytes ends on a frame boundary.
std::vector<std::uint8_t> stream(recording::RailSide side, std::size_t frames,
                                 std::size_t first = 0) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = first; i < first + frames; ++i) {
        const auto frame = recording::makeFrame(side, wordsOfFrame(i), 0x5A);
        bytes.insert(bytes.end(), frame.begin(), frame.end());
    }
    return bytes;
}

// Every pass as the sink saw it, copied while the block is valid.
struct Pass {
    recording::RailSide side;
    std::vector<double> distance;
    std::vector<double> sensor1;
    std::vector<double> sensor4;
    std::uint32_t frames;
    bool scrolls;
    std::uint32_t removed;
};

class RealtimeBlocksTest : public ::testing::Test {
protected:
    // Unit gain and zero offset make each sensor value equal its raw word. At 0.02 m a frame,
    // frame n sits at n × 0.02. A window of 1000 frames is large enough that the shorter tests
    // never scroll.
    void SetUp() override {
        settings_.dEncoder = 0.02;
        settings_.nSerialReserveData = 1000;
        for (std::size_t k = 0; k < recording::kSensorCount; ++k) {
            settings_.left[k] = {1.0, 0.0};
            settings_.right[k] = {1.0, 0.0};
        }
        blocks_.start(settings_);
    }

    // Returns addBatch's frame count. The sink checks each block's count against 1..kBlockCapacity
    // and copies its first count entries while the block is still valid.
    std::size_t add(recording::RailSide side, const std::vector<std::uint8_t>& bytes) {
        return blocks_.addBatch(side, bytes.data(), bytes.size(), [&](const RealtimeBlock& b) {
            EXPECT_GE(b.count, 1u);
            EXPECT_LE(b.count, kBlockCapacity);
            Pass pass{b.side, {}, {}, {}, b.frames, b.scrolls, b.removed};
            pass.distance.assign(b.distance.begin(), b.distance.begin() + b.count);
            pass.sensor1.assign(b.sensors[0].begin(), b.sensors[0].begin() + b.count);
            pass.sensor4.assign(b.sensors[3].begin(), b.sensors[3].begin() + b.count);
            passes_.push_back(pass);
        });
    }

    RealtimeSettings settings_;
    RealtimeBlocks blocks_;
    std::vector<Pass> passes_;
};

TEST_F(RealtimeBlocksTest, DistancesCountTheFramesOfEachSideFromZero) {
    const auto left = stream(recording::RailSide::Left, 10);
    const auto right = stream(recording::RailSide::Right, 3);
    // 48 bytes is exactly 4 left frames; the right batch in between restarts at distance 0, and
    // the rest of the left stream continues at 4 × 0.02.
    EXPECT_EQ(add(recording::RailSide::Left, {left.begin(), left.begin() + 48}), 4u);
    EXPECT_EQ(add(recording::RailSide::Right, right), 3u);
    EXPECT_EQ(add(recording::RailSide::Left, {left.begin() + 48, left.end()}), 6u);

    ASSERT_EQ(passes_.size(), 3u);
    EXPECT_EQ(passes_[0].distance, (std::vector<double>{0.0, 0.02, 2 * 0.02, 3 * 0.02}));
    EXPECT_EQ(passes_[1].side, recording::RailSide::Right);
    EXPECT_EQ(passes_[1].distance, (std::vector<double>{0.0, 0.02, 2 * 0.02}));
    EXPECT_EQ(passes_[2].side, recording::RailSide::Left);
    EXPECT_EQ(passes_[2].distance.front(), 4 * 0.02);
    EXPECT_EQ(passes_[2].distance.back(), 9 * 0.02);  // the tenth frame
    EXPECT_EQ(blocks_.frames(recording::RailSide::Left), 10u);
    EXPECT_EQ(blocks_.frames(recording::RailSide::Right), 3u);
}

// Pairs are gain then offset. Right sensor 4 of frame 7 reads word 3007 × −1.0 + 0 = −3007.
TEST_F(RealtimeBlocksTest, EachSensorUsesTheCalibrationOfItsSide) {
    settings_.left[0] = {0.5, 1.0};
    settings_.left[3] = {0.25, -2.0};
    settings_.right[0] = {2.0, 0.5};
    settings_.right[3] = {-1.0, 0.0};
    // Restarts with the edited calibration, since SetUp already started with the unit pairs.
    blocks_.start(settings_);
    add(recording::RailSide::Left,
        stream(recording::RailSide::Left, 2, 40));  // words 40, 41 and 3040, 3041
    add(recording::RailSide::Right, stream(recording::RailSide::Right, 1, 7));
    ASSERT_EQ(passes_.size(), 2u);
    EXPECT_EQ(passes_[0].sensor1, (std::vector<double>{40 * 0.5 + 1.0, 41 * 0.5 + 1.0}));
    EXPECT_EQ(passes_[0].sensor4, (std::vector<double>{3040 * 0.25 - 2.0, 3041 * 0.25 - 2.0}));
    EXPECT_EQ(passes_[1].sensor1, (std::vector<double>{7 * 2.0 + 0.5}));
    EXPECT_EQ(passes_[1].sensor4, (std::vector<double>{-3007.0}));
}

// Curves hold what was added minus what was pushed out; the window spans
// removed..frames.
TEST_F(RealtimeBlocksTest, TheDisplayWindowScrollsOnceASideExceedsIt) {
    struct Case {
        std::int32_t window;
        std::size_t batchFrames;
        std::size_t batches;
        std::size_t points;       // left on each curve after the last batch
        std::uint32_t removed;    // R after the last batch
        std::size_t firstScroll;  // 1-based batch that scrolled first, 0: none
    };
    const Case cases[] = {
        {1000, 100, 10, 1000, 0, 0},     // exactly full: no scroll yet
        {1000, 100, 11, 1000, 100, 11},  // the eleventh batch pushes out 100
        {1000, 300, 4, 900, 300, 4},     // frames 900..1199 cross the limit
        {1000, 300, 6, 900, 900, 4},
        {0, 100, 3, 0, 300, 1},     // every batch pushed out right away
        {-1, 100, 30, 3000, 0, 0},  // unsigned: never scrolls
    };
    for (const Case& c : cases) {
        settings_.nSerialReserveData = c.window;
        blocks_.start(settings_);
        passes_.clear();
        // Adds up only the points of passes that did not scroll, taken as what the curves hold
        // after the last batch.
        std::size_t points = 0;
        for (std::size_t b = 0; b < c.batches; ++b) {
            add(recording::RailSide::Left,
                stream(recording::RailSide::Left, c.batchFrames, b * c.batchFrames));
        }
        std::size_t firstScroll = 0;
        for (std::size_t b = 0; b < passes_.size(); ++b) {
            if (!passes_[b].scrolls) {
                points += passes_[b].distance.size();
            } else if (firstScroll == 0) {
                firstScroll = b + 1;
            }
        }
        SCOPED_TRACE(::testing::Message()
                     << c.window << " / " << c.batchFrames << " x " << c.batches);
        ASSERT_EQ(passes_.size(), c.batches);
        EXPECT_EQ(points, c.points);
        EXPECT_EQ(passes_.back().removed, c.removed);
        // frames is cumulative for the side, not the size of the last pass.
        EXPECT_EQ(passes_.back().frames, c.batchFrames * c.batches);
        EXPECT_EQ(firstScroll, c.firstScroll);
    }
}

TEST_F(RealtimeBlocksTest, APartialFrameWaitsForTheNextBatchOfItsOwnSide) {
    const auto left = stream(recording::RailSide::Left, 1, 11);
    const auto right = stream(recording::RailSide::Right, 2, 22);
    // 11 of a frame's 12 bytes yield no frame and are held; the right's 17 bytes yield one frame
    // and hold 5.
    EXPECT_EQ(add(recording::RailSide::Left, {left.begin(), left.begin() + 11}), 0u);
    EXPECT_EQ(add(recording::RailSide::Right, {right.begin(), right.begin() + 17}), 1u);
    EXPECT_EQ(blocks_.pending(recording::RailSide::Left), 11u);
    EXPECT_EQ(blocks_.pending(recording::RailSide::Right), 5u);
    EXPECT_EQ(add(recording::RailSide::Left, {left.begin() + 11, left.end()}), 1u);
    EXPECT_EQ(add(recording::RailSide::Right, {right.begin() + 17, right.end()}), 1u);

    ASSERT_EQ(passes_.size(), 3u);
    // passes_[0] is the right's first frame. The completed left frame carries word 11 but sits at
    // distance 0, being the first left frame; the right's second frame carries word 23 at 0.02.
    EXPECT_EQ(passes_[1].side, recording::RailSide::Left);
    EXPECT_EQ(passes_[1].sensor1, (std::vector<double>{11.0}));
    EXPECT_EQ(passes_[1].distance, (std::vector<double>{0.0}));
    EXPECT_EQ(passes_[2].sensor1, (std::vector<double>{23.0}));
    EXPECT_EQ(passes_[2].distance, (std::vector<double>{0.02}));
    EXPECT_EQ(blocks_.pending(recording::RailSide::Left), 0u);
    EXPECT_EQ(blocks_.pending(recording::RailSide::Right), 0u);
}

TEST_F(RealtimeBlocksTest, ABatchOfMoreFramesThanABlockIsHandedOnInPasses) {
    // 683 frames of 12 bytes are 8196 bytes; after the 4-byte first slice, 8192 arrive at once.
    const auto bytes = stream(recording::RailSide::Left, 683);
    add(recording::RailSide::Left, {bytes.begin(), bytes.begin() + 4});
    EXPECT_EQ(add(recording::RailSide::Left, {bytes.begin() + 4, bytes.end()}),
              683u);  // 8192 bytes

    ASSERT_EQ(passes_.size(), 2u);
    // The second pass starts at frame 510, which ties kBlockCapacity to 510 and leaves 173 frames
    // for that pass.
    EXPECT_EQ(passes_[0].distance.size(), kBlockCapacity);
    EXPECT_EQ(passes_[1].distance.size(), 683u - kBlockCapacity);
    EXPECT_EQ(passes_[1].distance.front(), 510 * 0.02);
    EXPECT_EQ(passes_[1].sensor1.back(), 682.0);
    EXPECT_EQ(passes_[1].frames, 683u);
    EXPECT_EQ(blocks_.pending(recording::RailSide::Left), 0u);
}

// Whatever the alignment and noise, no pass carries more than a block and no
// frame is lost or repeated.
TEST_F(RealtimeBlocksTest, LargeNoisyBatchesKeepEveryFrameInOrder) {
    // Leads with bytes that never form a whole frame, one of them the left sync byte. An 0xEE
    // follows frames 0, 700, 1400, 2100 and 2800, and the split at 7 bytes falls inside the first
    // frame.
    std::vector<std::uint8_t> bytes{0x00, recording::kLeftSyncByte, 0x13};
    for (std::size_t i = 0; i < 3000; ++i) {
        const auto frame = recording::makeFrame(recording::RailSide::Left, wordsOfFrame(i));
        bytes.insert(bytes.end(), frame.begin(), frame.end());
        if (i % 700 == 0) {
            bytes.push_back(0xEE);
        }
    }
    const std::size_t split = 7;
    add(recording::RailSide::Left, {bytes.begin(), bytes.begin() + split});
    EXPECT_EQ(add(recording::RailSide::Left, {bytes.begin() + split, bytes.end()}), 3000u);
    std::vector<double> words;
    for (const Pass& pass : passes_) {
        words.insert(words.end(), pass.sensor1.begin(), pass.sensor1.end());
    }
    ASSERT_EQ(words.size(), 3000u);
    for (std::size_t i = 0; i < words.size(); ++i) {
        ASSERT_EQ(words[i], static_cast<double>(i));
    }
}

TEST_F(RealtimeBlocksTest, ABatchOfAnotherSideIsDropped) {
    const auto bytes = stream(recording::RailSide::Left, 3);
    // Neither None nor an out-of-range value 3 is a rail, so nothing is decoded or held for it.
    for (const auto side : {recording::RailSide::None, static_cast<recording::RailSide>(3)}) {
        EXPECT_EQ(add(side, bytes), 0u);
        EXPECT_EQ(blocks_.pending(side), 0u);
    }
    EXPECT_TRUE(passes_.empty());
    EXPECT_EQ(
        blocks_.pending(recording::RailSide::Left) + blocks_.pending(recording::RailSide::Right),
        0u);
}

TEST_F(RealtimeBlocksTest, AStartEmptiesTheQueuesAndRestartsTheCounts) {
    // A window of 5 makes the 8 left frames scroll, and 11 right bytes stay pending as an
    // unfinished frame.
    settings_.nSerialReserveData = 5;
    blocks_.start(settings_);
    add(recording::RailSide::Left, stream(recording::RailSide::Left, 8));
    const auto right = stream(recording::RailSide::Right, 1);
    add(recording::RailSide::Right, {right.begin(), right.begin() + 11});
    ASSERT_TRUE(passes_.back().scrolls);

    settings_.dEncoder = 0.5;
    // The restart changes dEncoder to 0.5, so any distance at 0.02 would betray leftover state.
    blocks_.start(settings_);
    EXPECT_EQ(blocks_.frames(recording::RailSide::Left), 0u);
    EXPECT_EQ(blocks_.pending(recording::RailSide::Right), 0u);
    passes_.clear();
    add(recording::RailSide::Left, stream(recording::RailSide::Left, 2));
    add(recording::RailSide::Right,
        stream(recording::RailSide::Right, 1));  // the 11 stale bytes are gone
    ASSERT_EQ(passes_.size(), 2u);
    EXPECT_EQ(passes_[0].distance, (std::vector<double>{0.0, 0.5}));
    EXPECT_EQ(passes_[0].removed, 0u);
    EXPECT_FALSE(passes_[0].scrolls);
    // The fresh 12-byte right frame decodes alone at distance 0 only because the pending bytes
    // were dropped.
    EXPECT_EQ(passes_[1].distance, (std::vector<double>{0.0}));
}

}  // namespace
}  // namespace sundrel::acquisition
