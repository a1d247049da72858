/*
 * Serial-line helpers for the acquisition box: the start-collection command, port setup for a run
 * or for calibration, reading calibration bytes, and closing. Each setup call returns SetPortError
 * at the first platform call that returns nonzero.
 */
#include "acquisition/serial_link.h"

#include <algorithm>

#include "platform/serial_line_codes.h"
#include "recording/sensor_frame.h"

namespace sundrel::acquisition {

BoxCommand startCommand(std::int32_t collectionCommand) {
    // Only the low byte of the command is sent. The fourth byte is that value minus 12 in 8-bit
    // arithmetic, so it wraps for values below 12.
    const auto pulses = static_cast<std::uint8_t>(collectionCommand & 0xFF);
    return {0xFA, 0xFA, pulses, static_cast<std::uint8_t>(pulses - 12)};
}

recording::StatusCode configureLine(platform::SerialPort& port,
                                    const recording::LineParameters& line) {
    const int baud = platform::baudCodeFor(line.nBaud);
    const int mode = platform::modeWordFor(line.nDatabits, line.nStopbits, line.chParity);
    // The && chain stops at the first failing call, leaving the later settings unapplied.
    const bool configured = port.setLineParameters(baud, mode) == 0 &&
                            port.setFlowControl(platform::SerialPort::kFlowNone) == 0 &&
                            port.setReadTimeout(0) == 0 && port.setWriteTimeout(0) == 0;
    return configured ? recording::StatusCode::Success : recording::StatusCode::SetPortError;
}

recording::StatusCode configureForCalibration(platform::SerialPort& port,
                                              const recording::LineParameters& line,
                                              std::function<void()> onBytes) {
    if (configureLine(port, line) != recording::StatusCode::Success) {
        return recording::StatusCode::SetPortError;
    }
    // Pending data is flushed before the byte-count callback is installed with a count of 1.
    port.flush(2);
    return port.setCountCallback(std::move(onBytes), 1) == 0 ? recording::StatusCode::Success
                                                             : recording::StatusCode::SetPortError;
}

void readCalibrationBytes(platform::SerialPort& port,
                          const std::function<void(const std::uint8_t*, std::size_t)>& deliver) {
    const int waiting = port.inputQueueCount();
    // Nothing is read until a whole frame's worth of bytes is queued. A read takes at most
    // kCalibrationReadBytes, and only a positive result is delivered.
    if (waiting < static_cast<int>(recording::kFrameSize)) {
        return;
    }
    std::array<std::uint8_t, kCalibrationReadBytes> buffer{};
    const int read = port.read(buffer.data(),
                               static_cast<std::size_t>(std::min(waiting, kCalibrationReadBytes)));
    if (read > 0) {
        deliver(buffer.data(), static_cast<std::size_t>(read));
    }
}

recording::StatusCode closePort(platform::SerialPort& port) {
    port.flush(2);
    return port.close() == 0 ? recording::StatusCode::Success
                             : recording::StatusCode::ClosePortError;
}

}  // namespace sundrel::acquisition
