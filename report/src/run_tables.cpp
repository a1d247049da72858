/*
 * Turns a comparison of two runs and a section history into text tables, JSON and one extra
 * workbook sheet. A comparison holds, per rail, the alignment pieces and each section's band
 * values before and after, so its table has one row per rail, section and band. Its JSON object is
 * also written inside other documents through report_json.h. A history lists runs and stretches;
 * each stretch holds measured values that refer to runs by index, and a forecast per rail.
 */
#include "report/run_tables.h"

#include <optional>

#include "analysis/analysis_rules.h"
#include "assessment/acceptance_presets.h"
#include "assessment/growth_forecast.h"
#include "assessment/rail_assessment.h"
#include "core/number_text.h"
#include "platform/json_writer.h"
#include "recording/km_post.h"
#include "report_json.h"

namespace sundrel::report {
namespace {

using core::fixedText;

// A missing value gives an empty cell rather than a number.
std::string text(const std::optional<double>& value, int decimals) {
    return value ? fixedText(*value, decimals) : std::string();
}

// The pieces of a rail's alignment: where each lies, its offset (null where
// it was not placed), how well and how it was placed.
void writePiecesJson(platform::JsonWriter& json, const runs::RailComparison& rail) {
    json.beginArray("pieces");
    for (const assessment::PieceAlignment& piece : rail.pieces) {
        // offset_m is given only for placed pieces. "aligned" comes from correlated(), apart from
        // the placement text.
        json.beginObject()
            .fixedField("from_m", piece.fromM, 2)
            .fixedField("to_m", piece.toM, 2)
            .fixedField("offset_m", piece.placed() ? std::optional(piece.offsetM) : std::nullopt, 3)
            .fixedField("correlation", piece.correlation, 3)
            .key("aligned")
            .boolean(piece.correlated())
            .textField("placement", assessment::placementText(piece.placement))
            .endObject();
    }
    json.endArray();
}

// Each section of the later run with the earlier run's section it was
// placed on (null where none) and its bands before and after.
void writeSectionsJson(platform::JsonWriter& json, const runs::RailComparison& rail) {
    json.beginArray("sections");
    for (const runs::SectionComparison& s : rail.sections) {
        // before_range is null when empty, while range is always written as text.
        json.beginObject().textField("range", s.range).key("before_range");
        if (s.beforeRange.empty()) {
            json.null();
        } else {
            json.text(s.beforeRange);
        }
        json.fixedField("offset_m", s.offsetM, 3)
            .textField("placement", assessment::placementText(s.placement))
            .beginArray("bands");
        // Exactly four bands, indexes 0 to 3, each with peak-to-peak and window share before and
        // after.
        for (std::size_t band = 0; band < 4; ++band) {
            const runs::ValueChange& p = s.peakToPeakMm[band];
            const runs::ValueChange& w = s.windowSharePercent[band];
            json.beginObject()
                .fixedField("peak_to_peak_before_mm", p.before, 4)
                .fixedField("peak_to_peak_after_mm", p.after, 4)
                .fixedField("window_share_before_percent", w.before, 3)
                .fixedField("window_share_after_percent", w.after, 3)
                .endObject();
        }
        json.endArray().endObject();
    }
    json.endArray();
}

}  // namespace

// One row per rail, section and band, so a rail with two sections adds eight rows. The change
// columns come from ValueChange::change() and stay empty when there is no value.
TextTable comparisonTable(const runs::RunComparison& comparison) {
    TextTable table = {{"钢轨", "区段", "之前区段", "对齐偏移(m)", "对齐方式", "波段",
                        "之前峰峰值(mm)", "之后峰峰值(mm)", "峰峰值变化(mm)", "之前超限比例(%)",
                        "之后超限比例(%)", "超限比例变化(%)"}};
    for (const runs::RailComparison& rail : comparison.rails) {
        for (const runs::SectionComparison& s : rail.sections) {
            for (std::size_t band = 0; band < 4; ++band) {
                const runs::ValueChange& p = s.peakToPeakMm[band];
                const runs::ValueChange& w = s.windowSharePercent[band];
                table.push_back({railName(rail.side), s.range, s.beforeRange, text(s.offsetM, 2),
                                 assessment::placementText(s.placement), analysis::bandName(band),
                                 text(p.before, 3), text(p.after, 3), text(p.change(), 3),
                                 text(w.before, 2), text(w.after, 2), text(w.change(), 2)});
            }
        }
    }
    return table;
}

// One row per alignment piece, with posts from the comparison's chainage. The offset cell is empty
// for an unplaced piece.
TextTable alignmentTable(const runs::RunComparison& comparison) {
    TextTable table = {{"钢轨", "起点", "终点", "对齐偏移(m)", "相关系数", "结果"}};
    for (const runs::RailComparison& rail : comparison.rails) {
        for (const assessment::PieceAlignment& piece : rail.pieces) {
            table.push_back({railName(rail.side), comparison.chainage.postText(piece.fromM),
                             comparison.chainage.postText(piece.toM),
                             piece.placed() ? fixedText(piece.offsetM, 2) : "",
                             fixedText(piece.correlation, 3),
                             assessment::placementText(piece.placement)});
        }
    }
    return table;
}

// Written into a writer the caller owns, so the same object can be embedded in other documents or
// stand alone through comparisonJson.
void writeComparisonJson(platform::JsonWriter& json, const runs::RunComparison& comparison) {
    json.beginObject()
        .textField("before", comparison.beforeStartTime)
        .textField("after", comparison.afterStartTime)
        .textField("inversion_note", comparison.inversionNote)
        .beginArray("rails");
    for (const runs::RailComparison& rail : comparison.rails) {
        json.beginObject()
            .textField("rail", jsonRailKey(rail.side))
            .fixedField("grind_length_before_m", rail.grindBeforeM, 2)
            .fixedField("grind_length_after_m", rail.grindAfterM, 2);
        writePiecesJson(json, rail);
        writeSectionsJson(json, rail);
        // The key has to come first, because writeLevelsJson opens an unnamed array.
        json.key("spectrum_before_db");
        writeLevelsJson(json, rail.levelBeforeDb);
        json.key("spectrum_after_db");
        writeLevelsJson(json, rail.levelAfterDb);
        json.endObject();
    }
    json.endArray().endObject();
}

std::string comparisonJson(const runs::RunComparison& comparison) {
    platform::JsonWriter json;
    writeComparisonJson(json, comparison);
    return json.take();
}

// Sheet 3 layout: row 1 holds both start times and the inversion note when there is one, the
// comparison table starts at row 2, and the alignment table follows after one blank row. A
// comparison table of a header and eight rows fills rows 2–10, leaving row 11 blank and starting
// the alignment table at 12. No cells are marked failing on this sheet.
void addComparisonSheet(ReportContent& report, const runs::RunComparison& comparison) {
    SheetContent sheet{3, {}, {}};
    sheet.writes.push_back(
        {1, 0,
         "之前：" + analysis::startTimeText(comparison.beforeStartTime, 14) + "  之后：" +
             analysis::startTimeText(comparison.afterStartTime, 14) +
             (comparison.inversionNote.empty() ? std::string() : "  " + comparison.inversionNote)});
    int row = 2;
    for (const TextTable& table : {comparisonTable(comparison), alignmentTable(comparison)}) {
        for (const auto& cells : table) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                sheet.writes.push_back({row, static_cast<int>(c), cells[c]});
            }
            ++row;
        }
        ++row;
    }
    report.moreSheets.push_back(std::move(sheet));
}

