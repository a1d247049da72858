/*
 * Draws a section's measurement history. buildHistoryChart creates the axes and seven series once
 * and returns their handles, and showHistoryStretch clears and refills them for one stretch. Runs
 * are numbered along the bottom axis from 1 and labelled with their start times. Each rail's
 * window values appear as a solid line with markers, while the acceptance limit and each fitted
 * trend with enough data are drawn dashed. The value axis is rescaled to the highest value drawn,
 * and historyForecastText turns the same stretch's forecasts into one line of text.
 */
#include "report/history_chart.h"

#include <QColor>
#include <QStringList>
#include <algorithm>

#include "analysis/analysis_rules.h"
#include "assessment/growth_forecast.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "report/assessment_tables.h"
#include "widgets/chart_labelled_axis.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_model.h"
#include "widgets/chart_points_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/view_chart_style.h"

namespace sundrel::report {

namespace {

const QColor kLeft(0, 170, 0);
const QColor kRight(0, 0, 255);
const QColor kLimit(220, 0, 0);

// With no point ordering, the serie joins points in the order they are added, which here is run
// order. Dashed lines are drawn thinner (1) than solid ones (2).
widgets::CChartLineSerie* addLine(widgets::ChartModel& chart, const char* name,
                                  const QColor& colour, bool dashed) {
    widgets::CChartLineSerie* serie = chart.createLineSerie();
    serie->setPointOrdering(widgets::ChartPointOrdering::None);
    serie->setColor(colour);
    serie->setLineWidth(dashed ? 1 : 2);
    serie->setName(core::uiText(name));
    if (dashed) {
        serie->setPenStyle(Qt::DashLine);
    }
    return serie;
}

widgets::CChartPointsSerie* addMarks(widgets::ChartModel& chart, const QColor& colour) {
    widgets::CChartPointsSerie* serie = chart.createPointsSerie();
    serie->setPointOrdering(widgets::ChartPointOrdering::None);
    serie->setColor(colour);
    serie->setMarkerSize(9, 9);
    serie->setMarkerBorderColor(colour);
    return serie;
}

// The fit of one rail at each run it rests on, where the run is drawn;
// the largest value drawn.
double showFit(widgets::CChartLineSerie& serie, const runs::SectionHistory& history,
               const assessment::GrowthForecast& growth) {
    // A run whose start time cannot be read as a day, or that lies before the fit's first day,
    // gets no point. The result stays 0 when no point is drawn, and x is r + 1 to match the run
    // labels.
    double highest = 0;
    for (std::size_t r = 0; r < history.runs.size(); ++r) {
        const std::string& time = history.runs[r].startTime;
        const auto day = assessment::dayOfTime(time.c_str(), time.size());
        if (day && *day >= growth.fromDay) {
            const double fitted = growth.fittedMm(*day);
            serie.addPoint(static_cast<double>(r + 1), fitted);
            highest = std::max(highest, fitted);
        }
    }
    return highest;
}

}  // namespace

// Redraws stay suspended while the axes and series are made. The value axis is set to a fixed
// range rather than an automatic one, so showHistoryStretch decides its top. Until then it runs
// from 0 to historyAxisTop(0), which is 0.01.
HistoryChart buildHistoryChart(widgets::ChartModel& chart) {
    chart.suspendRedraws();
    widgets::styleViewChart(chart, {core::uiText("区 段 历 史 趋 势（最大窗口值）")});
    HistoryChart built;
    built.chart = &chart;
    built.runs = chart.createAxis<widgets::CChartLabelledAxis>(widgets::ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*built.runs, core::uiText("测量日期"));
    built.runs->setTickStep(1);
    built.values = chart.createStandardAxis(widgets::ChartAxisSlot::Left);
    widgets::styleViewAxis(*built.values, core::uiText("窗口值/mm"));
    built.values->setAutomaticRange(false);
    built.values->setRange(0, historyAxisTop(0));
    chart.removeAllSeries();
    built.left = addLine(chart, "左轨", kLeft, false);
    built.right = addLine(chart, "右轨", kRight, false);
    built.leftFit = addLine(chart, "左轨增长拟合", kLeft, true);
    built.rightFit = addLine(chart, "右轨增长拟合", kRight, true);
    built.limit = addLine(chart, "验收限值", kLimit, true);
    built.leftMarks = addMarks(chart, kLeft);
    built.rightMarks = addMarks(chart, kRight);
    widgets::dockViewLegend(chart);
    chart.resumeRedraws();
    return built;
}

// Leaves a sixth of headroom above the highest value, so 0.12 mm gives 0.14 mm. The 0.01 floor
// keeps the range open when nothing is drawn.
double historyAxisTop(double highest) {
    return std::max(0.01, highest * 7.0 / 6.0);
}

void showHistoryStretch(const HistoryChart& chart, const runs::SectionHistory& history,
                        const runs::HistoryStretch* stretch) {
    chart.chart->suspendRedraws();
    // All seven series are emptied first. A null stretch therefore leaves an empty chart with no
    // labels, a run axis from 0 to 1 and a value axis from 0 to 0.01.
    for (widgets::CChartXYSerie* serie : std::initializer_list<widgets::CChartXYSerie*>{
             chart.left, chart.right, chart.leftMarks, chart.rightMarks, chart.limit, chart.leftFit,
             chart.rightFit}) {
        serie->removeAllPoints();
    }
    QStringList labels;
    double highest = 0;
    if (stretch != nullptr) {
        for (const runs::HistoryRun& run : history.runs) {
            labels << QString::fromStdString(analysis::startTimeText(run.startTime, 8));
        }
        for (const runs::HistoryValue& v : stretch->values) {
            // Runs are indexed from 0 in the history but shown from 1, so run index 2 is plotted
            // at x = 3 under the third label.
            const double x = static_cast<double>(v.run + 1);
            const bool left = v.side == recording::RailSide::Left;
            (left ? chart.left : chart.right)->addPoint(x, v.peakToPeakMm);
            (left ? chart.leftMarks : chart.rightMarks)->addPoint(x, v.peakToPeakMm);
            highest = std::max(highest, v.peakToPeakMm);
        }
        const double count = static_cast<double>(history.runs.size());
        // The limit line runs half a step beyond the first and last runs; with 4 runs it goes from
        // 0.5 to 4.5 on an axis from 0 to 5. It is skipped when no positive limit is set or there
        // are no runs.
        if (history.limitMm > 0 && count > 0) {
            chart.limit->addPoint(0.5, history.limitMm);
            chart.limit->addPoint(count + 0.5, history.limitMm);
            highest = std::max(highest, history.limitMm);
        }
        for (const runs::StretchForecast& f : stretch->forecasts) {
            // A forecast without enough data draws no fit line.
            if (f.growth.enough) {
                const bool left = f.side == recording::RailSide::Left;
                highest = std::max(
                    highest, showFit(*(left ? chart.leftFit : chart.rightFit), history, f.growth));
            }
        }
    }
    chart.runs->setLabels(labels);
    chart.runs->setRange(0, static_cast<double>(labels.size()) + 1);
    chart.values->setRange(0, historyAxisTop(highest));
    chart.chart->resumeRedraws();
}

// Produces one phrase per forecast, joined with a full-width semicolon, so an empty forecast list
// gives an empty string. A forecast with enough data also states its yearly growth to one decimal.
QString historyForecastText(const runs::SectionHistory& history,
                            const runs::HistoryStretch& stretch) {
    QStringList said;
    for (const runs::StretchForecast& f : stretch.forecasts) {
        const std::string forecast = assessment::forecastText(f.growth, history.limitMm);
        // A date reads "预计 … 超限"; the other words stand alone.
        const QString when =
            f.growth.crossingDay && forecast.size() == 10
                ? core::uiText("预计 %1 超限").arg(QString::fromStdString(forecast))
                : QString::fromStdString(forecast);
        said << (f.growth.enough
                     ? core::uiText("%1：年增长 %2%，%3")
                           .arg(core::uiText(railName(f.side)),
                                QString::fromStdString(
                                    core::fixedText(f.growth.growthPercentPerYear(), 1)),
                                when)
                     : core::uiText("%1：%2").arg(core::uiText(railName(f.side)), when));
    }
    return said.join(core::uiText("；"));
}

}  // namespace sundrel::report
