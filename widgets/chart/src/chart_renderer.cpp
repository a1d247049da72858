/*
 * Paints a ChartModel with a QPainter in a fixed order: background and title, grid, series, the
 * plot border, axes and legend, all placed by a ChartLayout computed once per paint. Series are
 * drawn clipped to the plot, a shadow pass before the coloured pass. A line serie is first mapped
 * to screen points, cut to at most two per pixel column when it is denser than that, optionally
 * smoothed, and then stroked either by the painter or straight into the target image by
 * ChartLineRasterizer, whenever directTarget finds the painter on a supported image. The
 * rasterizer and the screen_ and run_ vectors are kept between paints and reused. metrics_, set at
 * the start of paint, is the device that every font measurement uses.
 */
#include "widgets/chart_renderer.h"

#include "widgets/chart_curve_geometry.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>

#include "chart_line_rasterizer.h"
#include "widgets/chart_layout.h"
#include "widgets/chart_model.h"

namespace sundrel::widgets {
namespace {

constexpr double kTickLength = 5.0;
constexpr double kTickLabelGap = 3.0;
// Shadows are drawn down and to the right of the series by this many pixels.
constexpr QPointF kShadowOffset{2.0, 2.0};
// The windows 3-D colours of a control edge.
const QColor kEdgeHighlight{255, 255, 255};
const QColor kEdgeLight{227, 227, 227};
const QColor kEdgeShadow{160, 160, 160};
const QColor kEdgeDarkShadow{105, 105, 105};

// Bits 0–1 choose an outer ring (bit 0 raised: light top-left, dark bottom-right; otherwise bit 1
// sunken), and bits 2–3 an inner ring one pixel further in (bit 2 raised, otherwise bit 3 sunken).
// Style 5 draws two raised rings; style 0 draws nothing.
void paintEdge(QPainter& painter, const QRect& bounds, unsigned style) {
    const auto ring = [&](const QRect& r, const QColor& topLeft, const QColor& bottomRight) {
        painter.setPen(topLeft);
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(bottomRight);
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    };
    QRect r = bounds.adjusted(0, 0, -1, -1);
    if ((style & 3u) != 0) {
        if ((style & 1u) != 0) {
            ring(r, kEdgeLight, kEdgeDarkShadow);
        } else {
            ring(r, kEdgeShadow, kEdgeHighlight);
        }
        r.adjust(1, 1, -1, -1);
    }
    if ((style & 4u) != 0) {
        ring(r, kEdgeHighlight, kEdgeShadow);
    } else if ((style & 8u) != 0) {
        ring(r, kEdgeDarkShadow, kEdgeLight);
    }
}

// The linear map of one axis, value → pixel, kept exact near the minimum.
using Linear = ChartLinearMap;

// Two toScreen samples give the pixel of the minimum and the slope: a range [0, 10] drawn from 100
// to 300 pixels has slope 20 pixels per unit.
Linear linearOf(const ChartAxisScale& scale) {
    const double origin = scale.toScreen(scale.range.minimum);
    const double slope = (scale.toScreen(scale.range.maximum) - origin) /
                         (scale.range.maximum - scale.range.minimum);
    return {origin, scale.range.minimum, slope};
}

QColor gridColor(const QColor& axis, const QColor& background) {
    // An eighth of the way from the background to the axis colour.
    const auto mix = [](int a, int b) { return (7 * a + b) / 8; };
    return QColor(mix(background.red(), axis.red()), mix(background.green(), axis.green()),
                  mix(background.blue(), axis.blue()));
}

// The image a solid curve can be drawn into directly: the painter paints on
// a supported image with at most an offset and an even scale.
QImage* directTarget(QPainter& painter, const CChartLineSerie& serie) {
    QPaintDevice* device = painter.device();
    // Only solid lines qualify, and only an image device can be written to directly.
    if (serie.penStyle() != Qt::SolidLine || device == nullptr ||
        device->devType() != QInternal::Image) {
        return nullptr;
    }
    auto* image = static_cast<QImage*>(device);
    const QTransform& toDevice = painter.deviceTransform();
    // The rasterizer takes one width, scaled by m11, so only a translation plus a positive scale
    // equal on both axes is accepted; a rotation or shear falls back to the painter.
    if (!ChartLineRasterizer::supports(*image) || toDevice.type() > QTransform::TxScale ||
        !(toDevice.m11() > 0.0) || std::abs(toDevice.m11() - toDevice.m22()) > 1e-9) {
        return nullptr;
    }
    return image;
}

// Pixel centre for a crisp one-pixel line at screen position v.
double crisp(double v) {
    // Example: 10.3 and 10.9 both give 10.5, the centre of pixel 10.
    return std::floor(v) + 0.5;
}

// The serie's points as pixels of the plot, in `screen`: those on the plot
// and at most two per pixel column when they are denser than that (curve
// breaks between runs of finite points). Whether they were.
bool screenPoints(const ChartLayout& layout, const CChartLineSerie& serie, QPointF shadowOffset,
                  std::vector<QPointF>& screen) {
    const auto points = serie.points();
    const Linear mapX = linearOf(layout.horizontal()->scale);
    const Linear mapY = linearOf(layout.vertical()->scale);
    const QRectF& plot = layout.plot;
    // Example: a plot 500 pixels wide counts as dense above 1000 points.
    const double densePoints = 2.0 * plot.width();

    screen.clear();
    bool dense = false;
    const ChartEnvelopeIndex& index = serie.envelopeIndex();
    // A monotonic, all-finite index lets visibleRun find the points on the plot by index instead
    // of walking the whole serie.
    if (!points.empty() && index.isMonotonic() && index.allFinite()) {
        // Only the points on the plot, and per pixel column at most two
        // points: the cost follows the plot's width, not the series' length.
        const ChartIndexRun run = visibleRun(points, mapX, plot.left(), plot.right());
        // Here density is judged on the visible points only, unlike the fallback below, which
        // counts all of them.
        dense = static_cast<double>(run.end - run.first) > densePoints;
        if (dense) {
            appendColumnEnvelope(points, index, run, mapX, mapY, shadowOffset, screen);
        } else {
            for (std::size_t i = run.first; i < run.end; ++i) {
                screen.push_back(QPointF(mapX(points[i].X), mapY(points[i].Y)) + shadowOffset);
            }
        }
    } else {
        // Without that index every point is mapped; unmapped positions, such as NaN values, split
        // the curve.
        dense = static_cast<double>(points.size()) > densePoints;
        screen.reserve(points.size() + 1);
        ColumnReducer reducer(screen);
        // Starting as broken keeps non-finite points at the start from emitting a break, and each
        // gap emits a single break however long it is.
        bool broken = true;
        for (const SChartXYPoint& p : points) {
            const QPointF at(mapX(p.X), mapY(p.Y));
            if (!std::isfinite(at.x()) || !std::isfinite(at.y())) {
                if (!broken) {
                    // The reducer is flushed first so its pending points land before the break,
                    // not after it.
                    reducer.flush();
                    screen.push_back(kCurveBreak);
                    broken = true;
                }
                continue;
            }
            broken = false;
            if (dense) {
                reducer.add(at + shadowOffset);
            } else {
                screen.push_back(at + shadowOffset);
            }
        }
        reducer.flush();
    }
    return dense;
}

// Strokes the pixels of `screen` clipped to `guard`: as polylines through
// the painter, or straight into `image` with the rasterizer.
void strokeScreen(QPainter& painter, QImage* image, ChartLineRasterizer& rasterizer,
                  const std::vector<QPointF>& screen, std::vector<QPointF>& run,
                  const QRectF& guard, bool solid) {
    const QTransform& toDevice = painter.deviceTransform();
    // Applies only scale and translation, which is all directTarget lets through; it is used only
    // when drawing into the image.
    const auto device = [&](const QPointF& p) {
        return QPointF(p.x() * toDevice.m11() + toDevice.dx(),
                       p.y() * toDevice.m22() + toDevice.dy());
    };
    const auto flush = [&] {
        // A run of fewer than two points strokes nothing; a lone point is drawn by the
        // single-point case after the loop.
        if (run.size() >= 2) {
            if (image != nullptr) {
                // Converted in place to device pixels, since the rasterizer works in image
                // coordinates while the run was built in painter coordinates.
                for (QPointF& p : run) {
                    p = device(p);
                }
                rasterizer.addPolyline(run.data(), run.size());
            } else {
                painter.drawPolyline(run.data(), static_cast<int>(run.size()));
            }
        }
        run.clear();
    };
    // Straight into the image, a vertical stroke (a dense pixel column) is a
    // span of rows, and the short join from the column before only widens
    // it: no round joins, each pixel touched about once.
    const bool spans = image != nullptr && solid;
    const auto vertical = [&](std::size_t i) {
        // Two consecutive points on the same x that are both real points form one vertical stroke.
        return i + 1 < screen.size() && screen[i].x() == screen[i + 1].x() &&
               !isCurveBreak(screen[i]) && !isCurveBreak(screen[i + 1]);
    };
    double joinFrom = std::numeric_limits<double>::quiet_NaN();
    run.clear();
    std::size_t finite = 0;
    for (std::size_t i = 0; i < screen.size(); ++i) {
        if (isCurveBreak(screen[i])) {
            flush();
            continue;
        }
        ++finite;
        // The last point of a run is not started alone: it was already added as the far end of the
        // segment before it.
        if (i + 1 >= screen.size() || isCurveBreak(screen[i + 1])) {
            continue;
        }
        if (spans && vertical(i)) {
            flush();
            // A span covers both points in any order and is stretched to the y where the previous
            // point left off, so the segment into it is covered. Example: from (10, 80) into (11,
            // 20)–(11, 60), the span runs from 20 to 80.
            double top = std::min(screen[i].y(), screen[i + 1].y());
            double bottom = std::max(screen[i].y(), screen[i + 1].y());
            if (!std::isnan(joinFrom)) {
                top = std::min(top, joinFrom);
                bottom = std::max(bottom, joinFrom);
            }
            joinFrom = std::numeric_limits<double>::quiet_NaN();
            const QPointF high = device(QPointF(screen[i].x(), top));
            const QPointF low = device(QPointF(screen[i].x(), bottom));
            rasterizer.addSpan(static_cast<float>(high.x()), static_cast<float>(high.y()),
                               static_cast<float>(low.y()));
            continue;
        }
        // The segment into a span is skipped when it is at most 1.5 pixels long horizontally; the
        // span is stretched to its start instead.
        if (spans && vertical(i + 1) && std::abs(screen[i + 1].x() - screen[i].x()) <= 1.5) {
            joinFrom = screen[i].y();  // the next span reaches up or down to it
            continue;
        }
        QPointF a = screen[i];
        QPointF b = screen[i + 1];
        // Segments are clipped to the guard, which lies beyond the plot by the line width plus
        // two, so cut ends and their round caps fall outside the visible plot; a segment wholly
        // outside ends the current run.
        if (!clipSegment(a, b, guard)) {
            flush();
            continue;
        }
        // A new run begins when the segment does not continue the last one, as after a clipped
        // end, a span or a skipped join.
        if (run.empty() || run.back() != a) {
            flush();
            run.push_back(a);
        }
        run.push_back(b);
        // If b was clipped the curve leaves the guard here, so the run ends and the next segment
        // inside starts fresh.
        if (b != screen[i + 1]) {
            flush();
        }
    }
    flush();
    // Only a serie with exactly one finite point is drawn as a dot: one rasterizer point, or
    // drawPoint with the round-capped pen.
    if (finite == 1) {
        for (const QPointF& p : screen) {
            if (isCurveBreak(p)) {
                continue;
            }
            if (image != nullptr) {
                const QPointF dot = device(p);
                rasterizer.addPolyline(&dot, 1);
            } else {
                painter.drawPoint(p);
            }
        }
    }
}

}  // namespace

// The rasterizer lives as long as the renderer and is reused for every line.
ChartRenderer::ChartRenderer() : rasterizer_(std::make_unique<ChartLineRasterizer>()) {}

ChartRenderer::~ChartRenderer() = default;

QImage ChartRenderer::render(const ChartModel& chart, QSize size) {
    // Premultiplied ARGB32 is one of the formats the rasterizer supports, so lines in rendered
    // images take the direct path.
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paint(chart, painter, QRect(QPoint(0, 0), size));
    return image;
}

void ChartRenderer::paint(const ChartModel& chart, QPainter& painter, const QRect& bounds,
                          const QPaintDevice* metrics) {
    painter.save();
    // Without a given device, text is measured on the device being painted.
    metrics_ = metrics != nullptr ? metrics : painter.device();
    const ChartLayout layout = ChartLayout::compute(chart, QRectF(bounds), metrics_);
    // Frame, grid and border are drawn aliased so one-pixel lines stay sharp; series turn
    // antialiasing on for themselves, so it is turned off again after them.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    paintFrame(painter, chart, layout, bounds);
    const QRectF& plot = layout.plot;
    if (layout.canPlot()) {
        paintGrid(painter, chart, layout);
        paintSeries(painter, chart, layout);
    }

    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(chart.borderColor(), 1.0));
    // The half-pixel offset puts the one-pixel pen on the centres of the plot's outermost pixels,
    // drawn over the edges of the series.
    painter.drawRect(
        QRectF(plot.left() + 0.5, plot.top() + 0.5, plot.width() - 1.0, plot.height() - 1.0));
    for (const auto& axis : layout.axes) {
        if (axis && axis->axis->isVisible()) {
            paintAxis(painter, layout, *axis);
        }
    }
    paintLegend(painter, chart, layout);
    painter.restore();
}

