/*
 * Holds one XY series: its points live in a buffer that may share columns handed in from outside,
 * and can be kept sorted by X or Y. An envelope index follows the points, either extended as
 * points are appended or invalidated and rebuilt lazily in envelopeIndex(). Every change ends by
 * asking the chart model to redraw. Mouse events reach the attached listener once the layout finds
 * a point under the cursor.
 */
#include "widgets/chart_xy_serie.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "widgets/chart_layout.h"
#include "widgets/chart_model.h"

namespace sundrel::widgets {

CChartXYSerie::CChartXYSerie(ChartModel& chart, ChartSerieKind kind) : chart_(chart), kind_(kind) {}

void CChartXYSerie::redraw() {
    chart_.redraw();
}

void CChartXYSerie::setName(const QString& name) {
    name_ = name;
    redraw();
}

void CChartXYSerie::setColor(const QColor& color) {
    color_ = color;
    redraw();
}

void CChartXYSerie::setVisible(bool visible) {
    visible_ = visible;
    redraw();
}

void CChartXYSerie::setShadow(bool on) {
    shadow_ = on;
    redraw();
}

// With ordering None the keys are X, as for ByX.
bool CChartXYSerie::keyLess(const SChartXYPoint& a, const SChartXYPoint& b) const {
    const double ka = ordering_ == ChartPointOrdering::ByY ? a.Y : a.X;
    const double kb = ordering_ == ChartPointOrdering::ByY ? b.Y : b.X;
    // NaN keys sort last, so the order stays strict and weak.
    return !std::isnan(ka) && (std::isnan(kb) || ka < kb);
}

// Requires the points before firstUnsorted to be sorted already; sorts the tail, then merges the
// two parts only when the tail's first point is less than the head's last. Both steps are stable,
// so equal keys keep their arrival order. Returns false when nothing needed moving. Example: head
// [1, 3] and tail [2, 5]: the tail is sorted but 2 < 3, so the merge gives [1, 2, 3, 5].
bool CChartXYSerie::sortFrom(std::size_t firstUnsorted) {
    const auto less = [this](const SChartXYPoint& a, const SChartXYPoint& b) {
        return keyLess(a, b);
    };
    // Looked at first without touching the points: shared points in order
    // stay shared.
    const ChartPoints view = points_.points();
    const auto viewMiddle = view.begin() + static_cast<std::ptrdiff_t>(firstUnsorted);
    const bool tailSorted = std::is_sorted(viewMiddle, view.end(), less);
    if (tailSorted &&
        (firstUnsorted == 0 || viewMiddle == view.end() || !less(*viewMiddle, *(viewMiddle - 1)))) {
        return false;
    }
    // Mutable points are taken only once a change is known to be needed.
    const auto live = points_.mutablePoints();
    const auto middle = live.begin() + static_cast<std::ptrdiff_t>(firstUnsorted);
    if (!tailSorted) {
        std::stable_sort(middle, live.end(), less);
    }
    if (firstUnsorted > 0 && middle != live.end() && less(*middle, *(middle - 1))) {
        std::inplace_merge(live.begin(), middle, live.end(), less);
    }
    return true;
}

void CChartXYSerie::setPointOrdering(ChartPointOrdering ordering) {
    ordering_ = ordering;
    // Switching to None leaves the points as they stand.
    if (ordering_ != ChartPointOrdering::None && sortFrom(0)) {
        envelope_.invalidate();
    }
    redraw();
}

void CChartXYSerie::addPoint(double x, double y) {
    const SChartXYPoint point{x, y};
    // A point whose key is not less than the last point's key goes at the end, and the index is
    // extended by one.
    if (ordering_ == ChartPointOrdering::None || points_.empty() ||
        !keyLess(point, points_[points_.size() - 1])) {
        points_.append(point);
        envelope_.append(points_.points(), 1);
    } else {
        const auto live = points_.points();
        // upper_bound places the point after any points with an equal key, keeping arrival order.
        const auto at = std::upper_bound(
            live.begin(), live.end(), point,
            [this](const SChartXYPoint& a, const SChartXYPoint& b) { return keyLess(a, b); });
        points_.insert(static_cast<std::size_t>(at - live.begin()), point);
        envelope_.invalidate();
    }
    redraw();
}

void CChartXYSerie::addPoints(const double* x, const double* y, std::size_t count) {
    // Null arrays or a zero count return before the redraw.
    if (x == nullptr || y == nullptr || count == 0) {
        return;
    }
    const std::size_t first = points_.size();
    points_.append(x, y, count);
    if (ordering_ != ChartPointOrdering::None && sortFrom(first)) {
        envelope_.invalidate();
    } else {
        // When sortFrom() moved nothing, the new points sit in order at the end, so extending the
        // index by count keeps it valid.
        envelope_.append(points_.points(), count);
    }
    redraw();
}

void CChartXYSerie::sharePoints(ChartPointBuffer::Column x, ChartPointBuffer::Column y) {
    points_.share(std::move(x), std::move(y));
    pointsShared();
}

void CChartXYSerie::sharePoints(ChartPointBuffer::Column x, ChartPointBuffer::FloatColumn y) {
    points_.share(std::move(x), std::move(y));
    pointsShared();
}

void CChartXYSerie::pointsShared() {
    // The index is rebuilt from scratch over every shared point.
    envelope_.clear();
    envelope_.append(points_.points(), points_.size());
    // The index has seen whether X rises throughout: points shared in order
    // by X (a rail's waveform, millions of them) are not read again to know.
    const std::size_t n = points_.size();
    const bool risingByX = ordering_ == ChartPointOrdering::ByX && envelope_.isMonotonic() &&
                           (n < 2 || points_[n - 1].X >= points_[0].X);
    if (ordering_ != ChartPointOrdering::None && !risingByX && sortFrom(0)) {
        envelope_.invalidate();  // out of order: copied and sorted
    }
    redraw();
}

SChartXYPoint CChartXYSerie::point(std::size_t index) const {
    // An index past the end yields a NaN pair rather than a point.
    if (index >= points_.size()) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        return {nan, nan};
    }
    return points_[index];
}

