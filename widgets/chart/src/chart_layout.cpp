/*
 * Computes where every part of a chart goes inside given bounds, for one paint device. compute
 * shrinks an area in steps: the edge and margin, the title lines, then a docked legend's band. It
 * then lets settlePlot fit the axis strips over three passes, because tick labels depend on the
 * plot's size. Over the finished plot it places each axis, the bar offsets and a floating legend.
 * The resulting ChartLayout maps values to screen and back through the bottom-or-top and
 * left-or-right axes, and finds bar rectangles and the point under a cursor.
 */
#include "widgets/chart_layout.h"

#include <QFontMetricsF>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "widgets/chart_model.h"

namespace sundrel::widgets {
namespace {

constexpr double kMargin = 6.0;         // inside the edge
constexpr double kTitleGap = 4.0;       // under the title lines
constexpr double kTickLength = 5.0;     // ticks point away from the plotting area
constexpr double kTickLabelGap = 3.0;   // between a tick and its label
constexpr double kAxisTitleGap = 5.0;   // between the labels and the axis title
constexpr double kLegendGap = 8.0;      // between a docked legend and the rest
constexpr double kLegendPadding = 6.0;  // inside the legend box
constexpr double kLegendSample = 28.0;  // width of an entry's sample
constexpr double kLegendSampleGap = 6.0;
constexpr double kLegendSpacing = 16.0;  // between entries of a row
constexpr double kLegendRowGap = 3.0;
constexpr double kFloatingInset = 8.0;  // an undocked legend from the plot's frame
constexpr double kBarGap = 2.0;         // between the bars of one group
constexpr double kMinimumPlot = 8.0;

std::size_t slotIndex(ChartAxisSlot slot) {
    return static_cast<std::size_t>(slot);
}

// One pixel for each of the two two-bit fields of the style that is non-zero. Example: style 5
// gives 2, style 3 gives 1.
double edgeWidth(unsigned style) {
    return ((style & 3u) != 0 ? 1.0 : 0.0) + ((style & 12u) != 0 ? 1.0 : 0.0);
}

std::optional<ChartRange> unite(const std::optional<ChartRange>& a,
                                const std::optional<ChartRange>& b) {
    // An absent range is neutral: uniting with it gives the other one.
    if (!a) {
        return b;
    }
    if (!b) {
        return a;
    }
    return ChartRange{std::min(a->minimum, b->minimum), std::max(a->maximum, b->maximum)};
}

// What an axis needs measured for its strip.
struct AxisMeasure {
    const CChartAxis* axis = nullptr;
    ChartRange displayed;
    QFont tickFont;
    QFont titleFont;
    double labelHeight = 0.0;
    double titleHeight = 0.0;  // 0 without a title
    ChartTickPlan plan;
    double widestLabel = 0.0;
};

// Label widths, each label measured once per layout: shaping text is the
// slowest part of a layout.
class LabelWidths {
public:
    LabelWidths(const QFont& font, const QPaintDevice* device) : metrics_(font, device) {}

