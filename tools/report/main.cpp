// sundrel-report: the results of recording pairs without the program: the
// workbook, CSV files or JSON, a comparison with another run, and the run
// library filled from a season's recordings.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "analysis/acceptance_record.h"
#include "analysis/analysis_rules.h"
#include "analysis/inversion_settings.h"
#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "analysis/pair_joining.h"
#include "assessment/rail_assessment.h"
#include "chainage/post_input.h"
#include "core/settings_file.h"
#include "jobs/ordered_jobs.h"
#include "kestova/kestova.h"
#include "km_post_commands.h"
#include "options/argument_cursor.h"
#include "options/tool_settings.h"
#include "options/tool_usage.h"
#include "output_guard.h"
#include "platform/atomic_file.h"
#include "report/assessment_tables.h"
#include "report/pdf_report.h"
#include "report/report_content.h"
#include "report/report_writer.h"
#include "report/run_tables.h"
#include "runs/library_location.h"
#include "runs/library_placement.h"
#include "runs/run_library.h"
#include "sheet_command.h"

namespace {

namespace fs = std::filesystem;
using namespace sundrel;

// The usage text; main hands parse and runReport to its run.
constexpr options::ToolUsage kUsage{
    "sundrel-report",
    "usage: sundrel-report [--limits T1,T2,T3,T4] [--config FILE] [-o OUT.xlsx]\n"
    "                      [--pdf OUT.pdf] [--csv DIR] [--json] [--compare OTHER.raw]\n"
    "                      FILE.raw\n"
    "       sundrel-report --join [report options] A.raw B.raw...\n"
    "       sundrel-report --acceptance-sheet --from M --to M [--unit TEXT] [--crew TEXT]\n"
    "                      [--inspector TEXT] [--csv DIR|--json|--pdf OUT.pdf|-o OUT.xlsx]\n"
    "                      BEFORE.raw AFTER.raw\n"
    "       sundrel-report --store [--library URL] [--jobs N] [--limits ...] [--config FILE]\n"
    "                      PATH...\n"
    "       sundrel-report --correct [--start POST] [--direction 前进|后退] [--end POST]\n"
    "                      [--marker FRAME=POST]... [--by NAME] [--why TEXT] [--library URL]\n"
    "                      FILE.raw\n"
    "       sundrel-report --undo-correction [--by NAME] [--why TEXT] FILE.raw\n"
    "       sundrel-report --chainage LINE [--import BREAKS.csv] [--library URL]\n"
    "  Analyses FILE.raw and the other rail's file of the same run, judges both\n"
    "  for acceptance and computes their roughness spectra, and writes the\n"
    "  report (default Report/<start time>.xlsx) from the template\n"
    "  Demo/report.xlsx of the working folder or the one installed with the program.\n"
    "  --limits   peak-to-peak limits of the four bands, mm, each 0.001..1 (0.1)\n"
    "  --config   settings whose [ACCEPTANCE_PARA] judge the acceptance and whose\n"
    "             [LIBRARY_PARA] names the run library (./config.ini when there is one)\n"
    "  --pdf      writes the printed report: A4 pages of the run, the evaluation,\n"
    "             the acceptance and where to grind, the spectrum, each rail's\n"
    "             waveforms and the detailed table\n"
    "  --csv      writes sections.csv, acceptance.csv, stretches.csv and\n"
    "             spectrum.csv into DIR (UTF-8, a header row each)\n"
    "  --json     prints the results as one JSON document\n"
    "  --compare  compares the pair with the pair of OTHER.raw (the earlier run is\n"
    "             the before): compare.csv and alignment.csv with --csv, a\n"
    "             \"comparison\" with --json, a sheet of the workbook\n"
    "  --store    adds the pairs of the recordings and folders given to the run\n"
    "             library, printing a line per pair (on stdout, and as progress\n"
    "             on stderr)\n"
    "  --jobs     with --store: pairs analysed at once, on as many threads (1)\n"
    "  --join     the recordings given are pieces of one night's run (one line and\n"
    "             direction, stopped and started again): analysed, judged,\n"
    "             reported or with --store stored as one run; overlaps aligned\n"
    "             by their profiles, gaps kept as gaps\n"
    "  --inversion  four-sensor (default), three-sensor or three-sensor-noise\n"
    "  --sensor3-offset  where both boxes have 3#, mm (else the config's\n"
    "             dLeftSensor3Offset and dRightSensor3Offset, else measured)\n"
    "  --library  the run library: a SQLite file, sqlite:///FILE or\n"
    "             postgresql://user@host:port/database, its password in PGPASSWORD,\n"
    "             ~/.pgpass or PGPASSFILE, or postgresql:///?service=NAME (else\n"
    "             SUNDREL_LIBRARY, else the config's, else ./runs.sqlite)\n"
    "  --correct  corrects the pair's km-posts in the run library, never in the\n"
    "             recordings: the start post, the direction, the end post measured\n"
    "             (the distance per frame of this run), markers (frame FRAME of the\n"
    "             recording passed POST, as read off a km stone); then stores the\n"
    "             pair judged anew. Posts as K12+345.6, 12+345.6 or metres.\n"
    "  --undo-correction  puts back the correction before the one in force\n"
    "  --acceptance-sheet  the grinding job's acceptance sheet (钢轨打磨作业质量验收表)\n"
    "             from the runs before and after grinding (the earlier is the before)\n"
    "             over FROM..TO metres: per rail, 100 m stretch and band the value\n"
    "             before and after, the share over the limit after and the verdict,\n"
    "             the length ground; stretches matched by the comparison's alignment;\n"
    "             -o writes it as a workbook (sheet 验收单)\n"
    "  --chainage prints the line's chainage breaks as CSV (公里,长度(米): the km\n"
    "             after that post is so long), replacing them with --import's first\n"
    "  Every report, store and comparison places the pairs by the library's\n"
    "  corrections and chainage.\n"
    "  With --pdf, --csv or --json the workbook is written only when -o names it.\n"};

// Printed once by main when hideLibraryPasswords finds a password among the arguments.
constexpr const char* kPasswordWarning =
    "sundrel-report: warning: the password given in --library is visible to every local user\n"
    "  (ps) while the tool starts; keep it in ~/.pgpass, PGPASSFILE or a service file instead\n";

// Filled one argument at a time by readOptions, then cross-checked and completed by checkTogether.
// The defaults are 0.1 mm for each band, core::kConfigPath as the config and one job. The
// optionals tell "not given" apart from any given value, so 0 m is a valid --from.
struct Options {
    analysis::Thresholds limits = {0.1, 0.1, 0.1, 0.1};
    std::string output;
    std::vector<std::string> inputs;
    std::string config = core::kConfigPath;
    std::string csvFolder;
    std::string pdf;
    std::string compareWith;
    std::string library;
    bool json = false;
    bool store = false;
    bool join = false;
    bool sheet = false;
    report_tool::SheetRequest sheetRequest;
    std::optional<double> sheetFrom;
    std::optional<double> sheetTo;
    std::size_t jobs = 1;
    // Unset means the config's inversion stands (see judgementOf).
    std::optional<std::int32_t> inversion;
    std::optional<double> sensor3OffsetMm;  // both boxes'
    bool correct = false;
    // Its recording is filled only by checkTogether, from the first input.
    report_tool::CorrectionRequest correction;
    // Set means the --chainage mode, which checkTogether checks on its own and returns from early.
    std::optional<std::string> chainageLine;
    std::string chainageImport;
};

// Turns a post that parsePost rejects into an OptionError naming the option and the value as
// given.
chainage::Post postOption(const std::string& value, const std::string& option) {
    const auto post = chainage::parsePost(value);
    if (!post) {
        throw options::OptionError(option + ": not a km-post '" + value + "'");
    }
    return *post;
}

// True means forward; both the Chinese and the English words are accepted.
bool directionOption(const std::string& value) {
    if (value == "前进" || value == "forward") {
        return true;
    }
    if (value == "后退" || value == "backward") {
        return false;
    }
    throw options::OptionError("--direction: 前进 or 后退, not '" + value + "'");
}

// The options of corrections and chainage; false when `arg` is none of them.
bool parseKmPostOption(const std::string& arg, options::ArgumentCursor& args, Options& options) {
    // A reference, so the cases below write straight into the request held by options.
    chainage::RunCorrection& correction = options.correction.correction;
    if (arg == "--correct") {
        options.correct = true;
    } else if (arg == "--undo-correction") {
        // An undo also sets correct, so it goes through the same checks in checkTogether and the
        // same path in kmPostCommand.
        options.correct = options.correction.undo = true;
    } else if (arg == "--start") {
        // When --start, --end or --direction is repeated, the last value given is kept; --marker
        // values accumulate in order.
        correction.start = postOption(args.value(arg), arg);
    } else if (arg == "--end") {
        correction.end = postOption(args.value(arg), arg);
    } else if (arg == "--direction") {
        correction.forward = directionOption(args.value(arg));
    } else if (arg == "--marker") {
        const std::string value = args.value(arg);
        const auto marker = chainage::parseMarkerArgument(value);
        if (!marker) {
            throw options::OptionError("--marker: FRAME=POST, not '" + value + "'");
        }
        correction.markers.push_back(*marker);
    } else if (arg == "--by") {
        correction.by = args.value(arg);
    } else if (arg == "--why") {
        correction.why = args.value(arg);
    } else if (arg == "--chainage") {
        options.chainageLine = args.value(arg);
    } else if (arg == "--import") {
        options.chainageImport = args.value(arg);
    } else {
        // Lets readOptions go on to its unknown-option and recording cases.
        return false;
    }
    return true;
}

// The options as given, each checked alone; OptionError on bad usage,
// UsageAsked for the usage.
Options readOptions(options::ArgumentCursor args) {
    Options options;
    while (!args.done()) {
        const std::string& arg = args.next();
        // A request for help is recognised at any position, before the argument is matched against
        // the options.
        options::helpIfAsked(arg);
        if (arg == "--limits") {
            options.limits = options::limits(args.value(arg), arg);
        } else if (arg == "-o") {
            options.output = args.value(arg);
        } else if (arg == "--config") {
            options.config = args.value(arg);
        } else if (arg == "--pdf") {
            options.pdf = args.value(arg);
        } else if (arg == "--csv") {
            options.csvFolder = args.value(arg);
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--compare") {
            options.compareWith = args.value(arg);
        } else if (arg == "--jobs") {
            options.jobs = options::count(args.value(arg), arg);
        } else if (arg == "--store") {
            options.store = true;
        } else if (arg == "--join") {
            options.join = true;
        } else if (arg == "--acceptance-sheet") {
            options.sheet = true;
        } else if (arg == "--from") {
            options.sheetFrom = options::number(args.value(arg), arg);
        } else if (arg == "--to") {
            options.sheetTo = options::number(args.value(arg), arg);
        } else if (arg == "--unit") {
            options.sheetRequest.people.unit = args.value(arg);
        } else if (arg == "--crew") {
            options.sheetRequest.people.crew = args.value(arg);
        } else if (arg == "--inspector") {
            options.sheetRequest.people.inspector = args.value(arg);
        } else if (arg == "--inversion") {
            options.inversion = options::inversionKind(args.value(arg), arg);
        } else if (arg == "--sensor3-offset") {
            options.sensor3OffsetMm = options::sensor3Offset(args.value(arg), arg);
        } else if (arg == "--library") {
            options.library = args.value(arg);
        } else if (parseKmPostOption(arg, args, options)) {
            continue;
        } else if (!arg.empty() && arg[0] == '-') {
            throw options::OptionError("unknown option '" + arg + "'");
        } else {
            options.inputs.push_back(arg);
        }
    }
    return options;
}

// The options taken together: OptionError for those that do not go
// together; the acceptance sheet's request and the recording to correct
// filled in.
void checkTogether(Options& options) {
    // The chainage mode returns here, so none of the recording checks below apply to it.
    if (options.chainageLine) {
        if (!options.inputs.empty() || options.store || options.correct) {
            throw options::OptionError("--chainage takes no recording");
        }
        return;
    }
    if (!options.chainageImport.empty()) {
        throw options::OptionError("--import goes with --chainage");
    }
    // Every other mode needs at least one recording.
    if (options.inputs.empty()) {
        throw options::OptionError("no recording given");
    }
    if (options.correct && options.store) {
        throw options::OptionError("--correct and --store are asked apart");
    }
    if (options.correction.correction.corrects() && !options.correct) {
        throw options::OptionError("--start, --direction, --end and --marker go with --correct");
    }
    if (options.correct) {
        // Only the first recording is corrected. More than one is refused further down: --correct
        // rules out --store here and --join at the --join check, which leaves the one-recording
        // rule.
        options.correction.recording = options.inputs.front();
    }
    // The sheet copies the output choices into its request and returns early, so the --join and
    // --jobs checks below are not reached for it.
    if (options.sheet) {
        if (options.inputs.size() != 2 || !options.sheetFrom || !options.sheetTo || options.store ||
            options.correct || options.join || !options.compareWith.empty()) {
            throw options::OptionError(
                "--acceptance-sheet takes BEFORE.raw AFTER.raw, --from and --to, and no other run");
        }
        report_tool::SheetRequest& sheet = options.sheetRequest;
        sheet.before = options.inputs[0];
        sheet.after = options.inputs[1];
        sheet.fromM = *options.sheetFrom;
        sheet.toM = *options.sheetTo;
        sheet.csvFolder = options.csvFolder;
        sheet.json = options.json;
        sheet.pdf = options.pdf;
        sheet.workbook = options.output;
        return;
    }
    // People and range fields given without --acceptance-sheet.
    if (options.sheetFrom || options.sheetTo || !options.sheetRequest.people.unit.empty() ||
        !options.sheetRequest.people.crew.empty() ||
        !options.sheetRequest.people.inspector.empty()) {
        throw options::OptionError(
            "--from, --to, --unit, --crew and --inspector go with "
            "--acceptance-sheet");
    }
    if (options.join && (options.inputs.size() < 2 || options.correct)) {
        throw options::OptionError("--join takes two recordings or more, and no --correct");
    }
    // A plain report or a correction takes exactly one recording; only --store and --join take
    // more.
    if (!options.store && !options.join && options.inputs.size() > 1) {
        throw options::OptionError("one recording at a time");
    }
    // Only storeAll spreads work over threads.
    if (!options.store && options.jobs != 1) {
        throw options::OptionError("--jobs goes with --store");
    }
}

// The options; OptionError on bad usage, UsageAsked for the usage.
Options parse(options::ArgumentCursor args) {
    // The two steps stay apart because checkTogether needs every option read before it can judge
    // how they combine.
    Options options = readOptions(std::move(args));
    checkTogether(options);
    return options;
}

// How the pairs are analysed and judged: the limits, the acceptance and
// the inversion, from the config and the options.
struct Judgement {
    // Value-initialised here and filled in judgementOf from the checked limits, not straight from
    // the options.
    analysis::Thresholds limits{};
    assessment::AcceptanceSettings acceptance;
    // The config's choice, overridden by --inversion and --sensor3-offset.
    analysis::InversionChoice inversion;
};

// A pair analysed and judged; false (said on stderr) when its chosen file
// could not be analysed.
struct Judged {
    analysis::PairResult pair;
    assessment::PairAssessment assessment;
};

// Analyses the pair and places it by the library before judging it, so sections are judged by
// corrected km-posts. Placement is tried only when the chosen rail analysed and a library is
// given. A placement failure is only a warning, and the pair keeps the km-posts it was recorded
// with.
std::optional<Judged> judge(analysis::PairAnalysis& analysis, const std::string& input,
                            const analysis::Thresholds& limits,
                            const assessment::AcceptanceSettings& acceptance,
                            runs::RunLibrary* library) {
    Judged judged{analysis.analyse(input, limits), {}};
    const analysis::PairResult& pair = judged.pair;
    std::string error;
    if (library != nullptr && pair.rails[0].result == KESTOVA_OK &&
        !runs::placeByLibrary(*library, judged.pair, error)) {
        std::fprintf(stderr, "sundrel-report: warning: %s; km-posts as recorded\n", error.c_str());
    }
    // rails[0] is the file named by input; its failure alone rejects the pair.
    if (pair.rails[0].result != KESTOVA_OK) {
        std::fprintf(stderr, "sundrel-report: %s could not be analysed (%d)\n", input.c_str(),
                     pair.rails[0].result);
        return std::nullopt;
    }
    // missingOther equal to the input means no other rail's name could be derived from it;
    // otherwise it names the derived file that was not found.
    if (!pair.files.other) {
        std::fprintf(stderr, "sundrel-report: %s; the report has one rail\n",
                     pair.files.missingOther == input
                         ? "the file name has no _left or _right"
                         : ("no file " + pair.files.missingOther).c_str());
    } else if (pair.rails[1].result != KESTOVA_OK) {
        std::fprintf(stderr,
                     "sundrel-report: %s could not be analysed (%d); the report has one rail\n",
                     pair.files.other->c_str(), pair.rails[1].result);
    }
    judged.assessment = analysis::assessPair(pair, acceptance);
    return judged;
}

// The pieces of one night analysed, each placed by the library, joined
// and judged as one run; none, said on stderr.
std::optional<Judged> judgeJoined(analysis::PairAnalysis& analysis,
                                  const std::vector<std::string>& inputs,
                                  const analysis::Thresholds& limits,
                                  const assessment::AcceptanceSettings& acceptance,
                                  runs::RunLibrary* library) {
    // Every piece must analyse; the first piece whose chosen rail fails ends the join, and the
    // pieces analysed before it are dropped.
    std::vector<analysis::PairResult> pieces;
    for (const std::string& input : inputs) {
        pieces.push_back(analysis.analyse(input, limits));
        if (pieces.back().rails[0].result != KESTOVA_OK) {
            std::fprintf(stderr, "sundrel-report: %s could not be analysed (%d)\n", input.c_str(),
                         pieces.back().rails[0].result);
            return std::nullopt;
        }
    }
    std::string error;
    // The library may be null, as from placingLibrary; the pieces are moved in and come back as
    // one joined pair.
    auto joined = runs::joinByLibrary(library, std::move(pieces), error);
    if (!joined) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return std::nullopt;
    }
    // The summary goes to stderr, leaving stdout for results such as --json's document.
    std::fprintf(stderr, "sundrel-report: %s\n", analysis::joinSummary(*joined).c_str());
    Judged judged{std::move(*joined), {}};
    judged.assessment = analysis::assessPair(judged.pair, acceptance);
    return judged;
}

