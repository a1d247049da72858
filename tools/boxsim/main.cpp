// sundrel-boxsim: simulated sensor boxes on pseudo-terminals, one per rail,
// for running the acquisition without a trolley.
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "boxsim/simulated_box.h"
#include "options/option_text.h"
#include "options/tool_usage.h"

namespace {

using sundrel::boxsim::BoxOptions;
using sundrel::boxsim::SimulatedBox;
using sundrel::options::number;
using sundrel::options::OptionError;
using sundrel::recording::RailSide;

// Usage text handed to the shared usage runner; the 960 limit on --rate is the line rate, 115200
// baud over 10 bits a byte over 12-byte frames, which the box enforces through
// kLineRateFramesPerS.
constexpr sundrel::options::ToolUsage kUsage{
    "sundrel-boxsim",
    "usage: sundrel-boxsim [options]\n"
    "  --left | --right | --both  which boxes to simulate (both)\n"
    "  --link DIR            symlinks DIR/left and DIR/right to the devices\n"
    "  --speed KMH           trolley speed (5)\n"
    "  --wheel MM            wheel diameter (150)\n"
    "  --pulses N            encoder pulses per wheel turn (2000)\n"
    "  --rate FPS            frames per second instead of the speed's, up to 960\n"
    "  --left-track WL:AMP[,...]   corrugations of the left rail: wavelength mm, amplitude mm\n"
    "  --right-track WL:AMP[,...]  corrugations of the right rail\n"
    "  --roughness MM        rms of random roughness on both rails (0.005)\n"
    "  --spikes-per-km N     single-reading spikes per km of each rail (0)\n"
    "  --bounce MM           vertical motion of the device (0)\n"
    "  --pitch MRAD          pitch of the device (0)\n"
    "  --sensor3-offset MM   where this trolley has 3# along the rail (-28; 1# -696,\n"
    "                        2# -132, 4# 104)\n"
    "  --seed N              seed of the random parts (1)\n"
    "  --calibration S:I,... true lines of the sensors: eight slope:intercept pairs,\n"
    "                        left 1#-4# then right 1#-4#\n"
    "  --targets MM[,...]    target distance for each calibration request in turn (3)\n"
    "  --cycle-targets       start the targets over after the last one (hold it)\n"
    "  --stray-every K       stray bytes after every K frames\n"
    "  --other-side-at S:N   S seconds into a run, N frames with the other rail's sync byte\n"
    "  --silence-at S:T      S seconds into a run, send nothing for T seconds\n"
    "  --burst-at S:N        S seconds into a run, N frames at once\n"
    "  --hangup-after S      S seconds into the first run the device disappears\n"
    "  --hangup-after-bytes N  the first run ends after N bytes (a frame may be cut\n"
    "                        short) and the device disappears a moment later\n"
    "  --tee PREFIX          copy every byte sent to PREFIX-left.bin and PREFIX-right.bin\n"
    "  --seconds S           stop after S seconds (run until SIGINT, SIGTERM or quit)\n"
    "Prints 'left DEVICE' and 'right DEVICE'. Commands on standard input:\n"
    "  target SIDE SENSOR MM  move the target of sensor 1..4 of a box to MM\n"
    "  status                 print what each box has sent\n"
    "  quit                   stop\n"};

// These names are also the printed device lines, the symlink names under --link, the tee file
// suffix and the SIDE word matched by the target command, so changing one changes them all.
const char* sideName(RailSide side) {
    return side == RailSide::Left ? "left" : "right";
}

// One A:B pair, e.g. the seconds and frames of a fault.
std::pair<double, double> onePair(const std::string& text, const std::string& option) {
    // Exactly one pair is accepted: "12:40" gives (12, 40), while "12:40,20:5" is rejected with
    // the option named in the message.
    const auto given = sundrel::options::pairs(text, option);
    if (given.size() != 1) {
        throw OptionError(option + " takes one A:B pair");
    }
    return given.front();
}

// A count in the integer type the box options hold it in.
template <typename Count>
Count count(double value, const std::string& option) {
    // wholeNumber is given the largest value of Count as its limit, so the number is checked
    // against the target type before the cast narrows it; for int that limit is 2147483647.
    return static_cast<Count>(sundrel::options::wholeNumber(
        value, option, static_cast<std::uint64_t>(std::numeric_limits<Count>::max())));
}

// Both sides default to true, which is --both; box is a template that simulate copies into each
// box, filling in side and tee path per box.
struct Settings {
    bool left = true;
    bool right = true;
    std::string linkDir;
    std::string teePrefix;
    std::optional<double> seconds;
    BoxOptions box;
};

// The settings; OptionError on bad usage, UsageAsked for the usage.
Settings parse(sundrel::options::ArgumentCursor args) {
    Settings settings;
    BoxOptions& box = settings.box;
    // A 1000 m spike period makes --spikes-per-km the number of spikes per period; roughness
    // defaults to 0.005 mm on both rails as the usage states.
    box.track.lengthM = 1000;  // spikes are counted per km
    box.track.left.roughnessMm = box.track.right.roughnessMm = 0.005;
    while (!args.done()) {
        const std::string& arg = args.next();
        // Reads the option's argument only when called, so flags such as --cycle-targets consume
        // nothing after them.
        const auto value = [&]() -> const std::string& { return args.value(arg); };
        sundrel::options::helpIfAsked(arg);
        if (arg == "--left" || arg == "--right" || arg == "--both") {
            // The three flags overwrite each other, so the last one given wins: --left gives left
            // only, --right right only, --both both.
            settings.left = arg != "--right";
            settings.right = arg != "--left";
        } else if (arg == "--link") {
            settings.linkDir = value();
        } else if (arg == "--speed") {
            box.speedKmh = number(value(), arg);
        } else if (arg == "--wheel") {
            box.wheelDiameterMm = number(value(), arg);
        } else if (arg == "--pulses") {
            box.pulsesPerTurn = count<int>(number(value(), arg), arg);
        } else if (arg == "--rate") {
            box.rateFps = number(value(), arg);
        } else if (arg == "--left-track") {
            box.track.left.corrugations = sundrel::options::corrugations(value(), arg);
        } else if (arg == "--right-track") {
            box.track.right.corrugations = sundrel::options::corrugations(value(), arg);
        } else if (arg == "--roughness") {
            box.track.left.roughnessMm = box.track.right.roughnessMm = number(value(), arg);
        } else if (arg == "--spikes-per-km") {
            box.track.left.spikes = box.track.right.spikes = count<int>(number(value(), arg), arg);
        } else if (arg == "--bounce") {
            box.track.bounceMm = number(value(), arg);
        } else if (arg == "--pitch") {
            box.track.pitchMradian = number(value(), arg);
        } else if (arg == "--sensor3-offset") {
            box.track.sensor3OffsetMm = number(value(), arg);
        } else if (arg == "--seed") {
            box.track.seed = count<std::uint64_t>(number(value(), arg), arg);
        } else if (arg == "--calibration") {
            box.track.calibration = sundrel::options::calibration(value(), arg);
        } else if (arg == "--targets") {
            box.targetScriptMm = sundrel::options::numbers(value(), arg);
            // The starting targets take the script's first distance too; the box then moves them
            // along the script on each calibration request.
            box.targetsMm.fill(box.targetScriptMm.front());
        } else if (arg == "--cycle-targets") {
            box.cycleTargets = true;
        } else if (arg == "--stray-every") {
            box.faults.strayEvery = count<std::size_t>(number(value(), arg), arg);
        } else if (arg == "--other-side-at") {
            const auto [at, frames] = onePair(value(), arg);
            box.faults.otherSideAtS = at;
            box.faults.otherSideFrames = count<std::size_t>(frames, arg);
        } else if (arg == "--silence-at") {
            const auto [at, span] = onePair(value(), arg);
            box.faults.silenceAtS = at;
            // Neither value is range-checked here; the box's own validation rejects negative or
            // non-finite times and spans when it is built.
            box.faults.silenceS = span;
        } else if (arg == "--burst-at") {
            const auto [at, frames] = onePair(value(), arg);
            box.faults.burstAtS = at;
            box.faults.burstFrames = count<std::size_t>(frames, arg);
        } else if (arg == "--hangup-after") {
            box.faults.hangUpAfterS = number(value(), arg);
        } else if (arg == "--hangup-after-bytes") {
            box.faults.hangUpAfterBytes = count<std::uint64_t>(number(value(), arg), arg);
        } else if (arg == "--tee") {
            settings.teePrefix = value();
        } else if (arg == "--seconds") {
            settings.seconds = number(value(), arg);
        } else {
            throw OptionError("unknown option '" + arg + "'");
        }
    }
    // Written as !(x >= 0) so that NaN fails as well as negative values.
    if (settings.seconds && !(*settings.seconds >= 0)) {
        throw OptionError("--seconds must not be negative");
    }
    return settings;
}

// Points DIR/NAME at the device, replacing a link left by an earlier run.
void link(const std::string& dir, const char* name, const std::string& device) {
    namespace fs = std::filesystem;
    // The new link is made under a hidden temporary name and renamed over the old one, so DIR/NAME
    // is replaced in one step and is not seen missing; a leftover temporary is removed first
    // because create_symlink fails when its path exists.
    const fs::path path = fs::path(dir) / name;
    const fs::path fresh = fs::path(dir) / (std::string(".") + name + ".new");
    fs::remove(fresh);
    fs::create_symlink(device, fresh);
    fs::rename(fresh, path);
}

// Writes to standard error, leaving standard output for the 'left DEVICE' and 'right DEVICE'
// lines.
void printStatus(const std::vector<std::unique_ptr<SimulatedBox>>& boxes) {
    for (const auto& box : boxes) {
        const auto c = box->counters();
        std::fprintf(stderr, "%s: %llu frames, %llu bytes, %llu starts, %llu calibrations%s\n",
                     sideName(box->side()), static_cast<unsigned long long>(c.framesSent),
                     static_cast<unsigned long long>(c.bytesSent),
                     static_cast<unsigned long long>(c.startCommands),
                     static_cast<unsigned long long>(c.calibrationRequests),
                     c.hungUp ? ", hung up" : "");
    }
}

// Carries out one line of standard input; false for quit.
bool command(const std::string& line, const std::vector<std::unique_ptr<SimulatedBox>>& boxes) {
    // The first word picks the command; a blank or whitespace-only line leaves verb empty and is
    // ignored.
    std::istringstream words(line);
    std::string verb;
    words >> verb;
    if (verb.empty()) {
        return true;
    }
    if (verb == "quit") {
        return false;
    }
    if (verb == "status") {
        printStatus(boxes);
        return true;
    }
    std::string side;
    int sensor = 0;
    double mm = 0;
    // All three words must parse and the sensor must lie in 1..4; otherwise the line falls through
    // to 'not understood', e.g. 'target left 5 3' or 'target left 2'.
    if (verb == "target" && words >> side >> sensor >> mm && sensor >= 1 && sensor <= 4) {
        bool found = false;
        // found stays false when the named side was not simulated, e.g. 'target right 1 3' under
        // --left.
        for (const auto& box : boxes) {
            if (side == sideName(box->side())) {
                box->setTarget(sensor, mm);
                found = true;
            }
        }
        if (!found) {
            std::fprintf(stderr, "sundrel-boxsim: no %s box\n", side.c_str());
        }
        return true;
    }
    std::fprintf(stderr, "sundrel-boxsim: not understood: %s\n", line.c_str());
    return true;
}

// Reads commands until quit, a signal or the time is up. Standard input
// reaching its end does not stop the boxes: started in the background it is
// /dev/null.
void serve(const std::vector<std::unique_ptr<SimulatedBox>>& boxes, int signals,
           std::optional<double> seconds) {
    using Clock = std::chrono::steady_clock;
    // The end time is computed from 0 when --seconds is absent, but only consulted when it is set.
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds.value_or(0)));
    bool readingInput = true;
    std::string pending;
    for (;;) {
        int timeout = -1;
        if (seconds) {
            // Rounded up so poll does not wake just short of the end and spin: 0.3 ms left becomes
            // 1 ms. The wait is capped at a minute and recomputed on the next turn.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
            if (left.count() <= 0) {
                return;
            }
            timeout = static_cast<int>(std::min<long long>(left.count(), 60'000));
        }
        std::array<pollfd, 2> fds = {pollfd{signals, POLLIN, 0},
                                     pollfd{readingInput ? STDIN_FILENO : -1, POLLIN, 0}};
        // An interrupted or failed poll retries with a freshly computed timeout.
        if (::poll(fds.data(), fds.size(), timeout) < 0) {
            continue;
        }
        // A pending SIGINT or SIGTERM ends serving; it is left unread since the caller goes on to
        // stop the boxes and exit.
        if ((fds[0].revents & POLLIN) != 0) {
            return;
        }
        // POLLHUP and POLLERR are included so a closed pipe or terminal is noticed; the read then
        // returns 0 or less and input is dropped for good while the boxes carry on.
        if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            std::array<char, 512> buffer{};
            const ssize_t n = ::read(STDIN_FILENO, buffer.data(), buffer.size());
            if (n <= 0) {
                readingInput = false;
                continue;
            }
            pending.append(buffer.data(), static_cast<std::size_t>(n));
            // Complete lines are handled in order; a trailing part without a newline stays in
            // pending for the next read, and anything after a quit line is discarded.
            for (std::size_t eol; (eol = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, eol);
                pending.erase(0, eol + 1);
                if (!command(line, boxes)) {
                    return;
                }
            }
        }
    }
}