namespace {

// Returns the first forecast for the side, or null when the stretch has none.
const runs::StretchForecast* forecastOf(const runs::HistoryStretch& stretch,
                                        recording::RailSide side) {
    for (const runs::StretchForecast& f : stretch.forecasts) {
        if (f.side == side) {
            return &f;
        }
    }
    return nullptr;
}

}  // namespace

// One row per measured value, labelled "from-->to" by post text. The growth rate appears only when
// the forecast has enough runs; the forecast text appears whenever a forecast exists.
TextTable historyTable(const runs::SectionHistory& history) {
    TextTable table = {{"区段", "测量时间", "钢轨", "最大窗口值(mm)", "超限比例(%)", "年增长率(%)",
                        "预计超限", "评判统计量"}};
    for (const runs::HistoryStretch& stretch : history.stretches) {
        const std::string range = history.chainage.postText(stretch.fromM) + "-->" +
                                  history.chainage.postText(stretch.toM);
        for (const runs::HistoryValue& v : stretch.values) {
            const runs::StretchForecast* f = forecastOf(stretch, v.side);
            // Both the growth cell and fixedText are guarded by this, so growthPercentPerYear is
            // called only on forecasts with enough runs.
            const bool grows = f != nullptr && f->growth.enough;
            table.push_back(
                {range, analysis::startTimeText(history.runs[v.run].startTime, 14),
                 railName(v.side), fixedText(v.peakToPeakMm, 3), text(v.windowSharePercent, 2),
                 grows ? fixedText(f->growth.growthPercentPerYear(), 1) : "",
                 f != nullptr ? assessment::forecastText(f->growth, history.limitMm) : "",
                 assessment::statisticName(history.runs[v.run].statistic)});
        }
    }
    return table;
}

