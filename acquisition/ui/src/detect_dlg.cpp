/*
 * Implements the real-time detection page: one chart per rail, each with four sensor curves
 * plotted against running distance. A settings snapshot, taken at construction and at each start,
 * fixes the axis ranges and the RealtimeBlocks conversion for the run. Worker batches pass through
 * blocks_, and each resulting block is appended to its side's curves. Once the window is full,
 * each block also scrolls the distance axis. Redraws are suspended around each build, clear and
 * batch, so every chart repaints once.
 */
#include "acquisition/ui/detect_dlg.h"

#include <QResizeEvent>

#include "core/ui_text.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_legend.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"
#include "widgets/view_chart_style.h"

namespace sundrel::acquisition {
namespace {

using widgets::CChartCtrl;
using widgets::CChartLineSerie;
using widgets::CChartStandardAxis;
using widgets::ChartAxisSlot;

const QColor kAxisColour(0, 199, 140);
constexpr const char* kChartFont = "微软雅黑";
constexpr int kChartFontSize = 120;  // tenths of a point
constexpr unsigned kSunkenInnerEdge = 8;
constexpr double kDistanceTickStep = 4;  // m
constexpr int kGap = 4;                  // pixels between the two charts

struct CurveLook {
    const char* name;
    QColor colour;
};
// Indexed by sensor: curve k takes the name and colour at position k.
const std::array<CurveLook, recording::kSensorCount> kCurves = {{
    {"传感器1#", QColor(255, 0, 0)},
    {"传感器2#", QColor(0, 255, 0)},
    {"传感器3#", QColor(0, 0, 255)},
    {"传感器4#", QColor(0, 0, 0)},
}};

// Automatic range is off, so the ranges set by resetAxes and showBlock stay until they are set
// again.
void styleAxis(CChartStandardAxis& axis, const char* title) {
    axis.setAutomaticRange(false);
    axis.title()->setText(core::uiText(title));
    axis.title()->setFont(core::uiText(kChartFont), kChartFontSize, false, false, false);
    axis.setColor(kAxisColour);
}

// SettingsRecord is packed: its fields are read by value, one at a time.
RealtimeSettings realtimeSettingsOf(const core::SettingsRecord& settings) {
    RealtimeSettings realtime;
    realtime.dEncoder = settings.dEncoder;
    realtime.nSerialReserveData = settings.nSerialReserveData;
    // Each sensor has its own slope and intercept, kept separately for the two rails.
    for (std::size_t k = 0; k < recording::kSensorCount; ++k) {
        realtime.left[k] = {settings.leftEddy[k].slope, settings.leftEddy[k].intercept};
        realtime.right[k] = {settings.rightEddy[k].slope, settings.rightEddy[k].intercept};
    }
    return realtime;
}

}  // namespace

CDetcetDlg::CDetcetDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent, core::kWhiteBackground), settings_(context.settings) {
    setObjectName("CDetcetDlg");
    // The snapshot must exist before the charts are built, since buildChart sets their axes from
    // it through resetAxes.
    takeSettingsSnapshot();
    left_ = buildChart("左 轨 实 时 测 量 数 据");
    right_ = buildChart("右 轨 实 时 测 量 数 据");
    for (const SideChart* side : {&left_, &right_}) {
        widgets::setViewChartBackground(*side->chart, backgroundColour());
    }
}

CDetcetDlg::SideChart CDetcetDlg::buildChart(const char* title) {
    SideChart side;
    // The chart is parented to the page, which owns it.
    side.chart = new CChartCtrl(this);
    CChartCtrl& chart = *side.chart;
    chart.suspendRedraws();
    chart.setEdgeStyle(kSunkenInnerEdge);
    chart.setBorderColor(kAxisColour);
    chart.title()->setVisible(true);
    chart.title()->addLine(core::uiText(title));
    chart.title()->setFont(core::uiText(kChartFont), kChartFontSize, false, false, false);
    chart.title()->setColor(Qt::black);

    CChartStandardAxis* bottom = chart.createStandardAxis(ChartAxisSlot::Bottom);
    styleAxis(*bottom, "运行距离/m");
    bottom->setTickStep(kDistanceTickStep);  // whole metres: 0 decimals

    CChartStandardAxis* left = chart.createStandardAxis(ChartAxisSlot::Left);
    styleAxis(*left, "距离/mm");
    left->setAutomaticTickStep();
    resetAxes(side);

    // Cleared first so that the four curves created next are the chart's only series, in sensor
    // order.
    chart.removeAllSeries();
    for (std::size_t k = 0; k < recording::kSensorCount; ++k) {
        CChartLineSerie* curve = chart.createLineSerie();
        curve->setName(core::uiText(kCurves[k].name));
        curve->setColor(kCurves[k].colour);
        curve->setLineWidth(3);
        curve->setPointOrdering(widgets::ChartPointOrdering::None);
        side.curves[k] = curve;
    }
    widgets::dockViewLegend(chart);
    chart.resumeRedraws();
    return side;
}

void CDetcetDlg::takeSettingsSnapshot() {
    // A copy, so edits to the live settings leave a run in progress unchanged. Restarting blocks_
    // also resets its decoders and frame counts.
    snapshot_ = settings_;
    blocks_.start(realtimeSettingsOf(snapshot_));
}

