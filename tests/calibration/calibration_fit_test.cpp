/*
 * Checks three things: the line fit of calibration readings, the reader that picks one answer
 * frame out of port bytes, and the set that keeps readings and the last fit. fitLine gives a
 * slope, an intercept, an optional R² and the fitted values, or nothing when the X words have no
 * spread, and equationText renders the result. CalibrationReader yields a reading only while a
 * request is open, and it holds a partial frame until the rest arrives. CalibrationSet keeps its
 * last fit until reset and refuses readings past kMostCalibrationPoints.
 */
#include "calibration/calibration_fit.h"

#include <gtest/gtest.h>

#include <array>

#include "calibration/calibration_reader.h"
#include "calibration/calibration_set.h"

namespace sundrel::calibration {
namespace {

using recording::RailSide;

TEST(CalibrationFit, EquationLinesOfTheWorkedExamples) {
    struct Case {
        std::vector<CalibrationPoint> points;
        const char* text;
    };
    // Worked: (1000, 2) and (2000, 4) give slope 0.002 and intercept 2 − 2 = 0. Equal distances
    // give slope 0 and no total spread in Y, so R² has nothing to divide by and prints as a dash.
    const Case cases[] = {
        {{{1000, 1}, {2000, 3}}, "y=0.002000X-1.000000，R^2=1.000000"},
        {{{1000, 2}, {2000, 4}}, "y=0.002000X+0.000000，R^2=1.000000"},  // 0 takes the plus
        {{{1000, 5}, {3000, 5}}, "y=0.000000X+5.000000，R^2=—"},         // all distances equal
    };
    for (const Case& c : cases) {
        const auto fit = fitLine(c.points);
        ASSERT_TRUE(fit) << c.text;
        EXPECT_EQ(equationText(*fit), c.text);
    }
}

TEST(CalibrationFit, NoLineThroughFewerThanTwoWordsOrOneWordOnly) {
    EXPECT_FALSE(fitLine({}));
    EXPECT_FALSE(fitLine({{1000, 1}}));
    // Three readings at 1500 leave Sxx at 0, so the slope is undefined and no fit comes back.
    EXPECT_FALSE(fitLine({{1500, 1}, {1500, 2}, {1500, 3}}));
}

TEST(CalibrationFit, RSquaredOfANoisySetMatchesAHandComputation) {
    // y = 0.001x + 0.5 with residuals +0.1, -0.1, -0.1, +0.1 at x 1000..4000.
    const std::vector<CalibrationPoint> points = {
        {1000, 1.6}, {2000, 2.4}, {3000, 3.4}, {4000, 4.6}};
    const auto fit = fitLine(points);
    ASSERT_TRUE(fit);
    // About the means 2500 and 3: Sxx 5e6, Sxy 5000 → slope 0.001, intercept 0.5.
    EXPECT_NEAR(fit->slope, 0.001, 1e-12);
    EXPECT_NEAR(fit->intercept, 0.5, 1e-9);
    // Explained 0.001² × 5e6 = 5; total Σ(y − 3)² = 5.04.
    ASSERT_TRUE(fit->rSquared);
    EXPECT_NEAR(*fit->rSquared, 5.0 / 5.04, 1e-9);
    ASSERT_EQ(fit->fitted.size(), 4u);
    EXPECT_NEAR(fit->fitted[3], 4.5, 1e-9);
}

// All four words are equal, so any sensor index reads the same word. The copy into a vector lets
// the tests join and split frames.
std::vector<std::uint8_t> frame(RailSide side, std::uint16_t word) {
    const auto f = recording::makeFrame(side, {word, word, word, word});
    return {f.begin(), f.end()};
}

TEST(CalibrationReader, OneFrameOfTheCalibratedSideAnswersARequest) {
    CalibrationReader reader;
    const auto left = frame(RailSide::Left, 1234);
    const auto right = frame(RailSide::Right, 999);
    // Arms the reader for one answer. A right-side frame while calibrating left is consumed
    // without ending the request.
    reader.expectAnswer();

    // The other box's answer alone: emptied, nothing.
    EXPECT_FALSE(reader.add(right.data(), right.size(), RailSide::Left));
    EXPECT_EQ(reader.pending(), 0u);
    // Then the calibrated side's answer: one reading.
    const auto words = reader.add(left.data(), left.size(), RailSide::Left);
    ASSERT_TRUE(words);
    EXPECT_EQ((*words)[1], 1234);
    EXPECT_FALSE(reader.isAwaitingAnswer());

    // Two frames in one delivery: consumed, nothing; the request stays open.
    reader.expectAnswer();
    // Two frames in one delivery are discarded together rather than taken as one answer, and the
    // request stays open for the next delivery.
    std::vector<std::uint8_t> two = left;
    two.insert(two.end(), left.begin(), left.end());
    EXPECT_FALSE(reader.add(two.data(), two.size(), RailSide::Left));
    EXPECT_EQ(reader.pending(), 0u);
    EXPECT_TRUE(reader.isAwaitingAnswer());

    // A split frame completes on the next delivery.
    EXPECT_FALSE(reader.add(left.data(), 5, RailSide::Left));
    EXPECT_EQ(reader.pending(), 5u);
    EXPECT_TRUE(reader.add(left.data() + 5, left.size() - 5, RailSide::Left));
}

TEST(CalibrationReader, AFrameNobodyAskedForIsNoReading) {
    CalibrationReader reader;
    const auto left = frame(RailSide::Left, 1234);
    // A box still streaming from an earlier run, before the first 确认 ...
    EXPECT_FALSE(reader.add(left.data(), left.size(), RailSide::Left));
    EXPECT_EQ(reader.pending(), 0u);
    // ... and after a request was answered.
    reader.expectAnswer();
    EXPECT_TRUE(reader.add(left.data(), left.size(), RailSide::Left));
    EXPECT_FALSE(reader.add(left.data(), left.size(), RailSide::Left));
    // Once the request is answered, neither a full frame nor the first 5 bytes of one are kept.
    EXPECT_FALSE(reader.add(left.data(), 5, RailSide::Left));
    EXPECT_EQ(reader.pending(), 0u) << "nothing queues up for a later request";
}

TEST(CalibrationSet, TheLastFitStaysInForceUntilAReset) {
    CalibrationSet set;
    // With no readings, refit fails and the fit stays at its zero start.
    EXPECT_FALSE(set.refit());
    EXPECT_EQ(set.slope(), 0);
    ASSERT_TRUE(set.add({1000, 1}));
    ASSERT_TRUE(set.add({2000, 3}));
    ASSERT_TRUE(set.refit());
    EXPECT_DOUBLE_EQ(set.slope(), 0.002);
    EXPECT_DOUBLE_EQ(set.intercept(), -1);
    set.removeLast();
    EXPECT_FALSE(set.refit()) << "one reading fits nothing";
    EXPECT_DOUBLE_EQ(set.slope(), 0.002) << "the two-reading fit stays";
    // Clearing readings leaves the fit in force; only reset zeroes slope and intercept.
    set.clearReadings();
    EXPECT_DOUBLE_EQ(set.slope(), 0.002);
    set.reset();
    EXPECT_EQ(set.slope(), 0);
    EXPECT_EQ(set.intercept(), 0);
    for (std::size_t i = 0; i < kMostCalibrationPoints; ++i) {
        // X runs 0, 1, 2 and so on, so each add is a distinct reading. The add past the cap is
        // refused, and the size stays at the cap.
        ASSERT_TRUE(set.add({static_cast<double>(i), 1}));
    }
    EXPECT_TRUE(set.isFull());
    EXPECT_FALSE(set.add({999, 2}));
    EXPECT_EQ(set.readings().size(), kMostCalibrationPoints);
}

}  // namespace
}  // namespace sundrel::calibration
