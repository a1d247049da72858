// A run of both rails against simulated boxes: what is refused before
// anything opens, and when a run may re-measure the distance per frame.
#include "acquisition/measurement_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "boxsim/simulated_box.h"
#include "recording/raw_file_naming.h"
#include "test_support/scratch_folder.h"
#include "test_support/wait_for.h"

namespace sundrel::acquisition {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using recording::RailSide;
using sundrel::testing::waitFor;
using Verdict = EncoderRemeasurement::Verdict;

// Host that drops batches and progress, waits by polling the finished predicate every millisecond,
// and keeps each reported fault. The mutex guards the vector because reports can arrive from a
// rail's worker thread while the test thread counts them.
class QuietHost : public ChannelHost {
public:
    void deliverBatch(const PanelMessage&, std::intptr_t) override {}
    void postProgress(const PanelMessage&) override {}
    void waitDelivering(const std::function<bool()>& finished) override {
        while (!finished()) {
            std::this_thread::sleep_for(1ms);
        }
    }
    void reportFault(const ChannelFault& fault) override {
        std::lock_guard lock(mutex_);
        faults.push_back(fault);
    }
    // Takes the same lock so a count read while a worker is still reporting sees a whole vector.
    std::size_t faultCount() {
        std::lock_guard lock(mutex_);
        return faults.size();
    }
    std::vector<ChannelFault> faults;

private:
    std::mutex mutex_;
};

// Both simulated boxes in a test share these settings except the side: 960 frames a second on a 50
// m track.
boxsim::BoxOptions boxOptions(RailSide side) {
    boxsim::BoxOptions options;
    options.side = side;
    options.rateFps = 960;
    options.track.lengthM = 50;
    return options;
}

class MeasurementRunTest : public ::testing::Test {
protected:
    // Baseline setup that every test edits. Command 80 is the pulses-per-frame value that the
    // refusal table contrasts with 339 and 0. The run starts at 1000 m and writes to the scratch
    // folder, and the names stay empty unless a test types them.
    RunSetup setup(const std::string& leftName = {}, const std::string& rightName = {}) {
        RunSetup s;
        s.collectionCommand = 80;
        s.dataBytesTrigger = 1200;
        s.positionM = 1000;
        s.folder = scratch_.path().string();
        s.leftName = leftName;
        s.rightName = rightName;
        return s;
    }

    // Every start uses the same start-time string and an encoder calibration of 0.02 m per frame,
    // so only the setup and the boxes differ between runs.
    MeasurementRun::StartOutcome start(MeasurementRun& run, const RunSetup& s,
                                       const boxsim::SimulatedBox& left,
                                       const boxsim::SimulatedBox& right) {
        recording::EncoderCalibration calibration{};
        calibration.dEncoder = 0.02;
        return run.start(s, "20261212220000", calibration, left.devicePath(), right.devicePath());
    }

    // Counts every entry in the scratch folder, including files a test made itself. A refused
    // start must therefore leave the count where the test set it.
    std::size_t recordingCount() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(scratch_.path()), fs::directory_iterator()));
    }

    testing::ScratchFolder scratch_;
    QuietHost host_;
};

