/*
 * Gives the plotting views one shared look on a chart model: edge and border, title lines, font
 * and colour, axis titles and colours, a legend docked at the bottom and a plain background. The
 * border and the axes share kAxisColour.
 */
#include "widgets/view_chart_style.h"

#include "widgets/chart_axis.h"
#include "widgets/chart_legend.h"
#include "widgets/chart_model.h"
#include "widgets/chart_title.h"

namespace sundrel::widgets {
namespace {

const QColor kAxisColour(0, 199, 140);
const QString kChartFont = QStringLiteral("微软雅黑");  // a CJK face stands in where it is missing
constexpr int kChartFontSize = 120;                     // tenths of a point
constexpr unsigned kSunkenInnerEdge = 8;

}  // namespace

// The lines are appended to any the title already holds, so a second call repeats them; each title
// setter asks for its own redraw.
void styleViewChart(ChartModel& chart, const QStringList& titleLines) {
    chart.setEdgeStyle(kSunkenInnerEdge);
    chart.setBorderColor(kAxisColour);
    chart.title()->setVisible(true);
    for (const QString& line : titleLines) {
        chart.title()->addLine(line);
    }
    chart.title()->setFont(kChartFont, kChartFontSize, false, false, false);
    chart.title()->setColor(Qt::black);
}

void styleViewAxis(CChartAxis& axis, const QString& title) {
    // Automatic range is off, so the axis keeps the range the view sets.
    axis.setAutomaticRange(false);
    axis.title()->setText(title);
    axis.title()->setFont(kChartFont, kChartFontSize, false, false, false);
    axis.setColor(kAxisColour);
}

void dockViewLegend(ChartModel& chart) {
    chart.legend()->setVisible(true);
    chart.legend()->dock(ChartDockSide::Bottom);
    chart.legend()->setHorizontal(true);
    chart.legend()->setBackgroundColor(QColor(255, 227, 132));
    chart.legend()->setShadowColor(Qt::white);
    chart.legend()->setShadowDepth(0);
}

void setViewChartBackground(ChartModel& chart, const QColor& colour) {
    chart.setBackgroundColor(colour);
    // The gradient is switched off so that the background shows the given colour alone.
    chart.setBackgroundGradient(false);
}

}  // namespace sundrel::widgets
