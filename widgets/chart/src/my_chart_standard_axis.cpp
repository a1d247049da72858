/*
 * Replaces the standard axis's numeric tick labels with four fixed text labels for the values 1 to
 * 4. The decimals count is ignored. Any other value gets an empty label, which the standard
 * planner gives zero extent.
 */
#include "widgets/my_chart_standard_axis.h"

#include <cmath>

namespace sundrel::widgets {

CMyChartStandardAxis::CMyChartStandardAxis(ChartModel& chart, ChartAxisSlot slot)
    : CChartStandardAxis(chart, slot) {}

QString CMyChartStandardAxis::tickLabel(double value, int /*decimals*/) const {
    // Adding 0.5 and truncating rounds positive values to the nearest integer, so a tick at 0.6
    // reads as 1; values from -1 to 0.5 give 0 and no label.
    const double shifted = std::trunc(value + 0.5);
    if (shifted == 1.0) {
        return QStringLiteral("30-100mm");
    }
    if (shifted == 2.0) {
        return QStringLiteral("100-300mm");
    }
    if (shifted == 3.0) {
        return QStringLiteral("300-1000mm");
    }
    if (shifted == 4.0) {
        return QStringLiteral("1000-3000mm");
    }
    return QString();
}

}  // namespace sundrel::widgets
