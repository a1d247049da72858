// Acquisition channels against simulated sensor boxes on pseudo-terminals.
#include "acquisition/acquisition_channel.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "acquisition/port_devices.h"
#include "acquisition/serial_link.h"
#include "boxsim/simulated_box.h"
#include "test_support/scratch_folder.h"
#include "test_support/wait_for.h"

namespace sundrel::acquisition {
namespace {

using namespace std::chrono_literals;
using recording::RailSide;
using sundrel::testing::waitFor;

// Stands in for the windows: keeps every batch, progress value and fault.
// Deliveries may be held up to show that stop and pause wait correctly.
class RecordingHost : public ChannelHost {
public:
    // Runs on the channel's worker. It stores a copy of the batch and its side, then blocks while
    // holdDeliveries is set; the wait gives up the mutex, so the test thread can still read the
    // lists and call release.
    void deliverBatch(const PanelMessage& message, std::intptr_t side) override {
        std::unique_lock lock(mutex_);
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(message.data);
        EXPECT_EQ(message.code, 4u);
        batches.emplace_back(bytes, bytes + message.count);
        sides.push_back(side);
        held_.wait(lock, [this] { return !holdDeliveries; });
    }
    // The progress value travels in the message's data field, not as a pointer.
    void postProgress(const PanelMessage& message) override {
        std::lock_guard lock(mutex_);
        EXPECT_EQ(message.code, 6u);
        progress.push_back(message.data);
    }
    // Stands in for a window that serves deliveries while it waits: it sleeps in 1 ms steps until
    // the channel's condition holds. This is what lets a stop complete once a held delivery is
    // released.
    void waitDelivering(const std::function<bool()>& finished) override {
        while (!finished()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    void reportFault(const ChannelFault& fault) override {
        std::lock_guard lock(mutex_);
        faults.emplace_back(fault.text());
        faultRecords.push_back(fault);
    }
    // The flag is cleared under the mutex before the notify, so a delivery about to wait sees it
    // and cannot sleep through the wake-up.
    void release() {
        {
            std::lock_guard lock(mutex_);
            holdDeliveries = false;
        }
        held_.notify_all();
    }
    // Runs an accessor under the mutex, so the test thread can read the vectors while the worker
    // appends to them.
    template <typename T>
    T read(const std::function<T(RecordingHost&)>& get) {
        std::lock_guard lock(mutex_);
        return get(*this);
    }
    std::size_t batchCount() {
        return read<std::size_t>([](RecordingHost& h) { return h.batches.size(); });
    }

    std::vector<std::vector<std::uint8_t>> batches;
    std::vector<std::intptr_t> sides;
    std::vector<std::uintptr_t> progress;
    std::vector<std::string> faults;
    std::vector<ChannelFault> faultRecords;
    // A test sets this before the channel starts, when no worker reads it yet.
    bool holdDeliveries = false;

private:
    std::mutex mutex_;
    std::condition_variable held_;
};

// Reads the whole file as bytes; a missing file gives an empty vector.
std::vector<std::uint8_t> contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class AcquisitionChannelTest : public ::testing::Test {
protected:
    // Each box sends 960 frames a second over a 50 m track and copies every byte it sends to its
    // tee file, which the tests use as the record of what was sent.
    boxsim::BoxOptions boxOptions(RailSide side) {
        boxsim::BoxOptions options;
        options.side = side;
        options.rateFps = 960;
        options.track.lengthM = 50;
        options.track.left.corrugations = {{50, 0.02}};
        options.track.right.corrugations = {{80, 0.03}};
        options.teePath = scratch_.file(side == RailSide::Left ? "tee-left" : "tee-right");
        return options;
    }

    // Side 1 is the left file and side 2 the right. The default trigger of 1200 bytes is 100
    // frames of 12 bytes, the smallest batch the first test accepts.
    recording::RawFileHeader header(int side, std::int32_t trigger = 1200) {
        recording::RawFileHeader h = recording::makeRawFileHeader();
        h.line = {side, 115200, 'N', 8, 1, 80, trigger, side};
        h.dEncoder = 0.02;
        h.position = 1000;
        h.forward = 1;
        recording::setHeaderText(h.fileName, side == 1 ? "run_left.raw" : "run_right.raw");
        recording::setHeaderText(h.folder, scratch_.path().string());
        return h;
    }

    // Bytes of the file between its leading header and its trailer, and the
    // trailer itself.
    void expectFileHolds(const std::string& path, const std::vector<std::uint8_t>& sent, int side,
                         double endPosition) {
        const auto bytes = contents(path);
        // The file must hold at least the leading header and a trailer of the same size.
        ASSERT_GE(bytes.size(), 2 * sizeof(recording::RawFileHeader));
        const std::vector<std::uint8_t> stream(bytes.begin() + sizeof(recording::RawFileHeader),
                                               bytes.end() - sizeof(recording::RawFileHeader));
        // The box may have sent bytes that were never read before the stop, so the file's stream
        // only needs to be a prefix of the tee.
        ASSERT_LE(stream.size(), sent.size());
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), sent.begin()))
            << "the file holds the bytes the box sent, in order";
        recording::RawFileHeader trailer{};
        // The trailer is copied out of the byte buffer into its own record rather than read in
        // place.
        std::memcpy(&trailer, bytes.data() + bytes.size() - sizeof trailer, sizeof trailer);
        // The record is packed: its fields are compared by value.
        const std::size_t count = trailer.dataByteCount;
        const int trailerSide = trailer.line.side;
        const double position = trailer.position;
        EXPECT_EQ(count, stream.size());
        EXPECT_EQ(trailerSide, side);
        EXPECT_EQ(position, endPosition);
    }