    double operator()(const QString& label) {
        const auto known = widths_.constFind(label);
        if (known != widths_.constEnd()) {
            return *known;
        }
        const double width = metrics_.horizontalAdvance(label);
        widths_.insert(label, width);
        return width;
    }
    double height() const { return metrics_.height(); }

private:
    QFontMetricsF metrics_;
    QHash<QString, double> widths_;
};

double widestLabel(const ChartTickPlan& plan, LabelWidths& widths) {
    double widest = 0.0;
    for (const ChartTick& tick : plan.ticks) {
        if (!tick.label.isEmpty()) {
            widest = std::max(widest, widths(tick.label));
        }
    }
    return widest;
}

// The room an axis takes beside the plotting area, across the axis.
double stripDepth(const AxisMeasure& m) {
    if (!m.axis->isVisible()) {
        return 0.0;
    }
    // Across a horizontal axis the labels take their height; across a vertical one, their widest
    // width.
    const double labels = m.axis->isHorizontal() ? m.labelHeight : m.widestLabel;
    const double title = m.titleHeight > 0.0 ? kAxisTitleGap + m.titleHeight : 0.0;
    return kTickLength + kTickLabelGap + labels + title;
}

// Parallel to the legend's entries: each entry's origin and measured width, plus the legend's
// size.
struct LegendArrangement {
    QSizeF size;
    std::vector<QPointF> origins;  // of each entry, from the legend's top left
    std::vector<double> widths;
    double rowHeight = 0.0;
};

// Entries go left to right while the next one, padding included, fits in maxWidth. Otherwise, and
// always for a vertical legend, a new row starts. Example: widths 50 and 60 with maxWidth 140: 56
// + 16 + 60 + 6 = 138 fits, so both share a row and the legend is 138 wide.
LegendArrangement arrangeLegend(const std::vector<double>& widths, double rowHeight,
                                bool horizontal, double maxWidth) {
    LegendArrangement arrangement;
    arrangement.widths = widths;
    arrangement.rowHeight = rowHeight;
    double x = kLegendPadding;
    double y = kLegendPadding;
    double right = 0.0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
        if (i > 0) {
            if (horizontal && x + kLegendSpacing + widths[i] + kLegendPadding <= maxWidth) {
                x += kLegendSpacing;
            } else {
                x = kLegendPadding;
                y += rowHeight + kLegendRowGap;
            }
        }
        arrangement.origins.emplace_back(x, y);
        x += widths[i];
        right = std::max(right, x);
    }
    arrangement.size = QSizeF(right + kLegendPadding, y + rowHeight + kLegendPadding);
    return arrangement;
}

// Axis measures and the label-width caches they were measured with.
struct AxisMeasures {
    std::array<std::optional<AxisMeasure>, 4> measures;
    std::array<std::unique_ptr<LabelWidths>, 4> labelWidths;
};

// The title lines at the top of the area, which then begins below them.
void placeTitle(const ChartModel& chart, const QPaintDevice* device, ChartLayout& layout,
                QRectF& area) {
    const CChartTitle& title = *chart.title();
    // Each title line is one line height of the title font and the full area width.
    if (title.isVisible() && !title.lines().isEmpty()) {
        const QFontMetricsF metrics(title.font().toQFont(ChartFont::mediumOf(device)), device);
        double y = area.top();
        for (qsizetype i = 0; i < title.lines().size(); ++i) {
            layout.titleLines.emplace_back(area.left(), y, area.width(), metrics.height());
            y += metrics.height();
        }
        area.setTop(y + kTitleGap);
    }
}

// The legend's entries and their arrangement; a docked legend takes its band
// of the area, a floating one gets its size (it is placed once the plot is
// known).
LegendArrangement arrangeLegendOf(const ChartModel& chart, const QPaintDevice* device,
                                  ChartLayout& layout, QRectF& area) {
    const CChartLegend& legend = *chart.legend();
    LegendArrangement arrangement;
    if (legend.isVisible()) {
        const QFontMetricsF metrics(legend.font().toQFont(ChartFont::mediumOf(device)), device);
        std::vector<double> widths;
        double rowHeight = metrics.height();
        for (std::size_t i = 0; i < chart.seriesCount(); ++i) {
            const CChartXYSerie* serie = chart.serie(i);
            // Hidden or unnamed series get no legend entry.
            if (!serie->isVisible() || serie->name().isEmpty()) {
                continue;
            }
            layout.legendEntries.push_back({serie, {}, {}});
            widths.push_back(kLegendSample + kLegendSampleGap +
                             metrics.horizontalAdvance(serie->name()));
            // A points series' marker may be taller than its text, so every row grows to fit the
            // tallest marker.
            if (serie->kind() == ChartSerieKind::Points) {
                const auto* markers = static_cast<const CChartPointsSerie*>(serie);
                rowHeight = std::max(rowHeight, static_cast<double>(markers->markerHeight()));
            }
        }
        if (!widths.empty()) {
            const bool side = legend.isDocked() && (legend.dockSide() == ChartDockSide::Left ||
                                                    legend.dockSide() == ChartDockSide::Right);
            // A legend docked on a side, or floating, wraps at a third of the area's width; one
            // docked at the top or bottom may use the full width.
            const double maxWidth = side || !legend.isDocked() ? area.width() / 3.0 : area.width();
            arrangement = arrangeLegend(widths, rowHeight, legend.isHorizontal(), maxWidth);
            // Clipped to the area so a long legend cannot reach past it.
            const QSizeF size(std::min(arrangement.size.width(), area.width()),
                              std::min(arrangement.size.height(), area.height()));
            if (legend.isDocked()) {
                switch (legend.dockSide()) {
                    case ChartDockSide::Bottom:
                        layout.legend = QRectF(QPointF(area.center().x() - size.width() / 2.0,
                                                       area.bottom() - size.height()),
                                               size);
                        area.setBottom(layout.legend.top() - kLegendGap);
                        break;
                    case ChartDockSide::Top:
                        layout.legend = QRectF(
                            QPointF(area.center().x() - size.width() / 2.0, area.top()), size);
                        area.setTop(layout.legend.bottom() + kLegendGap);
                        break;
                    case ChartDockSide::Left:
                        layout.legend = QRectF(
                            QPointF(area.left(), area.center().y() - size.height() / 2.0), size);
                        area.setLeft(layout.legend.right() + kLegendGap);
                        break;
                    case ChartDockSide::Right:
                        layout.legend = QRectF(QPointF(area.right() - size.width(),
                                                       area.center().y() - size.height() / 2.0),
                                               size);
                        area.setRight(layout.legend.left() - kLegendGap);
                        break;
                }
            } else {
                layout.legend = QRectF(QPointF(), size);  // placed once the plot is known
            }
        }
    }
    return arrangement;
}

// Displayed ranges, fonts and label sizes of every axis there is.
AxisMeasures measureAxes(const ChartModel& chart, const QPaintDevice* device) {
    std::optional<ChartRange> extentX;
    std::optional<ChartRange> extentY;
    bool anyAutomatic = false;
    // Series extents are computed only when some axis ranges automatically.
    for (std::size_t i = 0; i < 4; ++i) {
        const CChartAxis* axis = chart.axis(static_cast<ChartAxisSlot>(i));
        anyAutomatic = anyAutomatic || (axis != nullptr && axis->isAutomaticRange());
    }
    if (anyAutomatic) {
        for (std::size_t i = 0; i < chart.seriesCount(); ++i) {
            const CChartXYSerie* serie = chart.serie(i);
            if (serie->isVisible()) {
                // All visible series' X extents feed every horizontal axis and their Y extents
                // every vertical one; both axes of a direction share one extent.
                extentX = unite(extentX, serie->extent(true));
                extentY = unite(extentY, serie->extent(false));
            }
        }
    }
    AxisMeasures result;
    auto& measures = result.measures;
    auto& labelWidths = result.labelWidths;
    for (std::size_t i = 0; i < 4; ++i) {
        const CChartAxis* axis = chart.axis(static_cast<ChartAxisSlot>(i));
        if (axis == nullptr) {
            continue;
        }
        AxisMeasure m;
        m.axis = axis;
        m.displayed = axis->displayedRange(axis->isHorizontal() ? extentX : extentY);
        m.tickFont = axis->tickLabelFont().toQFont(ChartFont::mediumOf(device));
        m.titleFont = axis->title()->font().toQFont(ChartFont::mediumOf(device));
        // One cache per axis, kept with the measures so every pass of settlePlot reuses the widths
        // already measured.
        labelWidths[i] = std::make_unique<LabelWidths>(m.tickFont, device);
        m.labelHeight = labelWidths[i]->height();
        if (!axis->title()->text().isEmpty()) {
            m.titleHeight = QFontMetricsF(m.titleFont, device).height();
        }
        measures[i] = m;
    }
    return result;
}

// The plotting area inside the axis strips, settled over a few passes because
// automatic steps depend on the plot's size and the labels on the steps.
QRectF settlePlot(AxisMeasures& axes, const QRectF& area) {
    auto& measures = axes.measures;
    auto& labelWidths = axes.labelWidths;
    const auto depth = [&](ChartAxisSlot slot) {
        const auto& m = measures[slotIndex(slot)];
        return m ? stripDepth(*m) : 0.0;
    };
    // Labels centred on the end ticks reach past the plot's ends.
    const auto overhang = [&](bool horizontal) {
        double half = 0.0;
        for (const auto& m : measures) {
            if (m && m->axis->isVisible() && m->axis->isHorizontal() == horizontal) {
                half = std::max(half, (horizontal ? m->widestLabel : m->labelHeight) / 2.0);
            }
        }
        return half;
    };
    QRectF plot = area;
    // The first pass plans with no label widths known (widestLabel 0), and later passes use the
    // widths found before. Plans are made after the plot in each pass, so the returned plot and
    // the final plans match.
    for (int pass = 0; pass < 3; ++pass) {
        const double alongX = overhang(true);
        const double alongY = overhang(false);
        // Each side takes the deeper of its own axis strip and the half-label overhang of the axes
        // running along it.
        const double left = std::max(depth(ChartAxisSlot::Left), alongX);
        const double right = std::max(depth(ChartAxisSlot::Right), alongX);
        const double top = std::max(depth(ChartAxisSlot::Top), alongY);
        const double bottom = std::max(depth(ChartAxisSlot::Bottom), alongY);
        plot =
            QRectF(QPointF(std::round(area.left() + left), std::round(area.top() + top)),
                   QPointF(std::round(area.right() - right), std::round(area.bottom() - bottom)));
        // A too narrow or too short plot keeps its top-left corner and may then overlap the
        // strips.
        if (plot.width() < kMinimumPlot) {
            plot.setWidth(kMinimumPlot);
        }
        if (plot.height() < kMinimumPlot) {
            plot.setHeight(kMinimumPlot);
        }
        for (std::size_t i = 0; i < 4; ++i) {
            auto& m = measures[i];
            if (!m) {
                continue;
            }
            LabelWidths& widths = *labelWidths[i];
            const bool horizontal = m->axis->isHorizontal();
            m->plan = m->axis->planTicks(
                m->displayed, horizontal ? plot.width() : plot.height(),
                [&](const QString& label) { return horizontal ? widths(label) : widths.height(); });
            // The new plan's widest label sets the strip depth in the next pass.
            m->widestLabel = widestLabel(m->plan, widths);
        }
    }
    return plot;
}

// An axis's scale over the plot, its ticks, strip and title.
ChartAxisGeometry placeAxis(const AxisMeasure& m, const QRectF& plot) {
    ChartAxisGeometry g;
    g.axis = m.axis;
    g.ticks = m.plan;
    const bool horizontal = m.axis->isHorizontal();
    g.scale = horizontal ? m.axis->scale(m.displayed, plot.left(), plot.right())
                         : m.axis->scale(m.displayed, plot.top(), plot.bottom());
    // The strip lies outside the plot on the axis's side; a title sits at the strip's outer edge.
    const double d = stripDepth(m);
    switch (m.axis->slot()) {
        case ChartAxisSlot::Left:
            g.strip = QRectF(plot.left() - d, plot.top(), d, plot.height());
            if (m.titleHeight > 0.0) {
                g.titleRect = QRectF(g.strip.left(), plot.top(), m.titleHeight, plot.height());
            }
            break;
        case ChartAxisSlot::Right:
            g.strip = QRectF(plot.right(), plot.top(), d, plot.height());
            if (m.titleHeight > 0.0) {
                g.titleRect = QRectF(g.strip.right() - m.titleHeight, plot.top(), m.titleHeight,
                                     plot.height());
            }
            break;
        case ChartAxisSlot::Bottom:
            g.strip = QRectF(plot.left(), plot.bottom(), plot.width(), d);
            if (m.titleHeight > 0.0) {
                g.titleRect = QRectF(plot.left(), g.strip.bottom() - m.titleHeight, plot.width(),
                                     m.titleHeight);
            }
            break;
        case ChartAxisSlot::Top:
            g.strip = QRectF(plot.left(), plot.top() - d, plot.width(), d);
            if (m.titleHeight > 0.0) {
                g.titleRect = QRectF(plot.left(), g.strip.top(), plot.width(), m.titleHeight);
            }
            break;
    }
    return g;
}

// Bars of one group side by side, in creation order, centred together.
std::vector<std::pair<const CChartBarSerie*, double>> barOffsetsOf(const ChartModel& chart) {
    std::vector<std::pair<const CChartBarSerie*, double>> offsets;
    std::vector<const CChartBarSerie*> bars;
    for (std::size_t i = 0; i < chart.seriesCount(); ++i) {
        const CChartXYSerie* serie = chart.serie(i);
        if (serie->isVisible() && serie->kind() == ChartSerieKind::Bar) {
            bars.push_back(static_cast<const CChartBarSerie*>(serie));
        }
    }
    for (const CChartBarSerie* serie : bars) {
        // n bars have n−1 gaps, hence the start at −kBarGap.
        double total = -kBarGap;
        double before = 0.0;
        bool seen = false;
        for (const CChartBarSerie* other : bars) {
            if (other->groupId() != serie->groupId()) {
                continue;
            }
            total += other->barWidth() + kBarGap;
            if (other == serie) {
                seen = true;
            }
            if (!seen) {
                before += other->barWidth() + kBarGap;
            }
        }
        offsets.emplace_back(serie, -total / 2.0 + before + serie->barWidth() / 2.0);
    }
    return offsets;
}

// An undocked legend floats in the corner of the plot where it covers the
// fewest points of the series it names.
void floatLegend(ChartLayout& layout, const QRectF& plot) {
    const QSizeF size = layout.legend.size();
    const QRectF inner =
        plot.adjusted(kFloatingInset, kFloatingInset, -kFloatingInset, -kFloatingInset);
    // Tried as top right, top left, bottom right, bottom left. A later corner wins only with
    // strictly fewer covered points, so ties keep the earlier one.
    const std::array<QPointF, 4> corners = {
        QPointF(inner.right() - size.width(), inner.top()), inner.topLeft(),
        QPointF(inner.right() - size.width(), inner.bottom() - size.height()),
        QPointF(inner.left(), inner.bottom() - size.height())};
    std::size_t fewest = std::numeric_limits<std::size_t>::max();
    for (const QPointF& corner : corners) {
        const QRectF candidate(corner, size);
        std::size_t covered = 0;
        // When canPlot() is false every corner covers 0 points and the top right corner is kept.
        if (layout.canPlot()) {
            for (const ChartLegendEntry& entry : layout.legendEntries) {
                // Each corner is checked against every point of every named series, including
                // points outside the plot.
                for (const SChartXYPoint& p : entry.serie->points()) {
                    covered += candidate.contains(layout.toScreen(p)) ? 1 : 0;
                }
            }
        }
        if (covered < fewest) {
            fewest = covered;
            layout.legend = candidate;
        }
    }
}

// Where each entry's sample and name go inside the legend.
void placeLegendEntries(ChartLayout& layout, const LegendArrangement& arrangement) {
    for (std::size_t i = 0; i < layout.legendEntries.size(); ++i) {
        const QPointF origin = layout.legend.topLeft() + arrangement.origins[i];
        ChartLegendEntry& entry = layout.legendEntries[i];
        // The sample is kLegendSample wide and one row high at the entry's origin; the name fills
        // the rest of the entry's measured width.
        entry.sample = QRectF(origin, QSizeF(kLegendSample, arrangement.rowHeight));
        entry.text = QRectF(origin + QPointF(kLegendSample + kLegendSampleGap, 0.0),
                            QSizeF(arrangement.widths[i] - kLegendSample - kLegendSampleGap,
                                   arrangement.rowHeight));
    }
}

}  // namespace

