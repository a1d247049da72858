#pragma once

#include <QString>

#include "runs/section_history.h"

namespace sundrel::widgets {
class ChartModel;
class CChartLabelledAxis;
class CChartLineSerie;
class CChartPointsSerie;
class CChartStandardAxis;
}  // namespace sundrel::widgets

namespace sundrel::report {

// A stretch's history as the history page and the web view draw it: each
// rail's largest window value per run (a line through marks, the runs in
// time order along the bottom, labelled with their dates), each rail's
// fitted growth since its last grind dashed, the acceptance limit as a red
// dashed line.
struct HistoryChart {
    widgets::ChartModel* chart = nullptr;
    widgets::CChartLabelledAxis* runs = nullptr;
    widgets::CChartStandardAxis* values = nullptr;
    widgets::CChartLineSerie* left = nullptr;
    widgets::CChartLineSerie* right = nullptr;
    widgets::CChartLineSerie* leftFit = nullptr;
    widgets::CChartLineSerie* rightFit = nullptr;
    widgets::CChartLineSerie* limit = nullptr;
    widgets::CChartPointsSerie* leftMarks = nullptr;
    widgets::CChartPointsSerie* rightMarks = nullptr;
};
// Builds the chart's axes and series on an empty model, in the views' look.
// The title names the value neutrally (最大窗口值): the acceptance may judge
// by the range, the mean valley depth or the RMS.
HistoryChart buildHistoryChart(widgets::ChartModel& chart);

// Shows one stretch of `history` (none: the chart emptied). The value axis
// runs from 0 to above the largest value, fit and limit, so that the limit
// never lies on the chart's top edge.
void showHistoryStretch(const HistoryChart& chart, const runs::SectionHistory& history,
                        const runs::HistoryStretch* stretch);

// The value axis' top for values up to `highest` mm: a sixth above it, at
// least 0.01 mm.
double historyAxisTop(double highest);

// "左轨：年增长 35.2%，预计 2027-05-14 超限；右轨：数据不足" for the stretch's
// forecasts.
QString historyForecastText(const runs::SectionHistory& history,
                            const runs::HistoryStretch& stretch);

}  // namespace sundrel::report
