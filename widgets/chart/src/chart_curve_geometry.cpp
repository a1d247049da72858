/*
 * Turns series points into screen geometry at a cost below one step per point. visibleRun finds by
 * binary search the index span whose screen X lies in a horizontal window. appendColumnEnvelope
 * replaces each run of points sharing one pixel column with a single vertical stroke taken from
 * the envelope index. clipSegment cuts a segment to a rectangle, and ColumnReducer::flush emits
 * the few points that stand for one column. smoothCurve turns polylines into cubic pieces whose
 * number follows their bend. The point-based functions need the points' X to be monotonic, since
 * they rely on partition points and ordered searches.
 */
#include "widgets/chart_curve_geometry.h"

#include <algorithm>

namespace sundrel::widgets {

namespace {

// +1 when the screen X grows along the points, −1 when it falls.
double screenDirection(ChartPoints points, const ChartLinearMap& mapX) {
    // Decided from the first and last point only, so it holds between them only for monotonic X.
    return mapX(points.back().X) >= mapX(points.front().X) ? 1.0 : -1.0;
}

}  // namespace

ChartIndexRun visibleRun(ChartPoints points, const ChartLinearMap& mapX, double left,
                         double right) {
    if (points.empty()) {
        return {0, 0};
    }
    // s grows along the points whichever way the axis runs.
    const double direction = screenDirection(points, mapX);
    const auto s = [&](const SChartXYPoint& p) { return direction * mapX(p.X); };
    // Multiplying by direction turns a falling screen X into a growing key, so the window [left,
    // right] becomes [−right, −left].
    const double low = direction > 0 ? left : -right;
    const double high = direction > 0 ? right : -left;
    const auto begin = points.begin();
    const auto first = std::partition_point(begin, points.end(),
                                            [&](const SChartXYPoint& p) { return s(p) < low; });
    const auto end = std::partition_point(first, points.end(),
                                          [&](const SChartXYPoint& p) { return s(p) <= high; });
    const auto firstIndex = static_cast<std::size_t>(first - begin);
    const auto endIndex = static_cast<std::size_t>(end - begin);
    // One point beyond each end is kept so that segments crossing the window's edges are still
    // drawn. Example: with the points inside at indices 10..19, the run is 9..21 (end exclusive),
    // capped at the point count.
    return {firstIndex > 0 ? firstIndex - 1 : 0, std::min(endIndex + 1, points.size())};
}

void appendColumnEnvelope(ChartPoints points, const ChartEnvelopeIndex& index, ChartIndexRun run,
                          const ChartLinearMap& mapX, const ChartLinearMap& mapY, QPointF offset,
                          std::vector<QPointF>& out) {
    // An empty run adds nothing.
    if (run.first >= run.end) {
        return;
    }
    const double direction = screenDirection(points, mapX);
    const auto s = [&](std::size_t i) { return direction * mapX(points[i].X); };
    const auto screen = [&](std::size_t i) {
        return QPointF(mapX(points[i].X), mapY(points[i].Y)) + offset;
    };
    // Marks where this call's output begins, to tell whether it has already emitted a column.
    const std::size_t start = out.size();
    std::size_t i = run.first;
    while (i < run.end) {
        // The column ends at the first point with s ≥ its right edge: a
        // galloping search from i, so that a sparse column costs O(1) and a
        // dense one O(log of its points).
        const double edge = std::floor(s(i)) + 1.0;
        std::size_t inside = i;
        std::size_t step = 1;
        // Doubling steps: inside always stays the last index known to lie in the column.
        while (inside + step < run.end && s(inside + step) < edge) {
            inside += step;
            step *= 2;
        }
        // Binary search between the last known inside index and the step that left the column or
        // reached the run's end. Example: s = 0.1, 0.3, 0.6, 0.9, 1.2 from i with run end 5 gives
        // edge 1; the steps reach indices 1 and 3, the next step of 4 passes the end, and the
        // search over 4..5 yields j = 4.
        std::size_t lo = inside + 1;
        std::size_t hi = std::min(inside + step, run.end);
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (s(mid) < edge) {
                lo = mid + 1;
            } else {
                hi = mid;
            }
        }
        const std::size_t j = lo;  // one past the column's last point
        // A column with few points emits them all, keeping the exact shape.
        if (j - i <= kFewPointsPerColumn) {
            for (std::size_t k = i; k < j; ++k) {
                out.push_back(screen(k));
            }
        } else {
            // The column's span, entered from the end nearer the curve so
            // far: the vertical strokes are drawn once and their joins stay
            // inside the envelope.
            const ChartYRange range = index.range(points, i, j);
            const double x = screen(i).x();
            double a = mapY(range.low) + offset.y();
            double b = mapY(range.high) + offset.y();
            // The last output point, or the column's own first point when this call has emitted
            // nothing yet.
            const double from = out.size() > start ? out.back().y() : screen(i).y();
            if (std::abs(from - b) < std::abs(from - a)) {
                std::swap(a, b);
            }
            out.push_back(QPointF(x, a));
            out.push_back(QPointF(x, b));
        }
        i = j;
    }
}

