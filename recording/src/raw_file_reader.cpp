/*
 * Reads a raw file's layout from its first and last 1710 bytes. sideOfRecording then probes the
 * frame stream found there, and startsLikeRecording checks only the first two bytes.
 */
#include "recording/raw_file_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace sundrel::recording {

std::optional<RawFileLayout> readRawFileLayout(const std::string& path) {
    std::error_code error;
    // The error_code overload turns a missing or unreadable path into false rather than an
    // exception.
    if (!std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    RawFileLayout layout;
    if (!in.read(reinterpret_cast<char*>(&layout.header), sizeof layout.header) ||
        layout.header.magic != kRawFileMagic) {
        return std::nullopt;
    }
    in.seekg(0, std::ios::end);
    // This is at least 1710 here because the whole header was read, so the stream length below
    // cannot go negative.
    layout.fileBytes = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t end = layout.fileBytes;
    // A trailer needs a stream before it: a file of exactly one header has none.
    if (layout.fileBytes >= 2 * sizeof(RawFileHeader)) {
        RawFileHeader trailer{};
        in.seekg(static_cast<std::streamoff>(layout.fileBytes - sizeof trailer));
        // When the last 1710 bytes lack the magic, the stream runs to the end of the file. A file
        // of 1710 + 1200 bytes is under 3420, so all 1200 bytes count as stream.
        if (in.read(reinterpret_cast<char*>(&trailer), sizeof trailer) &&
            trailer.magic == kRawFileMagic) {
            layout.trailer = trailer;
            end -= sizeof trailer;
        }
    }
    layout.streamBytes = end - layout.streamOffset;
    return layout;
}

RailSide sideOfRecording(const std::string& path) {
    const std::optional<RawFileLayout> layout = readRawFileLayout(path);
    if (!layout) {
        return RailSide::None;
    }
    std::ifstream in(path, std::ios::binary);
    std::array<char, 1024> probe{};
    in.seekg(static_cast<std::streamoff>(layout->streamOffset));
    // Reads at most 1024 bytes and never past the stream, so trailer bytes are never probed;
    // gcount passes on the count actually read.
    in.read(probe.data(), static_cast<std::streamsize>(
                              std::min<std::uint64_t>(probe.size(), layout->streamBytes)));
    return detectSide(reinterpret_cast<const std::uint8_t*>(probe.data()),
                      static_cast<std::size_t>(in.gcount()));
}

bool startsLikeRecording(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::uint16_t magic = 0;
    return in.read(reinterpret_cast<char*>(&magic), sizeof magic) && magic == kRawFileMagic;
}

}  // namespace sundrel::recording