// The run the options name: one recording's pair, or the pieces joined.
std::optional<Judged> judgeInputs(analysis::PairAnalysis& analysis, const Options& options,
                                  const analysis::Thresholds& limits,
                                  const assessment::AcceptanceSettings& acceptance,
                                  runs::RunLibrary* library) {
    return options.join ? judgeJoined(analysis, options.inputs, limits, acceptance, library)
                        : judge(analysis, options.inputs.front(), limits, acceptance, library);
}

// The recordings a path names, one per pair: a file, or a folder's .raw
// files (each pair once, by its first file in name order).
std::vector<std::string> pairsOf(const std::vector<std::string>& paths) {
    // Each file is represented once: the set holds canonical paths, and taking a file also takes
    // its other rail's file. For example, if railFiles names B as A's other rail, B is skipped
    // whether it comes later in the same folder or as a later argument.
    std::vector<std::string> chosen;
    std::set<std::string> taken;
    for (const std::string& path : paths) {
        std::vector<std::string> files;
        // The error_code forms keep a bad path from throwing: a path that cannot be inspected is
        // taken as a file, and a folder that cannot be read adds nothing.
        std::error_code error;
        if (fs::is_directory(path, error)) {
            for (const auto& entry : fs::directory_iterator(path, error)) {
                // Only regular files directly inside the folder with exactly the extension ".raw"
                // count; subfolders are not searched.
                if (entry.is_regular_file() && entry.path().extension() == ".raw") {
                    files.push_back(entry.path().string());
                }
            }
            // directory_iterator's order is unspecified; sorting makes the chosen file of each
            // pair the first in name order, and the order of storing repeatable.
            std::sort(files.begin(), files.end());
        } else {
            files.push_back(path);
        }
        for (const std::string& file : files) {
            // Canonical form makes the same file reached by different paths, such as ./x.raw and
            // x.raw, count once.
            const std::string canonical = fs::weakly_canonical(file, error).string();
            if (taken.count(canonical) != 0) {
                continue;
            }
            taken.insert(canonical);
            const analysis::RailFiles rails = analysis::railFiles(file);
            if (rails.other) {
                taken.insert(fs::weakly_canonical(*rails.other, error).string());
            }
            chosen.push_back(file);
        }
    }
    return chosen;
}

