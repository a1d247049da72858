// kestova: analyses raw data files with the Kestova library, through its
// exported functions only, and prints every message the library sends. With
// --jobs N it analyses N files at once, each thread on an engine of its own,
// and prints every file's output whole, in the order the files were given.
// With --assess it also judges each rail as the program does (acceptance per
// band, stretches to grind), with the judgement alone, not the program.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "assessment/band_acceptance.h"
#include "jobs/ordered_jobs.h"
#include "kestova/kestova.h"
#include "message_printer.h"
#include "options/argument_cursor.h"
#include "options/tool_usage.h"

namespace {

constexpr sundrel::options::ToolUsage kUsage{
    "kestova",
    "usage: kestova analyse [--limits T1,T2,T3,T4] [--json] [--arrays] [--jobs N]\n"
    "                       [--inversion KIND] [--sensor3-offset MM] [--assess] FILE...\n"
    "  --limits  peak-to-peak limits of the bands 30-100, 100-300, 300-1000 and\n"
    "            1000-3000 mm, in mm (default 0.1 each)\n"
    "  --inversion  four-sensor (default: both chords, 3#'s place measured or\n"
    "            given), three-sensor (1# 2# 4#, as the exported Analyse) or\n"
    "            three-sensor-noise (1# 2# 4#, weak lines kept to the noise)\n"
    "  --sensor3-offset  where the trolley has 3# along the rail, mm (1# -696,\n"
    "            2# -132, 4# 104); measured from each file without it\n"
    "  --json    one JSON object per message, in the order received\n"
    "  --arrays  with --json: include the profile and band arrays\n"
    "  --jobs    files analysed at once, on as many threads (default 1)\n"
    "  --assess  also judge each rail for acceptance after grinding: per band the\n"
    "            share of the rail whose window peak-to-peak exceeds the band's\n"
    "            limit and its verdict, and the stretches to grind (the program's\n"
    "            default acceptance settings)\n"};

struct Host {
    KestovaHostWindow window;
    kestova::cli::MessagePrinter* printer;
};

intptr_t deliver(KestovaHostWindow* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    if (message == KESTOVA_WM_PANEL_MESSAGE) {
        auto* host = reinterpret_cast<Host*>(window);
        host->printer->onMessage(*reinterpret_cast<const PanelMessage*>(wparam), lparam);
    }
    return 0;
}

// The acceptance settings a rail is judged by; none: not judged.
using Acceptance = std::optional<sundrel::assessment::AcceptanceSettings>;

struct EngineDeleter {
    void operator()(KestovaEngine* engine) const { KestovaDestroyEngine(engine); }
};

// One file on an engine of its own, its whole output as text.
std::string analyseToText(KestovaEngine* engine, const std::string& file,
                          const std::array<double, 4>& limits, const KestovaOptions* options,
                          bool json, bool arrays, const Acceptance& assess, int& result) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    if (out == nullptr) {
        throw std::bad_alloc();
    }
    {
        kestova::cli::MessagePrinter printer(out, json, arrays, assess);
        Host host{{deliver, nullptr}, &printer};
        printer.beginFile(file);
        result = options != nullptr
                     ? KestovaAnalyseWithOptions(engine, &host.window, file.c_str(), limits.data(),
                                                 options)
                     : KestovaAnalyseWith(engine, &host.window, file.c_str(), limits[0], limits[1],
                                          limits[2], limits[3]);
        printer.endFile(file, result);
    }
    std::fclose(out);
    std::string output(text, size);
    std::free(text);
    return output;
}

// What to analyse and how, from the arguments.
struct Settings {
    // The engine judges the limits' range itself (0..1, else result 14).
    std::array<double, 4> limits = {0.1, 0.1, 0.1, 0.1};
    bool json = false;
    bool arrays = false;
    Acceptance assess;
    std::size_t jobs = 1;
    KestovaOptions options{KESTOVA_INVERSION_FOUR_SENSOR, std::nan("")};
    std::vector<std::string> files;

    // The exported Analyse inverts from the three sensors: the other
    // inversions go through engines of the tool's own.
    bool legacy() const { return options.inversion == KESTOVA_INVERSION_THREE_SENSOR; }
};