const ChartAxisGeometry* ChartLayout::geometry(ChartAxisSlot slot) const {
    const auto& axis = axes[slotIndex(slot)];
    return axis ? &*axis : nullptr;
}

const ChartAxisGeometry* ChartLayout::horizontal() const {
    const ChartAxisGeometry* bottom = geometry(ChartAxisSlot::Bottom);
    // Top is used only when there is no Bottom axis; vertical() likewise prefers Left over Right.
    return bottom != nullptr ? bottom : geometry(ChartAxisSlot::Top);
}

const ChartAxisGeometry* ChartLayout::vertical() const {
    const ChartAxisGeometry* left = geometry(ChartAxisSlot::Left);
    return left != nullptr ? left : geometry(ChartAxisSlot::Right);
}

QPointF ChartLayout::toScreen(const SChartXYPoint& point) const {
    // Dereferences both axes; pointUnder and floatLegend check canPlot() before calling it.
    return {horizontal()->scale.toScreen(point.X), vertical()->scale.toScreen(point.Y)};
}

SChartXYPoint ChartLayout::toValue(QPointF screen) const {
    return {horizontal()->scale.toValue(screen.x()), vertical()->scale.toValue(screen.y())};
}

double ChartLayout::barOffset(const CChartBarSerie& serie) const {
    // Linear search over the visible bar series; any other series gets offset 0.
    for (const auto& [bars, offset] : barOffsets_) {
        if (bars == &serie) {
            return offset;
        }
    }
    return 0.0;
}

