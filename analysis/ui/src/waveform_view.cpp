/*
 * Km-post charts of a left and a right rail curve, with optional threshold lines, grey bars for
 * gaps and a crosshair readout in the status line. WaveformView holds all the behaviour, and each
 * subclass only passes traits: object name, title lines, the panel code whose messages carry its
 * data, and whether threshold lines are drawn. Data comes either as raw arrays in a panel message
 * or as shared arrays through plotShared, and each plot fits the bottom axis to the data. Clear
 * messages empty every series and restore the axes from snapshot_.
 */
#include "analysis/ui/waveform_view.h"

#include <cmath>

#include "widgets/view_chart_style.h"

#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <optional>

#include "analysis/cursor_readout.h"
#include "core/ui_text.h"
#include "report/analysis_charts.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_legend.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"

namespace sundrel::analysis {

using report::addWaveformCurve;

namespace {

using widgets::dockViewLegend;
using widgets::setViewChartBackground;
using widgets::styleViewAxis;
using widgets::styleViewChart;

using widgets::CChartLineSerie;
using widgets::CChartStandardAxis;
using widgets::ChartAxisSlot;

// Levels of T1..T4, mm: the green pair at +-dThLine1/2, the red at +-dThLine2/2.
std::array<double, 4> thresholdLevels(const core::SettingsRecord& settings) {
    // E.g. dThLine1 = 0.4 and dThLine2 = 1.0 give {0.2, -0.2, 0.5, -0.5}; buildChart colours the
    // first two green by this order.
    const double green = settings.dThLine1 / 2;
    const double red = settings.dThLine2 / 2;
    return {green, -green, red, -red};
}

}  // namespace

WaveformView::WaveformView(const core::PanelContext& context, const WaveformTraits& traits,
                           QWidget* parent)
    : Panel(parent),
      traits_(traits),
      settings_(context.settings),
      status_(context.status),
      snapshot_(context.settings) {
    setObjectName(traits.name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new widgets::CChartCtrl(this);
    layout->addWidget(chart_);
    buildChart();
    setViewChartBackground(*chart_, backgroundColour());
    chart_->setCrosshair(true);
    connect(chart_, &widgets::CChartCtrl::cursorMoved, this,
            [this](double position, double) { showReadout(position); });
    // Leaving the chart clears the readout.
    connect(chart_, &widgets::CChartCtrl::cursorLeft, this, [this] { status_.showReadout({}); });
}

void WaveformView::showReadout(double position) {
    // Nearest point by x on each curve; an empty curve gives nullopt for that rail.
    const auto valueAt = [position](const CChartLineSerie* curve) -> std::optional<double> {
        const auto index = curve->nearestByX(position);
        if (!index) {
            return std::nullopt;
        }
        return curve->point(*index).Y;
    };
    status_.showReadout(
        QString::fromStdString(cursorReadoutText(position, valueAt(left_), valueAt(right_))));
}

void WaveformView::buildChart() {
    chart_->suspendRedraws();
    styleViewChart(*chart_, traits_.titleLines);

    CChartStandardAxis* bottom = chart_->createStandardAxis(ChartAxisSlot::Bottom);
    styleViewAxis(*bottom, core::uiText("公里标/m"));
    // The snapshot's limits are the axes' defaults until data arrives, and clearView returns to
    // them.
    bottom->setRange(snapshot_.dXmin, snapshot_.dXmax);
    bottom->setTickStep(4);

    CChartStandardAxis* leftAxis = chart_->createStandardAxis(ChartAxisSlot::Left);
    styleViewAxis(*leftAxis, core::uiText("数值/mm"));
    leftAxis->setRange(snapshot_.dYmin, snapshot_.dYmax);
    leftAxis->setTickStep(0.5);

    // Series order is left, right, the four threshold lines when enabled, then gaps; clearView
    // empties them all by index.
    chart_->removeAllSeries();
    left_ = addWaveformCurve(chart_->model(), core::uiText("左轨曲线"), QColor(255, 0, 0), 3);
    right_ = addWaveformCurve(chart_->model(), core::uiText("右轨曲线"), QColor(0, 0, 255), 3);
    if (traits_.thresholdLines) {
        const auto levels = thresholdLevels(settings_);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            CChartLineSerie* line = chart_->createLineSerie();
            line->setColor(i < 2 ? QColor(0, 255, 0) : QColor(255, 0, 0));
            line->setLineWidth(1);
            // These two points mean lines_[0] is not empty until clearView runs, which affects
            // showExtent's right-rail case.
            line->addPoint(snapshot_.dXmin, levels[i]);
            line->addPoint(snapshot_.dXmax, levels[i]);
            lines_[i] = line;
        }
    }
    gaps_ = chart_->createLineSerie();
    // No reordering, so the NaN separators from showGaps stay between the bars they split.
    gaps_->setPointOrdering(widgets::ChartPointOrdering::None);
    gaps_->setColor(QColor(128, 128, 128));
    gaps_->setLineWidth(6);
    gaps_->setName(core::uiText("间断"));
    gaps_->setVisible(false);
    dockViewLegend(*chart_);
    chart_->resumeRedraws();
}

void WaveformView::showGaps(const std::vector<JoinGap>& gaps) {
    chart_->suspendRedraws();
    gaps_->removeAllPoints();
    constexpr double kBreak = std::numeric_limits<double>::quiet_NaN();
    for (const JoinGap& gap : gaps) {
        // Each gap is drawn low to high whatever its direction, e.g. fromM 1250, toM 1200 gives
        // points at 1200 and 1250 on y 0, then a NaN point.
        gaps_->addPoint(std::min(gap.fromM, gap.toM), 0);
        gaps_->addPoint(std::max(gap.fromM, gap.toM), 0);
        gaps_->addPoint(kBreak, kBreak);  // the bars stay apart
    }
    gaps_->setVisible(!gaps.empty());
    chart_->resumeRedraws();
}

CChartStandardAxis* WaveformView::bottomAxis() const {
    // The casts hold because buildChart created standard axes in both slots.
    return static_cast<CChartStandardAxis*>(chart_->axis(ChartAxisSlot::Bottom));
}

CChartStandardAxis* WaveformView::leftAxis() const {
    return static_cast<CChartStandardAxis*>(chart_->axis(ChartAxisSlot::Left));
}

void WaveformView::setAxisInterval(bool bottom, double step) {
    CChartStandardAxis* axis = bottom ? bottomAxis() : leftAxis();
    // A step of zero or less hands the spacing back to the chart.
    if (step > 0) {
        axis->setTickStep(step);
    } else {
        axis->setAutomaticTickStep();
    }
    chart_->redraw();
}

void WaveformView::setVisibleRange(double fromMetres, double toMetres) {
    // Rejects NaN, infinite, empty and reversed ranges, e.g. 500 to 500; the axis inversion is
    // left as it is.
    if (!(std::isfinite(fromMetres) && std::isfinite(toMetres) && fromMetres < toMetres)) {
        return;
    }
    bottomAxis()->setRange(fromMetres, toMetres);
    chart_->redraw();
}

void WaveformView::clearView() {
    chart_->suspendRedraws();
    // Threshold lines and gaps lose their points too, so the next showExtent draws the lines
    // afresh.
    for (std::size_t i = 0; i < chart_->seriesCount(); ++i) {
        chart_->serie(i)->removeAllPoints();
    }
    gaps_->setVisible(false);
    bottomAxis()->setRange(snapshot_.dXmin, snapshot_.dXmax);
    leftAxis()->setRange(snapshot_.dYmin, snapshot_.dYmax);
    bottomAxis()->setInverted(false);
    chart_->resumeRedraws();
}

void WaveformView::plotWaveform(const double* values, const double* distances, std::size_t count,
                                std::intptr_t side) {
    if (values == nullptr || distances == nullptr || count == 0) {
        return;  // an empty record has no range to show
    }
    chart_->suspendRedraws();
    (side == 1 ? left_ : right_)->addPoints(distances, values, count);
    showExtent(distances[0], distances[count - 1], side);
    chart_->resumeRedraws();
}

void WaveformView::plotShared(const SharedWaveform& waveform, std::intptr_t side) {
    const std::shared_ptr<const RailArray>& values = waveform.values;
    // Distances may outnumber values but not fall short; only the first values->size() distances
    // are used.
    if (!values || !waveform.distances || values->empty() ||
        waveform.distances->size() < values->size()) {
        return;
    }
    widgets::CChartLineSerie* serie = side == 1 ? left_ : right_;
    if (serie->pointCount() > 0) {
        // A rail drawn already: the points go after it, as copies.
        const std::vector<double> copied = values->widened();
        plotWaveform(copied.data(), waveform.distances->data(), copied.size(), side);
        return;
    }
    chart_->suspendRedraws();
    // Shares of the array the rail holds, floats or the engine's values.
    if (values->narrowed()) {
        // The aliasing shared_ptr points at the inner vector but owns the whole RailArray, keeping
        // it alive while the curve holds the share.
        serie->sharePoints(waveform.distances,
                           std::shared_ptr<const std::vector<float>>(values, &values->shown()));
    } else {
        serie->sharePoints(waveform.distances,
                           std::shared_ptr<const std::vector<double>>(values, &values->values()));
    }
    // The last distance used is the one paired with the last value, not distances->back().
    showExtent(waveform.distances->front(), (*waveform.distances)[values->size() - 1], side);
    chart_->resumeRedraws();
}

void WaveformView::showExtent(double first, double last, std::intptr_t side) {
    // The left rail sets the lines' extent; the right one only when it is
    // analysed alone.
    if (traits_.thresholdLines && (side == 1 || lines_[0]->pointCount() == 0)) {
        const auto levels = thresholdLevels(settings_);
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            lines_[i]->addPoint(first, levels[i]);
            lines_[i]->addPoint(last, levels[i]);
        }
    }
    // Data with falling km-posts, e.g. first 2000, last 1000, gets the range 1000 to 2000 on an
    // inverted axis, so the plot keeps the recorded order.
    if (last <= first) {
        bottomAxis()->setRange(last, first);
        bottomAxis()->setInverted(true);
    } else {
        bottomAxis()->setRange(first, last);
    }
    // Replaces buildChart's fixed step of 4 for the new extent.
    bottomAxis()->setAutomaticTickStep();
}