// The command and its options; OptionError on bad usage, UsageAsked for the
// usage.
Settings parse(sundrel::options::ArgumentCursor args) {
    using sundrel::options::OptionError;
    const std::string command = args.done() ? std::string() : args.next();
    sundrel::options::helpIfAsked(command);
    if (command != "analyse") {
        throw OptionError(command.empty() ? "no command given"
                                          : "unknown command '" + command + "'");
    }
    Settings settings;
    while (!args.done()) {
        const std::string& arg = args.next();
        if (arg == "--json") {
            settings.json = true;
        } else if (arg == "--arrays") {
            settings.arrays = true;
        } else if (arg == "--assess") {
            settings.assess = sundrel::assessment::defaultAcceptanceSettings();
        } else if (arg == "--jobs") {
            settings.jobs = sundrel::options::count(args.value(arg), arg);
        } else if (arg == "--inversion") {
            settings.options.inversion = sundrel::options::inversionKind(args.value(arg), arg);
        } else if (arg == "--sensor3-offset") {
            settings.options.sensor3OffsetMm =
                sundrel::options::sensor3Offset(args.value(arg), arg);
        } else if (arg == "--limits") {
            settings.limits = sundrel::options::limits(args.value(arg), arg);
        } else if (arg.rfind("--limits=", 0) == 0) {
            settings.limits = sundrel::options::limits(arg.substr(9), "--limits");
        } else if (arg == "--") {
            const std::vector<std::string> rest = args.rest();
            settings.files.insert(settings.files.end(), rest.begin(), rest.end());
        } else if (arg.size() > 1 && arg[0] == '-') {
            throw OptionError("unknown option '" + arg + "'");
        } else {
            settings.files.push_back(arg);
        }
    }
    if (settings.files.empty()) {
        throw OptionError("no file given");
    }
    if (settings.arrays && !settings.json) {
        throw OptionError("--arrays goes with --json");
    }
    return settings;
}

// The first failing file's result, else 0.
void noteResult(int& exitStatus, int result) {
    if (exitStatus == 0 && result != 0) {
        exitStatus = result;
    }
}

// The default engine, through SetWnd and Analyse, printing as the messages
// arrive.
int analyseOnTheDefaultEngine(const Settings& settings) {
    const auto& limits = settings.limits;
    kestova::cli::MessagePrinter printer(stdout, settings.json, settings.arrays, settings.assess);
    Host host{{deliver, nullptr}, &printer};
    SetWnd(&host.window);
    int exitStatus = 0;
    for (const std::string& file : settings.files) {
        printer.beginFile(file);
        const int result = Analyse(file.c_str(), limits[0], limits[1], limits[2], limits[3]);
        printer.endFile(file, result);
        noteResult(exitStatus, result);
    }
    SetWnd(nullptr);
    return exitStatus;
}

// Each file on an engine of the tool's own, --jobs at once, printed whole in
// the order given.
int analyseOnEnginesOfOurOwn(const Settings& settings) {
    const std::vector<std::string>& files = settings.files;
    std::vector<std::unique_ptr<KestovaEngine, EngineDeleter>> engines;
    for (std::size_t w = 0; w < std::min(settings.jobs, files.size()); ++w) {
        engines.emplace_back(KestovaCreateEngine());
    }
    std::vector<int> results(files.size(), 0);
    // The rails of a pair have the same size, and the engine that
    // prepared for the first has what the second needs.
    std::vector<std::uintmax_t> sizes;
    for (const std::string& file : files) {
        std::error_code error;
        sizes.push_back(std::filesystem::file_size(file, error));
        if (error) {
            sizes.back() = 0;
        }
    }
    const std::vector<bool> joins = sundrel::jobs::pairsOfEqualKeys(sizes);
    int exitStatus = 0;
    sundrel::jobs::runInOrder<std::string>(
        files.size(), settings.jobs, [&](std::size_t i) { return joins[i]; },
        [&](std::size_t worker, std::size_t i) {
            return analyseToText(engines[worker].get(), files[i], settings.limits,
                                 settings.legacy() ? nullptr : &settings.options, settings.json,
                                 settings.arrays, settings.assess, results[i]);
        },
        [&](std::size_t i, std::string& output) {
            std::fwrite(output.data(), 1, output.size(), stdout);
            std::fflush(stdout);
            noteResult(exitStatus, results[i]);
        });
    return exitStatus;
}

}  // namespace

int main(int argc, char** argv) {
    return kUsage.run([&] {
        const Settings settings = parse(sundrel::options::ArgumentCursor(argc, argv));
        static char outputBuffer[1 << 16];
        std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
        const int exitStatus = settings.jobs <= 1 && settings.legacy()
                                   ? analyseOnTheDefaultEngine(settings)
                                   : analyseOnEnginesOfOurOwn(settings);
        std::fflush(stdout);
        return exitStatus;
    });
}