void ChartRenderer::paintFrame(QPainter& painter, const ChartModel& chart,
                               const ChartLayout& layout, const QRect& bounds) {
    if (chart.hasBackgroundGradient()) {
        // A vertical gradient runs from white at the top to the background colour at the bottom.
        QLinearGradient gradient(bounds.topLeft(), bounds.bottomLeft());
        gradient.setColorAt(0.0, Qt::white);
        gradient.setColorAt(1.0, chart.backgroundColor());
        painter.fillRect(bounds, gradient);
    } else {
        painter.fillRect(bounds, chart.backgroundColor());
    }
    paintEdge(painter, bounds, chart.edgeStyle());

    const CChartTitle& title = *chart.title();
    if (!layout.titleLines.empty()) {
        painter.setFont(title.font().toQFont(ChartFont::mediumOf(metrics_)));
        painter.setPen(title.color());
        // Each rectangle the layout placed shows the title line with the same index.
        for (std::size_t i = 0; i < layout.titleLines.size(); ++i) {
            painter.drawText(layout.titleLines[i], Qt::AlignCenter,
                             title.lines().at(static_cast<qsizetype>(i)));
        }
    }
}

void ChartRenderer::paintGrid(QPainter& painter, const ChartModel& chart,
                              const ChartLayout& layout) {
    const QRectF& plot = layout.plot;
    for (const auto& axis : layout.axes) {
        if (!axis || !axis->axis->isVisible() || !axis->axis->isGridVisible()) {
            continue;
        }
        // Solid one-pixel lines, filled: far cheaper than dotted strokes.
        const QColor color = gridColor(axis->axis->color(), chart.backgroundColor());
        for (const ChartTick& tick : axis->ticks.ticks) {
            // Grid lines are snapped to whole pixels, and lines in the plot's first or last pixel
            // row or column are skipped because the border covers them. Example: a plot from 50 to
            // 250 keeps lines at 51 to 248.
            const double at = std::floor(axis->scale.toScreen(tick.value));
            if (axis->scale.horizontal && at > plot.left() && at < plot.right() - 1) {
                painter.fillRect(QRectF(at, plot.top(), 1.0, plot.height()), color);
            } else if (!axis->scale.horizontal && at > plot.top() && at < plot.bottom() - 1) {
                painter.fillRect(QRectF(plot.left(), at, plot.width(), 1.0), color);
            }
        }
    }
}

