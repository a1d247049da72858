/*
 * Builds the acceptance sheet of one grinding job in three forms: a JSON text, an xlsx workbook
 * and a PDF. sheetHeaderTable turns the sheet into label/value lines, and sheetTable turns it into
 * a verdict table with one row per sheet row. The workbook and the PDF lay out the same sequence
 * from these two: title, header lines, table, ground lengths, overall verdict, then one signature
 * line per role. The JSON writes the raw values instead. rowVerdict is shared by the table and the
 * JSON, so a row reads the same verdict in every form. The PDF is laid out by compose, which
 * writePdfPages calls with the pages to fill.
 */
#include "report/acceptance_sheet_report.h"

#include "analysis/analysis_rules.h"
#include "assessment/acceptance_presets.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "platform/json_writer.h"
#include "platform/xlsx_tables.h"
#include "report/report_pages.h"
#include "report_json.h"

namespace sundrel::report {
namespace {

using core::fixedText;

// An absent measurement prints as 未覆盖 rather than as a number, so it cannot be read as zero.
std::string valueText(const std::optional<double>& value, int decimals) {
    return value ? fixedText(*value, decimals) : "未覆盖";
}

// The limit is checked before the row's own flags. A band whose limit is not above zero (including
// 0, a negative value or NaN, since the test is a negated greater-than) is 未评判 even when the row
// was judged. A band with a positive limit but an unjudged row is 未覆盖.
std::string rowVerdict(const runs::SheetRow& row, const assessment::AcceptanceSettings& settings) {
    if (!(settings.limitMm[row.band] > 0)) {
        return "未评判";
    }
    if (!row.judged) {
        return "未覆盖";
    }
    return row.passes ? "合格" : "不合格";
}

// Shared by the header lines and the PDF's title, so both show the start time in the same form.
std::string dateText(const std::string& startTime) {
    return analysis::startTimeText(startTime, 8);
}

// Each role gets one signature line, in this order, in both the PDF and the workbook.
constexpr const char* kSignatures[] = {"打磨单位负责人", "作业班组负责人", "验收人"};

// Rails follow the iteration order of groundM and are separated by four spaces, each length with
// one decimal, e.g. "左轨打磨长度：123.4 m    右轨打磨长度：120.0 m". An empty groundM gives an empty string.
std::string lengthsText(const runs::AcceptanceSheet& sheet) {
    std::string text;
    for (const auto& [side, metres] : sheet.groundM) {
        text += (text.empty() ? "" : "    ") + std::string(railName(side)) + "打磨长度：" +
                fixedText(metres, 1) + " m";
    }
    return text;
}

std::string sheetVerdictText(const runs::AcceptanceSheet& sheet) {
    return std::string("验收结论：") + (sheet.passes ? "合格" : "不合格");
}

QString qtext(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

// The sheet's pages: the title, the header, the table, the lengths and the
// verdict, then the lines to sign.
void compose(ReportPages& pages, const runs::AcceptanceSheet& sheet) {
    // The fonts are built on the first call only and reused for every later sheet.
    static const QFont title = reportFont(150, true);
    static const QFont body = reportFont(90);
    static const QFont small = reportFont(80);
    placeText(pages, core::uiText("钢轨打磨作业质量验收表"), title, 10);
    for (const auto& line : sheetHeaderTable(sheet)) {
        placeText(pages, qtext(line[0] + "：" + line[1]), body, 2);
    }
    const VerdictTable texts = sheetTable(sheet);
    pages.place(6, 0);
    // The failing predicate is passed so that the table can mark failing verdict cells. The table
    // is fitted and placed with the same small font, so the fitted widths match what is drawn.
    placeTable(pages,
               fittedTable(
                   pages, texts.text,
                   [&](std::size_t r, std::size_t c) { return texts.failing(r, c); }, small),
               small);
    placeText(pages, qtext(lengthsText(sheet)), body, 4);
    placeText(pages, qtext(sheetVerdictText(sheet)), reportFont(110, true), 24);
    for (const char* role : kSignatures) {
        placeText(pages,
                  core::uiText("%1（签字）：____________________    日期：____________")
                      .arg(core::uiText(role)),
                  body, 18);
    }
}

}  // namespace

TextTable sheetHeaderTable(const runs::AcceptanceSheet& sheet) {
    const chainage::ChainageTable& posts = sheet.chainage;
    return {
        {"线路", sheet.line},
        {"运行方向", sheet.forward ? "前进" : "后退"},
        {"作业里程", posts.postText(sheet.fromM) + " -- " + posts.postText(sheet.toM)},
        {"打磨前测量", dateText(sheet.beforeTime)},
        {"打磨后测量", dateText(sheet.afterTime)},
        {"打磨单位", sheet.people.unit},
        {"作业班组", sheet.people.crew},
        {"验收人", sheet.people.inspector},
        {"评判", assessment::judgedByText(sheet.settings) + "，允许超限比例 " +
                     fixedText(sheet.settings.allowedSharePercent, 1) + "%"},
    };
}

// The header row is seeded with a false flag, so that failingRows[i] always describes text[i]. The
// limit cell is left empty where rowVerdict says 未评判. Only judged rows that fail are flagged, and
// VerdictTable::failing then marks just their last (verdict) column.
VerdictTable sheetTable(const runs::AcceptanceSheet& sheet) {
    VerdictTable table = {{{"钢轨", "区段", "波段", "限值(mm)", "打磨前(mm)", "打磨后(mm)",
                            "打磨后超限比例(%)", "判定"}},
                          {false}};
    for (const runs::SheetRow& row : sheet.rows) {
        const double limit = sheet.settings.limitMm[row.band];
        table.text.push_back({railName(row.side), row.range, analysis::bandName(row.band),
                              limit > 0 ? fixedText(limit, 3) : "", valueText(row.beforeMm, 3),
                              valueText(row.afterMm, 3),
                              row.afterSharePercent ? fixedText(*row.afterSharePercent, 2) : "",
                              rowVerdict(row, sheet.settings)});
        table.failingRows.push_back(row.judged && !row.passes);
    }
    return table;
}

// Keeps both the raw metres and the post text of each end. Millimetre values get four decimals
// here, against three in the table.
std::string sheetJson(const runs::AcceptanceSheet& sheet) {
    platform::JsonWriter json;
    json.beginObject()
        .textField("line", sheet.line)
        .textField("direction", sheet.forward ? "前进" : "后退")
        .fixedField("from_m", sheet.fromM, 2)
        .fixedField("to_m", sheet.toM, 2)
        .textField("from", sheet.chainage.postText(sheet.fromM))
        .textField("to", sheet.chainage.postText(sheet.toM))
        .textField("before", sheet.beforeTime)
        .textField("after", sheet.afterTime)
        .textField("unit", sheet.people.unit)
        .textField("crew", sheet.people.crew)
        .textField("inspector", sheet.people.inspector)
        .textField("judged_by", assessment::judgedByText(sheet.settings))
        .key("passes")
        .boolean(sheet.passes)
        .beginArray("ground_m");
    for (const auto& [side, metres] : sheet.groundM) {
        json.beginObject()
            .textField("rail", jsonRailKey(side))
            .fixedField("length_m", metres, 1)
            .endObject();
    }
    // The ground_m array must be closed before the rows array is opened, since the writer nests in
    // call order.
    json.endArray().beginArray("rows");
    for (const runs::SheetRow& row : sheet.rows) {
        json.beginObject()
            .textField("rail", jsonRailKey(row.side))
            .textField("section", row.range)
            .textField("band", analysis::bandName(row.band))
            .fixedField("before_mm", row.beforeMm, 4)
            .fixedField("after_mm", row.afterMm, 4)
            .fixedField("after_share_percent", row.afterSharePercent, 3)
            .textField("verdict", rowVerdict(row, sheet.settings))
            .endObject();
    }
    json.endArray().textField("inversion_note", sheet.inversionNote).endObject();
    return json.take();
}

// Workbook rows: row 0 is the title, then the header lines, a blank row and the table. With the
// nine header lines, the blank row is 10 and first is 11. Table row r lands at 11 + r, so a
// failing verdict in table row 3 marks cell (14, 7). headerRows holds the title row and the
// table's header row.
std::optional<std::string> sheetWorkbook(const runs::AcceptanceSheet& sheet) {
    platform::XlsxTableSheet page{"验收单", {{"钢轨打磨作业质量验收表"}}, {0}, {}};
    for (const auto& line : sheetHeaderTable(sheet)) {
        page.rows.push_back(line);
    }
    page.rows.emplace_back();
    const VerdictTable table = sheetTable(sheet);
    const std::size_t first = page.rows.size();
    page.headerRows.push_back(first);
    for (std::size_t r = 0; r < table.text.size(); ++r) {
        for (std::size_t c = 0; c < table.text[r].size(); ++c) {
            if (table.failing(r, c)) {
                page.failing.emplace_back(first + r, c);
            }
        }
        page.rows.push_back(table.text[r]);
    }
    page.rows.emplace_back();
    page.rows.push_back({lengthsText(sheet)});
    page.rows.push_back({sheetVerdictText(sheet)});
    for (const char* role : kSignatures) {
        // Four cells: the role label, an empty cell to sign in, the date label and an empty cell
        // for the date.
        page.rows.push_back({std::string(role) + "（签字）", "", "日期", ""});
    }
    return platform::tablesWorkbook({page});
}

bool writeSheetPdf(const runs::AcceptanceSheet& sheet, const std::string& path,
                   std::string& error) {
    // The line name plus the after-grinding measurement date, used both in the document title and
    // as the second argument to writePdfPages.
    const QString name = qtext(sheet.line + " " + dateText(sheet.afterTime));
    return writePdfPages(
        core::uiText("钢轨打磨作业质量验收表 ") + name, name,
        [&](ReportPages& pages) { compose(pages, sheet); }, path, error);
}

}  // namespace sundrel::report
