/*
 * Builds and fills two charts for the analysis view. The first is a bar chart of exceed ratios per
 * band for the left and right rail, with a horizontal limit line. The second is a one-third-octave
 * roughness spectrum with left and right bars and an ISO 3095 limit curve. The build functions
 * create axes and series once and return them as pointers in EvaluationChart or SpectrumChart; the
 * show functions later push data into those series. Both builders and showSpectrumLevels wrap
 * their work between suspendRedraws and resumeRedraws, so the chart redraws once per call. The
 * bar, band-axis, ISO-line and waveform-curve helpers are exported for other charts to use.
 */
#include "report/analysis_charts.h"

#include <algorithm>
#include <cmath>

#include "analysis/analysis_rules.h"
#include "core/ui_text.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_labelled_axis.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_model.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/my_chart_standard_axis.h"
#include "widgets/view_chart_style.h"

namespace sundrel::report {

using widgets::ChartAxisSlot;

EvaluationChart buildEvaluationChart(widgets::ChartModel& chart) {
    chart.suspendRedraws();
    // The recording's own judgement by the ribbon's thresholds, named apart
    // from the acceptance (tab J) that judges window peak-to-peaks.
    widgets::styleViewChart(chart, {core::uiText("峰 峰 值 阈 值 超 限 比 例（区 段 判 定）"),
                                    core::uiText("超过峰峰值阈值一半的采样点比例，非验收判定")});

    auto* bands = chart.createAxis<widgets::CMyChartStandardAxis>(ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*bands, core::uiText("波长段/mm"));
    // The four bands sit at x = 1…4 (see showExceedRatios), so a range of 0–5 leaves half a step
    // of margin on each side.
    bands->setRange(0, 5);
    bands->setTickStep(1);
    bands->setVisible(true);

    auto* percent = chart.createStandardAxis(ChartAxisSlot::Left);
    widgets::styleViewAxis(*percent, core::uiText("百分比"));
    percent->setRange(0, 100);
    percent->setTickStep(5);

    // Clearing first means a second build on the same chart does not stack duplicate series.
    chart.removeAllSeries();
    // Each rail's bars are 40 wide and carry value labels with one decimal and a % suffix.
    auto bars = [&](const char* name, QColor colour) {
        widgets::CChartBarSerie* serie = addBarSerie(chart, core::uiText(name), colour, 40);
        serie->setBaseLine(false, 0);
        serie->setValueLabels(true, 1, core::uiText("%"));
        return serie;
    };
    EvaluationChart built;
    built.left = bars("左侧轨道", QColor(0, 255, 0));
    built.right = bars("右侧轨道", QColor(0, 0, 255));
    // Drawn after the bars and thin, so that a bar just below the limit
    // still shows above and below the line.
    built.limit = chart.createLineSerie();
    built.limit->setPointOrdering(widgets::ChartPointOrdering::None);
    built.limit->setColor(QColor(255, 0, 0));
    built.limit->setLineWidth(2);
    built.limit->setName(core::uiText("5%"));
    // Points sit halfway between band places (0.5 … 4.5), so the line runs from before the first
    // bar to past the fourth, at the height of analysis::kFailingExceedRatio.
    for (const double x : {0.5, 1.5, 2.5, 3.5, 4.5}) {
        built.limit->addPoint(x, analysis::kFailingExceedRatio);
    }
    widgets::dockViewLegend(chart);
    chart.resumeRedraws();
    return built;
}

void showExceedRatios(const EvaluationChart& chart, recording::RailSide side,
                      const std::array<double, 4>& ratios) {
    // Places 1…4 match the ticks of the band axis. Any side other than Right, None included, goes
    // to the left series.
    static constexpr std::array<double, 4> kPlaces = {1, 2, 3, 4};
    (side == recording::RailSide::Right ? chart.right : chart.left)
        ->addPoints(kPlaces.data(), ratios.data(), ratios.size());
}

SpectrumChart buildSpectrumChart(widgets::ChartModel& chart) {
    chart.suspendRedraws();
    widgets::styleViewChart(chart, {core::uiText("钢 轨 粗 糙 度 谱（1/3倍频程）"),
                                    core::uiText("EN 15610，ISO 3095 限值；* 弦测盲区，数值偏低")});
    SpectrumChart built;
    built.bands = addRoughnessBandAxis(chart);
    // Kept so that showSpectrumLevels can suspend and resume redraws on the chart that owns the
    // series.
    built.chart = &chart;
    built.levels = chart.createStandardAxis(ChartAxisSlot::Left);
    widgets::styleViewAxis(*built.levels, core::uiText("粗糙度级/dB（参考值1μm）"));
    built.levels->setRange(-20, 30);
    built.levels->setTickStep(5);

    chart.removeAllSeries();
    const auto bars = [&](const char* name, QColor colour) {
        widgets::CChartBarSerie* serie = addBarSerie(chart, core::uiText(name), colour, 14);
        // This base line at 0 holds only until showSpectrumLevels moves it to the bottom of the
        // axis.
        serie->setBaseLine(true, 0);
        return serie;
    };
    built.left = bars("左侧轨道", QColor(0, 170, 0));
    built.right = bars("右侧轨道", QColor(0, 0, 255));
    built.iso = addIsoLimitLine(chart);
    widgets::dockViewLegend(chart);
    chart.resumeRedraws();
    return built;
}

// A negative section shows the whole run's levels; otherwise that section's levels. A rail with
// too few sections is skipped. With a null assessment the bars are only cleared, the band labels
// lose their * marks, and the axis falls back to the default span.
void showSpectrumLevels(const SpectrumChart& chart, const assessment::PairAssessment* assessment,
                        int section) {
    chart.chart->suspendRedraws();
    chart.left->removeAllPoints();
    chart.right->removeAllPoints();
    // Starting points keep the axis at least this wide. With no levels: bottom = floor(-12/5)*5 =
    // -15 and top = ceil(22/5)*5 = 25. A level of 27.3 raises the top to ceil(29.3/5)*5 = 30.
    double lowest = -10;
    double highest = 20;
    std::array<bool, assessment::kRoughnessBandCount> blind{};
    // The null test is part of the loop condition, so with no assessment every band stays not
    // blind.
    for (std::size_t b = 0; assessment != nullptr && b < blind.size(); ++b) {
        blind[b] = assessment->spectrumBandBlind(b);
    }
    if (chart.bands != nullptr) {
        labelRoughnessBands(*chart.bands, blind);
    }
    if (assessment != nullptr) {
        for (const assessment::RailAssessment& rail : assessment->rails) {
            const assessment::RoughnessLevels* levels = &rail.spectrum.run;
            if (section >= 0) {
                if (static_cast<std::size_t>(section) >= rail.spectrum.sections.size()) {
                    continue;
                }
                levels = &rail.spectrum.sections[static_cast<std::size_t>(section)];
            }
            widgets::CChartBarSerie* bars =
                rail.side == recording::RailSide::Right ? chart.right : chart.left;
            for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
                // A band without a level gets no bar, rather than a bar at 0 dB.
                if (levels->levelDb[b]) {
                    const double level = *levels->levelDb[b];
                    bars->addPoint(static_cast<double>(b + 1), level);
                    lowest = std::min(lowest, level);
                    highest = std::max(highest, level);
                }
            }
        }
    }
    // Whole multiples of 5 dB around the levels and the limit curve.
    const double bottom = std::floor((lowest - 2) / 5) * 5;
    chart.levels->setRange(bottom, std::ceil((highest + 2) / 5) * 5);
    // The base line moves to the bottom of the axis, so bars rise from the axis bottom and
    // negative levels still show as upright bars.
    chart.left->setBaseLine(false, bottom);
    chart.right->setBaseLine(false, bottom);
    chart.chart->resumeRedraws();
}

