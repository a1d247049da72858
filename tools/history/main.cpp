// sundrel-history: each 100 m stretch of a line's km range through every
// run of the run library, for one band, as CSV or JSON.
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/analysis_rules.h"
#include "core/settings_file.h"
#include "options/argument_cursor.h"
#include "report/assessment_tables.h"
#include "report/run_tables.h"
#include "runs/library_location.h"
#include "runs/run_library.h"
#include "runs/run_rows.h"
#include "runs/section_history.h"

namespace {

using namespace sundrel;

constexpr const char* kUsage =
    "usage: sundrel-history --line TEXT --from M --to M [--band 1|2|3|4] [--json]\n"
    "                       [--library URL] [--config FILE]\n"
    "  Prints every run of the library on LINE (UTF-8, as recorded) over the km\n"
    "  range FROM..TO metres, per 100 m stretch: start time, rail, the largest\n"
    "  window peak-to-peak (mm) and the window share (%) of the band, as CSV with\n"
    "  a header row, or one JSON document with --json.\n"
    "  --band     1 30-100 mm, 2 100-300 mm, 3 300-1000 mm, 4 1000-3000 mm (1)\n"
    "  --library  the run library (else SUNDREL_LIBRARY, else the config's, else\n"
    "             ./runs.sqlite); a server's password is best kept out of it, in\n"
    "             PGPASSWORD, ~/.pgpass, PGPASSFILE or a service file\n"
    "             (postgresql:///?service=NAME)\n"
    "  --config   settings naming the library (./config.ini)\n"
    "  Exit status 1 when the library cannot be read, is not a run library or is\n"
    "  damaged; 2 for bad usage or a km range that is not finite or lies beyond\n"
    "  10000 km.\n";

constexpr const char* kPasswordWarning =
    "sundrel-history: warning: the password given in --library is visible to every local user\n"
    "  (ps) while the tool starts; keep it in ~/.pgpass, PGPASSFILE or a service file instead\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "sundrel-history: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string line;
    std::string library;
    std::string config = core::kConfigPath;
    double from = 0;
    double to = 0;
    bool haveFrom = false;
    bool haveTo = false;
    std::size_t band = 0;
    bool json = false;
    options::ArgumentCursor args(argc, argv);
    // The arguments are copied: a password in --library leaves ps now.
    if (runs::hideLibraryPasswords(argc, argv)) {
        std::fprintf(stderr, "%s", kPasswordWarning);
    }
    try {
        while (!args.done()) {
            const std::string& arg = args.next();
            if (arg == "--help" || arg == "-h") {
                std::printf("%s", kUsage);
                return 0;
            }
            if (arg == "--line") {
                line = args.value(arg);
            } else if (arg == "--from") {
                from = options::number(args.value(arg), arg);
                haveFrom = true;
            } else if (arg == "--to") {
                to = options::number(args.value(arg), arg);
                haveTo = true;
            } else if (arg == "--band") {
                const double value = options::number(args.value(arg), arg);
                if (value != 1 && value != 2 && value != 3 && value != 4) {
                    throw options::OptionError("--band takes 1, 2, 3 or 4");
                }
                band = static_cast<std::size_t>(value) - 1;
            } else if (arg == "--json") {
                json = true;
            } else if (arg == "--library") {
                library = args.value(arg);
            } else if (arg == "--config") {
                config = args.value(arg);
            } else {
                return usageError("unknown argument '" + arg + "'");
            }
        }
    } catch (const options::OptionError& error) {
        return usageError(error.what());
    }
    if (line.empty() || !haveFrom || !haveTo) {
        return usageError("--line, --from and --to are needed");
    }
    if (!runs::isPlausiblePosition(from) || !runs::isPlausiblePosition(to)) {
        return usageError("--from and --to take km-post positions within 10000 km of zero");
    }
    std::string error;
    const auto location = runs::toolLibrary(library, config, error);
    if (!location) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 2;
    }
    auto runs = runs::RunLibrary::open(*location, error);
    if (!runs) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 1;
    }
    const std::optional<runs::SectionHistory> history =
        runs::sectionHistory(*runs, line, from, to, band, error);
    if (!history) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 1;
    }
    const std::string text = json ? report::historyJson(*history) + "\n"
                                  : report::csvText(report::historyTable(*history));
    std::fputs(text.c_str(), stdout);
    return 0;
}
