#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "recording/frame_queue.h"
#include "recording/sensor_frame.h"

namespace sundrel::calibration {

// Picks the one answer of the calibrated side out of what both boxes send
// after a calibration request. A reading is taken only in answer to a
// request: bytes that arrive while none is outstanding (a box still
// streaming from an earlier run) are dropped. Otherwise bytes are queued;
// when the first pair of equal sync bytes in the queue is not the
// calibrated side's, the queue is emptied (the other box's answer); else the
// queue is scanned, and exactly one frame makes a reading, which answers the
// request: none or several make none.
class CalibrationReader {
public:
    // A request went out: the next reading of the side answers it.
    void expectAnswer() { awaiting_ = true; }
    bool isAwaitingAnswer() const { return awaiting_; }

    std::optional<recording::SensorWords> add(const std::uint8_t* bytes, std::size_t count,
                                              recording::RailSide side);
    std::size_t pending() const { return queue_.size(); }

private:
    recording::FrameQueue queue_;
    bool awaiting_ = false;
};

}  // namespace sundrel::calibration
