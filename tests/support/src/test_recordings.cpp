/*
 * Builds inputs for the recording tests: raw files written byte for byte, reproducible normal
 * noise, and streams of one frame repeated.
 */
#include "test_support/test_recordings.h"

#include <unistd.h>
#include <atomic>
#include <fstream>
#include <random>

#include "recording/sensor_frame.h"

namespace kestova::testing {

void writeRawFile(const std::string& path, const RawFileParts& parts) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(&parts.header), sizeof parts.header);
    out.write(reinterpret_cast<const char*>(parts.stream.data()),
              static_cast<std::streamsize>(parts.stream.size()));
    if (parts.withTrailer) {
        auto trailer = parts.header;
        // The trailer copies the header with the stream's length and the given end position; the
        // length is cut to 32 bits.
        trailer.dataByteCount = static_cast<std::uint32_t>(parts.stream.size());
        trailer.position = parts.endPosition;
        out.write(reinterpret_cast<const char*>(&trailer), sizeof trailer);
    }
}

std::vector<double> randomRecord(std::size_t n) {
    // Seeding with n makes the values depend on n alone, so a test can rebuild the same record.
    std::mt19937 random(static_cast<unsigned>(n));
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<double> x(n);
    for (double& v : x) {
        v = normal(random);
    }
    return x;
}

std::vector<std::uint8_t> repeatedFrames(int side, std::size_t count, std::uint16_t word) {
    // Side 1 maps to the left rail, any other value to the right.
    const auto frame = sundrel::recording::makeFrame(
        side == 1 ? sundrel::recording::RailSide::Left : sundrel::recording::RailSide::Right,
        {word, word, word, word});
    std::vector<std::uint8_t> stream;
    stream.reserve(count * frame.size());
    for (std::size_t i = 0; i < count; ++i) {
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

}  // namespace kestova::testing
