// Both boxes' ports in calibration mode, over simulated boxes.
#include "calibration/calibration_links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/serial_link.h"
#include "boxsim/simulated_box.h"

namespace sundrel::calibration {
namespace {

using recording::StatusCode;
using namespace std::chrono_literals;

// A simulated box for one side with a 50 m track.
boxsim::BoxOptions box(recording::RailSide side) {
    boxsim::BoxOptions options;
    options.side = side;
    options.track.lengthM = 50;
    return options;
}

LinkTarget target(const boxsim::SimulatedBox& b, int port) {
    // Port number first, then 115200 baud, no parity, 8 data bits and 1 stop bit.
    return {b.devicePath(), {port, 115200, 'N', 8, 1, 0, 0, 0}};
}

// Given to disconnect as its wait: it polls `finished` every millisecond until it holds, with no
// window loop.
void waitWithoutWindows(const std::function<bool()>& finished) {
    while (!finished()) {
        std::this_thread::sleep_for(1ms);
    }
}

struct Deliveries {
    // Deliveries arrive from the link side while the test thread polls `seen`, so both take the
    // mutex. Only side, port and byte count are kept.
    void operator()(int side, const int* port, const std::uint8_t*, std::size_t count) {
        std::lock_guard lock(mutex);
        seen.push_back({side, *port, count});
    }
    struct Seen {
        int side;
        int port;
        std::size_t count;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
};

TEST(CalibrationLinks, APortThatRefusesItsLineSettingsIsClosedAgain) {
    boxsim::SimulatedBox left(box(recording::RailSide::Left));
    boxsim::SimulatedBox right(box(recording::RailSide::Right));
    // An adapter that does not take the line settings.
    CalibrationLinks refusing([](platform::SerialPort&, const recording::LineParameters&,
                                 std::function<void()>) { return StatusCode::SetPortError; });
    // The left port fails at its line settings, so connect stops there. The left port is closed
    // again, and the right one is never opened.
    const auto outcome =
        refusing.connect(target(left, 1), target(right, 2), [](int, const int*, auto, auto) {});
    EXPECT_EQ(outcome.left, StatusCode::SetPortError);
    EXPECT_FALSE(outcome.connected());
    EXPECT_FALSE(refusing.isOpen(1)) << "the left port was closed again";
    EXPECT_FALSE(refusing.isOpen(2)) << "the right one was not tried";

    // The next 连接 and a measurement find the port free.
    platform::SerialPort port;
    // Opening the device directly returns 0, which shows the failed connect left no hold on it.
    EXPECT_EQ(port.open(left.devicePath()), 0);
    port.close();
    Deliveries deliveries;
    CalibrationLinks links;
    const auto again = links.connect(target(left, 1), target(right, 2), std::ref(deliveries));
    EXPECT_TRUE(again.connected());
    EXPECT_EQ(again.right, StatusCode::Success);
    links.requestReading();
    const auto end = std::chrono::steady_clock::now() + 10s;
    // Waits up to 10 s for two deliveries. The break leaves the locked block, so the lock is
    // released before each sleep.
    for (;;) {
        {
            std::lock_guard lock(deliveries.mutex);
            if (deliveries.seen.size() >= 2 || std::chrono::steady_clock::now() > end) {
                break;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    links.disconnect(waitWithoutWindows);
    EXPECT_FALSE(links.isConnected());
    std::lock_guard lock(deliveries.mutex);
    ASSERT_EQ(deliveries.seen.size(), 2u) << "each box answers with one frame";
    for (const auto& seen : deliveries.seen) {
        EXPECT_EQ(seen.port, seen.side);  // left on port 1, right on port 2
        EXPECT_EQ(seen.count, 12u);
    }
}

TEST(CalibrationLinks, WithoutTheRightBoxTheLeftCalibratesAlone) {
    boxsim::SimulatedBox left(box(recording::RailSide::Left));
    CalibrationLinks links;
    // An empty device path for the right box gives PortNotOpened. The connection still counts as
    // made because the left port opened.
    const auto outcome = links.connect(target(left, 1), {"", {2, 115200, 'N', 8, 1, 0, 0, 0}},
                                       [](int, const int*, auto, auto) {});
    EXPECT_TRUE(outcome.connected());
    EXPECT_EQ(outcome.right, StatusCode::PortNotOpened);
    EXPECT_TRUE(links.isOpen(1));
    links.disconnect(waitWithoutWindows);
    EXPECT_FALSE(links.isOpen(1));
}

}  // namespace
}  // namespace sundrel::calibration
