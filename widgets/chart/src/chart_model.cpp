/*
 * Holds a chart's axes by slot, its series and its frame settings, and turns every change into a
 * redraw request. A request reaches the handler only while the suspension counter is at least one;
 * otherwise it is held and replayed when resumeRedraws raises the counter again. Zoom, pan and
 * reset bracket their changes to several axes with suspendRedraws and resumeRedraws, so the
 * changes are redrawn together. Mouse, zoom and pan input arrive in widget pixels along with the
 * chart's bounds, and each computes a ChartLayout to turn pixels into axis values before it
 * touches the axes.
 */
#include "widgets/chart_model.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "widgets/chart_layout.h"

namespace sundrel::widgets {
namespace {

std::size_t slotIndex(ChartAxisSlot slot) {
    return static_cast<std::size_t>(slot);
}

// Zooming stops where the range would lose its precision or its meaning.
bool isZoomable(const ChartRange& range) {
    const double width = range.maximum - range.minimum;
    const double magnitude = std::max(std::abs(range.minimum), std::abs(range.maximum));
    // Both the relative and the absolute width count: for [1e6, 1e6 + 1e-7] the width 1e-7 is
    // below 1e6 × 1e-12 = 1e-6, so the zoom is refused; NaN or infinite bounds make the width
    // non-finite and fail too.
    return std::isfinite(width) && width > magnitude * 1e-12 && width > 1e-300 && width < 1e300;
}

}  // namespace

ChartModel::ChartModel() : title_(*this), legend_(*this) {}

ChartModel::~ChartModel() = default;

void ChartModel::setRedrawHandler(std::function<void()> handler) {
    redrawHandler_ = std::move(handler);
}

// Requests made while the counter is below one are not lost: they set redrawPending_ for
// doPendingRedraw to pick up.
void ChartModel::redraw() {
    if (redrawCounter_ >= 1) {
        redrawPending_ = false;
        ++redrawCount_;
        if (redrawHandler_) {
            redrawHandler_();
        }
    } else {
        redrawPending_ = true;
    }
}

void ChartModel::doPendingRedraw() {
    if (redrawCounter_ >= 1 && redrawPending_) {
        redraw();
    }
}

// Calls nest through the counter, and each call must be paired with resumeRedraws, or redraws stay
// held. A request held from earlier is still sent here if the counter stays at one or more.
void ChartModel::suspendRedraws() {
    --redrawCounter_;
    doPendingRedraw();
}

void ChartModel::resumeRedraws() {
    ++redrawCounter_;
    doPendingRedraw();
}

void ChartModel::setEdgeStyle(unsigned style) {
    edgeStyle_ = style;
    redraw();
}

void ChartModel::setBorderColor(const QColor& color) {
    borderColor_ = color;
    redraw();
}

void ChartModel::setBackgroundColor(const QColor& color) {
    background_ = color;
    redraw();
}

void ChartModel::setBackgroundGradient(bool on) {
    gradient_ = on;
    redraw();
}

void ChartModel::installAxis(std::unique_ptr<CChartAxis> axis) {
    // A new axis replaces any axis already in its slot, and the unique_ptr destroys the old one.
    axes_[slotIndex(axis->slot())] = std::move(axis);
    redraw();
}

CChartAxis* ChartModel::axis(ChartAxisSlot slot) const {
    const std::size_t index = slotIndex(slot);
    // A slot past the array gives null instead of reading out of range.
    return index < axes_.size() ? axes_[index].get() : nullptr;
}

CChartAxis* ChartModel::horizontalAxis() const {
    CChartAxis* bottom = axis(ChartAxisSlot::Bottom);
    // The bottom axis wins over the top one, and the left over the right one below; each falls
    // back to the other slot.
    return bottom != nullptr ? bottom : axis(ChartAxisSlot::Top);
}

CChartAxis* ChartModel::verticalAxis() const {
    CChartAxis* left = axis(ChartAxisSlot::Left);
    return left != nullptr ? left : axis(ChartAxisSlot::Right);
}

template <typename Serie>
Serie* ChartModel::addSerie() {
    auto serie = std::make_unique<Serie>(*this);
    Serie* created = serie.get();
    series_.push_back(std::move(serie));
    redraw();
    return created;
}

CChartLineSerie* ChartModel::createLineSerie() {
    return addSerie<CChartLineSerie>();
}

CChartPointsSerie* ChartModel::createPointsSerie() {
    return addSerie<CChartPointsSerie>();
}

CChartBarSerie* ChartModel::createBarSerie() {
    return addSerie<CChartBarSerie>();
}

void ChartModel::removeAllSeries() {
    // Destroys every serie, so pointers handed out by the create functions no longer refer to live
    // objects.
    series_.clear();
    redraw();
}

CChartXYSerie* ChartModel::serie(std::size_t index) const {
    return index < series_.size() ? series_[index].get() : nullptr;
}

bool ChartModel::dispatchMouseEvent(ChartMouseEvent event, QPoint position, const QRectF& bounds,
                                    const QPaintDevice* metrics) {
    // The cheap checks come first: the layout is only computed when the position is inside the
    // chart and some visible serie wants this event.
    if (!bounds.toRect().contains(position)) {
        return false;
    }
    const bool anyWants = std::any_of(series_.begin(), series_.end(), [event](const auto& serie) {
        return serie->isVisible() && serie->wantsMouseEvent(event);
    });
    if (!anyWants) {
        return false;
    }
    const ChartLayout layout = ChartLayout::compute(*this, bounds, metrics);
    if (!layout.canPlot()) {
        return false;
    }
    // Series are offered the event in their order, and the first that takes it ends the dispatch.
    for (const auto& serie : series_) {
        // The listener may change the chart: stop right after it.
        if (serie->offerMouseEvent(event, position, layout)) {
            return true;
        }
    }
    return false;
}

void ChartModel::zoomAt(QPointF position, double factor, bool horizontal, bool vertical,
                        const QRectF& bounds, const QPaintDevice* metrics) {
    // The negated comparison also rejects NaN, and isfinite rejects infinity; a factor above one
    // narrows the range, that is zooms in.
    if (!(factor > 0.0) || !std::isfinite(factor)) {
        return;
    }
    const ChartLayout layout = ChartLayout::compute(*this, bounds, metrics);
    // An anchor is kept only for the axes that were actually zoomed, so the correction below
    // leaves all other axes alone.
    std::array<std::optional<double>, 4> anchors;
    suspendRedraws();
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        if (!layout.axes[i] || !axes_[i]) {
            continue;
        }
        const ChartAxisScale& scale = layout.axes[i]->scale;
        if (scale.horizontal ? !horizontal : !vertical) {
            continue;
        }
        const double anchor = scale.toValue(scale.horizontal ? position.x() : position.y());
        // The anchor keeps its place inside the range: [0, 10] with the cursor at 4 and factor 2
        // becomes [4 − 4/2, 4 + 6/2] = [2, 7], half as wide, with 4 still at 40 % of it.
        const ChartRange zoomed{anchor - (anchor - scale.range.minimum) / factor,
                                anchor + (scale.range.maximum - anchor) / factor};
        if (isZoomable(zoomed)) {
            axes_[i]->zoomTo(zoomed);
            anchors[i] = anchor;
        }
    }
    // New ranges bring new tick labels, which may move the plotting area's
    // edges: shift the ranges until the anchors are under the cursor again.
    for (int pass = 0; pass < 2; ++pass) {
        // Each pass recomputes the layout from the ranges as they now stand; a shift can itself
        // change the labels again, so a second pass corrects what the first moved, and the work
        // stays bounded at two passes.
        const ChartLayout moved = ChartLayout::compute(*this, bounds, metrics);
        for (std::size_t i = 0; i < axes_.size(); ++i) {
            if (!anchors[i] || !moved.axes[i]) {
                continue;
            }
            const ChartAxisScale& scale = moved.axes[i]->scale;
            const double shift =
                *anchors[i] - scale.toValue(scale.horizontal ? position.x() : position.y());
            if (shift != 0.0) {
                axes_[i]->zoomTo({scale.range.minimum + shift, scale.range.maximum + shift});
            }
        }
    }
    resumeRedraws();
}

