// The printed report of a pair of 10 km recordings: the PDF written from the
// analysed and judged pair (the analysis itself is analyse_bench's).
//
//   build/release/bench/pdf_report_bench
#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "assessment/rail_assessment.h"
#include "best_time.h"
#include "report/pdf_report.h"
#include "synth/recording_synth.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    namespace fs = std::filesystem;
    using namespace sundrel;
    const fs::path folder = fs::temp_directory_path() / "pdf-report-bench";
    fs::remove_all(folder);
    fs::create_directories(folder);

    // Corrugation on both rails fails sections and gives stretches to list.
    synth::RecordingPlan plan;
    plan.lengthM = 10000;
    plan.startTime = "20261210000000";
    plan.left.corrugations = {{60.0, 0.05}, {250.0, 0.08}};
    plan.right.corrugations = {{450.0, 0.07}};
    const auto files = synth::writeRecordingPair(plan, folder.string());

    analysis::PairAnalysis analysis;
    const analysis::PairResult pair = analysis.analyse(files.leftPath, {0.1, 0.1, 0.1, 0.1});
    const assessment::PairAssessment assessment =
        analysis::assessPair(pair, assessment::defaultAcceptanceSettings());
    const std::string output = (folder / "report.pdf").string();
    std::string error;
    bool written = true;
    const double ms = bench::bestMs(
        [&] { written = report::writePdfReport(pair, assessment, output, error) && written; });
    if (!written) {
        std::fprintf(stderr, "pdf_report_bench: %s\n", error.c_str());
        return 1;
    }
    std::printf("PDF report of a 10 km pair: %.0f ms, %.2f MB\n", ms,
                static_cast<double>(fs::file_size(output)) / 1e6);
    fs::remove_all(folder);
    return 0;
}
