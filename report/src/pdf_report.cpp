/*
 * Composes the PDF acceptance report of a rail pair. writePdfReport hands compose to
 * writePdfPages, and compose places its blocks on the ReportPages flow in a fixed order: run
 * details, threshold evaluation chart, acceptance verdicts and grinding stretches, roughness
 * spectrum, per-rail waveform pages, and a landscape detail table. Each chart is built in a local
 * ChartModel and painted into a block reserved on the page. Tables are turned into ReportTable
 * rows fitted to the page width, with failing verdicts marked.
 */
#include "report/pdf_report.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "analysis/analysis_rules.h"
#include "assessment/acceptance_presets.h"
#include "assessment/rail_assessment.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "platform/gbk_text.h"
#include "recording/km_post.h"
#include "report/analysis_charts.h"
#include "report/assessment_tables.h"
#include "report/detail_table.h"
#include "report/report_pages.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_model.h"
#include "widgets/chart_renderer.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"
#include "widgets/view_chart_style.h"

namespace sundrel::report {
namespace {

using recording::RailSide;

// N is taken from the array's declared size, so the whole fixed-width GBK field is read and
// converted.
template <std::size_t N>
QString fieldText(const char (&field)[N]) {
    return QString::fromStdString(platform::gbkToUtf8(platform::readGbkField(field, N)));
}

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

QString readableStartTime(const AnalysisInfoBlock& info) {
    return text(analysis::startTimeText(fieldText(info.startTime).toStdString(), 14));
}

// Each font is built on its first use and then shared by every later call.
const QFont& headingFont() {
    static const QFont font = reportFont(110, true);
    return font;
}
const QFont& bodyFont() {
    static const QFont font = reportFont(90);
    return font;
}
const QFont& tableFont() {
    static const QFont font = reportFont(80);
    return font;
}

void placeHeading(ReportPages& pages, const QString& heading) {
    // A heading stays with at least a few lines of what follows it.
    if (pages.roomLeft() < 120) {
        pages.breakPage();
    }
    placeText(pages, heading, headingFont(), 6);
}

// A chart of the views' control painted into a block of the page.
void placeChart(ReportPages& pages, const widgets::ChartModel& chart, double height) {
    // The block is reserved even when there is no painter, so the layout is the same whether or
    // not anything is drawn. The save and restore calls keep the renderer's changes to the painter
    // from reaching later blocks.
    const QRectF block = pages.place(height, 10);
    if (QPainter* p = pages.painter()) {
        widgets::ChartRenderer renderer;
        p->save();
        renderer.paint(chart, *p, block.toRect());
        p->restore();
    }
}

// A table of texts fitted to the page's width; failing verdicts marked.
ReportTable tableOf(const ReportPages& pages, const VerdictTable& texts, const QFont& font) {
    return fittedTable(
        pages, texts.text, [&](std::size_t r, std::size_t c) { return texts.failing(r, c); }, font);
}

// Plain texts are wrapped with no verdicts, so tables that mark nothing use the same fitting path.
ReportTable tableOf(const ReportPages& pages, TextTable texts, const QFont& font) {
    return tableOf(pages, VerdictTable{std::move(texts), {}}, font);
}

// ---- the run ----------------------------------------------------------

void placeRun(ReportPages& pages, const analysis::PairResult& pair,
              const assessment::PairAssessment& assessment) {
    const AnalysisInfoBlock info = pair.lastInfo();
    placeText(pages, core::uiText("钢轨波磨检测报告"), reportFont(160, true), 12);

    ReportTable table;
    const double label = 116;
    // Two label columns of fixed width 116 sit beside two value columns that share the rest; a
    // body 500 wide gives value columns of 134 each.
    const double value = (pages.body().width() - 2 * label) / 2;
    table.widths = {label, value, label, value};
    table.headerRows = 0;
    // A row given only a label and a value lets the value span the last three columns, and the two
    // cells it covers are marked covered. The rail file rows and the settings rows use this form.
    const auto row = [&](const QString& a, const QString& av, const QString& b = {},
                         const QString& bv = {}) {
        std::vector<ReportCell> cells{{a}, {av}, {b}, {bv}};
        cells[1].alignLeft = cells[3].alignLeft = true;
        if (b.isEmpty()) {
            cells[1].columns = 3;
            cells[2].covered = cells[3].covered = true;
        }
        table.rows.push_back(std::move(cells));
    };
    row(core::uiText("线路名称"), fieldText(info.lineName), core::uiText("作业单位"),
        fieldText(info.department));
    row(core::uiText("作业人员"), fieldText(info.staffName), core::uiText("运行方向"),
        core::uiText(analysis::directionText(info.forward != 0)));
    row(core::uiText("里程范围"),
        text(recording::kmPostText(info.startPosition) + "-->" +
             recording::kmPostText(info.endPosition)),
        core::uiText("检测时间"), readableStartTime(info));
    // Adds one file row per rail in the pair, labelled right or left by its side.
    for (const analysis::RailResult& rail : pair.rails) {
        row(core::uiText(rail.side == RailSide::Right ? "右轨文件" : "左轨文件"), text(rail.path));
    }
    // Each band reads as its name, then its section threshold to three decimals in mm, with bands
    // separated by two spaces.
    QString limits;
    for (std::size_t band = 0; band < 4; ++band) {
        limits += (band > 0 ? QStringLiteral("  ") : QString()) + text(analysis::bandName(band)) +
                  ' ' + text(core::fixedText(pair.thresholds[band], 3)) + QStringLiteral("mm");
    }
    row(core::uiText("区段判定阈值"), limits);
    QString windows;
    for (std::size_t band = 0; band < 4; ++band) {
        // A limit of zero or less means the band is not judged, and its entry shows "未评判" in place
        // of a limit.
        const double limit = assessment.settings.limitMm[band];
        windows += (band > 0 ? QStringLiteral("  ") : QString()) + text(analysis::bandName(band)) +
                   ' ' + text(core::fixedText(assessment.settings.windowMm[band], 0)) + "/" +
                   (limit > 0 ? text(core::fixedText(limit, 3)) : core::uiText("未评判"));
    }
    row(core::uiText("验收窗长/限值(mm)"), windows);
    row(core::uiText("允许超限比例"),
        text(core::fixedText(assessment.settings.allowedSharePercent, 1)) + '%');
    placeTable(pages, table, bodyFont());
}

// ---- the judgements ---------------------------------------------------

void placeEvaluation(ReportPages& pages, const analysis::PairResult& pair) {
    placeHeading(pages, core::uiText("阈值评估（区段判定，非验收）：各波段全程超过峰峰值阈值一半的"
                                     "采样比例"));
    widgets::ChartModel chart;
    const EvaluationChart bars = buildEvaluationChart(chart);
    widgets::setViewChartBackground(chart, Qt::white);
    // Only analysed rails add bars to the chart.
    for (const analysis::RailResult& rail : pair.rails) {
        if (rail.analysed()) {
            showExceedRatios(bars, rail.side, rail.exceedRatios);
        }
    }
    placeChart(pages, chart, 330);
}

void placeAcceptance(ReportPages& pages, const assessment::PairAssessment& assessment) {
    const assessment::AcceptanceSettings& settings = assessment.settings;
    placeHeading(pages, core::uiText("验收评估（%1对验收限值，允许超限比例 %2%；%3）")
                            .arg(text(windowValueName(settings)))
                            .arg(text(core::fixedText(settings.allowedSharePercent, 1)))
                            .arg(core::uiText(assessment::presetName(settings.preset))));
    // The preset's note is printed only when it has text.
    if (const std::string note = assessment::presetNote(settings.preset); !note.empty()) {
        placeText(pages, text(note), bodyFont(), 6);
    }
    placeTable(pages, tableOf(pages, acceptanceTable(assessment), tableFont()), tableFont());
    QString lengths;
    // Each rail's total grinding length is shown to one decimal, with entries separated by four
    // spaces; trimmed drops the trailing gap.
    for (const assessment::RailAssessment& rail : assessment.rails) {
        lengths += core::uiText("%1打磨总长度：%2 m    ")
                       .arg(core::uiText(railName(rail.side)))
                       .arg(text(core::fixedText(rail.grindLengthM, 1)));
    }
    placeText(pages, lengths.trimmed(), bodyFont(), 10);

    placeHeading(pages, core::uiText("打磨区段（按严重度排列）"));
    const TextTable stretches = stretchTable(assessment);
    // The stretch table always has its header row, so one row or fewer means no stretch needs
    // grinding. The section then ends with a sentence in place of a table.
    if (stretches.size() <= 1) {
        placeText(pages, core::uiText("各波段均未超过验收限值，无需打磨。"), bodyFont(), 10);
        return;
    }
    placeTable(pages, tableOf(pages, stretches, tableFont()), tableFont());
}

// The run's levels, a row per band and a column per rail.
TextTable spectrumLevelsTable(const assessment::PairAssessment& assessment) {
    // The header row holds the wavelength, one level column per rail in the pair's order, then the
    // ISO 3095 limit and a note column.
    TextTable table = {{"波长(mm)"}};
    for (const assessment::RailAssessment& rail : assessment.rails) {
        table[0].push_back(std::string(railName(rail.side)) + "粗糙度级(dB)");
    }
    table[0].insert(table[0].end(), {"ISO 3095限值(dB)", "说明"});
    const auto& bands = assessment::roughnessBands();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        std::vector<std::string>& row = table.emplace_back();
        row.push_back(std::to_string(bands[b].nominalMm));
        for (const assessment::RailAssessment& rail : assessment.rails) {
            // A band with no level for a rail, or no ISO limit, leaves an empty cell. Bands in the
            // chord-measurement blind zone are noted as such.
            const auto& level = rail.spectrum.run.levelDb[b];
            row.push_back(level ? core::fixedText(*level, 1) : "");
        }
        row.push_back(bands[b].isoLimitDb ? core::fixedText(*bands[b].isoLimitDb, 1) : "");
        row.push_back(assessment.spectrumBandBlind(b) ? "弦测盲区" : "");
    }
    return table;
}

void placeSpectrum(ReportPages& pages, const assessment::PairAssessment& assessment) {
    placeHeading(pages, core::uiText("钢轨粗糙度谱（全程）"));
    widgets::ChartModel chart;
    const SpectrumChart spectrum = buildSpectrumChart(chart);
    widgets::setViewChartBackground(chart, Qt::white);
    showSpectrumLevels(spectrum, &assessment, -1);
    placeChart(pages, chart, 360);
    placeText(pages, core::uiText("粗糙度级：dB，参考值1μm；弦测盲区的数值偏低"), tableFont(), 4);
    placeTable(pages, tableOf(pages, spectrumLevelsTable(assessment), tableFont()), tableFont());
}

// ---- the waveforms ----------------------------------------------------

// Metres of the km-post as "K35+200.00".
class KmPostAxis : public widgets::CChartStandardAxis {
public:
    using CChartStandardAxis::CChartStandardAxis;
    // The second argument is ignored, and every tick reads as the km-post text of its metres.
    QString tickLabel(double value, int) const override {
        return text(recording::kmPostText(value));
    }
};

// Describes one chart of a rail's waveform page: its title, the rail array to draw and how its
// limit reads. No limit, as for the raw data, adds nothing to the title, while a limit of zero or
// less reads as not judged.
struct Waveform {
    const char* title;
    const analysis::RailArray* values;
    std::optional<double> limitMm;  // the band's acceptance limit; none: not judged
};

// The range widened to whole steps of 1, 2 or 5 x 10^k, about a quarter of
// it: the axis ends on labelled ticks.
std::pair<double, double> roundedRange(double low, double high) {
    // The step starts at the power of ten at or below a quarter of the span, then grows through 2,
    // 5 and 10 times it until it reaches that quarter. For example, low -0.3 and high 0.5 give a
    // span of 0.8, a quarter of 0.2, a magnitude of 0.1 and a step of 0.2, so the range widens to
    // -0.4 to 0.6. The span floor of 0.001 keeps the logarithm finite for flat data.
    const double span = std::max(high - low, 1e-3);
    const double magnitude = std::pow(10.0, std::floor(std::log10(span / 4)));
    double step = magnitude;
    for (const double factor : {2.0, 5.0, 10.0}) {
        if (step >= span / 4) {
            break;
        }
        step = magnitude * factor;
    }
    return {std::floor(low / step) * step, std::ceil(high / step) * step};
}

template <typename Value>
std::shared_ptr<const std::vector<Value>> borrowed(const std::vector<Value>& values) {
    // Aliasing a null owner: the chart reads the rail's array for as long as
    // the page is painted, which the rail outlives.
    return {std::shared_ptr<void>(), &values};
}

// The first `count` values of a rail's array over its distances, read where
// the rail keeps them (floats or the engine's values) when the lengths agree.
void shareCurve(widgets::CChartLineSerie& curve, const std::vector<double>& distances,
                const analysis::RailArray& values, std::size_t count) {
    // The arrays are shared in place only when each holds exactly count values. Otherwise the
    // first count distances and widened values are copied, so every x has its own y.
    if (distances.size() == count && values.size() == count) {
        if (values.narrowed()) {
            curve.sharePoints(borrowed(distances), borrowed(values.shown()));
        } else {
            curve.sharePoints(borrowed(distances), borrowed(values.values()));
        }
        return;
    }
    auto x = std::make_shared<std::vector<double>>(
        distances.begin(), distances.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<double> y = values.widened();
    y.resize(count);
    curve.sharePoints(std::move(x), std::make_shared<const std::vector<double>>(std::move(y)));
}

void placeWaveform(ReportPages& pages, const analysis::RailResult& rail, const Waveform& waveform,
                   double height) {
    const analysis::RailArray& values = *waveform.values;
    // Only as many points as both the values and the distances hold are drawn. When there are
    // none, nothing is placed and the page keeps its room.
    const std::size_t count = std::min(values.size(), rail.distances.size());
    if (count == 0) {
        return;
    }
    widgets::ChartModel chart;
    chart.suspendRedraws();
    QString title =
        core::uiText(waveform.title) + QStringLiteral("  ") + core::uiText(railName(rail.side));
    const double limit = waveform.limitMm.value_or(0);
    if (limit > 0) {
        title += core::uiText("  验收限值 %1mm（±%2mm）")
                     .arg(text(core::fixedText(limit, 3)))
                     .arg(text(core::fixedText(limit / 2, 3)));
    } else if (waveform.limitMm) {
        title += core::uiText("  验收限值：未评判");
    }
    widgets::styleViewChart(chart, {title});
    chart.title()->setFont(QStringLiteral("微软雅黑"), 90, false, false, false);
    widgets::setViewChartBackground(chart, Qt::white);

    auto* along = chart.createAxis<KmPostAxis>(widgets::ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*along, core::uiText("公里标"));
    along->title()->setFont(QStringLiteral("微软雅黑"), 90, false, false, false);
    // The bottom axis runs from the smaller to the larger of the first and last drawn distances.
    // It is inverted when distances fall, so the first sample stays on the left.
    const double first = rail.distances.front();
    const double last = rail.distances[count - 1];
    along->setRange(std::min(first, last), std::max(first, last));
    along->setInverted(last < first);
    along->setAutomaticTickStep();

    // A limit of 0.1 with values between -0.02 and 0.03 widens to ±0.055, which roundedRange turns
    // into -0.1 to 0.1 with a step of 0.05.
    double low = values[0];
    double high = values[0];
    for (std::size_t i = 1; i < count; ++i) {
        low = std::min(low, values[i]);
        high = std::max(high, values[i]);
    }
    // The limit lines stay inside the frame: a tenth of their height beyond them.
    const auto [bottom, top] =
        roundedRange(std::min(low, -limit * 0.55), std::max(high, limit * 0.55));
    auto* amplitude = chart.createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*amplitude, core::uiText("数值/mm"));
    amplitude->title()->setFont(QStringLiteral("微软雅黑"), 90, false, false, false);
    amplitude->setRange(bottom, top);
    amplitude->setAutomaticTickStep();

    // Right rails are drawn blue and left rails red.
    widgets::CChartLineSerie* curve =
        addWaveformCurve(chart, core::uiText(railName(rail.side)),
                         rail.side == RailSide::Right ? QColor(0, 0, 255) : QColor(255, 0, 0), 1);
    shareCurve(*curve, rail.distances, values, count);
    // Two dashed green lines at plus and minus half the limit span the drawn distances. They are
    // drawn only for a positive limit.
    if (limit > 0) {
        for (const double level : {limit / 2, -limit / 2}) {
            widgets::CChartLineSerie* line = chart.createLineSerie();
            line->setColor(QColor(0, 160, 0));
            line->setLineWidth(1);
            line->setPenStyle(Qt::DashLine);
            line->addPoint(first, level);
            line->addPoint(last, level);
        }
    }
    chart.resumeRedraws();
    placeChart(pages, chart, height);
}

void placeWaveforms(ReportPages& pages, const analysis::PairResult& pair,
                    const assessment::PairAssessment& assessment) {
    // Each drawn rail starts a new page with its own heading.
    for (const analysis::RailResult& rail : pair.rails) {
        if (!rail.analysed() || rail.distances.empty()) {
            continue;
        }
        pages.breakPage();
        placeText(pages,
                  core::uiText("%1波形：原始数据与各波段（全程），虚线为验收限值")
                      .arg(core::uiText(railName(rail.side))),
                  headingFont(), 6);
        const auto& limits = assessment.settings.limitMm;
        const std::array<Waveform, 5> waveforms = {{
            {"原 始 数 据", &rail.profile, std::nullopt},
            {"滤 波 数 据（30-100mm）", &rail.bands[0], limits[0]},
            {"滤 波 数 据（100-300mm）", &rail.bands[1], limits[1]},
            {"滤 波 数 据（300-1000mm）", &rail.bands[2], limits[2]},
            {"滤 波 数 据（1000-3000mm）", &rail.bands[3], limits[3]},
        }};
        // The room left under the heading is split evenly over the five charts, less 10 for each.
        const double height = std::floor(pages.roomLeft() / 5) - 10;
        // The charts follow the array order: raw data first, then the four bands from short to
        // long wavelength, each with the limit of the same index.
        for (const Waveform& waveform : waveforms) {
            placeWaveform(pages, rail, waveform, height);
        }
    }
}

// ---- the detailed table -----------------------------------------------

// The band columns of the detailed table (the track-geometry group stays
// empty and is left out of the print).
constexpr int kPrintedDetailColumns = 14;

ReportTable detailTableOf(const ReportPages& pages, const DetailTable& detail, const QFont& font) {
    ReportTable table;
    table.headerRows = DetailTable::kHeaderRows;
    table.groupRows = 2;
    // Trailing rows whose first two cells are empty are dropped; the closing empty row of a
    // three-section table takes its 9 rows down to 8.
    int rows = detail.rowCount();
    while (rows > DetailTable::kHeaderRows && detail.text(rows - 1, 0).empty() &&
           detail.text(rows - 1, 1).empty()) {
        --rows;  // the table's closing empty row, and rows no section filled
    }
    for (int r = 0; r < rows; ++r) {
        std::vector<ReportCell>& cells = table.rows.emplace_back();
        // Each kept row copies only the first 14 columns: mileage, rail and four band groups of
        // three (2 + 4 × 3).
        for (int c = 0; c < kPrintedDetailColumns; ++c) {
            cells.push_back({text(detail.text(r, c))});
            cells.back().failing = detail.failing(r, c);
        }
    }
    // Merges that start in the unprinted group or reach a dropped row are skipped, and the others
    // are clipped at the last printed column. Every cell of a merge except its top-left one is
    // marked covered, and the top-left cell takes the span; a section's mileage merge gives rows =
    // 2 and columns = 1.
    for (const CellRange& merge : detail.merges()) {
        if (merge.firstColumn >= kPrintedDetailColumns || merge.lastRow >= rows) {
            continue;
        }
        for (int r = merge.firstRow; r <= merge.lastRow; ++r) {
            for (int c = merge.firstColumn;
                 c <= std::min(merge.lastColumn, kPrintedDetailColumns - 1); ++c) {
                table.rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)].covered =
                    r != merge.firstRow || c != merge.firstColumn;
            }
        }
        ReportCell& first = table.rows[static_cast<std::size_t>(merge.firstRow)]
                                      [static_cast<std::size_t>(merge.firstColumn)];
        first.columns =
            std::min(merge.lastColumn, kPrintedDetailColumns - 1) - merge.firstColumn + 1;
        first.rows = merge.lastRow - merge.firstRow + 1;
    }
    // Column widths are fitted to the text in the given font and to the page body's width.
    fitColumns(table, font, pages.metrics(), pages.body().width());
    return table;
}

