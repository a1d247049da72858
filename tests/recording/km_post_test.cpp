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
    EXPECT_EQ(wholeMetre(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(wholeMetre(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(wholeMetre(-1e300), std::numeric_limits<int>::min());
}

}  // namespace
}  // namespace sundrel::recording