// The printed report, its charts drawn as the views draw them, with no
// window and on a window system of no screen unless one is asked for.
bool writePdf(const analysis::PairResult& pair, const assessment::PairAssessment& assessment,
              const std::string& path, int argc, char** argv) {
    // The offscreen platform is set only when the variable is unset or empty, so a platform chosen
    // by the caller wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // The charts need a QGuiApplication; it exists only for this call and is destroyed on return.
    QGuiApplication application(argc, argv);
    std::string error;
    if (!report::writePdfReport(pair, assessment, path, error)) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return false;
    }
    return true;
}

// --store --join: the pieces stored as one run.
int storeJoined(const Options& options, const Judgement& judgement, runs::RunLibrary& library) {
    // Judged with the library already open for storing, so the joined pieces are placed by its
    // corrections and chainage.
    analysis::PairAnalysis analysis;
    analysis.setInversion(judgement.inversion);
    const auto judged =
        judgeInputs(analysis, options, judgement.limits, judgement.acceptance, &library);
    std::string error;
    // An id of 0 stands for both failures: not joined, in which case nothing is stored, or a store
    // that failed.
    const std::int64_t id =
        judged ? library.store(runs::storedRunOf(judged->pair, judged->assessment), error) : 0;
    if (id == 0) {
        std::printf("%s: %s\n", options.inputs.front().c_str(),
                    judged ? error.c_str() : "not joined");
        return 1;
    }
    std::printf("%s: joined, run %lld\n", options.inputs.front().c_str(),
                static_cast<long long>(id));
    return 0;
}