const ChartEnvelopeIndex& CChartXYSerie::envelopeIndex() const {
    if (!envelope_.isValid()) {
        // Rebuilt here on first use after an invalidation, so a const caller still gets a valid
        // index.
        envelope_.rebuild(points_.points());
    }
    return envelope_;
}

std::optional<std::size_t> CChartXYSerie::nearestByX(double x) const {
    const auto all = points_.points();
    if (all.empty() || std::isnan(x)) {
        return std::nullopt;
    }
    const auto distance = [x](const SChartXYPoint& p) {
        return std::isfinite(p.X) ? std::abs(p.X - x) : std::numeric_limits<double>::infinity();
    };
    const ChartEnvelopeIndex& index = envelopeIndex();
    std::size_t best = 0;
    // With monotonic, finite X this is a binary search. For X [0, 10, 20] and x = 14,
    // partition_point stops at 20 (index 2); 10 is 4 away and 20 is 6 away, so index 1 wins. Ties
    // go to the earlier point.
    if (index.isMonotonic() && index.allFinite()) {
        const bool rising = all.back().X >= all.front().X;
        const auto after = std::partition_point(
            all.begin(), all.end(),
            [&](const SChartXYPoint& p) { return rising ? p.X < x : p.X > x; });
        best = static_cast<std::size_t>(after - all.begin());
        if (best == all.size() || (best > 0 && distance(all[best - 1]) <= distance(all[best]))) {
            --best;
        }
    } else {
        // The linear scan keeps the earliest point on ties; non-finite X counts as infinitely far.
        for (std::size_t i = 1; i < all.size(); ++i) {
            if (distance(all[i]) < distance(all[best])) {
                best = i;
            }
        }
    }
    // Only happens when the chosen point's X is not finite, which means no point has a usable X.
    if (!std::isfinite(distance(all[best]))) {
        return std::nullopt;
    }
    return best;
}

void CChartXYSerie::removeAllPoints() {
    points_.clear();
    envelope_.clear();
    redraw();
}

void CChartXYSerie::removeLastPoint() {
    points_.removeBack();
    envelope_.invalidate();
    redraw();
}

void CChartXYSerie::removeFirstPoints(std::size_t count) {
    // The index is told how many of the removed points were non-finite before they go; the count
    // is clamped to the point count.
    const auto removed = points_.points().first(std::min(count, points_.size()));
    const auto nonFinite = std::count_if(
        removed.begin(), removed.end(),
        [](const SChartXYPoint& p) { return !std::isfinite(p.X) || !std::isfinite(p.Y); });
    envelope_.removeFront(removed.size(), static_cast<std::size_t>(nonFinite));
    points_.removeFront(count);
    redraw();
}

// Only finite coordinates count; a series with none yields no range.
std::optional<ChartRange> CChartXYSerie::extent(bool horizontal) const {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const SChartXYPoint& p : points_.points()) {
        const double v = horizontal ? p.X : p.Y;
        if (std::isfinite(v)) {
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (low > high) {
        return std::nullopt;
    }
    return ChartRange{low, high};
}

void CChartXYSerie::attachMouseListener(CChartSeriesMouseListener<SChartXYPoint>* listener) {
    listener_ = listener;
}

bool CChartXYSerie::wantsMouseEvent(ChartMouseEvent event) const {
    // MouseMove uses the move switch; any other event uses the click switch.
    return listener_ != nullptr &&
           (event == ChartMouseEvent::MouseMove ? notifyMove_ : notifyClick_);
}

bool CChartXYSerie::offerMouseEvent(ChartMouseEvent event, QPoint position,
                                    const ChartLayout& layout) {
    if (!visible_ || !wantsMouseEvent(event)) {
        return false;
    }
    // A negative index means no point lies under the cursor, and the event is not taken.
    const int index = layout.pointUnder(*this, QPointF(position));
    if (index < 0) {
        return false;
    }
    listener_->onMouseEvent(event, position, *this, index);
    return true;
}

}  // namespace sundrel::widgets