void ChartRenderer::paintSeries(QPainter& painter, const ChartModel& chart,
                                const ChartLayout& layout) {
    painter.save();
    // Clipped to the plot so that nothing outside it, such as a cap, a marker or a bar, is drawn
    // over the axes.
    painter.setClipRect(layout.plot, Qt::IntersectClip);
    for (std::size_t i = 0; i < chart.seriesCount(); ++i) {
        const CChartXYSerie& serie = *chart.serie(i);
        if (!serie.isVisible() || serie.pointCount() == 0) {
            continue;
        }
        // The shadow pass runs first, so the serie is drawn over its own shadow; series later in
        // the model are drawn over earlier ones.
        for (const bool shadow : {true, false}) {
            if (shadow && !serie.hasShadow()) {
                continue;
            }
            const QPointF offset = shadow ? kShadowOffset : QPointF();
            switch (serie.kind()) {
                case ChartSerieKind::Line:
                    paintLine(painter, layout, static_cast<const CChartLineSerie&>(serie), offset);
                    break;
                case ChartSerieKind::Points:
                    paintPoints(painter, layout, static_cast<const CChartPointsSerie&>(serie),
                                offset);
                    break;
                case ChartSerieKind::Bar:
                    paintBars(painter, layout, static_cast<const CChartBarSerie&>(serie), offset);
                    break;
            }
        }
    }
    painter.restore();
}

