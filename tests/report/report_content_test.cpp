/*
 * Checks buildReportContent, which turns an analysis info block, thresholds and a DetailTable into
 * cell writes, merged ranges and failing-cell positions for a workbook. It also checks the
 * acceptance and stretch tables made from a PairAssessment, the extra sheets that
 * addAssessmentSheets adds, and reportFileName. The report places the detail table two rows lower,
 * so table row t is written to report row t + 2, and the info block sits on row 1. Cells replays
 * the list of writes into a map so that a test can read the final text of any cell.
 */
#include "report/report_content.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "core/number_text.h"
#include "recording/km_post.h"
#include "report/assessment_tables.h"
#include "test_support/section_records.h"

namespace sundrel::report {
namespace {

using analysis::bandName;
using testing::sections;

// The text written into a cell (the last write wins), and whether any was.
struct Cells {
    std::map<std::pair<int, int>, std::string> texts;
    std::string operator()(int row, int column) const {
        const auto found = texts.find({row, column});
        // A cell that was never written reads as an empty string, the same as one written empty;
        // use texts.count to tell the two apart.
        return found == texts.end() ? std::string() : found->second;
    }
};

Cells cells(const ReportContent& report) {
    Cells result;
    for (const CellWrite& write : report.writes) {
        // Writes are replayed in order, so a later write to the same cell replaces an earlier one.
        result.texts[{write.row, write.column}] = write.text;
    }
    return result;
}

TEST(ReportContent, TwelveSectionsGiveThirteenMergedPairs) {
    DetailTable table;
    const auto left = sections(1, 12);
    const auto right = sections(2, 12);
    table.fill(left.data(), left.size());
    table.fill(right.data(), right.size());
    AnalysisInfoBlock info{};
    std::strcpy(info.lineName, "line");
    std::strcpy(info.startTime, "20261210223000");
    info.forward = 1;
    info.startPosition = 35200.0;
    info.endPosition = 36400.0;
    const ReportContent report = buildReportContent(info, {0.1, 0.2, 0.3, 0.4}, table);

    // One merge for each two table rows from row 2, rounding up, gives (27 - 2 + 1) / 2 = 13 here.
    // The last merge, rows 28 and 29, reaches one row past the table's empty last row.
    ASSERT_EQ(report.merges.size(), 13u);
    EXPECT_EQ(report.merges.front(), (CellRange{4, 5, 0, 0}));   // A5:A6
    EXPECT_EQ(report.merges.back(), (CellRange{28, 29, 0, 0}));  // A29:A30
    const Cells cell = cells(report);
    auto written = [&](int row, int column) { return cell.texts.count({row, column}); };
    EXPECT_EQ(cell(1, 1), "line");
    EXPECT_EQ(cell(1, 4), "前进");
    // The positions 35200.0 and 36400.0 metres are shown as kilometres plus metres.
    EXPECT_EQ(cell(1, 6), "35km+200m--->36km+400m");
    EXPECT_EQ(cell(1, 15), "20261210223000");
    EXPECT_EQ(cell(2, 2), "30-100mm【阈值:0.100mm】");
    EXPECT_EQ(cell(2, 11), "1000-3000mm【阈值:0.400mm】");
    EXPECT_EQ(cell(4, 0), "0+0-->0+100");
    EXPECT_EQ(cell(26, 0), "0+1100-->0+1200");
    EXPECT_EQ(cell(28, 0), "");  // the table's empty last row
    EXPECT_EQ(cell(4, 1), "左轨");
    EXPECT_EQ(cell(27, 13), "-");  // table row 25, the last right row
    EXPECT_EQ(written(5, 0), 0u);  // column A is written only through merges
    EXPECT_EQ(written(29, 1), 0u);
    EXPECT_EQ(cell(5, 6), "0.100");  // peak-to-peak with three decimals

    // Every failing table cell, and no other, is coloured two rows lower.
    std::vector<CellPosition> expected;
    for (int t = 0; t < table.rowCount(); ++t) {
        for (int c = 0; c < DetailTable::kColumns; ++c) {
            if (table.failing(t, c)) {
                expected.push_back({t + 2, c});
            }
        }
    }
    // Ratios above 5 begin at section 5, which has three failing bands. Sections 6 to 11 fail in
    // all four bands, and each band has three columns on two rails, giving 2 × (3 + 24) × 3 = 162.
    ASSERT_EQ(expected.size(), 2u * (3u + 6u * 4u) * 3u);  // sections 5 (three bands) to 11
    EXPECT_EQ(report.failing, expected);
    // Table row 12 is left section 5, and column 5 is 2 + 3 × 1, the first column of the band at
    // index 1. Since ratio 5.0 is not above the limit, this is the first marked cell.
    EXPECT_EQ(report.failing.front(), (CellPosition{14, 5}));  // table row 12, section 5, band 2
}

// A judged pair made by hand: each band of each rail passes, fails or is
// not judged, and each rail has stretches of its own severity.
assessment::PairAssessment judgedPair() {
    assessment::PairAssessment pair;
    pair.settings = assessment::defaultAcceptanceSettings();
    // Each band copies its run verdict into two sections, so a failing band fails the run and both
    // sections. An unjudged band gets a limit of 0.
    const auto band = [](bool judged, bool passes) {
        assessment::BandAssessment b;
        b.run.judged = judged;
        b.run.passes = passes;
        b.run.limitMm = judged ? 0.02 : 0;
        b.sections = {b.run, b.run};
        return b;
    };
    const auto stretch = [](std::size_t b, double start, double end, double severity) {
        // The length is end minus start; the severity in the last field decides the sort order in
        // stretchTable.
        return assessment::GrindStretch{b, start, end, end - start, 0.1, severity};
    };
    assessment::RailAssessment left;
    left.side = recording::RailSide::Left;
    left.sectionRanges = {"1+0-->1+100", "1+100-->1+200"};
    left.bands = {band(true, false), band(true, true), band(true, false), band(false, true)};
    left.stretches = {stretch(0, 1010.5, 1060.25, 3), stretch(2, 1150, 1190, 0.5)};
    assessment::RailAssessment right = left;
    right.side = recording::RailSide::Right;
    right.bands = {band(true, true), band(true, false), band(false, true), band(true, true)};
    right.stretches = {stretch(1, 1020, 1030.75, 1.5)};
    pair.rails = {left, right};
    return pair;
}

TEST(AssessmentTables, VerdictsAreMarkedFromTheJudgementNotTheirText) {
    const assessment::PairAssessment pair = judgedPair();
    // Rows after the header: left bands 1-4, right bands 1-4.
    const std::vector<bool> failingRows = {false, true, false, true, false,
                                           false, true, false, false};
    for (const VerdictTable& table : {acceptanceTable(pair), acceptanceTable(pair, 1)}) {
        ASSERT_EQ(table.text.size(), failingRows.size());
        for (std::size_t r = 0; r < table.text.size(); ++r) {
            const std::size_t last = table.text[r].size() - 1;
            EXPECT_EQ(table.failing(r, last), failingRows[r]) << r;
            EXPECT_EQ(table.text[r][last] == "不合格", failingRows[r]) << r;
            for (std::size_t c = 0; c < last; ++c) {
                EXPECT_FALSE(table.failing(r, c)) << r << "," << c;
            }
        }
        // A row one past the end of the table must read as not failing instead of going out of
        // range.
        EXPECT_FALSE(table.failing(failingRows.size(), 6));
    }
    // The run and both sections of each failing band.
    const VerdictTable sections = sectionAcceptanceTable(pair);
    std::size_t failing = 0;
    for (std::size_t r = 0; r < sections.text.size(); ++r) {
        failing += sections.failing(r, 7) ? 1 : 0;
        EXPECT_EQ(sections.failing(r, 7), sections.text[r][7] == "不合格") << r;
    }
    // Three failing bands, each with a run row and two section rows, give 3 × 3 = 9 marked
    // verdicts.
    EXPECT_EQ(failing, 3u * 3u);

    // The workbook marks the same cells: the verdicts of the failing rows.
    ReportContent report;
    addAssessmentSheets(report, pair);
    ASSERT_FALSE(report.moreSheets.empty());
    const SheetContent& sheet = report.moreSheets[0];
    std::size_t marked = 0;
    for (const CellPosition& cell : sheet.failing) {
        const auto text = std::find_if(
            sheet.writes.begin(), sheet.writes.end(),
            [&](const CellWrite& w) { return w.row == cell.row && w.column == cell.column; });
        ASSERT_NE(text, sheet.writes.end());
        EXPECT_EQ(text->text, "不合格");
        ++marked;
    }
    EXPECT_EQ(marked, 3u + 9u);  // the run's table and the sections' table
}

TEST(AssessmentTables, StretchRowsCarryTheMetresOfTheTablesRows) {
    const assessment::PairAssessment pair = judgedPair();
    const TextTable table = stretchTable(pair);
    const std::vector<StretchRow> rows = stretchRows(pair);
    // The table has one header row more than stretchRows has entries.
    ASSERT_EQ(rows.size() + 1, table.size());
    // The most severe first, whichever rail.
    const std::vector<std::pair<recording::RailSide, double>> expected = {
        {recording::RailSide::Left, 1010.5},
        {recording::RailSide::Right, 1020},
        {recording::RailSide::Left, 1150}};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].side, expected[i].first) << i;
        EXPECT_EQ(rows[i].stretch.startM, expected[i].second) << i;
        EXPECT_EQ(table[i + 1][0], railName(rows[i].side)) << i;
        EXPECT_EQ(table[i + 1][1], bandName(rows[i].stretch.band)) << i;
        EXPECT_EQ(table[i + 1][2], recording::kmPostText(rows[i].stretch.startM)) << i;
        EXPECT_EQ(table[i + 1][5], core::fixedText(rows[i].stretch.endM, 2)) << i;
    }
}

