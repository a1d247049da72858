// sundrel-record: records a run of both rails with the program's acquisition
// channels, without windows: for tests, soak runs and crews who record from a
// computer without a screen.
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "acquisition/measurement_run.h"
#include "acquisition/port_devices.h"
#include "acquisition/run_headers.h"
#include "core/settings_file.h"
#include "core/settings_record.h"
#include "options/argument_cursor.h"
#include "options/tool_usage.h"
#include "recording/km_post.h"
#include "recording/raw_file_naming.h"

namespace {

using namespace sundrel;
using recording::StatusCode;

constexpr options::ToolUsage kUsage{
    "sundrel-record",
    "usage: sundrel-record [options]\n"
    "  --config FILE         settings (./config.ini): line, pulses per frame, batch size,\n"
    "                        distance per frame, calibration, [PORT_DEVICES]\n"
    "  --left PORT           left box: a port number (3, COM3) or a device path (nPortLeft)\n"
    "  --right PORT          right box (nPortRight)\n"
    "  --folder DIR          where the files go (chFilePath, else the working folder)\n"
    "  --seconds S           stop after S seconds (run until SIGINT or SIGTERM)\n"
    "  --position M          km-post position at the start, metres (0)\n"
    "  --backward            km-post values fall along the run\n"
    "  --end-position M      km-post position at the stop (start +- frames x distance)\n"
    "  --line TEXT  --department TEXT  --staff TEXT   run information (UTF-8)\n"
    "  --left-name NAME  --right-name NAME            file names (<time>_left.raw ...)\n"};

struct Options {
    std::string config = core::kConfigPath;
    std::string left;
    std::string right;
    std::string folder;
    double seconds = 0;  // 0: until a signal
    double position = 0;
    bool backward = false;
    bool hasEndPosition = false;
    double endPosition = 0;
    std::string line, department, staff, leftName, rightName;
};

// The options; OptionError on bad usage, UsageAsked for the usage.
Options parse(options::ArgumentCursor args) {
    Options o;
    while (!args.done()) {
        const std::string arg = args.next();
        const auto value = [&]() -> std::string { return args.value(arg); };
        options::helpIfAsked(arg);
        if (arg == "--config") {
            o.config = value();
        } else if (arg == "--left") {
            o.left = value();
        } else if (arg == "--right") {
            o.right = value();
        } else if (arg == "--folder") {
            o.folder = value();
        } else if (arg == "--seconds") {
            o.seconds = options::number(value(), arg);
        } else if (arg == "--position") {
            o.position = options::number(value(), arg);
        } else if (arg == "--backward") {
            o.backward = true;
        } else if (arg == "--end-position") {
            o.endPosition = options::number(value(), arg);
            o.hasEndPosition = true;
        } else if (arg == "--line") {
            o.line = value();
        } else if (arg == "--department") {
            o.department = value();
        } else if (arg == "--staff") {
            o.staff = value();
        } else if (arg == "--left-name") {
            o.leftName = value();
        } else if (arg == "--right-name") {
            o.rightName = value();
        } else {
            throw options::OptionError("unknown option " + arg);
        }
    }
    return o;
}

// The recorder's host: batches are in the files already and need no view;
// faults go to standard error at once, naming the rail and its file.
class RecorderHost : public acquisition::ChannelHost {
public:
    void deliverBatch(const PanelMessage&, std::intptr_t) override {}
    void postProgress(const PanelMessage&) override {}
    void waitDelivering(const std::function<bool()>& finished) override {
        while (!finished()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void reportFault(const acquisition::ChannelFault& fault) override {
        std::lock_guard lock(mutex_);
        std::fprintf(stderr, "sundrel-record: %s side: %.*s (%s)\n",
                     fault.side == 2 ? "right" : "left", static_cast<int>(fault.text().size()),
                     fault.text().data(), fault.filePath.c_str());
        faulted_ = true;
    }

    bool faulted() {
        std::lock_guard lock(mutex_);
        return faulted_;
    }

private:
    std::mutex mutex_;
    bool faulted_ = false;
};

std::atomic<bool> stopSignalled{false};

extern "C" void onSignal(int) {
    stopSignalled.store(true);
}

std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return recording::timestampText(local);
}

// Said once per box: frames a serial line of these settings cannot carry.
void warnOfImpossibleRate(const char* side, double framesPerSecond, double capacity, int baud,
                          bool& warned) {
    if (warned || !acquisition::frameRateImpossible(framesPerSecond, capacity)) {
        return;
    }
    warned = true;
    std::fprintf(stderr,
                 "sundrel-record: warning: the %s box delivers %.0f frames/s, more than a line "
                 "of %d baud carries (%.0f); the port's settings (nBaud) are not the box's, or "
                 "the device is no serial line\n",
                 side, framesPerSecond, baud, capacity);
}

// The settings of --config; none, said on stderr, when they cannot be read
// or name no left port that --left does not give.
std::optional<core::SettingsRecord> loadSettings(const Options& options) {
    if (!std::filesystem::exists(options.config)) {
        std::fprintf(stderr, "sundrel-record: cannot read the settings %s\n",
                     options.config.c_str());
        return std::nullopt;
    }
    core::SettingsRecord settings{};
    core::SettingsFile settingsFile(options.config);
    const StatusCode loaded = settingsFile.load(settings);
    if (!settingsFile.problems().empty()) {
        std::fprintf(
            stderr, "sundrel-record: %s\n",
            core::settingProblemText(settingsFile.problems().front(), options.config).c_str());
        return std::nullopt;
    }
    if (loaded != StatusCode::Success && options.left.empty()) {
        std::fprintf(stderr, "sundrel-record: %s has no left port (nPortLeft); give --left\n",
                     options.config.c_str());
        return std::nullopt;
    }
    return settings;
}

// A box's port as given, else as the settings name it.
std::string portText(const std::string& given, int configured) {
    return given.empty() ? std::to_string(configured) : given;
}

// The run as the options and the settings describe it: ports and their
// line, where the files go, the position and the run's information.
acquisition::RunSetup setupOf(const Options& options, const core::SettingsRecord& settings) {
    acquisition::RunSetup setup;
    setup.leftPort = acquisition::portNumberOf(portText(options.left, settings.nPortLeft));
    setup.rightPort = acquisition::portNumberOf(portText(options.right, settings.nPortRight));
    setup.baud = settings.nBaud;
    setup.parity = settings.chParity;
    setup.dataBits = settings.nDatabits;
    setup.stopBits = settings.nStopbits;
    setup.collectionCommand = settings.nCollectionCommand;
    setup.dataBytesTrigger = settings.nDataBytesTrigger;
    setup.forward = !options.backward;
    setup.positionM = options.position;
    setup.folder = options.folder.empty() ? std::string(settings.chFilePath) : options.folder;
    if (setup.folder == "0") {
        setup.folder.clear();  // a missing key reads as "0"
    }
    setup.leftName = options.leftName;
    setup.rightName = options.rightName;
    setup.lineName = options.line;
    setup.department = options.department;
    setup.staffName = options.staff;
    return setup;
}

// Starts both boxes; false, said on stderr, when the left one does not
// start (the right one alone is said and the run goes on without it).
bool startRun(acquisition::MeasurementRun& run, const acquisition::RunSetup& setup,
              const Options& options, const core::SettingsRecord& settings) {
    const acquisition::MeasurementRun::StartOutcome started = run.start(
        setup, nowText(), core::encoderCalibrationOf(settings),
        acquisition::devicePathOf(portText(options.left, settings.nPortLeft), options.config),
        acquisition::devicePathOf(portText(options.right, settings.nPortRight), options.config));
    if (started.refusal) {
        std::fprintf(stderr, "sundrel-record: %s\n", started.refusal->text().c_str());
        return false;
    }
    if (!started.started()) {
        std::fprintf(stderr, "sundrel-record: left side: %s\n",
                     std::string(recording::statusText(started.left)).c_str());
        return false;
    }
    if (!run.rightStarted()) {
        std::fprintf(stderr, "sundrel-record: right side: %s (recording the left rail alone)\n",
                     std::string(recording::statusText(started.right)).c_str());
    }
    return true;
}

// A line a second on stdout (position, bytes and frame rate of each box)
// until a signal, --seconds or the left box is lost: the position follows
// its frames, and nobody is at a screen to decide whether the right rail
// alone is worth going on for.
void watchRun(const acquisition::MeasurementRun& run, const acquisition::RunSetup& setup,
              const Options& options, const core::SettingsRecord& settings) {
    const auto begin = std::chrono::steady_clock::now();
    auto lastLine = begin;
    std::uint32_t leftBytes = 0;
    std::uint32_t rightBytes = 0;
    const double capacity =
        acquisition::lineFrameCapacity(setup.baud, setup.dataBits, setup.parity, setup.stopBits);
    bool warned[2] = {false, false};
    while (!stopSignalled.load() && run.left().isRecording()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const auto now = std::chrono::steady_clock::now();
        const double elapsed = std::chrono::duration<double>(now - begin).count();
        if (options.seconds > 0 && elapsed >= options.seconds) {
            break;
        }
        const double sinceLine = std::chrono::duration<double>(now - lastLine).count();
        if (sinceLine >= 1.0) {
            const std::uint32_t l = run.left().dataByteCount();
            const std::uint32_t r = run.right().dataByteCount();
            constexpr double kFrame = recording::kFrameSize;
            std::printf("%s  left %u bytes %.0f frames/s  right %u bytes %.0f frames/s\n",
                        recording::positionText(
                            recording::truncatedInt(run.reachedPosition(settings.dEncoder)))
                            .c_str(),
                        l, (l - leftBytes) / kFrame / sinceLine, r,
                        (r - rightBytes) / kFrame / sinceLine);
            std::fflush(stdout);
            warnOfImpossibleRate("left", (l - leftBytes) / kFrame / sinceLine, capacity,
                                 settings.nBaud, warned[0]);
            warnOfImpossibleRate("right", (r - rightBytes) / kFrame / sinceLine, capacity,
                                 settings.nBaud, warned[1]);
            leftBytes = l;
            rightBytes = r;
            lastLine = now;
        }
    }
}

// Records until a signal, --seconds or the left box is lost; the exit
// status says whether both rails were recorded cleanly.
int record(const Options& options) {
    const std::optional<core::SettingsRecord> settings = loadSettings(options);
    if (!settings) {
        return 2;
    }
    const acquisition::RunSetup setup = setupOf(options, *settings);
    if (!setup.folder.empty()) {
        std::error_code ignored;
        std::filesystem::create_directories(setup.folder, ignored);
    }

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    RecorderHost host;
    acquisition::MeasurementRun run(host);
    if (!startRun(run, setup, options, *settings)) {
        return 1;
    }
    watchRun(run, setup, options, *settings);

    const std::optional<double> endPosition =
        options.hasEndPosition ? std::optional<double>(options.endPosition) : std::nullopt;
    const acquisition::MeasurementRun::StopOutcome stopped =
        run.stop(endPosition, settings->dEncoder);
    std::printf("%s %u\n", run.left().filePath().c_str(), run.left().record().dataByteCount);
    if (run.rightStarted()) {
        std::printf("%s %u\n", run.right().filePath().c_str(), run.right().record().dataByteCount);
    }
    const bool clean = run.rightStarted() && stopped.left == StatusCode::Success &&
                       stopped.right == StatusCode::Success && !host.faulted() &&
                       !run.left().deviceLost() && !run.right().deviceLost();
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return kUsage.run([&] { return record(parse(options::ArgumentCursor(argc, argv))); });
}
