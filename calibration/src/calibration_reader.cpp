/*
 * Turns a box's byte chunks into at most one reading per request. The queue and the awaiting flag
 * last between calls, and a returned reading clears the flag.
 */
#include "calibration/calibration_reader.h"

#include "recording/frame_decoder.h"

namespace sundrel::calibration {

std::optional<recording::SensorWords> CalibrationReader::add(const std::uint8_t* bytes,
                                                             std::size_t count,
                                                             recording::RailSide side) {
    if (!awaiting_) {
        queue_.clear();
        return std::nullopt;
    }
    queue_.append(bytes, count);
    // A queue whose first sync pair belongs to the other box is dropped whole, so its answer never
    // mixes with the calibrated side's.
    if (recording::detectSide(queue_.data(), queue_.size()) != side) {
        queue_.clear();
        return std::nullopt;
    }
    recording::SensorWords last{};
    const std::size_t accepted = recording::scanFrames(
        queue_, side, [&](const recording::SensorWords& words) { last = words; });
    // With zero or several frames, awaiting_ stays set and the queue is kept, so the next chunk is
    // tried again.
    if (accepted != 1) {
        return std::nullopt;
    }
    awaiting_ = false;
    return last;
}

}  // namespace sundrel::calibration
