#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sundrel::acquisition {

// What the measurement panel shows and accepts, without windows.

// The km-post position a run has reached, metres: the start position plus or
// minus the whole frames in `deliveredBytes` times dEncoder (metres per frame).
double reachedPositionM(std::uint32_t deliveredBytes, double metresPerFrame, double startM,
                        bool forward);

// That position as "%d+%d" (km, then metres, each truncated toward zero).
std::string runningPositionText(std::uint32_t deliveredBytes, double metresPerFrame, double startM,
                                bool forward);

// The frames a second a serial line can carry at most: the speed the port
// really runs at (9600, 19200, 38400, else 115200 bit/s) over the bits of a
// character (start, data, parity, stop bits) and a frame's 12 bytes.
double lineFrameCapacity(int baud, int dataBits, char parity, int stopBits);

// Whether frames arrive faster than the line can carry them (with 10 %
// slack for the clocks): the port's speed is not the box's, or the device
// is no serial line, and what arrives cannot be trusted as the box's.
bool frameRateImpossible(double framesPerSecond, double capacity);

// The end position typed at a stop, metres: "K+M" is K km and M metres
// ("0km+0m" reads as 0), any other text a number of metres, which must be at
// least 1. None when rejected. The position must not lie behind the start
// in the run's direction.
std::optional<double> stopPosition(const std::string& text, double startM, bool forward);

// The distance per frame a run measured: |stop - start| over its frames,
// for runs longer than 50 m with at least one frame; none otherwise.
std::optional<double> measuredMetresPerFrame(double startM, double stopM,
                                             std::uint32_t dataByteCount);

// How a run ended, as far as the distance per frame is concerned.
struct RunSoundness {
    bool deviceLost = false;   // a box went away during the run
    bool writeFailed = false;  // bytes of either rail did not reach its file
};

// Whether a stopped run may replace the distance per frame (dEncoder), and
// why not. A sound run longer than 50 m updates it when the value it
// measured lies within 10 % of the current one: a mistyped end position
// (12+000 for 1+200) or a lost box must not spoil every later position.
struct EncoderRemeasurement {
    enum class Verdict {
        Updated,      // `measured` becomes the distance per frame
        TooShort,     // 50 m or less, or no frame: nothing measured, nothing said
        DeviceLost,   // kept: a box went away
        WriteFailed,  // kept: a file missed bytes
        TooFar,       // kept: `measured` is more than 10 % off the current value
        NotTyped,     // kept: the operator typed no end km-post
    };
    Verdict verdict = Verdict::TooShort;
    double measured = 0;  // metres per frame, when something was measured
    double current = 0;   // the value in force
};
inline constexpr double kEncoderTolerance = 0.10;

EncoderRemeasurement remeasureMetresPerFrame(const RunSoundness& run, double startM, double stopM,
                                             std::uint32_t leftDataByteCount,
                                             double currentMetresPerFrame);

// The status bar's word on the distance per frame after a stop (UTF-8): the
// change when it was measured again ("每帧距离 0.020028 → 0.019765 米"), why
// it was kept otherwise; empty when the run was too short to measure.
std::string keptEncoderText(const EncoderRemeasurement& remeasurement);

}  // namespace sundrel::acquisition