void ChartModel::panBy(QPointF pixelOffset, const QRectF& bounds, const QPaintDevice* metrics) {
    // The layout is computed once, before any axis moves, so every axis converts the offset with
    // the same pixel mapping.
    const ChartLayout layout = ChartLayout::compute(*this, bounds, metrics);
    suspendRedraws();
    for (std::size_t i = 0; i < axes_.size(); ++i) {
        if (!layout.axes[i] || !axes_[i]) {
            continue;
        }
        const ChartAxisScale& scale = layout.axes[i]->scale;
        const double pixels = scale.horizontal ? pixelOffset.x() : pixelOffset.y();
        if (pixels == 0.0) {
            continue;
        }
        // The value under the cursor moves with it.
        const double shift = scale.toValue(scale.first) - scale.toValue(scale.first + pixels);
        // With 100 pixels per unit on a rising horizontal axis, an offset of 50 gives shift = min
        // − (min + 0.5) = −0.5, so the range moves down by half a unit and the data appear to
        // follow the cursor to the right.
        const ChartRange panned{scale.range.minimum + shift, scale.range.maximum + shift};
        if (isZoomable(panned)) {
            axes_[i]->zoomTo(panned);
        }
    }
    resumeRedraws();
}

void ChartModel::resetZoom() {
    // Every installed axis is reset while redraws are held, so they are redrawn together.
    suspendRedraws();
    for (const auto& axis : axes_) {
        if (axis) {
            axis->resetZoom();
        }
    }
    resumeRedraws();
}

}  // namespace sundrel::widgets
