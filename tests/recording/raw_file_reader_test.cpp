/*
 * Checks that readRawFileLayout finds a recording's header, the stream after it and an optional
 * trailer, using two files written by writeRawFile from the same parts, one with a trailer and one
 * without. A text file, a missing path and a folder must each give an empty result.
 */
#include "recording/raw_file_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "test_support/scratch_folder.h"
#include "test_support/test_recordings.h"

namespace sundrel::recording {
namespace {

TEST(RawFileReader, FindsTheStreamBetweenHeaderAndTrailer) {
    const testing::ScratchFolder scratch;
    kestova::testing::RawFileParts parts;
    parts.header.position = 1000;
    parts.stream = kestova::testing::repeatedFrames(1, 10, 0x1234);
    parts.withTrailer = true;
    parts.endPosition = 1002;
    kestova::testing::writeRawFile(scratch.file("run_left.raw"), parts);
    // Only withTrailer changes between the two writes, so the second file has the same header and
    // stream but no trailer.
    parts.withTrailer = false;
    kestova::testing::writeRawFile(scratch.file("cut_left.raw"), parts);

    const auto stopped = readRawFileLayout(scratch.file("run_left.raw"));
    ASSERT_TRUE(stopped);
    EXPECT_EQ(stopped->streamBytes, 120u);
    ASSERT_TRUE(stopped->trailer);
    EXPECT_EQ(double{stopped->trailer->position}, 1002.0);
    EXPECT_EQ(double{stopped->header.position}, 1000.0);

    const auto cut = readRawFileLayout(scratch.file("cut_left.raw"));
    ASSERT_TRUE(cut);
    EXPECT_FALSE(cut->trailer) << "a run the program did not stop keeps no trailer";
    // The stream is 120 bytes in both files, so the reader measures it without relying on the
    // trailer.
    EXPECT_EQ(cut->streamBytes, 120u);

    std::ofstream(scratch.file("notes.raw")) << std::string(4000, 'x');
    EXPECT_FALSE(readRawFileLayout(scratch.file("notes.raw")));
    EXPECT_FALSE(readRawFileLayout(scratch.file("missing.raw")));
    EXPECT_FALSE(readRawFileLayout(scratch.path().string())) << "a folder is no recording";
}

}  // namespace
}  // namespace sundrel::recording
