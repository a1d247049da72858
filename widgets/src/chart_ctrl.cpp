/*
 * Draws the chart held in model_ through renderer_ into an off-screen image, which is rebuilt only
 * when the model's redraw handler clears pictureValid_ or the widget's size or pixel ratio
 * changes. Mouse presses, releases, double clicks and moves are first offered to the model. A left
 * press the model does not claim inside the plot starts a drag that pans by each move's offset.
 * The wheel zooms around the cursor, over the plot or along one axis strip. The optional crosshair
 * is painted over the cached image rather than into it, so moving it costs a repaint but no
 * render.
 */
#include "widgets/chart_ctrl.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <optional>

#include "widgets/chart_layout.h"

namespace sundrel::widgets {

CChartCtrl::CChartCtrl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // paintEvent covers the widget with the cached image, so Qt is told not to erase the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Model changes only mark the picture stale and schedule a paint; update() merges requests, so
    // several changes before the next paint cost one render.
    model_.setRedrawHandler([this] {
        pictureValid_ = false;
        update();
    });
}

CChartCtrl::~CChartCtrl() = default;

// Recomputed from the current rect on each call, so hit tests match the picture after a resize.
ChartLayout CChartCtrl::placement() const {
    return ChartLayout::compute(model_, QRectF(rect()), this);
}

// True when the model handled the event; press and double click use this to skip panning and the
// zoom reset.
bool CChartCtrl::dispatchMouseEvent(ChartMouseEvent event, QPoint position) {
    return model_.dispatchMouseEvent(event, position, QRectF(rect()), this);
}

void CChartCtrl::zoomAt(QPointF position, double factor, bool horizontal, bool vertical) {
    model_.zoomAt(position, factor, horizontal, vertical, QRectF(rect()), this);
}

void CChartCtrl::panBy(QPointF pixelOffset) {
    model_.panBy(pixelOffset, QRectF(rect()), this);
}

QSize CChartCtrl::sizeHint() const {
    return {480, 320};
}

QSize CChartCtrl::minimumSizeHint() const {
    return {160, 120};
}

void CChartCtrl::paintEvent(QPaintEvent* /*event*/) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A 480x320 widget at ratio 1.5 needs a 720x480 image; a ratio change alone, with the same
    // logical size, also rebuilds it.
    if (picture_.size() != pixels || picture_.devicePixelRatio() != ratio) {
        picture_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        picture_.setDevicePixelRatio(ratio);
        // Text drawn on the picture at the size the layout measured it.
        constexpr double kInchesPerMetre = 1.0 / 0.0254;
        // At 96 dpi: 96 / 0.0254 = 3779.5, rounded to 3780 dots per metre.
        picture_.setDotsPerMeterX(qRound(logicalDpiX() * kInchesPerMetre));
        picture_.setDotsPerMeterY(qRound(logicalDpiY() * kInchesPerMetre));
        pictureValid_ = false;
    }
    // The image is null when the widget has zero width or height; the flag then stays false so the
    // next non-empty paint renders.
    if (!pictureValid_ && !picture_.isNull()) {
        QPainter painter(&picture_);
        renderer_.paint(model_, painter, rect(), this);
        pictureValid_ = true;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0.0, 0.0), picture_);
    if (crosshairAt_) {
        painter.setPen(QPen(QColor(80, 80, 80), 1.0, Qt::DashLine));
        // Flooring and adding 0.5 centres the one-pixel line on a pixel, so it is not smeared over
        // two: x 40.7 is drawn at 40.5.
        const QPointF at(std::floor(crosshairAt_->x()) + 0.5, std::floor(crosshairAt_->y()) + 0.5);
        painter.drawLine(QPointF(crosshairPlot_.left(), at.y()),
                         QPointF(crosshairPlot_.right(), at.y()));
        painter.drawLine(QPointF(at.x(), crosshairPlot_.top()),
                         QPointF(at.x(), crosshairPlot_.bottom()));
    }
}

