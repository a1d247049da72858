#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/serial_port.h"
#include "recording/raw_file_header.h"
#include "recording/status_code.h"

namespace sundrel::calibration {

// Where one box is reached: its device and the line settings of the ribbon.
struct LinkTarget {
    std::string device;  // empty: no device for the port number
    recording::LineParameters line{};
};

// The two boxes' ports in calibration mode. Each port hands what arrives
// (12 bytes or more, at most 256 at a time) to `Delivery` on its own reader
// thread; the bytes are valid only during the call.
class CalibrationLinks {
public:
    // side: 1 left, 2 right; portNumber points at the port number of the
    // link (what the protocol carries with a delivery) and stays valid while
    // the links exist.
    using Delivery =
        std::function<void(int side, const int* portNumber, const std::uint8_t*, std::size_t)>;
    // Configures an open port for calibration, with the callback that reads it.
    using Configure = std::function<recording::StatusCode(
        platform::SerialPort&, const recording::LineParameters&, std::function<void()>)>;
    // The thread that connects waits through this for a delivery under way
    // when it closes the ports (as ChannelHost::waitDelivering).
    using WaitDelivering = std::function<void(const std::function<bool()>& finished)>;

    // `configure` is acquisition::configureForCalibration unless a caller
    // brings its own line settings (a test of a port that refuses them).
    explicit CalibrationLinks(Configure configure = {});
    // The owner disconnects first when a delivery may be waiting for its thread.
    ~CalibrationLinks();
    CalibrationLinks(const CalibrationLinks&) = delete;
    CalibrationLinks& operator=(const CalibrationLinks&) = delete;

    struct Outcome {
        recording::StatusCode left = recording::StatusCode::Success;
        recording::StatusCode right = recording::StatusCode::Success;
        bool connected() const { return left == recording::StatusCode::Success; }
    };
    // Opens and configures the left port, then the right one. A port that
    // cannot be configured is closed again at once. Without the left port
    // nothing is connected (the right one is not tried); without the right
    // one the left calibrates alone. Connecting connected links does nothing.
    Outcome connect(const LinkTarget& left, const LinkTarget& right, Delivery deliver);

    // Writes the calibration request to every open port; results ignored.
    void requestReading();

    // Closes both ports; returns once no delivery runs any more.
    void disconnect(const WaitDelivering& waitDelivering);

    bool isConnected() const { return connected_; }
    bool isOpen(int side) const;

private:
    struct Link;
    recording::StatusCode open(Link& link, const LinkTarget& target);

    Configure configure_;
    std::array<std::unique_ptr<Link>, 2> links_;
    Delivery deliver_;
    bool connected_ = false;
};

}  // namespace sundrel::calibration
