/*
 * Reads a raw trolley recording. checkRawFile opens a regular file, checks its size and parses its
 * layout. It then fills RawFileFacts with the header text, the calibration for the detected rail
 * side, the stream's place in the file and the end position. loadSamples needs those facts to read
 * the stream. Its decoder turns frames into chord samples, weighting calibrated sensors 1#, 2# and
 * 4#, and when asked also gives the 3# − 2# and 4# − 2# differences. fillDistanceAxis spreads
 * positions evenly between the start and end for the samples loaded.
 */
#include "raw_file_reader.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "engine_constants.h"
#include "recording/frame_decoder.h"
#include "recording/raw_file_header.h"
#include "recording/raw_file_reader.h"

namespace kestova {
namespace {

using sundrel::recording::kRawFileMagic;
using sundrel::recording::RailSide;
using sundrel::recording::RawFileHeader;
using sundrel::recording::RawFileLayout;

// The header struct must have exactly the size of the file's header block.
static_assert(sizeof(RawFileHeader) == kFileHeaderSize);

// Closing through the unique_ptr closes the file on every return path, early ones included.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens a regular file for binary reading; anything else (a directory, a FIFO,
// a device that never ends) counts as a file that cannot be opened.
File openRegularFile(const std::string& path, std::uint64_t& size) {
    File file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return nullptr;
    }
    struct stat info {};
    // The check uses fstat on the open stream itself, so it tests the same file that will be read.
    // Returning nullptr closes it.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode)) {
        return nullptr;
    }
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

// Succeeds only when the seek works and all count bytes arrive; a short read counts as failure.
bool readAt(std::FILE* file, std::uint64_t offset, void* buffer, std::size_t count) {
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
           std::fread(buffer, 1, count, file) == count;
}

template <std::size_t N>
void copyText(char (&to)[N], const char (&from)[N]) {
    // Up to and including the NUL; an unterminated field stays within N - 1
    // bytes so the copy is terminated too.
    const void* nul = std::memchr(from, '\0', N);
    // With N = 8 and "ABC\0...", length is 3. With eight non-NUL bytes, length is 7 and the eighth
    // byte is replaced by the terminator.
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - from) : N - 1;
    std::memcpy(to, from, length);
    to[length] = '\0';
}

}  // namespace

int checkRawFile(const std::string& path, RawFileFacts& facts) {
    // The facts are reset first, so a failing return leaves defaults rather than values from an
    // earlier file.
    facts = RawFileFacts{};
    std::uint64_t size = 0;
    File file = openRegularFile(path, size);
    if (!file) {
        return KESTOVA_CANNOT_OPEN;
    }
    // Files under kMinimumFileSize are rejected before their layout is parsed.
    if (size < kMinimumFileSize) {
        return KESTOVA_TOO_SHORT;
    }
    // The header, the trailer and the stream between by the one rule every
    // reader of a recording follows.
    const std::optional<RawFileLayout> layout = sundrel::recording::readRawFileLayout(path);
    if (!layout) {
        return KESTOVA_BAD_MAGIC;  // readable and long enough: the magic is wrong
    }
    const RawFileHeader& header = layout->header;

    AnalysisInfoBlock& info = facts.info;
    std::memset(&info, 0, sizeof info);
    copyText(info.startTime, header.startTime);
    copyText(info.lineName, header.lineName);
    copyText(info.department, header.department);
    copyText(info.staffName, header.staffName);
    info.forward = header.forward;
    info.startPosition = header.position;

    std::array<std::uint8_t, kSideProbeBytes> probe{};
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(probe.size(), layout->streamBytes));
    // Up to kSideProbeBytes of the stream are probed. If that read fails, zero bytes go to
    // detectSide.
    const std::size_t probed =
        readAt(file.get(), layout->streamOffset, probe.data(), want) ? want : 0;
    const RailSide detected = sundrel::recording::detectSide(probe.data(), probed);
    // Any result other than Right, an undecided one included, is read as the left rail.
    const RailSide side = detected == RailSide::Right ? RailSide::Right : RailSide::Left;

    // The calibration comes from the detected side's table, one slope and intercept for each of
    // the four sensors.
    const auto& calibration = side == RailSide::Left ? header.leftEddy : header.rightEddy;
    for (std::size_t k = 0; k < 4; ++k) {
        facts.slope[k] = calibration[k].slope;
        facts.intercept[k] = calibration[k].intercept;
    }

    if (layout->trailer) {
        facts.hasTrailer = true;
        facts.endPosition = layout->trailer->position;
    } else {
        // Without a trailer, each 12 stream bytes count as one frame of 0.02 m. For example, 120
        // 000 bytes give 10 000 frames, or 200 m, added to the start when forward and subtracted
        // otherwise.
        const double travelled =
            static_cast<double>(layout->streamBytes) / 12.0 * kEstimatedMetresPerFrame;
        facts.endPosition =
            header.forward != 0 ? header.position + travelled : header.position - travelled;
    }
    facts.streamOffset = layout->streamOffset;
    facts.streamBytes = layout->streamBytes;

    facts.startPosition = header.position;
    facts.forward = header.forward;
    facts.side = static_cast<std::int32_t>(side);
    facts.fileSize = size;
    // The end position is copied into the info block only once it is known, from the trailer or
    // from the estimate.
    info.endPosition = facts.endPosition;
    return KESTOVA_OK;
}

