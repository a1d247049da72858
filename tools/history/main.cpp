// sundrel-history: each 100 m stretch of a line's km range through every
// run of the run library, for one band, as CSV or JSON.
#include <cstdio>
#include <optional>
#include <string>

#include "analysis/acceptance_record.h"
#include "analysis/analysis_rules.h"
#include "core/settings_file.h"
#include "options/argument_cursor.h"
#include "options/tool_settings.h"
#include "options/tool_usage.h"
#include "report/assessment_tables.h"
#include "report/run_tables.h"
#include "runs/library_location.h"
#include "runs/run_library.h"
#include "runs/run_rows.h"
#include "runs/section_history.h"

namespace {

using namespace sundrel;

constexpr options::ToolUsage kUsage{
    "sundrel-history",
    "usage: sundrel-history --line TEXT --from M --to M [--band 1|2|3|4] [--json]\n"
    "                       [--library URL] [--config FILE]\n"
    "  Prints every run of the library on LINE (UTF-8, as recorded) over the km\n"
    "  range FROM..TO metres, per 100 m stretch: start time, rail, the largest\n"
    "  window peak-to-peak (mm) and the window share (%) of the band, with each\n"
    "  rail's growth since its last grind (the logarithm fitted against time;\n"
    "  a value below half the one before marks a grind) and the date the fit\n"
    "  reaches the limit (数据不足 with fewer than three runs), as CSV with a\n"
    "  header row, or one JSON document with --json.\n"
    "  --band     1 30-100 mm, 2 100-300 mm, 3 300-1000 mm, 4 1000-3000 mm (1)\n"
    "  --library  the run library (else SUNDREL_LIBRARY, else the config's, else\n"
    "             ./runs.sqlite); a server's password is best kept out of it, in\n"
    "             PGPASSWORD, ~/.pgpass, PGPASSFILE or a service file\n"
    "             (postgresql:///?service=NAME)\n"
    "  --limit    the limit the forecast reaches for, mm (else the config's\n"
    "             acceptance limit of the band; 0: none)\n"
    "  --config   settings naming the library and the acceptance (./config.ini)\n"
    "  Exit status 1 when the library cannot be read, is not a run library or is\n"
    "  damaged; 2 for bad usage or a km range that is not finite or lies beyond\n"
    "  10000 km.\n"};

constexpr const char* kPasswordWarning =
    "sundrel-history: warning: the password given in --library is visible to every local user\n"
    "  (ps) while the tool starts; keep it in ~/.pgpass, PGPASSFILE or a service file instead\n";

// What to print, from the arguments.
struct Query {
    std::string line;
    double from = 0;
    double to = 0;
    // Zero-based band index, 0 to 3, from --band 1 to 4; 0 when --band is absent.
    std::size_t band = 0;
    bool json = false;
    // Empty unless --limit was given; forecastLimit then takes the config's acceptance limit.
    std::optional<double> limitMm;
    // Empty means runs::toolLibrary chooses the library from the config and environment.
    std::string library;
    std::string config = core::kConfigPath;
};

// The query; OptionError on bad usage, UsageAsked for the usage.
Query parse(options::ArgumentCursor args) {
    Query query;
    // 0 is a valid position, so whether --from and --to were given is tracked apart from their
    // values.
    bool haveFrom = false;
    bool haveTo = false;
    while (!args.done()) {
        // A repeated option is accepted, and its last value wins.
        const std::string& arg = args.next();
        options::helpIfAsked(arg);
        if (arg == "--line") {
            query.line = args.value(arg);
        } else if (arg == "--from") {
            query.from = options::number(args.value(arg), arg);
            haveFrom = true;
        } else if (arg == "--to") {
            query.to = options::number(args.value(arg), arg);
            haveTo = true;
        } else if (arg == "--band") {
            const double value = options::number(args.value(arg), arg);
            // Compared as a double, so 0 or 2.5 is refused before the cast; 3 becomes index 2.
            if (value != 1 && value != 2 && value != 3 && value != 4) {
                throw options::OptionError("--band takes 1, 2, 3 or 4");
            }
            query.band = static_cast<std::size_t>(value) - 1;
        } else if (arg == "--json") {
            query.json = true;
        } else if (arg == "--limit") {
            query.limitMm = options::number(args.value(arg), arg);
            // Written as a negation so a NaN, which fails both comparisons, is refused too.
            if (!(*query.limitMm >= 0 && *query.limitMm <= 10)) {
                throw options::OptionError("--limit takes 0 to 10 mm");
            }
        } else if (arg == "--library") {
            query.library = args.value(arg);
        } else if (arg == "--config") {
            query.config = args.value(arg);
        } else {
            throw options::OptionError("unknown argument '" + arg + "'");
        }
    }
    if (query.line.empty() || !haveFrom || !haveTo) {
        throw options::OptionError("--line, --from and --to are needed");
    }
    if (!runs::isPlausiblePosition(query.from) || !runs::isPlausiblePosition(query.to)) {
        throw options::OptionError(
            "--from and --to take km-post positions within 10000 km of zero");
    }
    return query;
}

// The limit the forecasts reach for: --limit, else the acceptance limit of
// the config (or the defaults); none, said on stderr, for a config whose
// numbers are not ones.
std::optional<double> forecastLimit(const Query& query) {
    // An explicit --limit skips reading the config entirely.
    if (query.limitMm) {
        return query.limitMm;
    }
    std::string error;
    const auto settings = options::toolSettings(query.config, error);
    if (!settings) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return std::nullopt;
    }
    // The band index picks one per-band limit, e.g. --band 2 reads limitMm[1].
    return analysis::acceptanceSettingsOf(*settings).limitMm[query.band];
}

int printHistory(const Query& query) {
    // The limit is resolved before the library is located or opened, so a bad config exits 2
    // without touching the library.
    const std::optional<double> limit = forecastLimit(query);
    if (!limit) {
        return 2;
    }
    std::string error;
    const auto location = runs::toolLibrary(query.library, query.config, error);
    if (!location) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 2;
    }
    // From here on failures exit 1: the library could not be opened or its history could not be
    // read.
    auto runs = runs::RunLibrary::open(*location, error);
    if (!runs) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 1;
    }
    std::optional<runs::SectionHistory> history =
        runs::sectionHistory(*runs, query.line, query.from, query.to, query.band, error);
    if (!history) {
        std::fprintf(stderr, "sundrel-history: %s\n", error.c_str());
        return 1;
    }
    // Forecasts are added to the history in place before either format is produced.
    runs::forecastHistory(*history, *limit);
    // JSON gets a trailing newline; the CSV text is printed as returned.
    const std::string text = query.json ? report::historyJson(*history) + "\n"
                                        : report::csvText(report::historyTable(*history));
    std::fputs(text.c_str(), stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const options::ArgumentCursor args(argc, argv);
    // The arguments are copied: a password in --library leaves ps now.
    if (runs::hideLibraryPasswords(argc, argv)) {
        std::fprintf(stderr, "%s", kPasswordWarning);
    }
    // parse runs inside the callback given to kUsage.run, after the passwords are hidden, so its
    // OptionError and UsageAsked are raised within that call.
    return kUsage.run([&] { return printHistory(parse(args)); });
}