void WaveformView::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    if (chart_ != nullptr) {
        setViewChartBackground(*chart_, core::colourFromBgr(bgr));
    }
}

void WaveformView::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    const core::PanelCode code = core::codeOf(message);
    if (code == core::PanelCode::Clear) {
        clearView();
    } else if (code == traits_.dataCode && code != core::PanelCode{0}) {
        // data and axis are read as count doubles each, values and distances.
        plotWaveform(reinterpret_cast<const double*>(message.data),
                     reinterpret_cast<const double*>(message.axis), message.count, lparam);
    } else {
        Panel::handlePanelMessage(message, lparam);
    }
}

// Raw profile: plots Profile messages, no threshold lines.
CRawDataDlg::CRawDataDlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CRawDataDlg", {core::uiText("原 始 数 据")}, core::PanelCode::Profile, false},
                   parent) {}

// Code 0: this band is never plotted from panel messages.
CFil10_30Dlg::CFil10_30Dlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(
          context,
          {"CFil10_30Dlg", {core::uiText("滤 波 数 据（10-30mm）")}, core::PanelCode{0}, false},
          parent) {}

CFil30_100Dlg::CFil30_100Dlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CFil30_100Dlg",
                    {core::uiText("滤 波 数 据（30-100mm）")},
                    core::PanelCode::Band30To100,
                    true},
                   parent) {}

CFil100_300Dlg::CFil100_300Dlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CFil100_300Dlg",
                    {core::uiText("滤 波 数 据（100-300mm）")},
                    core::PanelCode::Band100To300,
                    true},
                   parent) {}

CFil300_1000Dlg::CFil300_1000Dlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CFil300_1000Dlg",
                    {core::uiText("滤 波 数 据（300-1000mm）")},
                    core::PanelCode::Band300To1000,
                    true},
                   parent) {}

CFil1000_3000Dlg::CFil1000_3000Dlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CFil1000_3000Dlg",
                    {core::uiText("滤 波 数 据（1000-3000mm）")},
                    core::PanelCode::Band1000To3000,
                    true},
                   parent) {}

// The second title line is a note shown with the title; code 0 and no threshold lines.
CRailHighLowDlg::CRailHighLowDlg(const core::PanelContext& context, QWidget* parent)
    : WaveformView(context,
                   {"CRailHighLowDlg",
                    {core::uiText("轨 道 高 低 数 据"),
                     core::uiText("10米弦：本检测小车不测量轨道高低，此处无数据")},
                    core::PanelCode{0},
                    false},
                   parent) {}

}  // namespace sundrel::analysis
