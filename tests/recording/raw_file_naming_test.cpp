/*
 * Checks raw file naming: timestampText makes a zero-padded 14-digit stamp from a std::tm,
 * makeRawFileNames derives left and right names from that stamp unless one is typed, and
 * storageFolder with rawFilePath builds the full path.
 */
#include "recording/raw_file_naming.h"

#include <gtest/gtest.h>

namespace sundrel::recording {
namespace {

TEST(RawFileNaming, TimestampIsFourteenDigits) {
    std::tm time{};
    // std::tm counts years from 1900 and months from zero, so this is 9 January and the stamp
    // carries 0109.
    time.tm_year = 2026 - 1900;
    time.tm_mon = 0;
    time.tm_mday = 9;
    time.tm_hour = 7;
    time.tm_min = 5;
    time.tm_sec = 3;
    EXPECT_EQ(timestampText(time), "20260109070503");
}

TEST(RawFileNaming, NamesFollowTheStartTimeUnlessTyped) {
    const RawFileNames automatic = makeRawFileNames("20261210223000", "", "");
    EXPECT_EQ(automatic.left, "20261210223000_left.raw");
    EXPECT_EQ(automatic.right, "20261210223000_right.raw");

    // A typed name replaces only its own side; the empty one still follows the stamp with its side
    // suffix.
    const RawFileNames typed = makeRawFileNames("20261210223000", "up_line", "");
    EXPECT_EQ(typed.left, "up_line");  // verbatim, no extension added
    EXPECT_EQ(typed.right, "20261210223000_right.raw");
}

TEST(RawFileNaming, PathJoinsFolderAndNameWithOneSlash) {
    EXPECT_EQ(rawFilePath("/data/runs", "a.raw"), "/data/runs/a.raw");
    EXPECT_EQ(storageFolder(""), "./");
    EXPECT_EQ(storageFolder("/data"), "/data");
    // An empty folder edit stays relative to the working directory.
    EXPECT_EQ(rawFilePath(storageFolder(""), "a.raw"), ".//a.raw");
}

}  // namespace
}  // namespace sundrel::recording
