/*
 * A standard axis whose ticks show caller-supplied labels: the tick at v shows label n for n = v +
 * 0.5 truncated, counting from 1.
 */
#include "widgets/chart_labelled_axis.h"

#include <cmath>

namespace sundrel::widgets {

CChartLabelledAxis::CChartLabelledAxis(ChartModel& chart, ChartAxisSlot slot)
    : CChartStandardAxis(chart, slot) {}

void CChartLabelledAxis::setLabels(const QStringList& labels) {
    labels_ = labels;
}

QString CChartLabelledAxis::tickLabel(double value, int /*decimals*/) const {
    const double n = std::trunc(value + 0.5);
    // The negated test also rejects NaN. Example: v 2.4 gives n 2, the second label; v 0.4 gives
    // no label.
    if (!(n >= 1) || n > static_cast<double>(labels_.size())) {
        return {};
    }
    return labels_[static_cast<qsizetype>(n) - 1];
}

}  // namespace sundrel::widgets