// A location that cannot be resolved returns 2, as a setting problem; a library that cannot be
// opened returns 1.
int storeAll(const Options& options, const Judgement& judgement) {
    std::string error;
    const auto location = runs::toolLibrary(options.library, options.config, error);
    if (!location) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return 2;
    }
    auto library = runs::RunLibrary::open(*location, error);
    if (!library) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return 1;
    }
    if (options.join) {
        return storeJoined(options, judgement, *library);
    }
    const std::vector<std::string> pairs = pairsOf(options.inputs);
    // The pairs are analysed and judged on the workers, each with an engine
    // of its own; the library is written on this thread, in order.
    std::vector<analysis::PairAnalysis> analyses(std::min(options.jobs, pairs.size()));
    // One extra connection per worker, used only for the reads of placement. A connection that
    // fails to open stays null, and that worker's pairs are judged with the km-posts as recorded.
    std::vector<std::unique_ptr<runs::RunLibrary>> placing;
    for (analysis::PairAnalysis& analysis : analyses) {
        analysis.setInversion(judgement.inversion);
        placing.push_back(runs::RunLibrary::open(*location, error));
    }
    // Counted only in the in-order callback on this thread, so no lock is needed.
    int failures = 0;
    jobs::runInOrder<std::optional<runs::StoredRun>>(
        pairs.size(), options.jobs, [](std::size_t) { return false; },
        [&](std::size_t worker, std::size_t i) -> std::optional<runs::StoredRun> {
            // The library is read from this worker's own connection: one
            // connection serves one thread.
            const auto judged = judge(analyses[worker], pairs[i], judgement.limits,
                                      judgement.acceptance, placing[worker].get());
            if (!judged) {
                return std::nullopt;
            }
            return runs::storedRunOf(judged->pair, judged->assessment);
        },
        [&](std::size_t i, std::optional<runs::StoredRun>& run) {
            // A store waits for other writers and connects again to a server
            // that went away; a pair that still fails is named, the next
            // pairs are tried all the same.
            const std::int64_t id = run ? library->store(*run, error) : 0;
            if (id == 0) {
                ++failures;
            }
            // stdout's word for the pair, and stderr's line, for the crew
            // watching a night's folder go in while stdout goes to a file.
            std::string outcome = "not analysed";
            // Both words stay "not analysed" when run is empty.
            std::string progress = outcome;
            if (id != 0) {
                outcome = "run " + std::to_string(id);
                progress = "stored as " + outcome;
            } else if (run) {
                outcome = error;
                progress = "not stored: " + error;
            }
            std::printf("[%zu/%zu] %s: %s\n", i + 1, pairs.size(), pairs[i].c_str(),
                        outcome.c_str());
            // Flushed per pair, so a redirected stdout shows each pair as soon as it is stored
            // rather than when its buffer fills.
            std::fflush(stdout);
            std::fprintf(stderr, "sundrel-report: [%zu/%zu] %s %s\n", i + 1, pairs.size(),
                         pairs[i].c_str(), progress.c_str());
        });
    // Stored count as pairs minus failures, e.g. 10 pairs with 2 failures print "8 pairs stored".
    std::printf("%zu pairs stored in %s\n", pairs.size() - static_cast<std::size_t>(failures),
                location->describe().c_str());
    // A single failure makes the whole store return 1, though the other pairs were stored.
    return failures == 0 ? 0 : 1;
}

