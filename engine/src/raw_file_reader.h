#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kestova/kestova.h"

namespace kestova {

// What the engine takes from a raw data file's header, trailer and first frames.
struct RawFileFacts {
    double startPosition = 0;  // metres, the header's position
    double endPosition = 0;    // metres, the trailer's position or estimated
    std::uint8_t forward = 0;  // nonzero: positions grow along the file
    bool hasTrailer = false;
    std::int32_t side = 1;           // RailSide detected from the frames: 1 left, 2 right
    std::uint64_t fileSize = 0;      // bytes
    std::uint64_t streamOffset = 0;  // where the frames begin, bytes
    std::uint64_t streamBytes = 0;   // the frames, between the header and a trailer
    double slope[4] = {};            // calibration of sensors 1# to 4# of `side`
    double intercept[4] = {};
    AnalysisInfoBlock info{};  // the code 13 payload
};

// Opens and checks a raw data file and reads its facts. Returns KESTOVA_OK, or
// KESTOVA_CANNOT_OPEN (missing, unreadable, not a regular file),
// KESTOVA_TOO_SHORT (under 17100 bytes) or KESTOVA_BAD_MAGIC, in that order.
int checkRawFile(const std::string& path, RawFileFacts& facts);

// Decodes the file's frame stream (after the header, before a trailer) into
// one chord sample per frame of `facts.side`, in millimetres. The result never
// holds more than frame bytes / 12 samples.
std::vector<double> loadSamples(const std::string& path, const RawFileFacts& facts);
// The same into `samples`, whose memory is used again when it suffices.
void loadSamples(const std::string& path, const RawFileFacts& facts, std::vector<double>& samples);
// The same with, per frame, the differences s3 - s2 and s4 - s2 of the
// calibrated readings (mm), which the four-sensor inversion's second chord is
// made of: bounce cancels in them, pitch in the chord.
void loadSamples(const std::string& path, const RawFileFacts& facts, std::vector<double>& samples,
                 std::vector<double>* s3MinusS2, std::vector<double>* s4MinusS2);

// Spreads n positions evenly from the start: start + i * (end - start) / n.
std::vector<double> buildDistanceAxis(double startPosition, double endPosition, std::size_t n);
// The same over `distances` (n = its size).
void fillDistanceAxis(double startPosition, double endPosition, std::span<double> distances);

}  // namespace kestova