TEST_F(MeasurementRunTest, AStartIsRefusedBeforeAnyPortOpensOrCommandGoesOut) {
    struct Case {
        const char* what;
        std::function<RunSetup()> make;
        RunRefusal::Reason reason;
        std::string named;  // the file or value the text must name
    };
    // Written first so the two FileExists cases have a file to collide with, and so the final read
    // can show the file was never truncated.
    std::ofstream(scratch_.file("kept.raw")) << "an earlier run";
    const Case cases[] = {
        {"339 pulses per frame",
         [&] {
             RunSetup s = setup();
             s.collectionCommand = 339;
             return s;
         },
         RunRefusal::Reason::PulsesPerFrame, "339"},
        {"no pulses per frame",
         [&] {
             RunSetup s = setup();
             s.collectionCommand = 0;
             return s;
         },
         RunRefusal::Reason::PulsesPerFrame, "0"},
        {"the same typed name for both rails", [&] { return setup("same.raw", "same.raw"); },
         RunRefusal::Reason::SameFile, scratch_.file("same.raw")},
        {"a left name that exists", [&] { return setup("kept.raw", "new.raw"); },
         RunRefusal::Reason::FileExists, scratch_.file("kept.raw")},
        {"a right name that exists", [&] { return setup("new.raw", "kept.raw"); },
         RunRefusal::Reason::FileExists, scratch_.file("kept.raw")},
    };
    // Each case gets fresh boxes and a fresh run, which keeps each box's startCommands counter at
    // zero. Any nonzero count could then only come from this case's start.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxsim::SimulatedBox left(boxOptions(RailSide::Left));
        boxsim::SimulatedBox right(boxOptions(RailSide::Right));
        MeasurementRun run(host_);
        const auto outcome = start(run, c.make(), left, right);
        ASSERT_TRUE(outcome.refusal);
        EXPECT_EQ(outcome.refusal->reason, c.reason);
        // The refusal text is printed on failure, so a wrong wording shows in the log.
        EXPECT_NE(outcome.refusal->text().find(c.named), std::string::npos)
            << outcome.refusal->text();
        EXPECT_FALSE(run.isActive());
        EXPECT_EQ(left.counters().startCommands, 0u);
        EXPECT_EQ(right.counters().startCommands, 0u);
        // The single entry must be kept.raw: a refused start may not create either rail's file,
        // not even an empty one.
        EXPECT_EQ(recordingCount(), 1u) << "nothing created";
    }
    std::ifstream in(scratch_.file("kept.raw"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier run");
}

TEST_F(MeasurementRunTest, ASecondRunWithTheSameTypedNamesIsRefusedAndTheFirstKept) {
    boxsim::SimulatedBox left(boxOptions(RailSide::Left));
    boxsim::SimulatedBox right(boxOptions(RailSide::Right));
    MeasurementRun run(host_);
    ASSERT_TRUE(start(run, setup("a.raw", "b.raw"), left, right).started());
    // 2400 bytes is twice the 1200-byte trigger, so data has reached a.raw before the stop and its
    // size is worth comparing.
    ASSERT_TRUE(waitFor([&] { return run.left().dataByteCount() >= 2400; }));
    run.stop(1001, 0.02);
    const auto size = fs::file_size(scratch_.file("a.raw"));
    // The same run object and boxes are reused, so a second startCommands would show that a
    // command went out before the refusal.
    const auto again = start(run, setup("a.raw", "b.raw"), left, right);
    ASSERT_TRUE(again.refusal);
    EXPECT_EQ(again.refusal->path, scratch_.file("a.raw"));
    EXPECT_EQ(fs::file_size(scratch_.file("a.raw")), size);
    EXPECT_EQ(left.counters().startCommands, 1u);
}

TEST_F(MeasurementRunTest, AStopAfterALostBoxKeepsTheDistancePerFrame) {
    auto options = boxOptions(RailSide::Left);
    // At 12 bytes a frame, the hang-up comes 5 bytes into frame 3001, after all 3000 burst frames
    // have been sent.
    options.faults.burstAtS = 0;  // 3000 frames at once, then the box is unplugged
    options.faults.burstFrames = 3000;
    options.faults.hangUpAfterBytes = 3000 * 12 + 5;
    boxsim::SimulatedBox left(options);
    boxsim::SimulatedBox right(boxOptions(RailSide::Right));
    MeasurementRun run(host_);
    ASSERT_TRUE(start(run, setup(), left, right).started());
    // Waits up to 30 s, longer than the default, for the left channel to notice the unplugged box.
    ASSERT_TRUE(waitFor([&] { return run.left().deviceLost(); }, 30s));
    EXPECT_TRUE(run.right().isRecording()) << "the other rail goes on";
    // 60 m over the 3000 frames: right to the frame, yet not trusted.
    const auto stopped = run.stop(1060, 0.02);
    // The verdict comes from the lost box and not from the distance: 1060 − 1000 = 60 m over 3000
    // frames is exactly the 0.02 m already in force.
    EXPECT_EQ(stopped.encoder.verdict, Verdict::DeviceLost);
    // A re-measurement that is not accepted still yields a text naming the value kept in force.
    EXPECT_NE(keptEncoderText(stopped.encoder).find("0.020000"), std::string::npos);
    // Exactly one fault is expected: the left loss, with nothing from the right rail, which kept
    // recording.
    EXPECT_EQ(host_.faultCount(), 1u);
}

// remeasureMetresPerFrame takes soundness, start metre, stop metre, a count and the current value.
// The count 720000 is, at 12 bytes a frame, the 60000 frames the table comment uses.
TEST(EncoderRemeasurement, OnlyASoundRunWithinTenPercentReplacesTheDistancePerFrame) {
    struct Case {
        const char* what;
        RunSoundness run;
        double stopM;
        double current;
        Verdict verdict;
    };
    // 60000 frames from 1000 m: 1200 m measures 0.02 m per frame.
    const Case cases[] = {
        {"a sound run", {}, 2200, 0.02, Verdict::Updated},
        {"9 % off", {}, 2200, 0.0219, Verdict::Updated},
        {"the end typed as 12+000 for 1+200 + 1000", {}, 12000, 0.02, Verdict::TooFar},
        {"11 % off", {}, 2200, 0.0225, Verdict::TooFar},
        {"a lost box", {true, false}, 2200, 0.02, Verdict::DeviceLost},
        {"a write failure", {false, true}, 2200, 0.02, Verdict::WriteFailed},
        {"40 m", {}, 1040, 0.02, Verdict::TooShort},
        {"no value in force yet", {}, 2200, 0, Verdict::Updated},
    };
    // Traced against the 0.02 measured: 0.0219 is about 9 % off and 0.0225 about 11 %. A stop at
    // 12000 m gives 11000 m over 60000 frames, about 0.183. A stop at 1040 m gives under 0.0007 m
    // a frame and is judged too short. A current value of 0 has nothing to compare with and takes
    // the measurement.
    for (const Case& c : cases) {
        const EncoderRemeasurement r =
            remeasureMetresPerFrame(c.run, 1000, c.stopM, 720000, c.current);
        EXPECT_EQ(r.verdict, c.verdict) << c.what;
        // Every verdict except TooShort keeps a text for the crew.
        EXPECT_EQ(keptEncoderText(r).empty(), c.verdict == Verdict::TooShort) << c.what;
    }
    const EncoderRemeasurement sound = remeasureMetresPerFrame({}, 1000, 2200, 720000, 0.02);
    // The text shows the old value, then the measured one, each to six decimals, with the unit.
    EXPECT_EQ(keptEncoderText(sound), "每帧距离 0.020000 → 0.020000 米");
    const EncoderRemeasurement far = remeasureMetresPerFrame({}, 1000, 12000, 720000, 0.02);
    // Even when refused as too far, the text names the measured 0.183333, so a mistyped end
    // position can be spotted.
    EXPECT_NE(keptEncoderText(far).find("0.183333"), std::string::npos) << keptEncoderText(far);
}

}  // namespace
}  // namespace sundrel::acquisition
