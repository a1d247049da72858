/*
 * Builds the acceptance sheet of two stored runs over the requested range and writes it to the
 * places a SheetRequest names: a CSV file in a folder, JSON on stdout, a PDF rendered through Qt,
 * and a workbook. Destinations are tried in that order, and the first one that fails ends the call
 * with status 1 and a message on stderr, so the ones after it are not written. With no destination
 * named, the CSV table goes to stdout instead.
 */
#include "sheet_command.h"

#include <QGuiApplication>
#include <cstdio>
#include <filesystem>

#include "platform/atomic_file.h"
#include "report/acceptance_sheet_report.h"
#include "report/report_writer.h"

namespace sundrel::report_tool {

int writeAcceptanceSheet(const SheetRequest& request, const runs::StoredRun& first,
                         const runs::StoredRun& second, int argc, char** argv) {
    // The run that started earlier becomes the before run; with equal start times, first stays the
    // before run.
    const bool inOrder = first.startTime <= second.startTime;
    const runs::AcceptanceSheet sheet =
        runs::acceptanceSheet(inOrder ? first : second, inOrder ? second : first, request.fromM,
                              request.toM, request.people);
    // No rows means the after run has no section in the range; the message prints the sheet's own
    // fromM and toM.
    if (sheet.rows.empty()) {
        std::fprintf(stderr,
                     "sundrel-report: the run after grinding has no section in %.2f..%.2f m\n",
                     sheet.fromM, sheet.toM);
        return 1;
    }
    // Header table, a newline, then the row table; this one text feeds both the CSV file and the
    // plain stdout fallback.
    const std::string table = report::csvText(report::sheetHeaderTable(sheet)) + "\n" +
                              report::csvText(report::sheetTable(sheet).text);
    if (!request.csvFolder.empty()) {
        // A failure to create the folder is ignored here and shows up as a failed write of the
        // file just below.
        std::error_code ignored;
        std::filesystem::create_directories(request.csvFolder, ignored);
        const std::string path =
            (std::filesystem::path(request.csvFolder) / "acceptance_sheet.csv").string();
        if (!platform::replaceFileAtomically(path, table)) {
            std::fprintf(stderr, "sundrel-report: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (request.json) {
        std::printf("%s\n", report::sheetJson(sheet).c_str());
    }
    if (!request.pdf.empty()) {
        // Qt needs a platform plugin before QGuiApplication is built; offscreen lets the PDF
        // render without a display, unless the caller already chose a platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        QGuiApplication application(argc, argv);
        std::string error;
        if (!report::writeSheetPdf(sheet, request.pdf, error)) {
            std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
            return 1;
        }
        // The path is echoed only when stdout does not already carry the JSON, so JSON output
        // stays parseable on its own.
        if (!request.json) {
            std::printf("%s\n", request.pdf.c_str());
        }
    }
    if (!request.workbook.empty()) {
        std::string error;
        if (!report::writeWorkbookFile(report::sheetWorkbook(sheet), request.workbook, error)) {
            std::fprintf(stderr, "sundrel-report: %s\n", error.c_str());
            return 1;
        }
        if (!request.json) {
            std::printf("%s\n", request.workbook.c_str());
        }
    }
    if (request.csvFolder.empty() && !request.json && request.pdf.empty() &&
        request.workbook.empty()) {
        std::fputs(table.c_str(), stdout);
    }
    return 0;
}

}  // namespace sundrel::report_tool
