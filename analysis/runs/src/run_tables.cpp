/*
 * Turns run comparisons and section histories into text tables, hand-built JSON strings and an
 * extra report sheet. Small helpers format optional numbers. text() leaves a missing value as an
 * empty cell, while json() writes null for a missing or non-finite one. comparisonTable writes a
 * row per section and band, alignmentTable a row per piece, and addComparisonSheet stacks both
 * under a heading line. historyTable and historyJson read a SectionHistory whose values name their
 * run by position in its runs list, not by run id.
 */
#include "runs/run_tables.h"

#include <cmath>
#include <cstdio>

#include "analysis/analysis_rules.h"
#include "analysis/rail_assessment.h"
#include "core/number_text.h"

namespace sundrel::runs {
namespace {

using core::fixedText;

// A present value is always formatted, even when it is not finite; only json() turns such values
// into null.
std::string text(const std::optional<double>& value, int decimals) {
    return value ? fixedText(*value, decimals) : std::string();
}

// JSON has no NaN or infinity, so these are written as null, the same as an absent value.
std::string json(const std::optional<double>& value, int decimals) {
    return value && std::isfinite(*value) ? fixedText(*value, decimals) : "null";
}

// Only double quotes and backslashes are escaped, so a"b is written as "a\"b" with its surrounding
// quotes; every other character is copied as it is.
std::string quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

// Every side other than Right is written as "left".
const char* railKey(recording::RailSide side) {
    return side == recording::RailSide::Right ? "right" : "left";
}

// Works for any container with size() and indexing whose elements json() accepts; each missing
// level appears as null in the array, so array positions stay aligned with the levels.
template <typename Levels>
std::string levelsJson(const Levels& levels) {
    std::string out = "[";
    for (std::size_t b = 0; b < levels.size(); ++b) {
        out += b > 0 ? "," : "";
        out += json(levels[b], 2);
    }
    return out + "]";
}

}  // namespace

// The header row comes first, then four rows per section, one per band, so a rail with 3 sections
// adds 12 rows; cells for missing values stay empty, and each change column comes from
// ValueChange::change().
analysis::TextTable comparisonTable(const RunComparison& comparison) {
    analysis::TextTable table = {{"钢轨", "区段", "之前区段", "对齐偏移(m)", "对齐方式", "波段",
                                  "之前峰峰值(mm)", "之后峰峰值(mm)", "峰峰值变化(mm)",
                                  "之前超限比例(%)", "之后超限比例(%)", "超限比例变化(%)"}};
    for (const RailComparison& rail : comparison.rails) {
        for (const SectionComparison& s : rail.sections) {
            // Four matches the length of the per-band arrays read here and the four names
            // bandName() knows.
            for (std::size_t band = 0; band < 4; ++band) {
                const ValueChange& p = s.peakToPeakMm[band];
                const ValueChange& w = s.windowSharePercent[band];
                table.push_back({analysis::railName(rail.side), s.range, s.beforeRange,
                                 text(s.offsetM, 2), placementText(s.placement),
                                 analysis::bandName(band), text(p.before, 3), text(p.after, 3),
                                 text(p.change(), 3), text(w.before, 2), text(w.after, 2),
                                 text(w.change(), 2)});
            }
        }
    }
    return table;
}

// One row per piece: the offset cell stays empty when placed() is false, while the correlation is
// printed for every piece.
analysis::TextTable alignmentTable(const RunComparison& comparison) {
    analysis::TextTable table = {{"钢轨", "起点", "终点", "对齐偏移(m)", "相关系数", "结果"}};
    for (const RailComparison& rail : comparison.rails) {
        for (const PieceAlignment& piece : rail.pieces) {
            table.push_back({analysis::railName(rail.side), analysis::kmPostText(piece.fromM),
                             analysis::kmPostText(piece.toM),
                             piece.placed() ? fixedText(piece.offsetM, 2) : "",
                             fixedText(piece.correlation, 3), placementText(piece.placement)});
        }
    }
    return table;
}

// Each element after the first in an array gets a leading comma. A rail holds its grind lengths,
// then its pieces, then its sections with four bands each, then its two spectra.
std::string comparisonJson(const RunComparison& comparison) {
    std::string out = "{\"before\":" + quoted(comparison.beforeStartTime) +
                      ",\"after\":" + quoted(comparison.afterStartTime) + ",\"rails\":[";
    for (std::size_t r = 0; r < comparison.rails.size(); ++r) {
        const RailComparison& rail = comparison.rails[r];
        out += r > 0 ? "," : "";
        out += "{\"rail\":" + quoted(railKey(rail.side)) +
               ",\"grind_length_before_m\":" + fixedText(rail.grindBeforeM, 2) +
               ",\"grind_length_after_m\":" + fixedText(rail.grindAfterM, 2) + ",\"pieces\":[";
        for (std::size_t i = 0; i < rail.pieces.size(); ++i) {
            const PieceAlignment& piece = rail.pieces[i];
            out += i > 0 ? "," : "";
            // offset_m is null for an unplaced piece; aligned comes from correlated(), which is
            // tested separately from placed().
            out += "{\"from_m\":" + fixedText(piece.fromM, 2) +
                   ",\"to_m\":" + fixedText(piece.toM, 2) +
                   ",\"offset_m\":" + (piece.placed() ? fixedText(piece.offsetM, 3) : "null") +
                   ",\"correlation\":" + fixedText(piece.correlation, 3) +
                   ",\"aligned\":" + (piece.correlated() ? "true" : "false") +
                   ",\"placement\":" + quoted(placementText(piece.placement)) + "}";
        }
        out += "],\"sections\":[";
        for (std::size_t i = 0; i < rail.sections.size(); ++i) {
            const SectionComparison& s = rail.sections[i];
            out += i > 0 ? "," : "";
            out += "{\"range\":" + quoted(s.range) +
                   ",\"before_range\":" + (s.beforeRange.empty() ? "null" : quoted(s.beforeRange)) +
                   ",\"offset_m\":" + json(s.offsetM, 3) +
                   ",\"placement\":" + quoted(placementText(s.placement)) + ",\"bands\":[";
            // Only before and after values are written per band; unlike comparisonTable, the
            // changes are not written.
            for (std::size_t band = 0; band < 4; ++band) {
                const ValueChange& p = s.peakToPeakMm[band];
                const ValueChange& w = s.windowSharePercent[band];
                out += band > 0 ? "," : "";
                out += "{\"peak_to_peak_before_mm\":" + json(p.before, 4) +
                       ",\"peak_to_peak_after_mm\":" + json(p.after, 4) +
                       ",\"window_share_before_percent\":" + json(w.before, 3) +
                       ",\"window_share_after_percent\":" + json(w.after, 3) + "}";
            }
            out += "]}";
        }
        // This closes the pieces/sections array and then the rail object; the outer return closes
        // rails and the root.
        out += "],\"spectrum_before_db\":" + levelsJson(rail.levelBeforeDb) +
               ",\"spectrum_after_db\":" + levelsJson(rail.levelAfterDb) + "}";
    }
    return out + "]}";
}

// Each write is a row, column and text. The heading sits at row 1, column 0, with both start times
// formatted to 14 digits. The tables begin at row 2.
void addComparisonSheet(analysis::ReportContent& report, const RunComparison& comparison) {
    analysis::SheetContent sheet{3, {}, {}};
    sheet.writes.push_back({1, 0,
                            "之前：" + analysis::startTimeText(comparison.beforeStartTime, 14) +
                                "  之后：" +
                                analysis::startTimeText(comparison.afterStartTime, 14)});
    int row = 2;
    for (const analysis::TextTable& table :
         {comparisonTable(comparison), alignmentTable(comparison)}) {
        for (const auto& cells : table) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                sheet.writes.push_back({row, static_cast<int>(c), cells[c]});
            }
            ++row;
        }
        // This leaves a blank row after each table: a comparison table of 9 rows fills rows 2–10,
        // row 11 stays empty, and the alignment table starts at 12.
        ++row;
    }
    report.moreSheets.push_back(std::move(sheet));
}

