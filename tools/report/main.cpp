// sundrel-report: writes the spreadsheet report of a recording pair without
// the program, for crews that process many runs.
//
//   sundrel-report [--limits T1,T2,T3,T4] [--config FILE] [-o OUT.xlsx]
//                  [--csv DIR] [--json] FILE.raw
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/assessment_tables.h"
#include "analysis/rail_assessment.h"
#include "core/settings_file.h"

#include "analysis/analysis_rules.h"
#include "analysis/pair_analysis.h"
#include "analysis/report_content.h"
#include "analysis/report_writer.h"
#include "kestova/kestova.h"
#include "options/argument_cursor.h"

namespace {

constexpr const char* kUsage =
    "usage: sundrel-report [--limits T1,T2,T3,T4] [--config FILE] [-o OUT.xlsx]\n"
    "                      [--csv DIR] [--json] FILE.raw\n"
    "  Analyses FILE.raw and the other rail's file of the same run, judges both\n"
    "  for acceptance and computes their roughness spectra, and writes the\n"
    "  report (default Report/<start time>.xlsx) from the template\n"
    "  Demo/report.xlsx of the working folder or the one installed with the program.\n"
    "  --limits  peak-to-peak limits of the four bands, mm, each 0.001..1 (0.1)\n"
    "  --config  settings whose [ACCEPTANCE_PARA] judge the acceptance\n"
    "            (./config.ini when there is one, else the defaults)\n"
    "  --csv     writes sections.csv, acceptance.csv, stretches.csv and\n"
    "            spectrum.csv into DIR (UTF-8, a header row each)\n"
    "  --json    prints the results as one JSON document\n"
    "  With --csv or --json the workbook is written only when -o names it.\n";

// The acceptance settings of a config.ini, or the defaults without one.
sundrel::analysis::AcceptanceSettings acceptanceFrom(const std::string& config) {
    sundrel::core::SettingsRecord settings{};
    sundrel::core::setAcceptanceDefaults(settings);
    if (!config.empty() && std::filesystem::exists(config)) {
        sundrel::core::loadSettings(settings, config);
    }
    return sundrel::analysis::acceptanceSettingsOf(settings);
}

bool writeText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    return static_cast<bool>(out);
}

int usageError(const std::string& message) {
    std::fprintf(stderr, "sundrel-report: %s\n%s", message.c_str(), kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    sundrel::analysis::Thresholds limits = {0.1, 0.1, 0.1, 0.1};
    std::string output;
    std::string input;
    std::string config = sundrel::core::kConfigPath;
    std::string csvFolder;
    bool json = false;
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
            } else if (arg == "--config") {
                config = args.value(arg);
            } else if (arg == "--csv") {
                csvFolder = args.value(arg);
            } else if (arg == "--json") {
                json = true;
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
    const sundrel::analysis::AcceptanceSettings acceptance = acceptanceFrom(config);
    if (const auto problem = sundrel::analysis::acceptanceSettingsProblem(acceptance)) {
        std::fprintf(stderr, "sundrel-report: %s: %s\n", config.c_str(), problem->c_str());
        return 2;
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
    const sundrel::analysis::PairAssessment assessment =
        sundrel::analysis::assessPair(pair, acceptance);
    if (!csvFolder.empty()) {
        namespace fs = std::filesystem;
        std::error_code ignored;
        fs::create_directories(csvFolder, ignored);
        using sundrel::analysis::csvText;
        const std::pair<const char*, std::string> outputs[] = {
            {"sections.csv", csvText(sundrel::analysis::sectionsTable(pair))},
            {"acceptance.csv", csvText(sundrel::analysis::sectionAcceptanceTable(assessment))},
            {"stretches.csv", csvText(sundrel::analysis::stretchTable(assessment))},
            {"spectrum.csv", csvText(sundrel::analysis::spectrumSectionsTable(assessment))},
        };
        for (const auto& [name, text] : outputs) {
            if (!writeText(fs::path(csvFolder) / name, text)) {
                std::fprintf(stderr, "sundrel-report: cannot write %s\n",
                             (fs::path(csvFolder) / name).c_str());
                return 1;
            }
        }
    }
    if (json) {
        std::printf("%s\n", sundrel::analysis::assessmentJson(assessment, &pair).c_str());
    }
    if ((json || !csvFolder.empty()) && output.empty()) {
        return 0;  // the results went where they were asked for
    }
    auto content = sundrel::analysis::buildReportContent(info, t, pair.detailTable());
    sundrel::analysis::addAssessmentSheets(content, assessment);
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
    if (!json) {
        std::printf("%s\n", output.c_str());
    }
    return 0;
}