// The judgement; none, said on stderr, when the config or the limits cannot
// be taken.
std::optional<Judgement> judgementOf(const Options& options) {
    // Config first, then the options on top of it; the limits are checked last, and a rejected
    // band names itself on stderr.
    std::string error;
    const auto settings = options::toolSettings(options.config, error);
    if (!settings) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return std::nullopt;
    }
    Judgement judgement;
    judgement.acceptance = analysis::acceptanceSettingsOf(*settings);
    judgement.inversion = analysis::inversionChoiceOf(*settings);
    if (options.inversion) {
        judgement.inversion.inversion = *options.inversion;
    }
    if (options.sensor3OffsetMm) {
        // One value given on the command line serves both the left and the right rail.
        judgement.inversion.leftSensor3OffsetMm = judgement.inversion.rightSensor3OffsetMm =
            options.sensor3OffsetMm;
    }
    // The program's tools hold the limits to the ribbon's range.
    const analysis::ThresholdCheck check = analysis::checkThresholdValues(options.limits);
    if (check.rejectedBand) {
        std::fprintf(stderr, "sundrel-report: %s\n",
                     analysis::thresholdRejectionText(*check.rejectedBand));
        return std::nullopt;
    }
    // The values returned by the check are kept, not options.limits as given.
    judgement.limits = check.values;
    return judgement;
}

