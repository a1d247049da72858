/*
 * Finds the report template and fills it. The search tries a list of candidate paths in order and
 * takes the first regular file, and the list is kept so a failure can name every place tried.
 * writeReport loads the template, applies a ReportContent's merges, texts and failing fills to
 * sheet 0 and to any extra sheets the template has, then saves to the output path.
 * writeWorkbookFile writes workbook bytes that were produced elsewhere, and pairReportContent
 * gathers the content of a pair analysis before a write.
 */
#include "report/report_writer.h"

#include "report/detail_table.h"
#include "report/run_tables.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/xlsx_book.h"
#include "platform/xlsx_sheet.h"

namespace sundrel::report {

// Order: the working folder's Demo copy, then share/sundrel/Demo under the program folder and up
// to three of its parents, then the installed path. For /opt/app/bin the four program-based
// entries lie under /opt/app/bin, /opt/app, /opt and /. After normalisation a later duplicate is
// dropped, so the first position is kept.
std::vector<std::string> reportTemplatePlaces(const std::string& workingFolder,
                                              const std::string& programFolder) {
    namespace fs = std::filesystem;
    std::vector<fs::path> places{fs::path(workingFolder) / "Demo" / "report.xlsx"};
    if (!programFolder.empty()) {
        fs::path folder = fs::path(programFolder).lexically_normal();
        for (int up = 0; up <= 3; ++up) {
            places.push_back(folder / "share" / "sundrel" / "Demo" / "report.xlsx");
            if (!folder.has_relative_path()) {
                break;  // the root has no parent
            }
            folder = folder.parent_path();
        }
    }
    places.emplace_back(SUNDREL_INSTALLED_TEMPLATE);
    std::vector<std::string> texts;
    for (const fs::path& place : places) {
        const std::string text = place.lexically_normal().string();
        if (std::find(texts.begin(), texts.end(), text) == texts.end()) {
            texts.push_back(text);
        }
    }
    return texts;
}

// Reading /proc/self/exe is specific to Linux. If it fails, the path is empty, so the parent is
// empty too and the program-folder candidates are skipped. found.path stays empty when no
// candidate exists.
ReportTemplate findReportTemplate() {
    namespace fs = std::filesystem;
    std::error_code ignored;
    const fs::path working = fs::current_path(ignored);
    const fs::path program = fs::read_symlink("/proc/self/exe", ignored);
    ReportTemplate found;
    found.searched = reportTemplatePlaces(working.string(), program.parent_path().string());
    for (const std::string& place : found.searched) {
        if (fs::is_regular_file(place, ignored)) {
            found.path = place;
            break;
        }
    }
    return found;
}

// Lists every searched path, joined by the enumeration comma.
std::string missingTemplateText(const std::vector<std::string>& searched) {
    std::string text = "找不到报表模板 report.xlsx，查找过：";
    for (std::size_t i = 0; i < searched.size(); ++i) {
        text += (i == 0 ? "" : "、") + searched[i];
    }
    return text;
}

// Builds <folder>/Report/<name><extension>; the Report folder itself is created in writeReport.
std::string reportPath(const AnalysisInfoBlock& info, const std::string& folder,
                       const std::string& extension) {
    return (std::filesystem::path(folder) / "Report" / reportFileName(info, extension)).string();
}

bool writeReport(const ReportContent& content, const std::string& templatePath,
                 const std::string& outputPath, std::string& error) {
    platform::XlsxBook book;
    // An empty template path is treated as a failed load.
    if (templatePath.empty() || !book.load(templatePath)) {
        error = "无法读取报表模板 " + templatePath;
        if (book.loadError() == platform::XlsxLoadError::TooLarge) {
            // Shifting by 20 gives whole mebibytes, rounded down.
            error += "：解压后超过 " + std::to_string(platform::kXlsxMaxPartBytes >> 20) +
                     " MB 的部件或合计超过 " + std::to_string(platform::kXlsxMaxBookBytes >> 20) +
                     " MB，模板可能已损坏";
        }
        return false;
    }
    // Merges are applied before texts. If sheet 0 is missing, nothing goes to it but the book is
    // still saved.
    if (platform::XlsxSheet* sheet = book.sheet(0)) {
        for (const CellRange& range : content.merges) {
            sheet->merge(range.firstRow, range.lastRow, range.firstColumn, range.lastColumn);
        }
        for (const CellWrite& write : content.writes) {
            sheet->writeText(write.row, write.column, write.text);
        }
        for (const CellPosition& cell : content.failing) {
            // A template without cell formats gets no colours; the texts stand.
            book.setCellFill(*sheet, cell.row, cell.column, analysis::kFailingSectionColour);
        }
    }
    for (const SheetContent& more : content.moreSheets) {
        // An older template without the sheet still gives the main report.
        if (platform::XlsxSheet* sheet = book.sheet(more.sheet)) {
            for (const CellWrite& write : more.writes) {
                sheet->writeText(write.row, write.column, write.text);
            }
            for (const CellPosition& cell : more.failing) {
                book.setCellFill(*sheet, cell.row, cell.column, analysis::kFailingSectionColour);
            }
        }
    }
    // Failing to create the folder is reported as a failed save.
    const std::filesystem::path output(outputPath);
    std::error_code failed;
    if (output.has_parent_path()) {
        std::filesystem::create_directories(output.parent_path(), failed);
    }
    if (failed || !book.save(outputPath)) {
        error = "无法保存报表 " + outputPath;
        return false;
    }
    return true;
}

// A nullopt means the workbook could not be built, which is reported before any file is touched.
bool writeWorkbookFile(const std::optional<std::string>& bytes, const std::string& path,
                       std::string& error) {
    if (!bytes) {
        error = "工作簿无法生成";
        return false;
    }
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) {
        std::filesystem::create_directories(folder, ignored);
    }
    if (!platform::replaceFileAtomically(path, *bytes)) {
        error = "无法写入 " + path;
        return false;
    }
    return true;
}

// Takes the header from the pair's last info block. Sheets 1 and 2 always come from the
// assessment, and sheet 3 only when a comparison is given.
ReportContent pairReportContent(const analysis::PairResult& pair,
                                const assessment::PairAssessment& assessment,
                                const runs::RunComparison* comparison) {
    auto content = buildReportContent(pair.lastInfo(), pair.thresholds, detailTable(pair));
    addAssessmentSheets(content, assessment);
    if (comparison != nullptr) {
        addComparisonSheet(content, *comparison);
    }
    return content;
}

// Searches for the template on every call; a missing template is reported with the full search
// list.
bool writeFromFoundTemplate(const ReportContent& content, const std::string& outputPath,
                            std::string& error) {
    const ReportTemplate found = findReportTemplate();
    if (found.path.empty()) {
        error = missingTemplateText(found.searched);
        return false;
    }
    return writeReport(content, found.path, outputPath, error);
}

}  // namespace sundrel::report