    testing::ScratchFolder scratch_;
    RecordingHost host_;
};

// A name listed under PORT_DEVICES opens its mapped device. Otherwise a number or COMn opens the
// serial port one below it, so 12 gives ttyS11, and a device path passes through unchanged. 0, a
// bare COM or other text gives an empty path.
TEST(PortDevices, NumbersOpenTheirMappedDeviceOrTheSerialPortBelowThem) {
    const testing::ScratchFolder scratch;
    const std::string config = scratch.file("config.ini");
    std::ofstream(config) << "[PORT_DEVICES]\nCOM3=/dev/pts/7\n";
    const std::pair<const char*, const char*> cases[] = {
        {"3", "/dev/pts/7"},
        {"COM3", "/dev/pts/7"},
        {"com1", "/dev/ttyS0"},
        {"12", "/dev/ttyS11"},
        {"/dev/ttyUSB0", "/dev/ttyUSB0"},
        {"0", ""},
        {"COM", ""},
        {"x3", ""},
    };
    for (const auto& [text, device] : cases) {
        EXPECT_EQ(devicePathOf(text, config), device) << text;
    }
}

// The third byte is the low byte of the pulse count, so 0x1FF sends 0xFF; the fourth is the check
// byte given for each case.
TEST(SerialLink, StartCommandCarriesThePulsesPerFrameAndItsCheckByte) {
    const std::pair<std::int32_t, BoxCommand> cases[] = {
        {80, {0xFA, 0xFA, 0x50, 0x44}},
        {5, {0xFA, 0xFA, 0x05, 0xF9}},
        {85, {0xFA, 0xFA, 0x55, 0x49}},
        {0x1FF, {0xFA, 0xFA, 0xFF, 0xF3}},  // only the low byte
    };
    for (const auto& [pulses, command] : cases) {
        EXPECT_EQ(startCommand(pulses), command) << pulses;
    }
}

// 6000 bytes is 500 frames. The last progress value equals the bytes delivered in batches, and the
// channel's count may run ahead of those deliveries.
TEST_F(AcquisitionChannelTest, EveryByteTheBoxSentIsInTheFileWithItsTrailer) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    AcquisitionChannel channel(host_);
    channel.setReportProgress(true);
    ASSERT_EQ(channel.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return channel.dataByteCount() >= 6000; }));
    EXPECT_EQ(channel.stopChannel(1234.5), recording::StatusCode::Success);
    box.stop();

    expectFileHolds(scratch_.file("run_left.raw"), contents(scratch_.file("tee-left")), 1, 1234.5);
    // Batches of at least the trigger, the file growing by what was delivered.
    std::size_t delivered = 0;
    for (const auto& batch : host_.batches) {
        EXPECT_GE(batch.size(), 1200u);
        delivered += batch.size();
    }
    EXPECT_GE(channel.dataByteCount(), delivered);
    ASSERT_FALSE(host_.progress.empty());
    EXPECT_EQ(host_.progress.back(), delivered);
    EXPECT_TRUE(host_.faults.empty());
}