TEST(ReportContent, BeforeAnyAnalysis) {
    const ReportContent report = buildReportContent(AnalysisInfoBlock{}, {}, DetailTable{});
    // Default thresholds and an empty table still give the 25-row layout, so (25 - 2 + 1) / 2
    // rounds to 12 merges.
    EXPECT_EQ(report.merges.size(), 12u);  // A5:A6 .. A27:A28 of the 25-row table
    const Cells cell = cells(report);
    EXPECT_EQ(cell(1, 4), "后退");
    EXPECT_EQ(cell(1, 6), "0km+0m--->0km+0m");
    EXPECT_EQ(reportFileName(AnalysisInfoBlock{}), "default.xlsx");
}

TEST(ReportFileName, IsTheStartTimeAndStaysInItsFolder) {
    AnalysisInfoBlock info{};
    std::strcpy(info.startTime, "20261210223000");
    EXPECT_EQ(reportFileName(info), "20261210223000.xlsx");
    EXPECT_EQ(reportFileName(info, ".pdf"), "20261210223000.pdf");
    std::strcpy(info.startTime, "../../etc/passwd");
    // Slashes become underscores and so does the leading dot, so the name cannot leave the
    // report's folder.
    EXPECT_EQ(reportFileName(info), "_._.._etc_passwd.xlsx");
    // All but the last byte are filled, so the zero-initialised text stays terminated.
    std::memset(info.startTime, '7', sizeof info.startTime - 1);
    // The name is cut to 243 characters before the 5-character .xlsx suffix.
    EXPECT_EQ(reportFileName(info).size(), 243u + 5u);
}

}  // namespace
}  // namespace sundrel::report
