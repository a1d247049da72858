#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointF>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "widgets/chart_layout.h"
#include "widgets/chart_model.h"
#include "widgets/chart_renderer.h"
#include "widgets/view_chart_style.h"

namespace sundrel::widgets {

// The chart control every plotting view embeds: a window onto a ChartModel,
// which it owns. The control's chart API forwards to the model; the control
// adds what needs a window: painting, the mouse, the crosshair. Used on the
// window thread only.
//
// Redraws: a redraw of the model (see ChartModel) schedules a repaint. The
// control paints the chart into an image of its own and shows that, so a
// window exposed while redraws are suspended shows the chart as last drawn.
//
// Mouse: each mouse event inside the control is offered to the series in
// creation order; the first series that has a listener, the notification for
// the event switched on and a point under the cursor reports it and ends the
// dispatch. Unless a series took it, the wheel zooms about the cursor (over
// an axis: that axis only), a left drag pans, and a left double click returns
// every axis to the range its view set last.
class CChartCtrl : public QWidget {
    Q_OBJECT
public:
    explicit CChartCtrl(QWidget* parent = nullptr);
    ~CChartCtrl() override;

    ChartModel& model() { return model_; }
    const ChartModel& model() const { return model_; }

    void suspendRedraws() { model_.suspendRedraws(); }
    void resumeRedraws() { model_.resumeRedraws(); }
    int redrawCounter() const { return model_.redrawCounter(); }
    bool isRedrawPending() const { return model_.isRedrawPending(); }
    // Repaints scheduled by redraw() since construction.
    std::uint64_t redrawCount() const { return model_.redrawCount(); }
    // Redraws now, or marks the redraw pending while redraws are suspended.
    void redraw() { model_.redraw(); }

    void setEdgeStyle(unsigned style) { model_.setEdgeStyle(style); }
    unsigned edgeStyle() const { return model_.edgeStyle(); }
    void setBorderColor(const QColor& color) { model_.setBorderColor(color); }
    QColor borderColor() const { return model_.borderColor(); }
    void setBackgroundColor(const QColor& color) { model_.setBackgroundColor(color); }
    QColor backgroundColor() const { return model_.backgroundColor(); }
    void setBackgroundGradient(bool on) { model_.setBackgroundGradient(on); }
    bool hasBackgroundGradient() const { return model_.hasBackgroundGradient(); }

    CChartTitle* title() { return model_.title(); }
    const CChartTitle* title() const { return model_.title(); }
    CChartLegend* legend() { return model_.legend(); }
    const CChartLegend* legend() const { return model_.legend(); }

    // An axis of type Axis, which takes (ChartModel&, ChartAxisSlot).
    template <typename Axis>
    Axis* createAxis(ChartAxisSlot slot) {
        return model_.createAxis<Axis>(slot);
    }
    CChartStandardAxis* createStandardAxis(ChartAxisSlot slot) {
        return model_.createStandardAxis(slot);
    }
    CChartAxis* axis(ChartAxisSlot slot) const { return model_.axis(slot); }
    CChartAxis* horizontalAxis() const { return model_.horizontalAxis(); }
    CChartAxis* verticalAxis() const { return model_.verticalAxis(); }

    CChartLineSerie* createLineSerie() { return model_.createLineSerie(); }
    CChartPointsSerie* createPointsSerie() { return model_.createPointsSerie(); }
    CChartBarSerie* createBarSerie() { return model_.createBarSerie(); }
    void removeAllSeries() { model_.removeAllSeries(); }
    std::size_t seriesCount() const { return model_.seriesCount(); }
    CChartXYSerie* serie(std::size_t index) const { return model_.serie(index); }

    // The mouse dispatch to the series; true when a series reported it.
    bool dispatchMouseEvent(ChartMouseEvent event, QPoint position);

    // Zoom by `factor` (> 1 zooms in) about `position` (client pixels) on
    // the horizontal and/or vertical axes; pan by a pixel offset (the data
    // follows the cursor); back to the ranges the views set last.
    void zoomAt(QPointF position, double factor, bool horizontal, bool vertical);
    void panBy(QPointF pixelOffset);
    void resetZoom() { model_.resetZoom(); }

    // A crosshair follows the cursor over the plotting area, drawn over the
    // chart as last painted (moving it repaints nothing else), and
    // cursorMoved() reports where it is; off by default.
    void setCrosshair(bool on);
    bool hasCrosshair() const { return crosshair_; }
    // The crosshair's position, pixels; none while the cursor is elsewhere.
    std::optional<QPointF> crosshairPosition() const { return crosshairAt_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // The cursor over the plotting area (crosshair on), in the units of the
    // horizontal and vertical axes; cursorLeft() when it leaves it.
    void cursorMoved(double horizontal, double vertical);
    void cursorLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The chart laid out over the whole control.
    ChartLayout placement() const;
    void trackCrosshair(QPointF position);
    void hideCrosshair();

    ChartModel model_;
    ChartRenderer renderer_;
    // The chart as last drawn; exposures while redraws are suspended show it.
    QImage picture_;
    bool pictureValid_ = false;

    bool crosshair_ = false;
    std::optional<QPointF> crosshairAt_;
    QRectF crosshairPlot_;
    bool panning_ = false;
    QPointF panFrom_;
};

// The views' look (view_chart_style.h) on a control's chart.
inline void styleViewChart(CChartCtrl& chart, const QStringList& titleLines) {
    styleViewChart(chart.model(), titleLines);
}
inline void dockViewLegend(CChartCtrl& chart) {
    dockViewLegend(chart.model());
}
inline void setViewChartBackground(CChartCtrl& chart, const QColor& colour) {
    setViewChartBackground(chart.model(), colour);
}

}  // namespace sundrel::widgets