// The 3000-frame burst is 36000 bytes, and the trigger of 20000 is more than one buffer holds. A
// batch therefore forms only when the buffer fills, so each one is exactly kBatchBufferBytes.
TEST_F(AcquisitionChannelTest, ABurstLargerThanTheBufferIsStoredWhole) {
    auto options = boxOptions(RailSide::Right);
    options.faults.burstAtS = 0.05;
    options.faults.burstFrames = 3000;  // 36000 bytes at once, over four buffers
    boxsim::SimulatedBox box(options);
    AcquisitionChannel channel(host_);
    ASSERT_EQ(channel.startChannel(header(2, 20000), box.devicePath()),
              recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return channel.dataByteCount() >= 40000; }));
    channel.stopChannel(0);
    box.stop();
    expectFileHolds(scratch_.file("run_right.raw"), contents(scratch_.file("tee-right")), 2, 0);
    for (const auto& batch : host_.batches) {
        EXPECT_EQ(batch.size(), kBatchBufferBytes);  // a full buffer makes a batch
    }
}

// At 5 frames a second only 60 bytes arrive each second, and a trigger of 0 delivers on every
// poll, so some of the 50 batches carry no bytes.
TEST_F(AcquisitionChannelTest, TriggerZeroDeliversEveryPollEvenEmpty) {
    auto options = boxOptions(RailSide::Left);
    options.rateFps = 5;
    boxsim::SimulatedBox box(options);
    AcquisitionChannel channel(host_);
    ASSERT_EQ(channel.startChannel(header(1, 0), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return host_.batchCount() >= 50; }));
    channel.stopChannel(0);
    EXPECT_TRUE(std::any_of(host_.batches.begin(), host_.batches.end(),
                            [](const auto& b) { return b.empty(); }));
}

// A right-side box on a channel started as left. After its first batch the channel reports Right,
// every delivery carries side 2 and the trailer records 2, while the file keeps its left name.
TEST_F(AcquisitionChannelTest, AFirstBatchOfTheOtherSideChangesTheSide) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Right));  // on the left channel
    AcquisitionChannel channel(host_);
    ASSERT_EQ(channel.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return host_.batchCount() >= 3; }));
    channel.stopChannel(7);
    box.stop();
    EXPECT_EQ(channel.side(), RailSide::Right);
    for (const std::intptr_t side : host_.sides) {
        EXPECT_EQ(side, 2);
    }
    expectFileHolds(scratch_.file("run_left.raw"), contents(scratch_.file("tee-right")), 2, 7);
}

// While paused, the box sends 5000 more bytes and no batch arrives; the stop then ends the paused
// run and files what was queued. The last check allows 20 frames, 240 bytes, that were still on
// their way when the box's count was read.
TEST_F(AcquisitionChannelTest, PauseHoldsTheWorkerAndLosesNothingAndStopEndsAPausedRun) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    AcquisitionChannel channel(host_);
    ASSERT_EQ(channel.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return host_.batchCount() >= 2; }));
    channel.pause();
    channel.pause();                    // twice changes nothing
    std::this_thread::sleep_for(50ms);  // a batch under way ends first
    const std::size_t batches = host_.batchCount();
    const auto sentBefore = box.counters().bytesSent;
    ASSERT_TRUE(waitFor([&] { return box.counters().bytesSent >= sentBefore + 5000; }));
    EXPECT_EQ(host_.batchCount(), batches) << "a paused worker delivers nothing";
    channel.stopChannel(99);  // while paused
    box.stop();
    EXPECT_FALSE(channel.isRunning());
    expectFileHolds(scratch_.file("run_left.raw"), contents(scratch_.file("tee-left")), 1, 99);
    EXPECT_GE(channel.dataByteCount(), sentBefore + 5000 - 12 * 20) << "queued bytes were drained";
}

// The first delivery blocks in the host, and the stop, on another thread, waits for it; after the
// release both finish, which the join proves.
TEST_F(AcquisitionChannelTest, StopWhileADeliveryIsHeldWaitsWithoutDeadlock) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    AcquisitionChannel channel(host_);
    host_.holdDeliveries = true;
    ASSERT_EQ(channel.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return host_.batchCount() >= 1; }));
    std::thread window([&] { channel.stopChannel(5); });
    std::this_thread::sleep_for(30ms);
    host_.release();  // the window thread serves the delivery; the stop completes
    window.join();
    box.stop();
    expectFileHolds(scratch_.file("run_left.raw"), contents(scratch_.file("tee-left")), 1, 5);
}

