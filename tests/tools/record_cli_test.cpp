// sundrel-record against simulated boxes: its exit status is what a script
// of a night's recording relies on.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "boxsim/simulated_box.h"
#include "test_support/scratch_folder.h"

// Passed to posix_spawn so the recorder runs with the test's own environment.
extern char** environ;

namespace sundrel::tools {
namespace {

namespace fs = std::filesystem;

// One spawned run: status is the raw wait status, left at -1 when the spawn fails, and errors
// holds what the recorder wrote to stderr.
struct Outcome {
    int status = -1;
    std::string errors;
};

class RecordCliTest : public ::testing::Test {
protected:
    // Both boxes stream 960 frames a second, the highest rate the simulated box accepts, over a 50
    // m track.
    static boxsim::BoxOptions box(recording::RailSide side) {
        boxsim::BoxOptions options;
        options.side = side;
        options.rateFps = 960;
        options.track.lengthM = 50;
        return options;
    }

    // Writes the INI the recorder reads, mapping COM1 and COM2 to the two simulated boxes' device
    // paths; pulsesPerFrame becomes nCollectionCommand and baud becomes nBaud, so a test can set
    // either one to a value the recorder must object to.
    void writeConfig(const boxsim::SimulatedBox& left, const boxsim::SimulatedBox& right,
                     int pulsesPerFrame = 85, int baud = 115200) {
        std::ofstream(config_) << "[PORT_INFO]\nnPortLeft=1\nnPortRight=2\nnBaud=" << baud
                               << "\nchParity=N\nnDatabits=8\nnStopbits=1\nnCollectionCommand="
                               << pulsesPerFrame
                               << "\nnDataBytesTrigger=1200\n[CALIBRATION_PARA]\ndEncoder=0.02\n"
                                  "[PORT_DEVICES]\nCOM1="
                               << left.devicePath() << "\nCOM2=" << right.devicePath() << "\n";
    }

