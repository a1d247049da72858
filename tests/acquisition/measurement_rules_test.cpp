/*
 * Exercises the panel's pure rules without a port or UI. Running-position text is derived from a
 * byte count, the metres per frame, the start and the direction. Typed stop positions are parsed
 * and checked against the direction. A distance per frame is measured from two km-posts and a byte
 * count, and line capacity in frames per second is derived from the port's character framing.
 */
#include "acquisition/measurement_rules.h"

#include <gtest/gtest.h>

namespace sundrel::acquisition {
namespace {

TEST(MeasurementRules, TheRunningPositionCountsWholeFramesFromTheStart) {
    // 60000 bytes is 5000 frames, times 0.02 gives 100 m, so forward 1000 + 100 reads 1+100 and
    // backward 1000 − 100 reads 0+900. A start of 35200.7 shows as 35+200.
    EXPECT_EQ(runningPositionText(60000, 0.02, 1000, true), "1+100");
    EXPECT_EQ(runningPositionText(60000, 0.02, 1000, false), "0+900");
    EXPECT_EQ(runningPositionText(60011, 0.02, 1000, true), "1+100");  // 11 bytes: no frame
    EXPECT_EQ(runningPositionText(0, 0.02, 35200.7, true), "35+200");
}

TEST(MeasurementRules, StopPositionsAreReadAndCheckedAgainstTheDirection) {
    struct Case {
        const char* text;
        double start;
        bool forward;
        std::optional<double> expected;
    };
    const Case cases[] = {
        {"5+100", 5000, false, std::nullopt},  // behind a backward run's start
        {"4+900", 5000, false, 4900.0},
        {"2.5", 0, true, 2.5},
        {"0.5", 0, true, std::nullopt},  // a plain number below 1
        {"0km+0m", 0, true, 0.0},
        {"1+100", 1000, true, 1100.0},
        {"0+999", 1000, true, std::nullopt},  // behind a forward run's start
        {"abc", 0, true, std::nullopt},
    };
    // Accepted forms include km+m with or without units, and a plain number of at least 1,
    // returned as written.
    for (const Case& c : cases) {
        EXPECT_EQ(stopPosition(c.text, c.start, c.forward), c.expected) << c.text;
    }
}

TEST(MeasurementRules, ARunLongerThan50MetresMeasuresTheDistancePerFrame) {
    // 1200 m over 60000 frames.
    EXPECT_EQ(measuredMetresPerFrame(1000, 2200, 60000 * 12), 0.02);
    EXPECT_EQ(measuredMetresPerFrame(2200, 1000, 60000 * 12), 0.02);
    EXPECT_EQ(measuredMetresPerFrame(1000, 1040, 2000 * 12), std::nullopt);  // 40 m
    EXPECT_EQ(measuredMetresPerFrame(1000, 2200, 11), std::nullopt);         // no frame
}

// 12-byte frames over a character of start, data, parity and stop bits.
TEST(LineFrameCapacity, FollowsTheSpeedThePortReallyRunsAtAndTheCharacterFrame) {
    struct Case {
        int baud;
        int dataBits;
        char parity;
        int stopBits;
        double frames;
    };
    // 8N1 is 10 bits per character and a frame is 12 characters, so 115200 / 10 / 12 = 960. 8E2 is
    // 12 bits per character, and 7O1 is 10.
    for (const Case& c :
         {Case{115200, 8, 'N', 1, 960}, Case{9600, 8, 'N', 1, 80},
          Case{9600, 8, 'E', 2, 9600.0 / 12 / 12}, Case{57600, 8, 'N', 1, 960},  // runs at 115200
          Case{38400, 7, 'O', 1, 38400.0 / 10 / 12}}) {
        EXPECT_DOUBLE_EQ(lineFrameCapacity(c.baud, c.dataBits, c.parity, c.stopBits), c.frames)
            << c.baud << " " << c.dataBits << c.parity << c.stopBits;
    }
    // 1050 against 960 passes, while 960 against 80 is flagged.
    EXPECT_FALSE(frameRateImpossible(960, 960));
    EXPECT_FALSE(frameRateImpossible(1050, 960)) << "clocks differ a little";
    EXPECT_TRUE(frameRateImpossible(960, 80));
}

}  // namespace
}  // namespace sundrel::acquisition
