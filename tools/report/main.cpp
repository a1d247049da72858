// sundrel-report: writes the spreadsheet report of a recording pair without
// the program, for crews that process many runs.
//
//   sundrel-report [--limits T1,T2,T3,T4] [-o OUT.xlsx] FILE.raw
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/analysis_rules.h"
#include "analysis/pair_analysis.h"
#include "analysis/report_content.h"
#include "analysis/report_writer.h"
#include "kestova/kestova.h"
#include "options/argument_cursor.h"

namespace {

constexpr const char* kUsage =
    "usage: sundrel-report [--limits T1,T2,T3,T4] [-o OUT.xlsx] FILE.raw\n"
    "  Analyses FILE.raw and the other rail's file of the same run, and writes\n"
    "  the report (default Report/<start time>.xlsx) from the template\n"
    "  Demo/report.xlsx of the working folder or the one installed with the program.\n"
    "  --limits  peak-to-peak limits of the four bands, mm, each 0.001..1 (0.1)\n";

int usageError(const std::string& message) {
    std::fprintf(stderr, "sundrel-report: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sundrel::analysis::Thresholds limits = {0.1, 0.1, 0.1, 0.1};
    std::string output;
    std::string input;
    sundrel::options::ArgumentCursor args(argc, argv);
    try {
        while (!args.done()) {
            const std::string& arg = args.next();
            if (arg == "--help" || arg == "-h") {
                std::printf("%s", kUsage);
                return 0;
            }
            if (arg == "--limits") {
                limits = sundrel::options::limits(args.value(arg), arg);
            } else if (arg == "-o") {
                output = args.value(arg);
            } else if (!arg.empty() && arg[0] == '-') {
                return usageError("unknown option '" + arg + "'");
            } else if (input.empty()) {
                input = arg;
            } else {
                return usageError("one recording at a time");
            }
        }
    } catch (const sundrel::options::OptionError& error) {
        return usageError(error.what());
    }
    if (input.empty()) {
        return usageError("no recording given");
    }
    // The program's tools hold the limits to the ribbon's range.
    const sundrel::analysis::ThresholdCheck check = sundrel::analysis::checkThresholdValues(limits);
    if (check.rejectedBand) {
        std::fprintf(stderr, "sundrel-report: %s\n",
                     sundrel::analysis::thresholdRejectionText(*check.rejectedBand));
        return 2;
    }

    const auto& t = check.values;
    const sundrel::analysis::PairResult pair = sundrel::analysis::PairAnalysis().analyse(input, t);
    const sundrel::analysis::RailFiles& files = pair.files;
    const int first = pair.rails[0].result;
    if (first != KESTOVA_OK) {
        std::fprintf(stderr, "sundrel-report: %s could not be analysed (%d)\n", input.c_str(),
                     first);
        return 1;
    }
    if (!files.other) {
        std::fprintf(stderr, "sundrel-report: %s; the report has one rail\n",
                     files.missingOther == input ? "the file name has no _left or _right"
                                                 : ("no file " + files.missingOther).c_str());
    } else if (pair.rails[1].result != KESTOVA_OK) {
        std::fprintf(stderr,
                     "sundrel-report: %s could not be analysed (%d); the report has one rail\n",
                     files.other->c_str(), pair.rails[1].result);
    }

    const AnalysisInfoBlock info = pair.lastInfo();
    const auto content = sundrel::analysis::buildReportContent(info, t, pair.detailTable());
    if (output.empty()) {
        output = sundrel::analysis::reportPath(info);
    }
    const sundrel::analysis::ReportTemplate found = sundrel::analysis::findReportTemplate();
    std::string error;
    if (found.path.empty()) {
        error = sundrel::analysis::missingTemplateText(found.searched);
    }
    if (!error.empty() || !sundrel::analysis::writeReport(content, found.path, output, error)) {
        std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
