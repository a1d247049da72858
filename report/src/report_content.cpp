/*
 * Collects what a report workbook should receive, as lists of cell writes, merged ranges and cells
 * to mark failing; report_writer applies them to the template. The main sheet gets header cells
 * from the analysis info block, one threshold header per band, and the detail table shifted down
 * two rows, with its row labels merged in pairs. addAssessmentSheets appends sheets 1 and 2 from
 * an assessment, and reportFileName derives an output file name from the start-time field.
 */
#include "report/report_content.h"

#include <utility>

#include "core/number_text.h"
#include "platform/gbk_text.h"
#include "report/assessment_tables.h"

namespace sundrel::report {
namespace {

// N is deduced from the fixed-size array, so readGbkField gets the whole field length; the GBK
// bytes are then converted to UTF-8.
template <std::size_t N>
std::string utf8(const char (&field)[N]) {
    return platform::gbkToUtf8(platform::readGbkField(field, N));
}

constexpr std::size_t kLongestStartTime = 243;

}  // namespace

ReportContent buildReportContent(const AnalysisInfoBlock& info,
                                 const analysis::Thresholds& thresholds, const DetailTable& table) {
    ReportContent report;
    // Only records (row, column, text) in call order; nothing touches a workbook here.
    auto write = [&](int row, int column, std::string text) {
        report.writes.push_back({row, column, std::move(text)});
    };
    write(1, 1, utf8(info.lineName));
    write(1, 9, utf8(info.department));
    write(1, 12, utf8(info.staffName));
    write(1, 15, utf8(info.startTime));
    // Four bands; their headers go in row 2 at columns 2, 5, 8 and 11.
    for (std::size_t band = 0; band < 4; ++band) {
        write(2, 2 + 3 * static_cast<int>(band),
              analysis::bandThresholdHeader(band, thresholds[band]));
    }
    // Any nonzero forward flag counts as forward.
    write(1, 4, analysis::directionText(info.forward != 0));
    write(1, 6, analysis::kilometreRangeText(info.startPosition, info.endPosition));

    const int rows = table.rowCount();
    // Detail rows 0 and 1 are never copied. Detail row t lands on sheet row t + 2.
    if (rows > 2) {
        // Label pairs: for j, sheet rows 4+2j and 5+2j are merged in column 0 and take detail row
        // 2+2j's label. With rows = 7, (7-3)/2 = 2, so j runs 0..2, merging rows 4–5, 6–7 and 8–9
        // with labels from detail rows 2, 4 and 6.
        for (int j = 0; j <= (rows - 3) / 2; ++j) {
            report.merges.push_back({4 + 2 * j, 5 + 2 * j, 0, 0});
            write(4 + 2 * j, 0, table.text(2 + 2 * j, 0));
        }
        // Columns start at 1 because column 0 is filled only by the merged labels above.
        for (int t = 2; t < rows; ++t) {
            for (int c = 1; c < DetailTable::kColumns; ++c) {
                write(t + 2, c, table.text(t, c));
                // Failing marks use the same two-row shift as the text.
                if (table.failing(t, c)) {
                    report.failing.push_back({t + 2, c});
                }
            }
        }
    }
    return report;
}

namespace {

// Writes a table from `row` on; returns the row after it. Failing verdicts
// are marked failing.
int writeTable(SheetContent& sheet, int row, const VerdictTable& table) {
    // Table row r goes to sheet row `row + r` and cell c to column c, unshifted.
    for (std::size_t r = 0; r < table.text.size(); ++r) {
        const std::vector<std::string>& cells = table.text[r];
        for (std::size_t c = 0; c < cells.size(); ++c) {
            sheet.writes.push_back({row, static_cast<int>(c), cells[c]});
            if (table.failing(r, c)) {
                sheet.failing.push_back({row, static_cast<int>(c)});
            }
        }
        ++row;
    }
    return row;
}

// Wraps a plain table with an empty second member and reuses the verdict writer.
int writeTable(SheetContent& sheet, int row, TextTable table) {
    return writeTable(sheet, row, VerdictTable{std::move(table), {}});
}

}  // namespace

// Sheet 1 layout: row 1 holds the allowed share, then the acceptance table from row 2, one line
// per rail with its grind length, and the section and stretch tables, each after a blank row.
// Sheet 2 holds a note in row 1 and the spectrum table from row 2.
void addAssessmentSheets(ReportContent& report, const assessment::PairAssessment& assessment) {
    SheetContent acceptance{1, {}, {}};
    acceptance.writes.push_back(
        {1, 0,
         "允许超限比例：" + core::fixedText(assessment.settings.allowedSharePercent, 1) + "%"});
    int row = writeTable(acceptance, 2, acceptanceTable(assessment));
    for (const assessment::RailAssessment& rail : assessment.rails) {
        acceptance.writes.push_back({row++, 0,
                                     std::string(railName(rail.side)) + "打磨总长度(m)：" +
                                         core::fixedText(rail.grindLengthM, 1)});
    }
    // row + 1 leaves one blank row between blocks.
    row = writeTable(acceptance, row + 1, sectionAcceptanceTable(assessment));
    writeTable(acceptance, row + 1, stretchTable(assessment));
    report.moreSheets.push_back(std::move(acceptance));

    SheetContent spectrum{2, {}, {}};
    spectrum.writes.push_back({1, 0, "粗糙度级：dB，参考值1μm；弦测盲区的数值偏低"});
    writeTable(spectrum, 2, spectrumSectionsTable(assessment));
    report.moreSheets.push_back(std::move(spectrum));
}

// An empty start time gives "default" plus the extension. Otherwise the GBK text is cut, has each
// '/' replaced with '_' so "a/b" becomes "a_b", has a leading '.' replaced, and is converted to
// UTF-8.
std::string reportFileName(const AnalysisInfoBlock& info, const std::string& extension) {
    std::string name(platform::readGbkField(info.startTime, sizeof info.startTime));
    if (name.empty()) {
        return "default" + extension;
    }
    // Cut to the prefix length that gbkPrefixLength allows within kLongestStartTime bytes, before
    // any replacement.
    name.resize(platform::gbkPrefixLength(name, kLongestStartTime));
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    // A leading dot would give a hidden name, or "." and ".." forms.
    if (name.front() == '.') {
        name.front() = '_';
    }
    return platform::gbkToUtf8(name) + extension;
}

}  // namespace sundrel::report