// The CSV files of --csv, in the order csvTexts makes them.
std::vector<std::string> csvNames(const Options& options) {
    // Must stay index for index with csvTexts, since writeCsvFiles pairs names and texts by
    // position. The comparison pair is added here exactly when csvTexts gets a comparison, because
    // reportOne fails when --compare cannot be compared.
    std::vector<std::string> names = {"sections.csv", "acceptance.csv", "stretches.csv",
                                      "spectrum.csv"};
    if (!options.compareWith.empty()) {
        names.insert(names.end(), {"compare.csv", "alignment.csv"});
    }
    return names;
}

std::vector<std::string> csvTexts(const Judged& judged,
                                  const std::optional<runs::RunComparison>& comparison) {
    using report::csvText;
    std::vector<std::string> texts = {
        csvText(report::sectionsTable(judged.pair)),
        csvText(report::sectionAcceptanceTable(judged.assessment).text),
        csvText(report::stretchTable(judged.assessment)),
        csvText(report::spectrumSectionsTable(judged.assessment)),
    };
    if (comparison) {
        texts.push_back(csvText(report::comparisonTable(*comparison)));
        texts.push_back(csvText(report::alignmentTable(*comparison)));
    }
    return texts;
}

// Takes the outputs the options name from the guard; false, said on
// stderr, when one of them would replace a recording, a file this call
// reads or another of its outputs.
bool outputsAllowed(const Options& options, report::OutputGuard& guard) {
    // Unset outputs stay as empty strings and are skipped below; with --csv, every CSV file this
    // run would write is checked, including the comparison's.
    std::vector<std::string> outputs = {options.output, options.pdf};
    for (const std::string& name : csvNames(options)) {
        outputs.push_back(options.csvFolder.empty()
                              ? std::string()
                              : (fs::path(options.csvFolder) / name).string());
    }
    for (const std::string& output : outputs) {
        // The first refused output ends the check and is the only one reported.
        if (const auto refusal = output.empty() ? std::nullopt : guard.refusal(output)) {
            std::fprintf(stderr, "sundrel-report: %s\n", refusal->c_str());
            return false;
        }
    }
    return true;
}

