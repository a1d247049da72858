/*
 * Turns raw serial batches into blocks of calibrated chart points. It keeps a decoder, a frame
 * counter and a scrolled-away counter for each rail. start() resets these and takes the settings
 * before each run. addBatch then feeds one side's bytes chunk by chunk and hands each non-empty
 * block to the sink. One block is reused for every pass, so a sink must copy anything it keeps.
 */
#include "acquisition/realtime_blocks.h"

#include <algorithm>

namespace sundrel::acquisition {
namespace {

// Bytes appended before each decode. With fewer than one frame left over
// from the previous pass, a chunk this long cannot complete more than
// kBlockCapacity frames.
constexpr std::size_t kChunkBytes = kBlockCapacity * recording::kFrameSize;
// Checked at compile time: rounding one chunk up to whole frames gives exactly kBlockCapacity.
static_assert((kChunkBytes + recording::kFrameSize - 1) / recording::kFrameSize == kBlockCapacity);

}  // namespace

void RealtimeBlocks::start(const RealtimeSettings& settings) {
    settings_ = settings;
    for (Side* side : {&left_, &right_}) {
        side->decoder.clear();
        side->frames = 0;
        side->removed = 0;
    }
    block_.side = recording::RailSide::None;
    block_.count = 0;
}

std::size_t RealtimeBlocks::addBatch(recording::RailSide side, const std::uint8_t* bytes,
                                     std::size_t count, const Sink& sink) {
    // The block is emptied first, so an unknown side leaves it empty and returns 0.
    block_.side = recording::RailSide::None;
    block_.count = 0;
    Side* state = sideOf(side);
    if (state == nullptr) {
        return 0;
    }
    block_.side = side;
    const auto& calibration = side == recording::RailSide::Left ? settings_.left : settings_.right;
    const double dEncoder = settings_.dEncoder;
    const auto window = static_cast<std::uint32_t>(settings_.nSerialReserveData);
    std::size_t accepted = 0;
    for (std::size_t at = 0; at < count;) {
        const std::size_t chunk = std::min(kChunkBytes, count - at);
        state->decoder.append(bytes + at, chunk);
        at += chunk;
        block_.count = 0;
        state->decoder.decode([&](const recording::SensorWords& words) {
            const std::size_t i = block_.count;
            if (i == kBlockCapacity) {
                return;  // unreachable by the chunk size; never write past the arrays
            }
            for (std::size_t k = 0; k < recording::kSensorCount; ++k) {
                // Each word goes through its sensor's slope and intercept. The distance is the
                // side's running frame index times dEncoder, e.g. frame 8 at 0.25 m per frame is 2
                // m.
                block_.sensors[k][i] = words[k] * calibration[k].slope + calibration[k].intercept;
            }
            block_.distance[i] = static_cast<double>(state->frames) * dEncoder;
            ++block_.count;
            ++state->frames;
        });
        if (block_.count == 0) {
            continue;
        }
        accepted += block_.count;
        block_.frames = state->frames;
        // Once the side has sent more than nSerialReserveData frames in all, every later block
        // scrolls and adds its frame count to removed.
        block_.scrolls = state->frames > window;
        if (block_.scrolls) {
            state->removed += static_cast<std::uint32_t>(block_.count);
        }
        block_.removed = state->removed;
        sink(block_);
    }
    return accepted;
}

std::uint32_t RealtimeBlocks::frames(recording::RailSide side) const {
    const Side* state = sideOf(side);
    return state == nullptr ? 0 : state->frames;
}

std::size_t RealtimeBlocks::pending(recording::RailSide side) const {
    const Side* state = sideOf(side);
    return state == nullptr ? 0 : state->decoder.pending();
}

RealtimeBlocks::Side* RealtimeBlocks::sideOf(recording::RailSide side) {
    return side == recording::RailSide::Left    ? &left_
           : side == recording::RailSide::Right ? &right_
                                                : nullptr;
}

const RealtimeBlocks::Side* RealtimeBlocks::sideOf(recording::RailSide side) const {
    return side == recording::RailSide::Left    ? &left_
           : side == recording::RailSide::Right ? &right_
                                                : nullptr;
}

}  // namespace sundrel::acquisition