    Outcome record(std::vector<std::string> args) {
        // Config and folder always come first, so each test passes only its own run's options.
        args.insert(args.begin(), {SUNDREL_RECORD, "--config", config_, "--folder", folder_});
        std::vector<char*> argv;
        // argv points into the strings of args, which stay alive and unmoved until posix_spawn
        // returns.
        for (std::string& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        const std::string errors = scratch_.file("stderr.txt");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // stderr goes to a scratch file that is truncated on every run, so errors holds this run's
        // messages alone; stdout is discarded.
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        Outcome run;
        if (posix_spawn(&pid, SUNDREL_RECORD, &actions, nullptr, argv.data(), environ) == 0) {
            waitpid(pid, &run.status, 0);
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream in(errors);
        run.errors.assign(std::istreambuf_iterator<char>(in), {});
        return run;
    }

    // Gives -1 for a run killed by a signal or never started, so such a run can never pass as exit
    // 0.
    static int exitCode(const Outcome& run) {
        return WIFEXITED(run.status) ? WEXITSTATUS(run.status) : -1;
    }

    testing::ScratchFolder scratch_;
    // Declared after scratch_, so the scratch folder already exists when these paths are taken
    // from it.
    std::string config_ = scratch_.file("config.ini");
    std::string folder_ = scratch_.file("runs");
};

TEST_F(RecordCliTest, ACleanRunExitsZeroAndALostBoxDoesNot) {
    fs::create_directories(folder_);
    {
        boxsim::SimulatedBox left(box(recording::RailSide::Left));
        boxsim::SimulatedBox right(box(recording::RailSide::Right));
        writeConfig(left, right);
        // Half a second against healthy boxes must end with exit 0.
        const Outcome run =
            record({"--seconds", "0.5", "--left-name", "a.raw", "--right-name", "b.raw"});
        EXPECT_EQ(exitCode(run), 0) << run.errors;
    }
    // Unplugged after 100 frames and 5 bytes of the next one.
    auto lost = box(recording::RailSide::Left);
    // 1205 bytes: 100 frames of 12 bytes plus 5.
    lost.faults.hangUpAfterBytes = 100 * 12 + 5;
    boxsim::SimulatedBox left(lost);
    boxsim::SimulatedBox right(box(recording::RailSide::Right));
    writeConfig(left, right);
    const Outcome run =
        record({"--seconds", "30", "--left-name", "c.raw", "--right-name", "d.raw"});
    EXPECT_NE(exitCode(run), 0);
    EXPECT_NE(run.errors.find("left side: connect error"), std::string::npos) << run.errors;
    // The error names the file that holds the partial recording.
    EXPECT_NE(run.errors.find("c.raw"), std::string::npos) << run.errors;
    // The 1205 bytes, between the header and the trailer of 1710 bytes each.
    EXPECT_EQ(fs::file_size(fs::path(folder_) / "c.raw"), 1710 + 1205 + 1710);
}

// 960 frames a second cannot come over a line of 9600 baud (80 at most): the
// settings are not the box's, and the recorder says so once per box.
TEST_F(RecordCliTest, FramesFasterThanThePortsSpeedCarriesAreWarnedOf) {
    fs::create_directories(folder_);
    boxsim::SimulatedBox left(box(recording::RailSide::Left));
    boxsim::SimulatedBox right(box(recording::RailSide::Right));
    // 9600 baud, while the boxes still stream 960 frames a second.
    writeConfig(left, right, 85, 9600);
    const Outcome run =
        record({"--seconds", "2.5", "--left-name", "a.raw", "--right-name", "b.raw"});
    // The mismatch is only a warning, so the run still exits 0.
    EXPECT_EQ(exitCode(run), 0) << run.errors;
    const std::string warning = "the left box delivers";
    ASSERT_NE(run.errors.find(warning), std::string::npos) << run.errors;
    // A second search starting one past the first hit must find nothing, which means the left box
    // is warned of only once.
    EXPECT_EQ(run.errors.find(warning, run.errors.find(warning) + 1), std::string::npos)
        << "once: " << run.errors;
    EXPECT_NE(run.errors.find("a line of 9600 baud carries (80)"), std::string::npos) << run.errors;
}

TEST_F(RecordCliTest, WhatWouldOverwriteOrMisstateARunIsRefusedBeforeAnyBoxStarts) {
    fs::create_directories(folder_);
    std::ofstream(fs::path(folder_) / "kept.raw") << "an earlier night";
    // Each case gives a label, the pulses per frame written to the config, the extra arguments,
    // and text the error message must contain.
    struct Case {
        const char* what;
        int pulsesPerFrame;
        std::vector<std::string> args;
        const char* told;
    };
    const Case cases[] = {
        {"an existing file", 85, {"--left-name", "kept.raw"}, "kept.raw"},
        {"one file for both rails", 85, {"--left-name", "x.raw", "--right-name", "x.raw"}, "x.raw"},
        {"339 pulses per frame", 339, {}, "nCollectionCommand=339"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh boxes for each case, so a count of zero start commands refers to this case's run
        // alone.
        boxsim::SimulatedBox left(box(recording::RailSide::Left));
        boxsim::SimulatedBox right(box(recording::RailSide::Right));
        writeConfig(left, right, c.pulsesPerFrame);
        std::vector<std::string> args = c.args;
        // A short run, so a case that starts recording by mistake still ends quickly.
        args.insert(args.end(), {"--seconds", "0.2"});
        const Outcome run = record(args);
        EXPECT_NE(exitCode(run), 0);
        EXPECT_NE(run.errors.find(c.told), std::string::npos) << run.errors;
        EXPECT_EQ(left.counters().startCommands, 0u);
        EXPECT_EQ(right.counters().startCommands, 0u);
    }
    // After all cases only kept.raw is left, with its text unchanged.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    std::ifstream in(fs::path(folder_) / "kept.raw");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "an earlier night");
}

}  // namespace
}  // namespace sundrel::tools