// The pair of --compare judged and compared with the pair, the earlier run
// as the before; none, said on stderr, when it could not be analysed.
std::optional<runs::RunComparison> compareWithOther(analysis::PairAnalysis& analysis,
                                                    const Options& options,
                                                    const Judgement& judgement,
                                                    const Judged& judged,
                                                    runs::RunLibrary* library) {
    // The same engine is reused; the first pair's results are already held in judged.
    const auto other =
        judge(analysis, options.compareWith, judgement.limits, judgement.acceptance, library);
    if (!other) {
        return std::nullopt;
    }
    const runs::StoredRun mine = runs::storedRunOf(judged.pair, judged.assessment);
    const runs::StoredRun theirs = runs::storedRunOf(other->pair, other->assessment);
    // The run that started earlier is the before; with equal start times the other run is the
    // before.
    return theirs.startTime <= mine.startTime ? runs::compareRuns(theirs, mine)
                                              : runs::compareRuns(mine, theirs);
}

// The tables of one report, replaced together or not at all.
bool writeCsvFiles(const Options& options, const Judged& judged,
                   const std::optional<runs::RunComparison>& comparison) {
    // A failure to create the folder is not reported here; it surfaces as the replace failing
    // below.
    std::error_code ignored;
    fs::create_directories(options.csvFolder, ignored);
    const std::vector<std::string> names = csvNames(options);
    const std::vector<std::string> texts = csvTexts(judged, comparison);
    std::vector<platform::FileContent> files;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        files.push_back({(fs::path(options.csvFolder) / names[i]).string(), texts[i]});
    }
    if (!platform::replaceFilesAtomically(files)) {
        std::fprintf(stderr, "sundrel-report: cannot write the CSV files into %s\n",
                     options.csvFolder.c_str());
        return false;
    }
    return true;
}

// The workbook, at -o or at the report's own path; its exit status.
int writeWorkbook(const Options& options, report::OutputGuard& guard, const Judged& judged,
                  const std::optional<runs::RunComparison>& comparison) {
    // The default path depends on the pair, so it can be checked against the guard only now; an -o
    // path was already checked in outputsAllowed.
    const std::string output =
        options.output.empty() ? report::reportPath(judged.pair.lastInfo()) : options.output;
    if (options.output.empty()) {
        if (const auto refusal = guard.refusal(output)) {
            std::fprintf(stderr, "sundrel-report: %s\n", refusal->c_str());
            return 2;
        }
    }
    std::string error;
    const auto content = report::pairReportContent(judged.pair, judged.assessment,
                                                   comparison ? &*comparison : nullptr);
    if (!report::writeFromFoundTemplate(content, output, error)) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return 1;
    }
    // With --json, stdout carries only the JSON document.
    if (!options.json) {
        std::printf("%s\n", output.c_str());
    }
    return 0;
}

// The run library of the options, opened; none, said on stderr.
std::unique_ptr<runs::RunLibrary> openLibrary(const Options& options) {
    // Unlike placingLibrary, it does not require a SQLite file to exist, and any failure is an
    // error.
    std::string error;
    const auto location = runs::toolLibrary(options.library, options.config, error);
    std::unique_ptr<runs::RunLibrary> library;
    if (location) {
        library = runs::RunLibrary::open(*location, error);
    }
    if (!library) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
    }
    return library;
}

// The library whose corrections and chainage place a report's pairs: the
// one the options name, when it exists (a report makes no library).
std::unique_ptr<runs::RunLibrary> placingLibrary(const Options& options) {
    std::string error;
    const auto location = runs::toolLibrary(options.library, options.config, error);
    // No location, or a SQLite file that does not exist, yields no library silently; the report
    // then keeps the km-posts as recorded.
    if (!location ||
        (location->kind == runs::LibraryLocation::Kind::Sqlite && !fs::exists(location->path))) {
        return nullptr;
    }
    auto library = runs::RunLibrary::open(*location, error);
    if (!library) {
        // A library that exists but cannot be opened only warns; the null pointer is still
        // returned.
        std::fprintf(stderr, "sundrel-report: warning: %s; km-posts as recorded\n", error.c_str());
    }
    return library;
}

// --correct, --undo-correction or --chainage.
int kmPostCommand(const Options& options, const Judgement& judgement) {
    // Both km-post commands need the library; failing to open it returns 1.
    const auto library = openLibrary(options);
    if (!library) {
        return 1;
    }
    // checkTogether rules out a recording with --chainage, so the two branches never meet.
    if (options.chainageLine) {
        return report_tool::chainageCommand(*library, *options.chainageLine,
                                            options.chainageImport);
    }
    analysis::PairAnalysis analysis;
    analysis.setInversion(judgement.inversion);
    return report_tool::correctRun(*library, analysis, options.correction, judgement.limits,
                                   judgement.acceptance);
}