// Runs the boxes until quit, a signal or --seconds.
int simulate(const Settings& settings) {
    // Signals arrive through a descriptor; the boxes' threads inherit the mask.
    sigset_t mask;
    // The mask is set before any box is built, so their threads inherit it and SIGINT or SIGTERM
    // land on the signalfd instead of killing the process, letting the boxes be stopped and the
    // links removed.
    sigemptyset(&mask);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &mask, nullptr);
    const int signals = signalfd(-1, &mask, SFD_CLOEXEC);
    if (signals < 0) {
        std::perror("sundrel-boxsim: signalfd");
        return 1;
    }

    std::vector<std::unique_ptr<SimulatedBox>> boxes;
    // Left is built before right, so the 'left DEVICE' line comes first.
    for (const RailSide side : {RailSide::Left, RailSide::Right}) {
        if ((side == RailSide::Left && !settings.left) ||
            (side == RailSide::Right && !settings.right)) {
            continue;
        }
        // Each box gets its own copy of the shared options with its side and, under --tee,
        // PREFIX-left.bin or PREFIX-right.bin.
        BoxOptions options = settings.box;
        options.side = side;
        if (!settings.teePrefix.empty()) {
            options.teePath = settings.teePrefix + "-" + sideName(side) + ".bin";
        }
        boxes.push_back(std::make_unique<SimulatedBox>(std::move(options)));
        if (!settings.linkDir.empty()) {
            // The link is made only once the box exists, when its pseudo-terminal is open and the
            // slave path known.
            link(settings.linkDir, sideName(side), boxes.back()->devicePath());
        }
        std::printf("%s %s\n", sideName(side), boxes.back()->devicePath().c_str());
        // Flushed per line so a reader on a pipe sees each device as soon as it is ready rather
        // than at exit.
        std::fflush(stdout);
    }

    serve(boxes, signals, settings.seconds);

    for (const auto& box : boxes) {
        // Stopping first closes the pseudo-terminal; the link removal takes an error_code so a
        // link already gone does not throw.
        box->stop();
        if (!settings.linkDir.empty()) {
            std::error_code ignored;
            std::filesystem::remove(std::filesystem::path(settings.linkDir) / sideName(box->side()),
                                    ignored);
        }
    }
    // Printed after every box has stopped, so the counts are final.
    printStatus(boxes);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    return kUsage.run([&] {
        // Parsing stays outside the try so OptionError and UsageAsked reach kUsage.run; errors
        // from building or running the boxes, such as std::system_error from the pseudo-terminal,
        // are reported here with exit status 1.
        const Settings settings = parse(sundrel::options::ArgumentCursor(argc, argv));
        try {
            return simulate(settings);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "sundrel-boxsim: %s\n", error.what());
            return 1;
        }
    });
}
