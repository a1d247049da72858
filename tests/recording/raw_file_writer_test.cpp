/*
 * Exercises RawFileWriter in its call order: open, writeBlock, close. A run is written as a header
 * record, three 300-byte batches, and then the same record again as a trailer with its byte count
 * and position updated. The file is then read back whole and split at the record's size to check
 * both copies. The other tests expect writing with nothing open, opening inside a missing folder,
 * and writing to a full device to each return their error status.
 */
#include "recording/raw_file_writer.h"

#include <gtest/gtest.h>

#include "test_support/scratch_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "recording/raw_file_header.h"

namespace sundrel::recording {
namespace {

namespace fs = std::filesystem;

class RawFileWriterTest : public ::testing::Test {
protected:
    // Reads the whole file as raw bytes so the test can take the header and trailer records out at
    // fixed offsets.
    std::vector<unsigned char> contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    sundrel::testing::ScratchFolder scratch_;
    fs::path folder_ = scratch_.path();
};

TEST_F(RawFileWriterTest, ARunIsHeaderStreamAndTrailer) {
    RawFileHeader record = makeRawFileHeader();
    record.line.side = 2;
    record.position = 100.0;
    const fs::path path = folder_ / "run_right.raw";

    RawFileWriter writer;
    ASSERT_EQ(writer.open(path.string(), "wb+"), StatusCode::Success);
    ASSERT_EQ(writer.writeBlock(&record, sizeof record), StatusCode::Success);
    const std::vector<unsigned char> batch(300, 0xFD);
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(writer.writeBlock(batch.data(), batch.size()), StatusCode::Success);
        // The count rises only after each batch is written, so the leading copy keeps 0 and the
        // trailer written afterwards carries 3 × 300 = 900.
        record.dataByteCount += static_cast<std::uint32_t>(batch.size());
        // Flushed at once: the file on disk is complete up to this batch.
        EXPECT_EQ(fs::file_size(path), 1710u + 300u * static_cast<unsigned>(i + 1));
    }
    record.position = 250.0;
    ASSERT_EQ(writer.writeBlock(&record, sizeof record), StatusCode::Success);
    writer.close();

    const auto bytes = contents(path);
    // Each copy of the record takes 1710 bytes, as the size checks inside the loop show, so the
    // file is 1710 + 900 + 1710 = 4320 bytes.
    ASSERT_EQ(bytes.size(), 1710u + 900u + 1710u);
    RawFileHeader leading;
    RawFileHeader trailer;
    std::memcpy(&leading, bytes.data(), sizeof leading);
    // The trailer is the last record-sized block, starting at the file size minus 1710.
    std::memcpy(&trailer, bytes.data() + bytes.size() - 1710, sizeof trailer);
    EXPECT_EQ(std::uint32_t{leading.dataByteCount}, 0u);  // packed: compare copies
    EXPECT_EQ(double{leading.position}, 100.0);
    EXPECT_EQ(std::uint32_t{trailer.dataByteCount}, 900u);
    EXPECT_EQ(double{trailer.position}, 250.0);
    EXPECT_EQ(bytes[bytes.size() - 1710], 0xCD);
    EXPECT_EQ(bytes[bytes.size() - 1709], 0xAB);
}

TEST_F(RawFileWriterTest, FailuresAreReported) {
    RawFileWriter writer;
    const char byte = 1;
    EXPECT_EQ(writer.writeBlock(&byte, 1), StatusCode::WriteFileError);  // nothing open
    EXPECT_EQ(writer.open((folder_ / "missing" / "a.raw").string(), "wb+"),
              StatusCode::OpenFileError);
    EXPECT_FALSE(writer.isOpen());
    writer.close();  // closing a closed writer does nothing
    writer.close();
}

TEST_F(RawFileWriterTest, ABlockThatDoesNotReachTheDiskIsAnError) {
    // /dev/full lets a file be opened but fails every write for lack of space, so a failed block
    // write can be provoked without filling a real disk.
    if (!fs::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full here";
    }
    RawFileWriter writer;
    ASSERT_EQ(writer.open("/dev/full", "wb"), StatusCode::Success);
    const std::vector<char> block(4096, 'x');
    // A 4096-byte block is larger than a typical stream buffer, so the failure shows up during
    // writeBlock and not only when the file is closed.
    EXPECT_EQ(writer.writeBlock(block.data(), block.size()), StatusCode::WriteFileError);
}

}  // namespace
}  // namespace sundrel::recording
