/*
 * Holds a bar series' settings: width, border colour, base line, group, orientation and value
 * labels, each redrawing the chart. Its extent also includes a fixed base line, so an automatic
 * axis keeps the bars' feet in view.
 */
#include "widgets/chart_bar_serie.h"

#include <algorithm>
#include <cmath>

namespace sundrel::widgets {

CChartBarSerie::CChartBarSerie(ChartModel& chart) : CChartXYSerie(chart, ChartSerieKind::Bar) {}

void CChartBarSerie::setBarWidth(int pixels) {
    // Zero or negative widths become one pixel.
    width_ = std::max(1, pixels);
    redraw();
}

void CChartBarSerie::setBorderColor(const QColor& color) {
    border_ = color;
    redraw();
}

void CChartBarSerie::setBaseLine(bool automatic, double value) {
    automaticBase_ = automatic;
    base_ = value;
    redraw();
}

void CChartBarSerie::setGroupId(unsigned group) {
    group_ = group;
    redraw();
}

void CChartBarSerie::setHorizontal(bool horizontal) {
    horizontal_ = horizontal;
    redraw();
}

std::optional<ChartRange> CChartBarSerie::extent(bool horizontal) const {
    std::optional<ChartRange> range = CChartXYSerie::extent(horizontal);
    // The value axis is the one the bars grow along: X for horizontal bars, Y for vertical ones.
    // Example: vertical bars with values 3..8 and a fixed base 0 give a Y extent of 0..8.
    const bool valueAxis = horizontal == horizontal_;
    if (range && valueAxis && !automaticBase_ && std::isfinite(base_)) {
        range->minimum = std::min(range->minimum, base_);
        range->maximum = std::max(range->maximum, base_);
    }
    return range;
}

void CChartBarSerie::setValueLabels(bool on, int decimals, const QString& suffix) {
    labels_ = on;
    // Negative decimals count as 0.
    decimals_ = std::max(0, decimals);
    suffix_ = suffix;
    redraw();
}

QString CChartBarSerie::valueLabel(double value) const {
    // Fixed-point text. Example: 12.345 with 1 decimal and suffix "%" gives "12.3%".
    return QString::number(value, 'f', decimals_) + suffix_;
}

}  // namespace sundrel::widgets