void CChartCtrl::setCrosshair(bool on) {
    crosshair_ = on;
    // Without tracking, move events arrive only while a button is held, which is enough for
    // panning.
    setMouseTracking(on);
    if (!on) {
        hideCrosshair();
    }
}

void CChartCtrl::trackCrosshair(QPointF position) {
    const ChartLayout layout = placement();
    // Outside the plot the crosshair is hidden rather than clamped to its edge.
    if (!layout.canPlot() || !layout.plot.contains(position)) {
        hideCrosshair();
        return;
    }
    crosshairAt_ = position;
    crosshairPlot_ = layout.plot;
    update();
    emit cursorMoved(layout.horizontal()->scale.toValue(position.x()),
                     layout.vertical()->scale.toValue(position.y()));
}

void CChartCtrl::hideCrosshair() {
    // The guard makes cursorLeft fire once per exit, not on every move outside the plot.
    if (crosshairAt_) {
        crosshairAt_.reset();
        update();
        emit cursorLeft();
    }
}

void CChartCtrl::leaveEvent(QEvent* event) {
    hideCrosshair();
    QWidget::leaveEvent(event);
}

void CChartCtrl::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    dispatchMouseEvent(ChartMouseEvent::MouseMove, position.toPoint());
    if (panning_) {
        // The offset is from the last move, not the press: moves from x 100 to 104 then 110 pan by
        // 4 then 6.
        panBy(position - panFrom_);
        panFrom_ = position;
    }
    if (crosshair_) {
        trackCrosshair(position);
    }
}

void CChartCtrl::mousePressEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        dispatchMouseEvent(ChartMouseEvent::RightButtonDown, position);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A press the model claims never starts a pan.
    if (dispatchMouseEvent(ChartMouseEvent::LeftButtonDown, position)) {
        return;
    }
    const ChartLayout layout = placement();
    if (layout.canPlot() && layout.plot.contains(event->position())) {
        panning_ = true;
        panFrom_ = event->position();
        setCursor(Qt::ClosedHandCursor);
    }
}

void CChartCtrl::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        dispatchMouseEvent(ChartMouseEvent::RightButtonUp, position);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The release goes to the model even when it ends a pan.
    dispatchMouseEvent(ChartMouseEvent::LeftButtonUp, position);
    if (panning_) {
        panning_ = false;
        unsetCursor();
    }
}

void CChartCtrl::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint position = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        dispatchMouseEvent(ChartMouseEvent::RightDoubleClick, position);
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    // Only a double click the model leaves unhandled resets the zoom.
    if (!dispatchMouseEvent(ChartMouseEvent::LeftDoubleClick, position)) {
        resetZoom();
    }
}

void CChartCtrl::wheelEvent(QWheelEvent* event) {
    // Some systems turn a shifted wheel into a horizontal one.
    const int angle =
        event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    if (angle == 0) {
        event->ignore();
        return;
    }
    const QPointF position = event->position();
    const ChartLayout layout = placement();
    if (!layout.canPlot()) {
        event->ignore();
        return;
    }
    bool horizontal = false;
    bool vertical = false;
    if (layout.plot.contains(position)) {
        // Shift: distance only; Ctrl: values only.
        horizontal = !event->modifiers().testFlag(Qt::ControlModifier);
        vertical = !event->modifiers().testFlag(Qt::ShiftModifier);
    } else {
        for (const auto& axis : layout.axes) {
            // Axis slots may be empty; if strips overlap, the last matching axis decides.
            if (axis && axis->strip.contains(position)) {
                horizontal = axis->scale.horizontal;
                vertical = !axis->scale.horizontal;
            }
        }
    }
    // Ignored wheel events pass on to the parent widget, such as an enclosing scroll area.
    if (!horizontal && !vertical) {
        event->ignore();
        return;
    }
    // One notch (120) zooms in by 1.25.
    zoomAt(position, std::pow(1.25, angle / 120.0), horizontal, vertical);
    event->accept();
}

}  // namespace sundrel::widgets