CChartStandardAxis* CDetcetDlg::bottomAxis(const SideChart& side) {
    return static_cast<CChartStandardAxis*>(side.chart->axis(ChartAxisSlot::Bottom));
}

CChartStandardAxis* CDetcetDlg::leftAxis(const SideChart& side) {
    return static_cast<CChartStandardAxis*>(side.chart->axis(ChartAxisSlot::Left));
}

// The left axis shows five times dYmax: the sensors' working range, not the
// analysis charts' value range (dYmin is not used).
void CDetcetDlg::resetAxes(const SideChart& side) {
    bottomAxis(side)->setRange(snapshot_.dXmin, snapshot_.dXmax);
    leftAxis(side)->setRange(0.0, 5 * snapshot_.dYmax);
}

void CDetcetDlg::startMeasurement() {
    takeSettingsSnapshot();
    for (const SideChart* side : {&left_, &right_}) {
        side->chart->suspendRedraws();
        // Only points are dropped; the curves keep their names, colours and widths.
        for (CChartLineSerie* curve : side->curves) {
            curve->removeAllPoints();
        }
        resetAxes(*side);
        side->chart->resumeRedraws();
    }
}

void CDetcetDlg::showBatch(recording::RailSide side, const std::uint8_t* bytes, std::size_t count) {
    SideChart* target = side == recording::RailSide::Left    ? &left_
                        : side == recording::RailSide::Right ? &right_
                                                             : nullptr;
    if (target == nullptr) {
        blocks_.addBatch(side, bytes, count, {});  // empties the block, nothing else
        return;
    }
    // However many passes the batch takes, its chart is redrawn once.
    target->chart->suspendRedraws();
    blocks_.addBatch(side, bytes, count,
                     [&](const RealtimeBlock& block) { showBlock(*target, block); });
    target->chart->resumeRedraws();
}

void CDetcetDlg::showBlock(SideChart& side, const RealtimeBlock& block) {
    for (std::size_t k = 0; k < recording::kSensorCount; ++k) {
        side.curves[k]->addPoints(block.distance.data(), block.sensors[k].data(), block.count);
    }
    // A scrolling block drops as many leading points as it added, so each curve keeps a fixed
    // count. The distance axis follows the window: e.g. with dEncoder 0.25, 4100 frames and 100
    // removed, it spans 25 to 1025 m.
    if (block.scrolls) {
        for (CChartLineSerie* curve : side.curves) {
            curve->removeFirstPoints(block.count);
        }
        const double dEncoder = blocks_.settings().dEncoder;
        bottomAxis(side)->setRange(block.removed * dEncoder, block.frames * dEncoder);
    }
}

void CDetcetDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case core::PanelCode::AcquisitionBatch: {
            // lparam carries the side: 1 is left, 2 is right, and anything else becomes None.
            const recording::RailSide side = lparam == 1   ? recording::RailSide::Left
                                             : lparam == 2 ? recording::RailSide::Right
                                                           : recording::RailSide::None;
            showBatch(side, reinterpret_cast<const std::uint8_t*>(message.data), message.count);
            break;
        }
        case core::PanelCode::Clear:
            startMeasurement();
            break;
        case core::PanelCode::Stop:
            break;  // the run stays on display until the next start
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

// An unknown side gives nullptr.
widgets::CChartCtrl* CDetcetDlg::chart(recording::RailSide side) const {
    return side == recording::RailSide::Left    ? left_.chart
           : side == recording::RailSide::Right ? right_.chart
                                                : nullptr;
}

// An unknown side, or a sensor index of kSensorCount or more, gives nullptr.
widgets::CChartLineSerie* CDetcetDlg::curve(recording::RailSide side, std::size_t sensor) const {
    const SideChart* chart = side == recording::RailSide::Left    ? &left_
                             : side == recording::RailSide::Right ? &right_
                                                                  : nullptr;
    return chart != nullptr && sensor < recording::kSensorCount ? chart->curves[sensor] : nullptr;
}

void CDetcetDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    for (const SideChart* side : {&left_, &right_}) {
        // Skips a side whose chart has not been built yet.
        if (side->chart != nullptr) {
            widgets::setViewChartBackground(*side->chart, core::colourFromBgr(bgr));
        }
    }
}

// The charts share the height, the left rail above the right, with a gap of
// kGap pixels between them.
void CDetcetDlg::resizeEvent(QResizeEvent* event) {
    Panel::resizeEvent(event);
    // Resizes that arrive before both charts exist are ignored.
    if (left_.chart == nullptr || right_.chart == nullptr) {
        return;
    }
    const int right = width();
    const int bottom = height();
    const int half = bottom / 2;
    left_.chart->setGeometry(0, 0, right, half - kGap / 2);
    // E.g. a height of 601 gives half = 300. The left chart is 298 pixels high (rows 0 to 297);
    // the right chart starts at 302 and is 299 pixels high.
    right_.chart->setGeometry(0, half + kGap / 2, right, bottom - (half + kGap / 2));
}

}  // namespace sundrel::acquisition
