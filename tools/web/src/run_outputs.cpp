/*
 * Builds a run's PDF or Excel report on request from its stored recording and returns the file's
 * bytes. makeRunOutput loads the run and checks that every recording file still hashes to its
 * stored SHA-256. It analyses the first recording with the stored inversion and limits, applies
 * placeByLibrary, and assesses the result against the run's acceptance. It then writes the report
 * into a temporary folder and reads it back. Each failure becomes a RunOutputResult carrying a
 * refusal to show and a detail to log.
 */
#include "web/run_outputs.h"

#include <QFile>
#include <QTemporaryDir>

#include "analysis/file_digest.h"
#include "analysis/pair_analysis.h"
#include "analysis/pair_assessment.h"
#include "report/pdf_report.h"
#include "report/report_writer.h"
#include "runs/library_placement.h"

namespace sundrel::web {
namespace {

// Fills only refusal and detail. made is set only on the success path of makeRunOutput.
RunOutputResult refused(std::string refusal, std::string detail) {
    RunOutputResult result;
    result.refusal = std::move(refusal);
    result.detail = std::move(detail);
    return result;
}

// Pdf goes to the PDF writer; any other output is written from the pair report content through
// writeFromFoundTemplate.
bool writeOutput(const analysis::PairResult& pair, const assessment::PairAssessment& assessment,
                 RunOutput output, const std::string& path, std::string& error) {
    if (output == RunOutput::Pdf) {
        return report::writePdfReport(pair, assessment, path, error);
    }
    return report::writeFromFoundTemplate(report::pairReportContent(pair, assessment), path, error);
}

}  // namespace

RunOutputResult makeRunOutput(runs::RunLibrary& library, std::int64_t id, RunOutput output) {
    std::string error;
    const auto run = library.load(id, false, &error);
    if (!run) {
        RunOutputResult result = refused("运行库中没有这次运行。", error);
        // An empty error means load found no such run rather than failing to read. The site turns
        // that into 404 instead of 409.
        result.noSuchRun = error.empty();
        return result;
    }
    if (run->rails.empty()) {
        return refused("这次运行没有记录文件，无法生成报告。", "run without rails");
    }
    for (const runs::StoredRail& rail : run->rails) {
        // A run joined from pieces is known by all their digests at once:
        // its first piece alone never matches, so it is refused here too.
        if (analysis::fileSha256(rail.path) != rail.sha256) {
            return refused(
                "这次运行的记录文件不在服务器上、已与入库时不同，或是多段拼接的测量，"
                "无法在此生成报告；请用 sundrel-report 从记录文件生成（拼接的测量用 --join）。",
                "recording missing or changed: " + rail.path);
        }
    }
    // Only the first recording is analysed, after the loop above has checked all of them.
    analysis::PairAnalysis analysis;
    analysis.setInversion({runs::inversionOfName(run->rails.front().inversion), {}, {}});
    analysis::PairResult pair = analysis.analyse(run->rails.front().path, run->limitsMm);
    if (pair.rails[0].result != KESTOVA_OK) {
        return refused("这次运行的记录文件无法分析，无法生成报告。",
                       "analysis failed: " + std::to_string(pair.rails[0].result));
    }
    if (!runs::placeByLibrary(library, pair, error)) {
        return refused("这次运行的里程校正无法应用，无法生成报告。", error);
    }
    const assessment::PairAssessment assessment = analysis::assessPair(pair, run->acceptance);
    // The temporary folder and the report inside it are removed when folder goes out of scope,
    // which is after the bytes have been read.
    QTemporaryDir folder;
    const std::string path =
        folder.filePath(output == RunOutput::Pdf ? "report.pdf" : "report.xlsx").toStdString();
    // A folder that could not be created is reported as a failed report, just like a failed write.
    if (!folder.isValid() || !writeOutput(pair, assessment, output, path, error)) {
        return refused("报告生成失败。", error);
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        return refused("报告生成失败。", "cannot read back the report");
    }
    RunOutputResult result;
    result.made = true;
    result.bytes = file.readAll().toStdString();
    return result;
}

}  // namespace sundrel::web