void ChartRenderer::paintLine(QPainter& painter, const ChartLayout& layout,
                              const CChartLineSerie& serie, QPointF shadowOffset) {
    const bool dense = screenPoints(layout, serie, shadowOffset, screen_);
    // The same padding strokeScreen uses for its guard: a line width plus two pixels beyond the
    // plot.
    const double pad = serie.lineWidth() + 2.0;
    const QRectF guard = layout.plot.adjusted(-pad, -pad, pad, pad);
    // A dense curve looks the same straight; flattening it would only cost.
    if (serie.isSmooth() && !dense) {
        smoothCurve(screen_, run_, guard);
        screen_.swap(run_);
    }

    // Shadows are a translucent black whatever the serie's colour.
    const QColor color = shadowOffset.isNull() ? serie.color() : QColor(0, 0, 0, 60);
    const double width = serie.lineWidth();
    QImage* image = directTarget(painter, serie);
    const QTransform& toDevice = painter.deviceTransform();
    if (image != nullptr) {
        const QRectF clip = painter.clipBoundingRect();
        // The clip and the width are converted to device pixels. Example: a width of 2 under a
        // device scale of 2 is 4 image pixels.
        rasterizer_->begin(*image, toDevice.mapRect(clip).toAlignedRect(), width * toDevice.m11());
    } else {
        painter.setPen(QPen(color, width, serie.penStyle(), Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.setRenderHint(QPainter::Antialiasing, true);
    }
    strokeScreen(painter, image, *rasterizer_, screen_, run_, guard,
                 serie.penStyle() == Qt::SolidLine);
    if (image != nullptr) {
        // The colour is premultiplied because finish expects it that way.
        rasterizer_->finish(qPremultiply(color.rgba()));
    }
}

void ChartRenderer::paintPoints(QPainter& painter, const ChartLayout& layout,
                                const CChartPointsSerie& serie, QPointF shadowOffset) {
    const double w = serie.markerWidth();
    const double h = serie.markerHeight();
    // Markers centred up to one marker size outside the plot are still drawn, so those cut by the
    // plot edge show in part; the painter's clip removes the rest.
    const QRectF reach = layout.plot.adjusted(-w, -h, w, h);
    const bool shadow = !shadowOffset.isNull();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(shadow ? QPen(Qt::NoPen) : QPen(serie.markerBorderColor(), 1.0));
    painter.setBrush(shadow ? QColor(0, 0, 0, 60) : serie.color());
    for (const SChartXYPoint& p : serie.points()) {
        const QPointF at = layout.toScreen(p) + shadowOffset;
        if (std::isfinite(at.x()) && std::isfinite(at.y()) && reach.contains(at)) {
            painter.drawEllipse(QRectF(at.x() - w / 2.0, at.y() - h / 2.0, w, h));
        }
    }
}

void ChartRenderer::paintBars(QPainter& painter, const ChartLayout& layout,
                              const CChartBarSerie& serie, QPointF shadowOffset) {
    // Bars are cut to the plot plus two pixels, so huge bars do not reach the painter at full size
    // and the cut ends stay outside the visible plot.
    const QRectF reach = layout.plot.adjusted(-2, -2, 2, 2);
    const bool shadow = !shadowOffset.isNull();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const SChartXYPoint& p : serie.points()) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
            continue;
        }
        const QRectF whole = layout.barRect(serie, p).translated(shadowOffset);
        QRectF bar = whole.intersected(reach);
        if (bar.width() <= 0.0 || bar.height() <= 0.0) {
            // A bar of no length (a value on the base line) still says so.
            if (!shadow && serie.hasValueLabels() && whole.width() > 0.0 &&
                reach.contains(whole.center())) {
                paintBarLabel(painter, serie, p, whole.toRect());
            }
            continue;
        }
        // Whole pixels, so neighbouring bars and their borders stay crisp.
        const QRect pixels(QPoint(static_cast<int>(std::lround(bar.left())),
                                  static_cast<int>(std::lround(bar.top()))),
                           QPoint(static_cast<int>(std::lround(bar.right())) - 1,
                                  static_cast<int>(std::lround(bar.bottom())) - 1));
        if (pixels.width() <= 0) {
            continue;
        }
        if (shadow) {
            painter.fillRect(pixels, QColor(0, 0, 0, 60));
            continue;
        }
        // A bar rounded to no height draws no fill or border, but its label is still drawn.
        if (pixels.height() > 0) {
            painter.fillRect(pixels, serie.color());
            painter.setPen(QPen(serie.borderColor(), 1.0));
            painter.setBrush(Qt::NoBrush);
            // The border sits on the centres of the fill's outer pixels, inside the bar.
            painter.drawRect(QRectF(pixels.left() + 0.5, pixels.top() + 0.5, pixels.width() - 1.0,
                                    pixels.height() - 1.0));
        }
        if (serie.hasValueLabels()) {
            paintBarLabel(painter, serie, p, pixels);
        }
    }
}

