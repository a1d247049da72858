// sundrel-plan: what to grind next across the lines of the run library,
// ranked, with when each stretch will cross its limit.
#include <QGuiApplication>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/acceptance_record.h"
#include "core/settings_file.h"
#include "options/argument_cursor.h"
#include "options/tool_settings.h"
#include "options/tool_usage.h"
#include "platform/atomic_file.h"
#include "report/assessment_tables.h"
#include "report/plan_report.h"
#include "report/plan_tables.h"
#include "report/report_writer.h"
#include "runs/grinding_plan.h"
#include "runs/library_location.h"
#include "runs/run_library.h"

namespace {

namespace fs = std::filesystem;
using namespace sundrel;

// help and refuse print this text. printPlan also returns 2 when the config or the library's
// location is refused, not only for bad arguments.
constexpr options::ToolUsage kUsage{
    "sundrel-plan",
    "usage: sundrel-plan [--library URL] [--config FILE] [--line TEXT]... [--horizon DAYS]\n"
    "                    [--gap M] [--shortest M] [--today YYYY-MM-DD]\n"
    "                    [--csv DIR|--json|-o PLAN.xlsx|--pdf PLAN.pdf]\n"
    "  The grinding plan over every line of the run library (or those given):\n"
    "  each 100 m stretch, rail and band whose latest run fails its acceptance\n"
    "  limit, or whose growth since its last grind reaches it within the\n"
    "  horizon, merged into jobs, ranked (failing now by severity, then by the\n"
    "  forecast date), with each job's line, km range, rails, bands, length and\n"
    "  the runs it rests on, and the totals per line. Printed as CSV (the jobs),\n"
    "  or plan.csv and totals.csv into DIR, or one JSON document; or written as\n"
    "  a workbook (sheets 打磨计划 and 线路合计) or as printed pages (PDF).\n"
    "  --horizon  days ahead a forecast failure is planned (180)\n"
    "  --gap      stretches closer than this many metres are one job (50)\n"
    "  --shortest a job shorter than this many metres is widened to it (100)\n"
    "  --today    the day the horizon counts from (today, UTC)\n"
    "  --config   settings naming the library and the acceptance limits\n"
    "             (./config.ini)\n"
    "  Exit status 1 when the library cannot be read, 2 for bad usage.\n"};

// main prints this when hideLibraryPasswords reports a password among the arguments.
constexpr const char* kPasswordWarning =
    "sundrel-plan: warning: the password given in --library is visible to every local user\n"
    "  (ps) while the tool starts; keep it in ~/.pgpass, PGPASSFILE or a service file instead\n";

// An empty csvFolder, workbook or pdf means that output was not asked for; parse allows at most
// one output, and with none the jobs go to stdout as CSV. today keeps the raw --today text until
// the loop ends.
struct Request {
    runs::PlanSettings plan;
    std::optional<std::string> today;
    std::string library;
    std::string config = core::kConfigPath;
    std::string csvFolder;
    std::string workbook;
    std::string pdf;
    bool json = false;
};

// Also used for --horizon, in days. Both bounds are inclusive; --gap 20000 gives "--gap takes 0 to
// 10000".
double metresOption(const std::string& value, const std::string& option, double most) {
    const double metres = options::number(value, option);
    if (!(metres >= 0 && metres <= most)) {
        throw options::OptionError(option + " takes 0 to " +
                                   std::to_string(static_cast<int>(most)));
    }
    return metres;
}

// The request; OptionError on bad usage, UsageAsked for the usage.
Request parse(options::ArgumentCursor args) {
    Request request;
    while (!args.done()) {
        // The reference stays valid because the cursor never changes its vector. Note that a value
        // is not checked for help: "--library --help" takes "--help" as the library.
        const std::string& arg = args.next();
        // "--help" answers only if no earlier argument has already thrown; an unknown argument
        // before it is refused first.
        options::helpIfAsked(arg);
        if (arg == "--library") {
            request.library = args.value(arg);
        } else if (arg == "--config") {
            request.config = args.value(arg);
        } else if (arg == "--line") {
            // --line can be given more than once, and each value is added to the lines planned.
            request.plan.lines.push_back(args.value(arg));
        } else if (arg == "--horizon") {
            request.plan.horizonDays = metresOption(args.value(arg), arg, 3650);
        } else if (arg == "--gap") {
            request.plan.joinGapM = metresOption(args.value(arg), arg, 10000);
        } else if (arg == "--shortest") {
            request.plan.shortestJobM = metresOption(args.value(arg), arg, 10000);
        } else if (arg == "--today") {
            request.today = args.value(arg);
        } else if (arg == "--csv") {
            request.csvFolder = args.value(arg);
        } else if (arg == "--json") {
            request.json = true;
        } else if (arg == "-o") {
            request.workbook = args.value(arg);
        } else if (arg == "--pdf") {
            request.pdf = args.value(arg);
        } else {
            throw options::OptionError("unknown argument '" + arg + "'");
        }
    }
    // The flags are summed as integers; a total above 1 means two outputs were asked for.
    if (int(request.json) + int(!request.csvFolder.empty()) + int(!request.workbook.empty()) +
            int(!request.pdf.empty()) >
        1) {
        throw options::OptionError("--csv, --json, -o and --pdf are asked apart");
    }
    // This runs after the loop, so the last --today given wins, and a bad day is reported only
    // after all the other arguments have parsed.
    if (request.today) {
        request.plan.today = options::dayOption(*request.today, "--today");
    } else {
        // Seconds since the system clock's epoch are divided by 86400, so the current day's
        // fraction is kept.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        request.plan.today = std::chrono::duration<double>(now).count() / 86400.0;
    }
    return request;
}

// The limits and allowed share of the config (or the defaults); false,
// said on stderr, for a config whose numbers are not ones.
bool takeAcceptance(Request& request) {
    std::string error;
    const auto settings = options::toolSettings(request.config, error);
    if (!settings) {
        std::fprintf(stderr, "sundrel-plan: %s\n", error.c_str());
        return false;
    }
    // Only the limit and the allowed share are copied into the plan settings.
    const assessment::AcceptanceSettings acceptance = analysis::acceptanceSettingsOf(*settings);
    request.plan.limitMm = acceptance.limitMm;
    request.plan.allowedSharePercent = acceptance.allowedSharePercent;
    return true;
}

// The plan into the file the request names (a workbook or a PDF); the exit
// status, what went wrong said on stderr.
int writePlanFile(const Request& request, const runs::GrindingPlan& plan, int argc, char** argv) {
    // -o is checked first; parse has already made sure that -o and --pdf are not both set.
    std::string error;
    bool written = false;
    if (!request.workbook.empty()) {
        written = report::writeWorkbookFile(report::planWorkbook(plan), request.workbook, error);
    } else {
        // The PDF is drawn with Qt, which needs a QGuiApplication. The offscreen platform lets it
        // run without a display, and a platform the user has already set is left alone.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        const QGuiApplication application(argc, argv);
        written = report::writePlanPdf(plan, request.pdf, error);
    }
    if (!written) {
        std::fprintf(stderr, "sundrel-plan: %s\n", error.c_str());
        return 1;
    }
    // On success, the path written is printed on stdout.
    std::printf("%s\n", (request.workbook.empty() ? request.pdf : request.workbook).c_str());
    return 0;
}

// Request is taken by value so that takeAcceptance can fill its plan settings. The order is: the
// config and library location (a failure exits 2), then opening the library and making the plan (a
// failure exits 1), then one output.
int printPlan(Request request, int argc, char** argv) {
    if (!takeAcceptance(request)) {
        return 2;
    }
    std::string error;
    const auto location = runs::toolLibrary(request.library, request.config, error);
    if (!location) {
        std::fprintf(stderr, "sundrel-plan: %s\n", error.c_str());
        return 2;
    }
    auto library = runs::RunLibrary::open(*location, error);
    if (!library) {
        std::fprintf(stderr, "sundrel-plan: %s\n", error.c_str());
        return 1;
    }
    const auto plan = runs::makeGrindingPlan(*library, request.plan, error);
    if (!plan) {
        std::fprintf(stderr, "sundrel-plan: %s\n", error.c_str());
        return 1;
    }
    if (!request.workbook.empty() || !request.pdf.empty()) {
        return writePlanFile(request, *plan, argc, argv);
    }
    if (!request.csvFolder.empty()) {
        std::error_code ignored;
        // Errors here are ignored; a folder that cannot be made shows up when
        // replaceFilesAtomically fails.
        fs::create_directories(request.csvFolder, ignored);
        // The texts outlive the files that view them.
        const std::string jobs = report::csvText(report::planTable(*plan));
        const std::string totals = report::csvText(report::planTotalsTable(*plan));
        const std::vector<platform::FileContent> files = {
            {(fs::path(request.csvFolder) / "plan.csv").string(), jobs},
            {(fs::path(request.csvFolder) / "totals.csv").string(), totals}};
        if (!platform::replaceFilesAtomically(files)) {
            std::fprintf(stderr, "sundrel-plan: cannot write the CSV files into %s\n",
                         request.csvFolder.c_str());
            return 1;
        }
        return 0;
    }
    // The JSON gets its newline added here; the CSV text is printed as csvText returns it.
    const std::string text =
        request.json ? report::planJson(*plan) + "\n" : report::csvText(report::planTable(*plan));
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
    // parse runs inside run, so its OptionError and UsageAsked are answered there, and printPlan's
    // own statuses pass through. parse takes the cursor by value, so the copy taken from args is
    // the one that advances.
    return kUsage.run([&] { return printPlan(parse(args), argc, argv); });
}