std::vector<double> loadSamples(const std::string& path, const RawFileFacts& facts) {
    std::vector<double> samples;
    loadSamples(path, facts, samples);
    return samples;
}

void loadSamples(const std::string& path, const RawFileFacts& facts, std::vector<double>& samples) {
    loadSamples(path, facts, samples, nullptr, nullptr);
}

void loadSamples(const std::string& path, const RawFileFacts& facts, std::vector<double>& samples,
                 std::vector<double>* s3MinusS2, std::vector<double>* s4MinusS2) {
    samples.clear();
    // The differences are produced only when both vectors are given; otherwise both are ignored.
    if (s3MinusS2 != nullptr && s4MinusS2 != nullptr) {
        s3MinusS2->clear();
        s4MinusS2->clear();
    } else {
        s3MinusS2 = s4MinusS2 = nullptr;
    }
    const std::uint64_t frameBytes = facts.streamBytes;
    std::uint64_t size = 0;
    File file = openRegularFile(path, size);
    // If the file cannot be reopened or the seek fails, the record is left empty.
    if (!file || fseeko(file.get(), static_cast<off_t>(facts.streamOffset), SEEK_SET) != 0) {
        return;
    }
    const auto frames = static_cast<std::size_t>(frameBytes / sundrel::recording::kFrameSize);
    samples.reserve(frames);
    if (s3MinusS2 != nullptr) {
        s3MinusS2->reserve(frames);
        s4MinusS2->reserve(frames);
    }

    // The chord weights come from kChordTaps, whose taps are sensors 1#, 2# and 4# in that order.
    const auto w1 = kChordTaps[0].weight;
    const auto w2 = kChordTaps[1].weight;
    const auto w4 = kChordTaps[2].weight;
    sundrel::recording::FrameDecoder decoder(static_cast<RailSide>(facts.side));
    // Each sensor word becomes a displacement, word × slope + intercept. The chord sample is the
    // weighted sum of three of them, and 3# is converted only when the differences are wanted.
    auto toSample = [&](const sundrel::recording::SensorWords& words) {
        const double d1 = words[0] * facts.slope[0] + facts.intercept[0];
        const double d2 = words[1] * facts.slope[1] + facts.intercept[1];
        const double d4 = words[3] * facts.slope[3] + facts.intercept[3];
        samples.push_back(w1 * d1 + w2 * d2 + w4 * d4);
        if (s3MinusS2 != nullptr) {
            const double d3 = words[2] * facts.slope[2] + facts.intercept[2];
            s3MinusS2->push_back(d3 - d2);
            s4MinusS2->push_back(d4 - d2);
        }
    };

    std::array<std::uint8_t, kReadChunkBytes> chunk{};
    std::uint64_t remaining = frameBytes;
    while (remaining > 0) {
        const std::size_t want =
            remaining < chunk.size() ? static_cast<std::size_t>(remaining) : chunk.size();
        const std::size_t got = std::fread(chunk.data(), 1, want, file.get());
        // Each chunk is appended to the decoder before decode runs, so the read size need not
        // match the frame size.
        decoder.append(chunk.data(), got);
        decoder.decode(toSample);
        if (got < want) {
            break;  // the file ended early: use what arrived
        }
        remaining -= want;
    }
}

std::vector<double> buildDistanceAxis(double startPosition, double endPosition, std::size_t n) {
    std::vector<double> distances(n);
    fillDistanceAxis(startPosition, endPosition, distances);
    return distances;
}

void fillDistanceAxis(double startPosition, double endPosition, std::span<double> distances) {
    const std::size_t n = distances.size();
    if (n == 0) {
        return;
    }
    // step = (end − start) / n, so the last sample sits one step short of the end. Start 0, end
    // 100 and n = 4 give 0, 25, 50, 75. When end is below start, the distances fall.
    const double step = (endPosition - startPosition) / static_cast<double>(n);
    for (std::size_t i = 0; i < n; ++i) {
        distances[i] = startPosition + static_cast<double>(i) * step;
    }
}

}  // namespace kestova
