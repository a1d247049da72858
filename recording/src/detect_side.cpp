/*
 * Finds which rail a block of frame bytes comes from by its first doubled sync byte.
 */
#include "recording/sensor_frame.h"

namespace sundrel::recording {

RailSide detectSide(const std::uint8_t* bytes, std::size_t count) {
    // The bound i + 1 < count means a block of 0 or 1 bytes reads nothing and gives None.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (bytes[i] == kLeftSyncByte && bytes[i + 1] == kLeftSyncByte) {
            return RailSide::Left;
        }
        if (bytes[i] == kRightSyncByte && bytes[i + 1] == kRightSyncByte) {
            return RailSide::Right;
        }
    }
    return RailSide::None;
}

}  // namespace sundrel::recording
