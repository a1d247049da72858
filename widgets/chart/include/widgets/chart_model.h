#pragma once

#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QRectF>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "widgets/chart_axis.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_legend.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_points_serie.h"
#include "widgets/chart_series_mouse_listener.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"

class QPaintDevice;

namespace sundrel::widgets {

// A chart without a window: its title, legend, axes (one per slot) and
// series (in creation order), owned and deleted with it, and the frame and
// background around them. ChartRenderer paints it onto any QPainter at any
// size, so a view's control, a printed page and an image show one chart
// alike. One thread at a time.
//
// Redraws: every change of what is drawn ends with a redraw, which calls the
// redraw handler when the redraw counter is at least 1 and otherwise only
// marks a redraw as pending. The counter starts at 1; suspendRedraws()
// decrements it and resumeRedraws() increments it, so suspensions nest, and
// after either, a pending redraw is done once as soon as the counter is at
// least 1 again.
//
// Placement: what depends on where the chart is drawn (the mouse, zoom about
// a point, pan by pixels) takes the chart's bounds in pixels and the device
// whose resolution sizes its fonts (null: the screen's).
class ChartModel {
public:
    ChartModel();
    ~ChartModel();
    ChartModel(const ChartModel&) = delete;
    ChartModel& operator=(const ChartModel&) = delete;

    // Called by each redraw done; the chart control repaints itself.
    void setRedrawHandler(std::function<void()> handler);

    void suspendRedraws();
    void resumeRedraws();
    int redrawCounter() const { return redrawCounter_; }
    bool isRedrawPending() const { return redrawPending_; }
    // Redraws done since construction.
    std::uint64_t redrawCount() const { return redrawCount_; }
    // Redraws now, or marks the redraw pending while redraws are suspended.
    void redraw();

    // A Windows edge-style value (BDR_* bits: 1 raised outer, 2 sunken outer,
    // 4 raised inner, 8 sunken inner) drawn around the chart; 0 by default.
    void setEdgeStyle(unsigned style);
    unsigned edgeStyle() const { return edgeStyle_; }
    // Colour of the frame around the plotting area.
    void setBorderColor(const QColor& color);
    QColor borderColor() const { return borderColor_; }
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const { return background_; }
    // A vertical gradient from white to the background colour; off by default.
    void setBackgroundGradient(bool on);
    bool hasBackgroundGradient() const { return gradient_; }

    CChartTitle* title() { return &title_; }
    const CChartTitle* title() const { return &title_; }
    CChartLegend* legend() { return &legend_; }
    const CChartLegend* legend() const { return &legend_; }

    // Creates an axis of type Axis (CChartStandardAxis or a subclass, which
    // takes (ChartModel&, ChartAxisSlot)) and installs it in `slot`,
    // deleting the axis that was there.
    template <typename Axis>
    Axis* createAxis(ChartAxisSlot slot) {
        static_assert(std::is_base_of_v<CChartAxis, Axis>);
        auto axis = std::make_unique<Axis>(*this, slot);
        Axis* created = axis.get();
        installAxis(std::move(axis));
        return created;
    }
    CChartStandardAxis* createStandardAxis(ChartAxisSlot slot) {
        return createAxis<CChartStandardAxis>(slot);
    }
    // The axis in a slot, or nullptr.
    CChartAxis* axis(ChartAxisSlot slot) const;
    // The axes series are plotted against: bottom else top, left else right.
    CChartAxis* horizontalAxis() const;
    CChartAxis* verticalAxis() const;

    CChartLineSerie* createLineSerie();
    CChartPointsSerie* createPointsSerie();
    CChartBarSerie* createBarSerie();
    void removeAllSeries();
    std::size_t seriesCount() const { return series_.size(); }
    // index < seriesCount(), else nullptr
    CChartXYSerie* serie(std::size_t index) const;

    // The mouse dispatch to the series of the chart drawn in `bounds`; true
    // when a series reported it.
    bool dispatchMouseEvent(ChartMouseEvent event, QPoint position, const QRectF& bounds,
                            const QPaintDevice* metrics);

    // Zoom by `factor` (> 1 zooms in) about `position` (pixels) on the
    // horizontal and/or vertical axes; pan by a pixel offset (the data
    // follows the cursor); back to the ranges the views set last.
    void zoomAt(QPointF position, double factor, bool horizontal, bool vertical,
                const QRectF& bounds, const QPaintDevice* metrics);
    void panBy(QPointF pixelOffset, const QRectF& bounds, const QPaintDevice* metrics);
    void resetZoom();

private:
    void installAxis(std::unique_ptr<CChartAxis> axis);
    void doPendingRedraw();
    template <typename Serie>
    Serie* addSerie();

    std::function<void()> redrawHandler_;
    int redrawCounter_ = 1;
    bool redrawPending_ = false;
    std::uint64_t redrawCount_ = 0;

    unsigned edgeStyle_ = 0;
    QColor borderColor_{Qt::black};
    QColor background_{Qt::white};
    bool gradient_ = false;

    CChartTitle title_;
    CChartLegend legend_;
    std::array<std::unique_ptr<CChartAxis>, 4> axes_;
    std::vector<std::unique_ptr<CChartXYSerie>> series_;
};

}  // namespace sundrel::widgets