// Each stretch gets one row per stored value, so a stretch without values adds no rows; the time
// is looked up through v.run, an index into history.runs.
analysis::TextTable historyTable(const SectionHistory& history) {
    analysis::TextTable table = {{"区段", "测量时间", "钢轨", "最大窗口峰峰值(mm)", "超限比例(%)"}};
    for (const HistoryStretch& stretch : history.stretches) {
        const std::string range =
            analysis::kmPostText(stretch.fromM) + "-->" + analysis::kmPostText(stretch.toM);
        for (const HistoryValue& v : stretch.values) {
            table.push_back({range, analysis::startTimeText(history.runs[v.run].startTime, 14),
                             analysis::railName(v.side), fixedText(v.peakToPeakMm, 3),
                             text(v.windowSharePercent, 2)});
        }
    }
    return table;
}

// Runs are listed once with id and start time; each value's "run" field is its position in that
// list, not the id.
std::string historyJson(const SectionHistory& history) {
    std::string out = "{\"line\":" + quoted(history.line) +
                      ",\"band\":" + quoted(analysis::bandName(history.band)) + ",\"runs\":[";
    for (std::size_t i = 0; i < history.runs.size(); ++i) {
        out += i > 0 ? "," : "";
        out += "{\"id\":" + std::to_string(history.runs[i].id) +
               ",\"start_time\":" + quoted(history.runs[i].startTime) + "}";
    }
    out += "],\"stretches\":[";
    for (std::size_t k = 0; k < history.stretches.size(); ++k) {
        const HistoryStretch& stretch = history.stretches[k];
        out += k > 0 ? "," : "";
        out += "{\"from_m\":" + fixedText(stretch.fromM, 2) +
               ",\"to_m\":" + fixedText(stretch.toM, 2) + ",\"values\":[";
        for (std::size_t i = 0; i < stretch.values.size(); ++i) {
            const HistoryValue& v = stretch.values[i];
            out += i > 0 ? "," : "";
            out += "{\"run\":" + std::to_string(v.run) + ",\"rail\":" + quoted(railKey(v.side)) +
                   ",\"peak_to_peak_mm\":" + fixedText(v.peakToPeakMm, 4) +
                   ",\"window_share_percent\":" + json(v.windowSharePercent, 3) + "}";
        }
        out += "]}";
    }
    return out + "]}";
}

}  // namespace sundrel::runs