QRectF ChartLayout::barRect(const CChartBarSerie& serie, const SChartXYPoint& point) const {
    const ChartAxisScale& h = horizontal()->scale;
    const ChartAxisScale& v = vertical()->scale;
    const double half = serie.barWidth() / 2.0;
    const double offset = barOffset(serie);
    if (serie.isHorizontal()) {
        // An automatic base is the value axis's displayed minimum. With a fixed base the bar runs
        // from it to the point's value in either direction.
        const double base = serie.isBaseLineAutomatic() ? h.range.minimum : serie.baseLine();
        const double y = v.toScreen(point.Y) + offset;
        const double x0 = h.toScreen(base);
        const double x1 = h.toScreen(point.X);
        return QRectF(QPointF(std::min(x0, x1), y - half), QPointF(std::max(x0, x1), y + half));
    }
    const double base = serie.isBaseLineAutomatic() ? v.range.minimum : serie.baseLine();
    const double x = h.toScreen(point.X) + offset;
    const double y0 = v.toScreen(base);
    const double y1 = v.toScreen(point.Y);
    return QRectF(QPointF(x - half, std::min(y0, y1)), QPointF(x + half, std::max(y0, y1)));
}

// Returns the index of the point under the cursor, or −1. For bars it is the first whose
// rectangle, grown by 1 px, contains the cursor. For points it is the nearest whose marker box
// plus 1 px does. For lines it is the nearest within half the line width plus 3 px. Points with a
// NaN or infinite coordinate are skipped.
int ChartLayout::pointUnder(const CChartXYSerie& serie, QPointF cursor) const {
    if (!canPlot()) {
        return -1;
    }
    const auto points = serie.points();
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < points.size(); ++i) {
        const SChartXYPoint& p = points[i];
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            continue;
        }
        if (serie.kind() == ChartSerieKind::Bar) {
            const auto& bars = static_cast<const CChartBarSerie&>(serie);
            if (barRect(bars, p).adjusted(-1, -1, 1, 1).contains(cursor)) {
                return static_cast<int>(i);
            }
            continue;
        }
        const QPointF at = toScreen(p);
        const double dx = std::abs(at.x() - cursor.x());
        const double dy = std::abs(at.y() - cursor.y());
        bool within = false;
        if (serie.kind() == ChartSerieKind::Points) {
            const auto& markers = static_cast<const CChartPointsSerie&>(serie);
            within =
                dx <= markers.markerWidth() / 2.0 + 1.0 && dy <= markers.markerHeight() / 2.0 + 1.0;
        } else {
            const auto& line = static_cast<const CChartLineSerie&>(serie);
            // Example: line width 2 gives a reach of 4 px, so a cursor 3 px right and 3 px down
            // (distance² 18 > 16) misses.
            const double reach = line.lineWidth() / 2.0 + 3.0;
            within = dx * dx + dy * dy <= reach * reach;
        }
        const double distance = dx * dx + dy * dy;
        if (within && distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    return best;
}

