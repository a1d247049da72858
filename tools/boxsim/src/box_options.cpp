/*
 * Converts wheel size, encoder pulses and trolley speed into the distance and pace of frames, and
 * builds the stray-byte pattern a box can insert between frames.
 */
#include "boxsim/box_options.h"

#include <algorithm>
#include <numbers>

namespace sundrel::boxsim {

double metresPerFrame(double wheelDiameterMm, int pulsesPerTurn, int pulsesPerFrame) {
    return std::numbers::pi * wheelDiameterMm / 1000.0 /
           (static_cast<double>(pulsesPerTurn) / pulsesPerFrame);
}

double framesPerSecond(const BoxOptions& options, int pulsesPerFrame) {
    if (options.rateFps) {
        return std::min(*options.rateFps, kLineRateFramesPerS);
    }
    const double metresPerS = options.speedKmh / 3.6;
    // With a 150 mm wheel, 2000 pulses and P = 1, a frame is pi * 0.15 / 2000 = 0.000236 m; 5 km/h
    // (1.389 m/s) then asks for about 5895 frames/s, capped at 960.
    return std::min(
        metresPerS / metresPerFrame(options.wheelDiameterMm, options.pulsesPerTurn, pulsesPerFrame),
        kLineRateFramesPerS);
}

std::vector<std::uint8_t> strayBytes(recording::RailSide side) {
    return {0x55, recording::syncByteFor(side), 0xAA, 0x00, 0x0D};
}

}  // namespace sundrel::boxsim