widgets::CChartBarSerie* addBarSerie(widgets::ChartModel& chart, const QString& name,
                                     const QColor& colour, int width) {
    widgets::CChartBarSerie* serie = chart.createBarSerie();
    serie->setGroupId(0);
    serie->setName(name);
    serie->setBarWidth(width);
    serie->setColor(colour);
    // The border takes the fill colour, so bars of one series show no outline of another colour.
    serie->setBorderColor(colour);
    return serie;
}

void labelRoughnessBands(widgets::CChartLabelledAxis& axis,
                         const std::array<bool, assessment::kRoughnessBandCount>& blind) {
    QStringList labels;
    for (std::size_t b = 0; b < assessment::kRoughnessBandCount; ++b) {
        // A * after the nominal wavelength marks a band the chords cannot see, matching the note
        // in the spectrum chart's subtitle.
        labels << QString::number(assessment::roughnessBands()[b].nominalMm) +
                      (blind[b] ? QStringLiteral("*") : QString());
    }
    axis.setLabels(labels);
}

widgets::CChartLabelledAxis* addRoughnessBandAxis(
    widgets::ChartModel& chart, const std::array<bool, assessment::kRoughnessBandCount>& blind) {
    auto* bands = chart.createAxis<widgets::CChartLabelledAxis>(ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*bands, core::uiText("波长/mm"));
    labelRoughnessBands(*bands, blind);
    // Bands are placed at 1…count (b + 1 in showSpectrumLevels and addIsoLimitLine), so a range of
    // 0…count+1 leaves one step of margin at each end.
    bands->setRange(0, static_cast<double>(assessment::kRoughnessBandCount) + 1);
    bands->setTickStep(1);
    return bands;
}

widgets::CChartLineSerie* addIsoLimitLine(widgets::ChartModel& chart) {
    widgets::CChartLineSerie* iso = chart.createLineSerie();
    iso->setPointOrdering(widgets::ChartPointOrdering::None);
    iso->setColor(QColor(255, 0, 0));
    iso->setLineWidth(2);
    iso->setName(core::uiText("ISO 3095"));
    const auto& bands = assessment::roughnessBands();
    for (std::size_t b = 0; b < bands.size(); ++b) {
        // Bands without an ISO limit get no point. With point ordering None, the line joins the
        // remaining points in the order they were added.
        if (bands[b].isoLimitDb) {
            iso->addPoint(static_cast<double>(b + 1), *bands[b].isoLimitDb);
        }
    }
    return iso;
}

widgets::CChartLineSerie* addWaveformCurve(widgets::ChartModel& chart, const QString& name,
                                           const QColor& colour, int width) {
    widgets::CChartLineSerie* serie = chart.createLineSerie();
    serie->setName(name);
    serie->setColor(colour);
    serie->setLineWidth(width);
    // Every sample is kept and drawn as it is: per pixel column the span of
    // its samples, zoomed in the samples joined by straight lines.
    serie->setSmooth(false);
    serie->setPointOrdering(widgets::ChartPointOrdering::None);
    return serie;
}

}  // namespace sundrel::report