ChartLayout ChartLayout::compute(const ChartModel& chart, const QRectF& bounds,
                                 const QPaintDevice* device) {
    ChartLayout layout;
    layout.bounds = bounds;
    // The inset is the edge's width plus a fixed margin on every side.
    const double inset = edgeWidth(chart.edgeStyle()) + kMargin;
    QRectF area = bounds.adjusted(inset, inset, -inset, -inset);

    // The order matters. The title and a docked legend take their room from area before the axes
    // are measured. The floating legend needs the final plot and axes to count the points it
    // covers.
    placeTitle(chart, device, layout, area);
    const LegendArrangement arrangement = arrangeLegendOf(chart, device, layout, area);
    AxisMeasures axes = measureAxes(chart, device);
    layout.plot = settlePlot(axes, area);
    for (std::size_t i = 0; i < 4; ++i) {
        if (axes.measures[i]) {
            layout.axes[i] = placeAxis(*axes.measures[i], layout.plot);
        }
    }
    layout.barOffsets_ = barOffsetsOf(chart);
    // The legend rectangle is empty when the legend is hidden or has no entries.
    if (!layout.legend.isEmpty() && !chart.legend()->isDocked()) {
        floatLegend(layout, layout.plot);
    }
    if (!layout.legend.isEmpty()) {
        placeLegendEntries(layout, arrangement);
    } else {
        // Without a legend rectangle, the entries gathered earlier are dropped.
        layout.legendEntries.clear();
    }
    return layout;
}

}  // namespace sundrel::widgets
