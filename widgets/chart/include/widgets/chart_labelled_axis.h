#pragma once

#include <QStringList>

#include "widgets/chart_standard_axis.h"

namespace sundrel::widgets {

// A standard axis whose tick at value v is labelled with labels[n - 1], n =
// v + 0.5 truncated toward zero, and with nothing where there is no such
// label: categories at 1, 2, 3, ... Range, step and drawing are the standard
// axis's.
class CChartLabelledAxis : public CChartStandardAxis {
public:
    CChartLabelledAxis(ChartModel& chart, ChartAxisSlot slot);

    void setLabels(const QStringList& labels);
    const QStringList& labels() const { return labels_; }
    QString tickLabel(double value, int decimals) const override;

private:
    QStringList labels_;
};

}  // namespace sundrel::widgets