void ChartRenderer::paintBarLabel(QPainter& painter, const CChartBarSerie& serie,
                                  const SChartXYPoint& point, const QRect& bar) {
    const QString text = serie.valueLabel(serie.isHorizontal() ? point.X : point.Y);
    const QFontMetricsF metrics(painter.font(), metrics_);
    // Four extra pixels give the text some room on its left and right.
    const double width = metrics.horizontalAdvance(text) + 4.0;
    const double height = metrics.height();
    // Beyond the bar's end, centred on it: a value of 0 still shows.
    const bool upward = point.Y >= serie.baseLine() || serie.isBaseLineAutomatic();
    const QRectF box =
        serie.isHorizontal()
            ? QRectF(bar.right() + 2.0, bar.center().y() - height / 2, width, height)
            : QRectF(bar.center().x() + 0.5 - width / 2,
                     upward ? bar.top() - height - 1.0 : bar.bottom() + 2.0, width, height);
    painter.setPen(QColor(40, 40, 40));
    painter.drawText(box, Qt::AlignCenter, text);
}

void ChartRenderer::paintAxis(QPainter& painter, const ChartLayout& layout,
                              const ChartAxisGeometry& axis) {
    const QRectF& plot = layout.plot;
    const CChartAxis& model = *axis.axis;
    const ChartAxisSlot slot = model.slot();
    const QFont tickFont = model.tickLabelFont().toQFont(ChartFont::mediumOf(metrics_));
    const double height = QFontMetricsF(tickFont, metrics_).height();
    // Labels are aligned inside generous boxes instead of measured.
    constexpr double kRoom = 400.0;
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(model.color(), 1.0));
    painter.setFont(tickFont);

    // The axis line lies half a pixel inside the plot edge, on the same pixels as the plot border.
    const double edge = slot == ChartAxisSlot::Left    ? plot.left() + 0.5
                        : slot == ChartAxisSlot::Right ? plot.right() - 0.5
                        : slot == ChartAxisSlot::Top   ? plot.top() + 0.5
                                                       : plot.bottom() - 0.5;
    // Ticks and labels point away from the plotting area.
    const double outward = slot == ChartAxisSlot::Left || slot == ChartAxisSlot::Top ? -1.0 : 1.0;
    if (axis.scale.horizontal) {
        painter.drawLine(QPointF(plot.left(), edge), QPointF(plot.right(), edge));
    } else {
        painter.drawLine(QPointF(edge, plot.top()), QPointF(edge, plot.bottom()));
    }
    const double outside = outward < 0 ? (axis.scale.horizontal ? plot.top() : plot.left())
                                       : (axis.scale.horizontal ? plot.bottom() : plot.right());
    // Labels begin past the tick and a gap: 5 + 3 = 8 pixels beyond the plot edge, on the axis's
    // side.
    const double labelAt = outside + outward * (kTickLength + kTickLabelGap);
    for (const ChartTick& tick : axis.ticks.ticks) {
        const double position = axis.scale.toScreen(tick.value);
        // The tick mark is snapped to a pixel centre, while its label is centred on the unrounded
        // position.
        const double at = crisp(position);
        const double first = axis.scale.horizontal ? plot.left() : plot.top();
        const double last = axis.scale.horizontal ? plot.right() : plot.bottom();
        // Ticks more than half a pixel beyond the plot are skipped.
        if (at < first - 0.5 || at > last + 0.5) {
            continue;
        }
        if (axis.scale.horizontal) {
            painter.drawLine(QPointF(at, outside), QPointF(at, outside + outward * kTickLength));
        } else {
            painter.drawLine(QPointF(outside, at), QPointF(outside + outward * kTickLength, at));
        }
        if (tick.label.isEmpty()) {
            continue;
        }
        if (axis.scale.horizontal) {
            const QRectF box(position - kRoom / 2.0, outward > 0 ? labelAt : labelAt - height,
                             kRoom, height);
            painter.drawText(box, Qt::AlignCenter, tick.label);
        } else {
            // A label on the left is right-aligned inside a wide box ending at labelAt, and a
            // label on the right is left-aligned inside one starting there, so labels of any
            // length line up at the ticks.
            const QRectF box(outward > 0 ? labelAt : labelAt - kRoom, position - height / 2.0,
                             kRoom, height);
            painter.drawText(box, Qt::AlignVCenter | (outward > 0 ? Qt::AlignLeft : Qt::AlignRight),
                             tick.label);
        }
    }

    const QString& text = model.title()->text();
    if (text.isEmpty() || axis.titleRect.isEmpty()) {
        return;
    }
    painter.setFont(model.title()->font().toQFont(ChartFont::mediumOf(metrics_)));
    if (axis.scale.horizontal) {
        painter.drawText(axis.titleRect, Qt::AlignCenter | Qt::TextDontClip, text);
        return;
    }
    // Upright along the axis: read from bottom to top on the left, from top
    // to bottom on the right.
    painter.save();
    // Rotating about the title rectangle's centre with its width and height swapped fits the text
    // into the same area; save and restore keep the rotation from reaching later drawing.
    painter.translate(axis.titleRect.center());
    painter.rotate(slot == ChartAxisSlot::Left ? -90.0 : 90.0);
    const QRectF turned(-axis.titleRect.height() / 2.0, -axis.titleRect.width() / 2.0,
                        axis.titleRect.height(), axis.titleRect.width());
    painter.drawText(turned, Qt::AlignCenter | Qt::TextDontClip, text);
    painter.restore();
}

