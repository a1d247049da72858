/*
 * Pure rules for a measurement run, with no shared state. It converts delivered byte counts to
 * km-post positions and parses the typed end position. It re-derives metres per frame from the
 * start and end positions and words the verdict. It also checks a frame rate against what the
 * serial line can carry. remeasureMetresPerFrame builds on measuredMetresPerFrame, and
 * keptEncoderText words its result.
 */
#include "acquisition/measurement_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/serial_line_codes.h"
#include "recording/km_post.h"
#include "recording/sensor_frame.h"

namespace sundrel::acquisition {

// Only whole frames count, because the integer division drops a partial trailing frame. E.g. 1000
// frames at 0.25 m per frame is 250 m, giving 5250 from a start of 5000 going forward, or 4750
// going backward.
double reachedPositionM(std::uint32_t deliveredBytes, double metresPerFrame, double startM,
                        bool forward) {
    const double distance =
        static_cast<double>(deliveredBytes / recording::kFrameSize) * metresPerFrame;
    return forward ? startM + distance : startM - distance;
}

std::string runningPositionText(std::uint32_t deliveredBytes, double metresPerFrame, double startM,
                                bool forward) {
    return recording::positionText(
        recording::truncatedInt(reachedPositionM(deliveredBytes, metresPerFrame, startM, forward)));
}

// Accepts "km+m" ("12+345.5" gives 12*1000 + 345.5 = 12345.5) or plain metres of at least 1; the
// negated test also refuses NaN. The position may equal the start but may not lie behind it in the
// run's direction.
std::optional<double> stopPosition(const std::string& text, double startM, bool forward) {
    double position = 0;
    const std::size_t plus = text.find('+');
    if (plus != std::string::npos) {
        position = std::atoi(text.substr(0, plus).c_str()) * 1000.0 +
                   std::atof(text.substr(plus + 1).c_str());
    } else {
        position = std::atof(text.c_str());
        if (!(position >= 1)) {
            return std::nullopt;
        }
    }
    const bool behind = forward ? position < startM : position > startM;
    if (behind || !std::isfinite(position)) {
        return std::nullopt;
    }
    return position;
}

// Needs more than 50 m between the positions and at least one whole frame; e.g. 1000 to 1200 m
// over 800 frames gives 0.25 m per frame.
std::optional<double> measuredMetresPerFrame(double startM, double stopM,
                                             std::uint32_t dataByteCount) {
    const double distance = std::abs(startM - stopM);
    const auto frameCount = static_cast<std::uint32_t>(dataByteCount / recording::kFrameSize);
    if (!(distance > 50) || frameCount == 0) {
        return std::nullopt;
    }
    return distance / frameCount;
}

EncoderRemeasurement remeasureMetresPerFrame(const RunSoundness& run, double startM, double stopM,
                                             std::uint32_t leftDataByteCount,
                                             double currentMetresPerFrame) {
    using Verdict = EncoderRemeasurement::Verdict;
    EncoderRemeasurement result;
    result.current = currentMetresPerFrame;
    const std::optional<double> measured = measuredMetresPerFrame(startM, stopM, leftDataByteCount);
    // With no measurement, the verdict keeps its default and measured stays unset.
    if (!measured) {
        return result;
    }
    result.measured = *measured;
    // A faulty run outranks the tolerance test, and device loss comes first. The test applies only
    // to a positive, finite current value; otherwise any measurement counts as Updated.
    if (run.deviceLost) {
        result.verdict = Verdict::DeviceLost;
    } else if (run.writeFailed) {
        result.verdict = Verdict::WriteFailed;
    } else if (currentMetresPerFrame > 0 && std::isfinite(currentMetresPerFrame) &&
               !(std::abs(*measured - currentMetresPerFrame) <=
                 kEncoderTolerance * currentMetresPerFrame)) {
        result.verdict = Verdict::TooFar;
    } else {
        result.verdict = Verdict::Updated;
    }
    return result;
}

std::string keptEncoderText(const EncoderRemeasurement& remeasurement) {
    using Verdict = EncoderRemeasurement::Verdict;
    // snprintf truncates a message longer than the buffer; %% in the TooFar format prints a
    // literal percent sign.
    char text[256];
    switch (remeasurement.verdict) {
        case Verdict::TooShort:
            return {};
        case Verdict::Updated:
            std::snprintf(text, sizeof text, "每帧距离 %.6f → %.6f 米", remeasurement.current,
                          remeasurement.measured);
            break;
        case Verdict::NotTyped:
            std::snprintf(text, sizeof text,
                          "每帧距离仍为%.6f m：未输入结束公里标，结束位置按帧数计算。",
                          remeasurement.current);
            break;
        case Verdict::DeviceLost:
            std::snprintf(text, sizeof text,
                          "每帧距离仍为%.6f m：本次采集中采集盒连接中断，不据此重新标定。",
                          remeasurement.current);
            break;
        case Verdict::WriteFailed:
            std::snprintf(text, sizeof text,
                          "每帧距离仍为%.6f m：本次采集有数据未能写入文件，不据此重新标定。",
                          remeasurement.current);
            break;
        case Verdict::TooFar:
            std::snprintf(text, sizeof text,
                          "每帧距离仍为%.6f m：按公里标测得%.6f m，相差超过10%%，"
                          "请核对结束公里标。",
                          remeasurement.current, remeasurement.measured);
            break;
    }
    return text;
}

// Frames per second the line can carry: bits per second over bits per character over frame bytes.
// Baud codes other than the three listed are taken as 115200. A character is a start bit, 5 plus
// the mode's data-bits field, one or two stop bits, and a parity bit if the parity field is set.
// E.g. a field of 3 with one stop bit and no parity is 10 bits, so 9600 baud carries 960
// characters per second.
double lineFrameCapacity(int baud, int dataBits, char parity, int stopBits) {
    double bitsPerSecond = 115200;
    switch (platform::baudCodeFor(baud)) {
        case platform::kBaudCode9600:
            bitsPerSecond = 9600;
            break;
        case platform::kBaudCode19200:
            bitsPerSecond = 19200;
            break;
        case platform::kBaudCode38400:
            bitsPerSecond = 38400;
            break;
        default:
            break;
    }
    const int mode = platform::modeWordFor(dataBits, stopBits, parity);
    const int bitsPerCharacter = 1 + 5 + (mode & platform::kModeDataBitsMask) +
                                 ((mode & platform::kModeStopBits2) != 0 ? 2 : 1) +
                                 ((mode & platform::kModeParityMask) != 0 ? 1 : 0);
    return bitsPerSecond / bitsPerCharacter / static_cast<double>(recording::kFrameSize);
}

// A rate counts as impossible only when it is more than 10% above capacity.
bool frameRateImpossible(double framesPerSecond, double capacity) {
    return framesPerSecond > 1.1 * capacity;
}

}  // namespace sundrel::acquisition
