/*
 * Checks two ways of writing a track position: wholeMetre and positionText give a short
 * kilometre-plus-metre text, while kmPostText gives the padded report form with centimetres. Both
 * handle negative and non-finite input.
 */
#include "recording/km_post.h"

#include <gtest/gtest.h>

#include <limits>

namespace sundrel::recording {
namespace {

TEST(PositionText, KilometresAndMetresTruncateTowardZero) {
    struct Case {
        double metres;
        const char* text;
    };
    for (const Case c :
         {Case{0.0, "0+0"}, Case{12345.4, "12+345"}, Case{999.5, "1+0"}, Case{-500.6, "0+-500"},
          Case{-500.0, "0+-499"}, Case{-1234.0, "-1+-233"}}) {
        EXPECT_EQ(positionText(wholeMetre(c.metres)), c.text) << c.metres;
    }
    // NaN gives 0, and values beyond the int range clamp to its limits instead of overflowing.
    EXPECT_EQ(wholeMetre(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(wholeMetre(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(wholeMetre(-1e300), std::numeric_limits<int>::min());
}

// The one km-post format of the stretches, comparison, history and printed
// report: whole km, three-digit metres, centimetres rounded half away from zero.
TEST(KmPostText, KilometreMetresWithTwoDecimals) {
    struct Case {
        double metres;
        const char* text;
    };
    for (const Case c : {
             // Metres are always three digits and centimetres two, so 5.2 becomes K0+005.20.
             Case{35200.0, "K35+200.00"},
             Case{35200.254, "K35+200.25"},
             Case{35200.255001, "K35+200.26"},
             Case{5.2, "K0+005.20"},
             Case{0.0, "K0+000.00"},
             Case{999.994, "K0+999.99"},
             Case{999.996, "K1+000.00"},
             Case{1000.0, "K1+000.00"},
             Case{123456.789, "K123+456.79"},
             Case{-500.5, "-K0+500.50"},
             Case{-1234.567, "-K1+234.57"},
             Case{-0.001, "K0+000.00"},
         }) {
        EXPECT_EQ(kmPostText(c.metres), c.text) << c.metres;
    }
    // Non-finite values print as an em dash, never as a number.
    EXPECT_EQ(kmPostText(std::numeric_limits<double>::quiet_NaN()), "—");
    EXPECT_EQ(kmPostText(std::numeric_limits<double>::infinity()), "—");
}

}  // namespace
}  // namespace sundrel::recording
