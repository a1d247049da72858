/*
 * Holds an axis title's text and font; each setter stores the value and redraws the chart given at
 * construction.
 */
#include "widgets/chart_axis_label.h"

#include "widgets/chart_model.h"

namespace sundrel::widgets {

CChartAxisLabel::CChartAxisLabel(ChartModel& chart) : chart_(chart) {}

void CChartAxisLabel::setText(const QString& text) {
    text_ = text;
    chart_.redraw();
}

void CChartAxisLabel::setFont(const ChartFont& font) {
    font_ = font;
    chart_.redraw();
}

// The size is in tenths of a point, as ChartFont keeps it.
void CChartAxisLabel::setFont(const QString& face, int sizeTenths, bool bold, bool italic,
                              bool underline) {
    setFont(ChartFont{face, sizeTenths, bold, italic, underline});
}

}  // namespace sundrel::widgets