// limit_mm is null unless positive. The rate fields are null and the crossing date is empty unless
// the forecast has enough runs.
std::string historyJson(const runs::SectionHistory& history) {
    platform::JsonWriter json;
    json.beginObject()
        .textField("line", history.line)
        .textField("band", analysis::bandName(history.band))
        .fixedField("limit_mm", history.limitMm > 0 ? std::optional(history.limitMm) : std::nullopt,
                    4)
        .beginArray("runs");
    for (const runs::HistoryRun& run : history.runs) {
        json.beginObject()
            .field("id", run.id)
            .textField("start_time", run.startTime)
            .textField("statistic", assessment::statisticWord(run.statistic))
            .endObject();
    }
    json.endArray().beginArray("stretches");
    for (const runs::HistoryStretch& stretch : history.stretches) {
        json.beginObject()
            .fixedField("from_m", stretch.fromM, 2)
            .fixedField("to_m", stretch.toM, 2)
            .beginArray("values");
        for (const runs::HistoryValue& v : stretch.values) {
            json.beginObject()
                .field("run", v.run)
                .textField("rail", jsonRailKey(v.side))
                .fixedField("peak_to_peak_mm", v.peakToPeakMm, 4)
                .fixedField("window_share_percent", v.windowSharePercent, 3)
                .endObject();
        }
        json.endArray().beginArray("forecasts");
        for (const runs::StretchForecast& f : stretch.forecasts) {
            const assessment::GrowthForecast& g = f.growth;
            json.beginObject()
                .textField("rail", jsonRailKey(f.side))
                .field("runs", g.runs)
                .fixedField("growth_percent_per_year",
                            g.enough ? std::optional(g.growthPercentPerYear()) : std::nullopt, 2)
                .fixedField("rate_per_day", g.enough ? std::optional(g.ratePerDay) : std::nullopt,
                            6)
                .fixedField("rate_uncertainty_per_day",
                            g.enough ? std::optional(g.rateUncertainty) : std::nullopt, 6)
                .textField("crossing_date", g.enough && g.crossingDay
                                                ? assessment::dateOfDay(*g.crossingDay)
                                                : std::string())
                .textField("forecast", assessment::forecastText(g, history.limitMm))
                .endObject();
        }
        json.endArray().endObject();
    }
    json.endArray().endObject();
    return json.take();
}

}  // namespace sundrel::report
