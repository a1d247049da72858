#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recording/raw_file_header.h"
#include "recording/sensor_frame.h"

namespace sundrel::recording {

// What a raw data file holds, read without touching its frames: the leading
// header, the trailer a proper stop wrote, and where the frame stream lies.
struct RawFileLayout {
    RawFileHeader header{};
    std::optional<RawFileHeader> trailer;  // the last 1710 bytes, when they carry the magic
    std::uint64_t fileBytes = 0;
    std::uint64_t streamOffset = sizeof(RawFileHeader);
    std::uint64_t streamBytes = 0;  // between the header and the trailer (or the end)
};

// None when the file cannot be read as a regular file or does not begin with
// a header carrying the magic. A file that holds a header and nothing else
// has an empty stream.
std::optional<RawFileLayout> readRawFileLayout(const std::string& path);

// The rail whose frames a recording holds, by the sync bytes of its first
// 1024 stream bytes (detectSide); None when it is no recording or shows none.
RailSide sideOfRecording(const std::string& path);

// Whether the file begins with the raw header's magic: a recording, also one
// still being written or cut short, which nothing but the recorder may
// replace.
bool startsLikeRecording(const std::string& path);

}  // namespace sundrel::recording
