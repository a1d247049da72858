// A calibration without windows, over simulated boxes: the ports in
// calibration mode and a session that gives back a box's line.
#include "calibration/calibration_session.h"
#include "calibration/calibration_links.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "acquisition/serial_link.h"
#include "boxsim/simulated_box.h"

namespace sundrel::calibration {
namespace {

using recording::StatusCode;
using namespace std::chrono_literals;

// A simulated box for one side with a 50 m track; a test may change its calibration before
// building it.
boxsim::BoxOptions box(recording::RailSide side) {
    boxsim::BoxOptions options;
    options.side = side;
    options.track.lengthM = 50;
    return options;
}

LinkTarget target(const boxsim::SimulatedBox& b, int port) {
    // Port, then 115200 baud, no parity, 8 data bits and 1 stop bit.
    return {b.devicePath(), {port, 115200, 'N', 8, 1, 0, 0, 0}};
}

// Polls every millisecond and is passed to disconnect so it can wait without a window loop.
void waitWithoutWindows(const std::function<bool()>& finished) {
    while (!finished()) {
        std::this_thread::sleep_for(1ms);
    }
}

struct Deliveries {
    // Locked because deliveries arrive while the test thread reads `seen`.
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
    // The adapter refuses the left port's settings, so connect reports SetPortError for left and
    // stops before the right.
    const auto outcome =
        refusing.connect(target(left, 1), target(right, 2), [](int, const int*, auto, auto) {});
    EXPECT_EQ(outcome.left, StatusCode::SetPortError);
    EXPECT_FALSE(outcome.connected());
    EXPECT_FALSE(refusing.isOpen(1)) << "the left port was closed again";
    EXPECT_FALSE(refusing.isOpen(2)) << "the right one was not tried";

    // The next 连接 and a measurement find the port free.
    platform::SerialPort port;
    EXPECT_EQ(port.open(left.devicePath()), 0);
    port.close();
    Deliveries deliveries;
    CalibrationLinks links;
    const auto again = links.connect(target(left, 1), target(right, 2), std::ref(deliveries));
    EXPECT_TRUE(again.connected());
    EXPECT_EQ(again.right, StatusCode::Success);
    links.requestReading();
    // Polls for two deliveries, one per box, for at most 10 s, releasing the lock before each
    // sleep.
    const auto end = std::chrono::steady_clock::now() + 10s;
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
    // An empty right path leaves that port unopened, and the left port alone is enough for a
    // connection.
    const auto outcome = links.connect(target(left, 1), {"", {2, 115200, 'N', 8, 1, 0, 0, 0}},
                                       [](int, const int*, auto, auto) {});
    EXPECT_TRUE(outcome.connected());
    EXPECT_EQ(outcome.right, StatusCode::PortNotOpened);
    EXPECT_TRUE(links.isOpen(1));
    links.disconnect(waitWithoutWindows);
    EXPECT_FALSE(links.isOpen(1));
}

// What the window thread does with code 8: the bytes of both ports, handed
// over in the order they came.
class HandedOver {
public:
    // Copies each delivery, because the bytes are handed to the session later on the test thread.
    void deliver(int, const int*, const std::uint8_t* bytes, std::size_t count) {
        std::lock_guard lock(mutex_);
        deliveries_.emplace_back(bytes, bytes + count);
    }
    std::vector<std::vector<std::uint8_t>> take() {
        std::lock_guard lock(mutex_);
        // Swaps the queue for an empty one under the lock, so each delivery is either taken now or
        // kept for the next call.
        return std::exchange(deliveries_, {});
    }

private:
    std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> deliveries_;
};

TEST(CalibrationSession, ReadingsAtFiveDistancesGiveBackTheBoxsLine) {
    auto leftOptions = box(recording::RailSide::Left);
    // Index 2 is sensor 3#, and the test expects the session to recover slope 0.0004 and intercept
    // 0.25 from its answers.
    leftOptions.track.calibration[2] = {0.0004, 0.25};  // sensor 3# of the left box
    boxsim::SimulatedBox left(leftOptions);
    boxsim::SimulatedBox right(box(recording::RailSide::Right));
    HandedOver handedOver;
    CalibrationSession session;
    ASSERT_TRUE(
        session
            .connect(target(left, 1), target(right, 2),
                     [&](int side, const int* port, const std::uint8_t* bytes, std::size_t count) {
                         handedOver.deliver(side, port, bytes, count);
                     })
            .connected());
    // Sets both boxes to `mm` at `sensor` and confirms. It then feeds handed-over bytes to the
    // session until the reading count grows or 10 s pass, and returns whether the confirm began a
    // new set.
    const auto readingAt = [&](double mm, int sensor) {
        left.setTarget(sensor, mm);
        right.setTarget(sensor, mm);
        const bool newSet = session.confirm({recording::RailSide::Left, sensor, mm});
        const std::size_t before = session.readings().readings().size();
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (session.readings().readings().size() == before &&
               std::chrono::steady_clock::now() < end) {
            for (const auto& bytes : handedOver.take()) {
                session.take(bytes.data(), bytes.size());
            }
            std::this_thread::sleep_for(1ms);
        }
        return newSet;
    };
    EXPECT_FALSE(readingAt(0.5, 1)) << "the first 确认 starts no new set";
    EXPECT_TRUE(readingAt(1, 3)) << "another sensor does";
    // Switching from sensor 1 to 3 dropped the 0.5 mm reading, so the 1 mm reading plus these four
    // gives the 5 readings checked below.
    for (const double mm : {2.0, 3.0, 4.0, 5.0}) {
        EXPECT_FALSE(readingAt(mm, 3));
    }
    session.disconnect(waitWithoutWindows);
    ASSERT_EQ(session.readings().readings().size(), 5u);
    // The words are whole counts: the line comes back to within their rounding.
    EXPECT_NEAR(session.readings().slope(), 0.0004, 1e-7);
    EXPECT_NEAR(session.readings().intercept(), 0.25, 1e-3);
    // finish stores the line under the set's side and sensor.
    const auto stored = session.finish();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->side, recording::RailSide::Left);
    EXPECT_EQ(stored->sensor, 3);
    EXPECT_EQ(stored->line.slope, session.readings().slope());
    // 移除 down to one reading keeps the line in force for 完成.
    for (int i = 0; i < 4; ++i) {
        session.removeLast();
    }
    EXPECT_EQ(session.readings().readings().size(), 1u);
    EXPECT_TRUE(session.finish());
    // Removing the last reading empties the fitted line, yet finish still succeeds on the fit kept
    // from before.
    session.removeLast();
    EXPECT_TRUE(session.readings().readings().empty());
    EXPECT_TRUE(session.readings().fittedLine().empty());
    EXPECT_TRUE(session.finish());
    // Only a new set drops the fit, after which there is nothing to finish.
    session.startNewSet();
    EXPECT_FALSE(session.finish());
}

}  // namespace
}  // namespace sundrel::calibration
