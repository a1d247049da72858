/*
 * Setters of a line serie's width, pen style and smoothing: each stores its value and requests a
 * redraw, and the width never goes below one pixel.
 */
#include "widgets/chart_line_serie.h"

#include <algorithm>

namespace sundrel::widgets {

CChartLineSerie::CChartLineSerie(ChartModel& chart) : CChartXYSerie(chart, ChartSerieKind::Line) {}

void CChartLineSerie::setLineWidth(int pixels) {
    width_ = std::max(1, pixels);
    redraw();
}

void CChartLineSerie::setPenStyle(Qt::PenStyle style) {
    style_ = style;
    redraw();
}

void CChartLineSerie::setSmooth(bool smooth) {
    smooth_ = smooth;
    redraw();
}

}  // namespace sundrel::widgets