// The box hangs up after 0.3 s. The loss is reported once as a connect error, and the stop that
// follows still writes the trailer with position 12.
TEST_F(AcquisitionChannelTest, ADeviceThatVanishesIsReportedOnceAndTheFileCompletedAtStop) {
    auto options = boxOptions(RailSide::Left);
    options.faults.hangUpAfterS = 0.3;
    boxsim::SimulatedBox box(options);
    AcquisitionChannel channel(host_);
    ASSERT_EQ(channel.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    ASSERT_TRUE(waitFor([&] { return channel.deviceLost(); }));
    std::this_thread::sleep_for(20ms);
    channel.stopChannel(12);
    EXPECT_EQ(host_.faults, std::vector<std::string>{"connect error"});
    // Bytes still in the terminal when the device vanished are gone with it;
    // everything the program received is in the file.
    expectFileHolds(scratch_.file("run_left.raw"), contents(scratch_.file("tee-left")), 1, 12);
    EXPECT_GT(channel.dataByteCount(), 0u);
}

// A box unplugged with part of a frame queued: however few bytes wait, the
// loss is reported at once, the worker ends and every byte that arrived is
// in the file.
TEST_F(AcquisitionChannelTest, ABoxLostWithAPartialFrameQueuedIsReportedAndItsBytesKept) {
    // Each case runs in its own folder with its own host and box. The hang-up comes after 100
    // frames (1200 bytes) plus 1, 5 or 11 bytes of the next frame, and all 1200 + partial bytes
    // must be counted and filed.
    for (const std::uint64_t partial : {1, 5, 11}) {
        SCOPED_TRACE(partial);
        const testing::ScratchFolder scratch;
        auto options = boxOptions(RailSide::Left);
        options.teePath = scratch.file("tee");
        options.faults.hangUpAfterBytes = 100 * recording::kFrameSize + partial;
        boxsim::SimulatedBox box(options);
        RecordingHost host;
        AcquisitionChannel channel(host);
        recording::RawFileHeader h = header(1);
        recording::setHeaderText(h.folder, scratch.path().string());
        ASSERT_EQ(channel.startChannel(h, box.devicePath()), recording::StatusCode::Success);
        ASSERT_TRUE(waitFor([&] { return channel.deviceLost(); }, 10s))
            << "the loss is reported with " << partial << " bytes queued";
        EXPECT_TRUE(waitFor([&] { return !channel.isRecording(); }, 5s)) << "the worker ended";
        ASSERT_EQ(host.faultRecords.size(), 1u);
        EXPECT_EQ(host.faultRecords[0].kind, ChannelFault::Kind::DeviceLost);
        EXPECT_EQ(host.faultRecords[0].side, 1);
        EXPECT_EQ(host.faultRecords[0].filePath, scratch.file("run_left.raw"));
        EXPECT_EQ(channel.dataByteCount(), 1200 + partial) << "the partial frame is kept";
        channel.stopChannel(3);
        const auto sent = contents(scratch.file("tee"));
        ASSERT_EQ(sent.size(), 1200 + partial);
        const auto file = contents(scratch.file("run_left.raw"));
        ASSERT_EQ(file.size(), 2 * sizeof(recording::RawFileHeader) + sent.size());
        EXPECT_TRUE(
            std::equal(sent.begin(), sent.end(), file.begin() + sizeof(recording::RawFileHeader)));
    }
}

// A file already at the target path makes the start fail with SetPortError and an open file error,
// and the file's contents stay as they were.
TEST_F(AcquisitionChannelTest, ARecordingOnTheDiskIsNeverOpenedAgain) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    const std::string path = scratch_.file("run_left.raw");
    std::ofstream(path) << "a night of work";
    AcquisitionChannel channel(host_);
    EXPECT_EQ(channel.startChannel(header(1), box.devicePath()),
              recording::StatusCode::SetPortError);
    EXPECT_EQ(host_.faults, std::vector<std::string>{"open file error"});
    EXPECT_EQ(host_.faultRecords[0].filePath, path);
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a night of work");
}