void placeDetail(ReportPages& pages, const analysis::PairResult& pair) {
    // The detail table starts on its own landscape page.
    pages.breakPage(QPageLayout::Landscape);
    placeText(pages, core::uiText("详细报表：各 100 m 区段"), headingFont(), 6);
    const QFont font = reportFont(75);
    placeTable(pages, detailTableOf(pages, detailTable(pair), font), font);
}

// The sections follow one another on the page flow in this order, and the waveforms and the detail
// table always open new pages.
void compose(ReportPages& pages, const analysis::PairResult& pair,
             const assessment::PairAssessment& assessment) {
    placeRun(pages, pair, assessment);
    placeEvaluation(pages, pair);
    placeAcceptance(pages, assessment);
    placeSpectrum(pages, assessment);
    placeWaveforms(pages, pair, assessment);
    placeDetail(pages, pair);
}

}  // namespace

// Joins the line name and the start time; trimming drops the space when the line name is empty.
QString runName(const AnalysisInfoBlock& info) {
    return (fieldText(info.lineName) + ' ' + readableStartTime(info)).trimmed();
}

bool writePdfReport(const analysis::PairResult& pair, const assessment::PairAssessment& assessment,
                    const std::string& path, std::string& error) {
    const QString name = runName(pair.lastInfo());
    if (!writePdfPages(
            core::uiText("钢轨波磨检测报告 ") + name, name,
            [&](ReportPages& pages) { compose(pages, pair, assessment); }, path, error)) {
        // rfind with position 0 tests whether the error starts with "无法写入". Such errors are kept
        // as reported, and every other failure reads as the generic message.
        error = error.rfind("无法写入", 0) == 0 ? error : "PDF报表无法生成";
        return false;
    }
    return true;
}

}  // namespace sundrel::report