// One recording's results: CSV files, JSON, the printed report and the
// workbook, as the options ask.
int reportOne(const Options& options, const Judgement& judgement, int argc, char** argv) {
    // Every output is checked before any work: none may replace a recording
    // or a file this call reads.
    const report::ReportTemplate found = report::findReportTemplate();
    // Everything this report reads: the config, the template and each recording with its other
    // rail, empty when none is derived; --compare's pair is added as well.
    std::vector<std::string> read = {options.config, found.path};
    for (const std::string& input : options.inputs) {
        read.push_back(input);
        read.push_back(analysis::railFiles(input).other.value_or(""));
    }
    if (!options.compareWith.empty()) {
        read.push_back(options.compareWith);
        read.push_back(analysis::railFiles(options.compareWith).other.value_or(""));
    }
    report::OutputGuard guard(read);
    if (!outputsAllowed(options, guard)) {
        return 2;
    }
    analysis::PairAnalysis analysis;
    analysis.setInversion(judgement.inversion);
    // Opened only after the outputs pass the guard, so a refused output touches no library.
    const auto library = placingLibrary(options);
    const auto judged =
        judgeInputs(analysis, options, judgement.limits, judgement.acceptance, library.get());
    if (!judged) {
        return 1;
    }
    std::optional<runs::RunComparison> comparison;
    if (!options.compareWith.empty()) {
        comparison = compareWithOther(analysis, options, judgement, *judged, library.get());
        if (!comparison) {
            return 1;
        }
    }
    // Outputs are written in the order CSV, JSON, PDF, workbook; a later failure returns 1 with
    // the earlier outputs already written.
    if (!options.csvFolder.empty() && !writeCsvFiles(options, *judged, comparison)) {
        return 1;
    }
    if (options.json) {
        const std::string document = report::assessmentJson(judged->assessment, &judged->pair,
                                                            comparison ? &*comparison : nullptr);
        std::printf("%s\n", document.c_str());
    }
    if (!options.pdf.empty()) {
        if (!writePdf(judged->pair, judged->assessment, options.pdf, argc, argv)) {
            return 1;
        }
        if (!options.json) {
            std::printf("%s\n", options.pdf.c_str());
        }
    }
    // The workbook is the default output, written without -o only when nothing else was asked for.
    if ((options.json || !options.csvFolder.empty() || !options.pdf.empty()) &&
        options.output.empty()) {
        return 0;  // the results went where they were asked for
    }
    return writeWorkbook(options, guard, *judged, comparison);
}

// --acceptance-sheet: both pairs judged, placed by the library, and the
// sheet of the job between them.
int acceptanceSheetCommand(const Options& options, const Judgement& judgement, int argc,
                           char** argv) {
    const report_tool::SheetRequest& request = options.sheetRequest;
    // The sheet's reads are both recordings with their other rails and the config; only the PDF
    // and the CSV path are checked against them here.
    report::OutputGuard guard(
        {request.before, analysis::railFiles(request.before).other.value_or(""), request.after,
         analysis::railFiles(request.after).other.value_or(""), options.config});
    for (const std::string& output :
         {request.pdf, request.csvFolder.empty()
                           ? std::string()
                           : (fs::path(request.csvFolder) / "acceptance_sheet.csv").string()}) {
        if (const auto refusal = output.empty() ? std::nullopt : guard.refusal(output)) {
            std::fprintf(stderr, "sundrel-report: %s\n", refusal->c_str());
            return 2;
        }
    }
    analysis::PairAnalysis analysis;
    analysis.setInversion(judgement.inversion);
    const auto library = placingLibrary(options);
    std::vector<runs::StoredRun> stored;
    // Judged in the order before, after, so stored[0] is the before run and stored[1] the after;
    // the first pair that cannot be analysed ends the command with 1.
    for (const std::string& input : {request.before, request.after}) {
        const auto judged =
            judge(analysis, input, judgement.limits, judgement.acceptance, library.get());
        if (!judged) {
            return 1;
        }
        stored.push_back(runs::storedRunOf(judged->pair, judged->assessment));
    }
    return report_tool::writeAcceptanceSheet(request, stored[0], stored[1], argc, argv);
}

// One recording's results, or --store's pairs stored.
int runReport(const Options& options, int argc, char** argv) {
    // The judgement is built before any mode is chosen, so a bad config or limits return 2 even
    // for the km-post commands.
    const std::optional<Judgement> judgement = judgementOf(options);
    if (!judgement) {
        return 2;
    }
    // The modes are tried in a fixed order: km-post commands, the acceptance sheet, storing, then
    // the single report.
    if (options.correct || options.chainageLine) {
        return kmPostCommand(options, *judgement);
    }
    if (options.sheet) {
        return acceptanceSheetCommand(options, *judgement, argc, argv);
    }
    return options.store ? storeAll(options, *judgement)
                         : reportOne(options, *judgement, argc, argv);
}

}  // namespace

int main(int argc, char** argv) {
    const options::ArgumentCursor args(argc, argv);
    // The arguments are copied: a password in --library leaves ps now.
    if (runs::hideLibraryPasswords(argc, argv)) {
        std::fprintf(stderr, "%s", kPasswordWarning);
    }
    // parse runs inside the lambda, so its option and usage exceptions are thrown within
    // kUsage.run.
    return kUsage.run([&] { return runReport(parse(args), argc, argv); });
}
