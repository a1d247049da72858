// sundrel-synth: writes a recording pair (left and right raw data file) of a
// synthetic track, for tests, benchmarks and demonstrations.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "options/option_text.h"
#include "options/tool_usage.h"
#include "synth/recording_synth.h"

namespace {

using sundrel::options::corrugations;
using sundrel::options::kLargestWholeNumber;
using sundrel::options::number;
using sundrel::options::OptionError;
using sundrel::options::wholeNumber;
using sundrel::synth::RecordingPlan;

// The defaults in parentheses match RecordingPlan's own defaults, except roughness, whose 0.005 is
// set by parse because RailSurface defaults to 0.
constexpr sundrel::options::ToolUsage kUsage{
    "sundrel-synth",
    "usage: sundrel-synth [options] FOLDER\n"
    "  --length M            travelled distance in metres (1000)\n"
    "  --step M              distance per frame in metres (0.02)\n"
    "  --start M             km-post position of the first frame in metres (0)\n"
    "  --backward            km-post values fall along the run\n"
    "  --no-trailer          the run was not stopped properly: no trailer\n"
    "  --left WL:AMP[,...]   corrugations of the left rail: wavelength mm, amplitude mm\n"
    "  --right WL:AMP[,...]  corrugations of the right rail\n"
    "  --roughness MM        rms of random roughness on both rails (0.005)\n"
    "  --spikes N            single-reading spikes per rail (0)\n"
    "  --spike-height MM     height of each spike (0.5)\n"
    "  --bounce MM           vertical motion of the device (0)\n"
    "  --pitch MRAD          pitch of the device (0)\n"
    "  --sensor3-offset MM   where this trolley has 3# along the rail (-28; 1# -696,\n"
    "                        2# -132, 4# 104)\n"
    "  --junk N              stray bytes before the first frame (0)\n"
    "  --line TEXT  --department TEXT  --staff TEXT   run information (UTF-8)\n"
    "  --time YYYYMMDDhhmmss start time, also the files' names (now)\n"
    "  --calibration S:I,... eight slope:intercept pairs, left 1#-4# then right 1#-4#\n"
    "  --seed N              seed of the random parts (1)\n"
    "  --track-offset M      where along one track the first frame lies (0): runs of\n"
    "                        one seed read the same rail there, pieces of one night\n"};

// The recording to write, and the folder it goes into.
struct Task {
    RecordingPlan plan;
    std::string folder;
};

// The task; OptionError on bad usage, UsageAsked for the usage.
Task parse(sundrel::options::ArgumentCursor args) {
    Task task;
    RecordingPlan& plan = task.plan;
    // Both rails start at 0.005 mm rms roughness; --roughness later overwrites both together, as
    // do --spikes and --spike-height.
    plan.left.roughnessMm = plan.right.roughnessMm = 0.005;
    while (!args.done()) {
        const std::string& arg = args.next();
        // Fetches the argument of the current option only when that option needs one, so flags
        // such as --backward and --no-trailer take none.
        const auto value = [&]() -> const std::string& { return args.value(arg); };
        // Checked before any option is matched, so a help request wins over every other argument;
        // by parse's contract it surfaces as UsageAsked.
        sundrel::options::helpIfAsked(arg);
        if (arg == "--length") {
            plan.lengthM = number(value(), arg);
        } else if (arg == "--step") {
            plan.metresPerFrame = number(value(), arg);
        } else if (arg == "--start") {
            plan.startPositionM = number(value(), arg);
        } else if (arg == "--backward") {
            plan.forward = false;
        } else if (arg == "--no-trailer") {
            plan.withTrailer = false;
        } else if (arg == "--left") {
            plan.left.corrugations = corrugations(value(), arg);
        } else if (arg == "--right") {
            plan.right.corrugations = corrugations(value(), arg);
        } else if (arg == "--roughness") {
            plan.left.roughnessMm = plan.right.roughnessMm = number(value(), arg);
        } else if (arg == "--spikes") {
            // The cap of int's maximum keeps the cast into RailSurface::spikes, an int, from
            // overflowing.
            plan.left.spikes = plan.right.spikes =
                static_cast<int>(wholeNumber(value(), arg, std::numeric_limits<int>::max()));
        } else if (arg == "--spike-height") {
            plan.left.spikeHeightMm = plan.right.spikeHeightMm = number(value(), arg);
        } else if (arg == "--bounce") {
            plan.bounceMm = number(value(), arg);
        } else if (arg == "--pitch") {
            plan.pitchMradian = number(value(), arg);
        } else if (arg == "--sensor3-offset") {
            plan.sensor3OffsetMm = number(value(), arg);
        } else if (arg == "--junk") {
            plan.junkBytes = wholeNumber(value(), arg, kLargestWholeNumber);
        } else if (arg == "--line") {
            plan.lineName = value();
        } else if (arg == "--department") {
            plan.department = value();
        } else if (arg == "--staff") {
            plan.staffName = value();
        } else if (arg == "--time") {
            plan.startTime = value();
        } else if (arg == "--calibration") {
            plan.calibration = sundrel::options::calibration(value(), arg);
        } else if (arg == "--track-offset") {
            plan.trackOffsetM = number(value(), arg);
        } else if (arg == "--seed") {
            plan.seed = wholeNumber(value(), arg, kLargestWholeNumber);
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw OptionError("unknown option '" + arg + "'");
        } else if (task.folder.empty()) {
            task.folder = arg;
        } else {
            throw OptionError("only one folder");
        }
    }
    if (task.folder.empty()) {
        throw OptionError("no folder given");
    }
    // Checked after the loop so the order of options does not matter. Writing !(x > 0) also
    // refuses NaN, which x <= 0 would let through. A zero length passes RailFrameSource, which
    // allows lengthM >= 0, but is refused here.
    if (!(plan.lengthM > 0) || !(plan.metresPerFrame > 0)) {
        throw OptionError("--length and --step must be positive");
    }
    return task;
}

int writePair(const Task& task) {
    // writeRecordingPair throws std::runtime_error when a file cannot be written; any
    // std::exception is caught, reported on stderr and turned into exit status 1.
    try {
        const auto pair = sundrel::synth::writeRecordingPair(task.plan, task.folder);
        // On success, the left path and then the right path, one per line.
        std::printf("%s\n%s\n", pair.leftPath.c_str(), pair.rightPath.c_str());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sundrel-synth: %s\n", error.what());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The OptionError and UsageAsked from parse are raised outside writePair's try block, so they
    // pass through to kUsage.run.
    return kUsage.run(
        [&] { return writePair(parse(sundrel::options::ArgumentCursor(argc, argv))); });
}