// Parametric clipping: each of the four box edges bounds t along a→b, t0 being the latest entry
// and t1 the earliest exit. Returns false when the segment misses the box. Otherwise it moves a
// and/or b onto the box's edges. Example: a (−10, 5) and b (10, 5) with box 0..20 give t0 = 0.5,
// so a becomes (0, 5).
bool clipSegment(QPointF& a, QPointF& b, const QRectF& box) {
    const auto inside = [&box](const QPointF& p) {
        return p.x() >= box.left() && p.x() <= box.right() && p.y() >= box.top() &&
               p.y() <= box.bottom();
    };
    if (inside(a) && inside(b)) {
        return true;  // the common case of a curve on its chart: nothing to cut
    }
    double t0 = 0.0;
    double t1 = 1.0;
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - box.left(), box.right() - a.x(), a.y() - box.top(),
                         box.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: wholly outside when starting outside it, otherwise this edge sets
        // no limit.
        if (p[i] == 0.0) {
            if (q[i] < 0.0) {
                return false;
            }
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
        if (t0 > t1) {
            return false;
        }
    }
    // Both new ends are computed from the original a, since a is moved after b.
    const QPointF start = a;
    if (t1 < 1.0) {
        b = start + t1 * QPointF(dx, dy);
    }
    if (t0 > 0.0) {
        a = start + t0 * QPointF(dx, dy);
    }
    return true;
}

// Writes one column's gathered points: always the first one. With more than one, it then writes
// the earlier of the low and high unless it is the first point, and the later unless it is the
// first, the last or the same point, then the last. Clearing count_ readies the reducer for the
// next column.
void ColumnReducer::flush() {
    if (count_ == 0) {
        return;
    }
    out_.push_back(first_);
    if (count_ > 1) {
        const bool lowFirst = lowIndex_ <= highIndex_;
        const QPointF& a = lowFirst ? low_ : high_;
        const QPointF& b = lowFirst ? high_ : low_;
        const std::size_t ia = lowFirst ? lowIndex_ : highIndex_;
        const std::size_t ib = lowFirst ? highIndex_ : lowIndex_;
        if (ia != 0) {
            out_.push_back(a);
        }
        if (ib != 0 && ib != count_ - 1 && ib != ia) {
            out_.push_back(b);
        }
        out_.push_back(last_);
    }
    count_ = 0;
}

// Runs between break markers are smoothed separately and the breaks are kept. Each segment p1→p2
// becomes a cubic Bézier whose control points follow the neighbouring points as (p2−p0)/6 and
// (p3−p1)/6. The first and last segments of a run reuse their end point as the missing neighbour.
void smoothCurve(const std::vector<QPointF>& line, std::vector<QPointF>& out,
                 const QRectF& visible) {
    out.clear();
    std::size_t begin = 0;
    while (begin < line.size()) {
        std::size_t end = begin;
        while (end < line.size() && !isCurveBreak(line[end])) {
            ++end;
        }
        // An empty run, such as a leading break or two breaks in a row, emits only the break.
        if (end > begin) {
            out.push_back(line[begin]);
        }
        for (std::size_t i = begin; i + 1 < end; ++i) {
            const QPointF& p0 = line[i > begin ? i - 1 : i];
            const QPointF& p1 = line[i];
            const QPointF& p2 = line[i + 1];
            const QPointF& p3 = line[i + 2 < end ? i + 2 : i + 1];
            const QPointF c1 = p1 + (p2 - p0) / 6.0;
            const QPointF c2 = p2 - (p3 - p1) / 6.0;
            // How far the control points stray from the chord bounds how far
            // the curve does: 3/4 of it. Pieces of a curve of n pieces stray
            // 1/n² as far.
            const QPointF chord = p2 - p1;
            const double chordLength = std::sqrt(QPointF::dotProduct(chord, chord));
            const auto away = [&](const QPointF& c) {
                const QPointF v = c - p1;
                return chordLength > 0.0
                           ? std::abs(v.x() * chord.y() - v.y() * chord.x()) / chordLength
                           : std::sqrt(QPointF::dotProduct(v, v));
            };
            const double stray = 0.75 * std::max(away(c1), away(c2));
            const double left = std::min({p1.x(), c1.x(), c2.x(), p2.x()});
            const double right = std::max({p1.x(), c1.x(), c2.x(), p2.x()});
            const double top = std::min({p1.y(), c1.y(), c2.y(), p2.y()});
            const double bottom = std::max({p1.y(), c1.y(), c2.y(), p2.y()});
            const bool seen = right >= visible.left() && left <= visible.right() &&
                              bottom >= visible.top() && top <= visible.bottom();
            // Out of sight, or beyond any useful flattening: a straight piece.
            int pieces = 1;
            // Flatness grows with the square of the piece count, hence the square root. Example: a
            // stray of 4·kCurveFlatness gives 2 pieces, never more than kMostPiecesPerSegment.
            if (seen && std::isfinite(stray)) {
                pieces =
                    static_cast<int>(std::clamp(std::ceil(std::sqrt(stray / kCurveFlatness)), 1.0,
                                                static_cast<double>(kMostPiecesPerSegment)));
            }
            // Interior points of the Bézier at t = k/pieces; p2 itself is pushed after them.
            for (int k = 1; k < pieces; ++k) {
                const double t = static_cast<double>(k) / pieces;
                const double u = 1.0 - t;
                out.push_back(u * u * u * p1 + 3.0 * u * u * t * c1 + 3.0 * u * t * t * c2 +
                              t * t * t * p2);
            }
            out.push_back(p2);
        }
        if (end < line.size()) {
            out.push_back(kCurveBreak);
        }
        // Steps past the break marker itself.
        begin = end + 1;
    }
}

}  // namespace sundrel::widgets