// The second channel first finds the port busy, then is given a device that does not exist.
// Neither start creates the file or a worker, and stopping the channel returns Success with
// nothing written.
TEST_F(AcquisitionChannelTest, AStartThatFailsLeavesNoFileAndNoWorker) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    AcquisitionChannel first(host_);
    ASSERT_EQ(first.startChannel(header(1), box.devicePath()), recording::StatusCode::Success);
    RecordingHost otherHost;
    AcquisitionChannel second(otherHost);
    recording::RawFileHeader other = header(1);
    recording::setHeaderText(other.fileName, "second_left.raw");
    EXPECT_EQ(second.startChannel(other, box.devicePath()), recording::StatusCode::PortNotOpened)
        << "a busy port is not shared";
    EXPECT_EQ(second.startChannel(other, scratch_.file("no-such-device")),
              recording::StatusCode::PortNotOpened);
    EXPECT_FALSE(second.isRunning());
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("second_left.raw")));
    EXPECT_EQ(second.stopChannel(0),
              recording::StatusCode::Success);  // nothing to stop, nothing written
    EXPECT_FALSE(std::filesystem::exists(scratch_.file("second_left.raw")));
    first.stopChannel(0);

    // A folder that cannot hold the file: the port is closed again.
    RecordingHost thirdHost;
    AcquisitionChannel third(thirdHost);
    recording::RawFileHeader nowhere = header(1);
    recording::setHeaderText(nowhere.folder, scratch_.file("missing/folder"));
    // Here the port opens but the file cannot be created. The start fails with SetPortError, and
    // the later start on the same device shows that the port was closed again.
    EXPECT_EQ(third.startChannel(nowhere, box.devicePath()), recording::StatusCode::SetPortError);
    EXPECT_EQ(thirdHost.faults, std::vector<std::string>{"open file error"});
    EXPECT_FALSE(third.isRunning());
    AcquisitionChannel again(host_);
    recording::RawFileHeader next = header(1);
    recording::setHeaderText(next.fileName, "next_left.raw");
    EXPECT_EQ(again.startChannel(next, box.devicePath()), recording::StatusCode::Success)
        << "the failed start released the port";
    again.stopChannel(0);
}

// The calibration callback records the size of each read under a mutex, since the test reads the
// list while waiting. Each 4-byte request must produce exactly one 12-byte read.
TEST_F(AcquisitionChannelTest, CalibrationRequestsAreAnsweredOneFrameEach) {
    boxsim::SimulatedBox box(boxOptions(RailSide::Left));
    platform::SerialPort port;
    ASSERT_EQ(port.open(box.devicePath()), 0);
    std::mutex mutex;
    std::vector<std::size_t> reads;
    ASSERT_EQ(configureForCalibration(port, header(1).line,
                                      [&] {
                                          readCalibrationBytes(
                                              port, [&](const std::uint8_t*, std::size_t count) {
                                                  std::lock_guard lock(mutex);
                                                  reads.push_back(count);
                                              });
                                      }),
              recording::StatusCode::Success);
    // The box answers one frame per request: three requests, 36 bytes.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(port.write(kCalibrationRequest.data(), kCalibrationRequest.size()), 4);
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(mutex);
            return reads.size() == static_cast<std::size_t>(i + 1);
        }));
    }
    // The count callback is removed before the port is closed, so it no longer reads from it.
    port.setCountCallback(nullptr, 1);
    for (const std::size_t count : reads) {
        EXPECT_EQ(count, 12u);
    }
    closePort(port);
}

// A raw pseudo-terminal pair stands in for a box. 11 bytes, less than one 12-byte frame, are left
// queued, while 300 waiting bytes are taken as 256 and then 44, at most 256 per call.
TEST(CalibrationBytes, ElevenWaitingBytesStayQueuedUntilAFrameIsComplete) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    termios raw{};
    tcgetattr(master, &raw);
    // Raw mode keeps the terminal from translating or echoing the bytes written to the master.
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    platform::SerialPort port;
    ASSERT_EQ(port.open(ptsname(master)), 0);
    std::vector<std::size_t> reads;
    const auto deliver = [&](const std::uint8_t*, std::size_t count) { reads.push_back(count); };

    const std::vector<std::uint8_t> bytes(300, 0x5A);
    ASSERT_EQ(::write(master, bytes.data(), 11), 11);
    ASSERT_TRUE(waitFor([&] { return port.inputQueueCount() == 11; }));
    readCalibrationBytes(port, deliver);
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(port.inputQueueCount(), 11);

    ASSERT_EQ(::write(master, bytes.data(), 289), 289);  // 300 waiting
    ASSERT_TRUE(waitFor([&] { return port.inputQueueCount() == 300; }));
    readCalibrationBytes(port, deliver);
    readCalibrationBytes(port, deliver);
    EXPECT_EQ(reads, (std::vector<std::size_t>{256, 44}));
    closePort(port);
    ::close(master);
}

}  // namespace
}  // namespace sundrel::acquisition