void ChartRenderer::paintLegend(QPainter& painter, const ChartModel& chart,
                                const ChartLayout& layout) {
    if (layout.legend.isEmpty() || layout.legendEntries.empty()) {
        return;
    }
    const CChartLegend& legend = *chart.legend();
    const QRectF box = layout.legend;
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (legend.shadowDepth() > 0) {
        // The shadow is the box shifted down and right by its depth, drawn before the box so the
        // box covers all but its edge.
        painter.fillRect(box.translated(legend.shadowDepth(), legend.shadowDepth()),
                         legend.shadowColor());
    }
    painter.fillRect(box, legend.backgroundColor());
    painter.setPen(QPen(QColor(96, 96, 96), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(
        QRectF(box.left() + 0.5, box.top() + 0.5, box.width() - 1.0, box.height() - 1.0));

    painter.setFont(legend.font().toQFont(ChartFont::mediumOf(metrics_)));
    for (const ChartLegendEntry& entry : layout.legendEntries) {
        const CChartXYSerie& serie = *entry.serie;
        const QRectF& sample = entry.sample;
        painter.setRenderHint(QPainter::Antialiasing, true);
        switch (serie.kind()) {
            case ChartSerieKind::Line: {
                const auto& line = static_cast<const CChartLineSerie&>(serie);
                // The sample line is at most the sample's height less two and at least one pixel
                // thick; flat caps keep it inside its two-pixel margins.
                const double width =
                    std::min(static_cast<double>(line.lineWidth()), sample.height() - 2.0);
                painter.setPen(
                    QPen(serie.color(), std::max(1.0, width), line.penStyle(), Qt::FlatCap));
                const double y = sample.center().y();
                painter.drawLine(QPointF(sample.left() + 2.0, y), QPointF(sample.right() - 2.0, y));
                break;
            }
            case ChartSerieKind::Points: {
                const auto& markers = static_cast<const CChartPointsSerie&>(serie);
                // Markers are cut down to the sample's size, and the brush is cleared afterwards
                // so it does not fill the next entry's drawing.
                const double w =
                    std::min(static_cast<double>(markers.markerWidth()), sample.width());
                const double h =
                    std::min(static_cast<double>(markers.markerHeight()), sample.height());
                painter.setPen(QPen(markers.markerBorderColor(), 1.0));
                painter.setBrush(serie.color());
                painter.drawEllipse(
                    QRectF(sample.center().x() - w / 2.0, sample.center().y() - h / 2.0, w, h));
                painter.setBrush(Qt::NoBrush);
                break;
            }
            case ChartSerieKind::Bar: {
                const auto& bars = static_cast<const CChartBarSerie&>(serie);
                painter.setRenderHint(QPainter::Antialiasing, false);
                // The swatch is inset 4 pixels left and right and 3 pixels top and bottom inside
                // the sample.
                const QRect swatch = sample.adjusted(4.0, 3.0, -4.0, -3.0).toRect();
                painter.fillRect(swatch, serie.color());
                painter.setPen(QPen(bars.borderColor(), 1.0));
                painter.drawRect(QRectF(swatch.left() + 0.5, swatch.top() + 0.5,
                                        swatch.width() - 1.0, swatch.height() - 1.0));
                break;
            }
        }
        painter.setPen(Qt::black);
        // The name sits in the layout's text rectangle and is not clipped if it runs longer.
        painter.drawText(entry.text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         serie.name());
    }
}

}  // namespace sundrel::widgets
