/*
 * Page that charts the calibration panel's session. It owns no readings; each draw looks up the
 * control panel and draws that panel's set. Panel messages drive it: Clear starts a new set and
 * redraws, CalibrationBytes hands a box's bytes to the session's take() and redraws or reports a
 * full set, and CalibrationPoint shows a point on the status bar. A mouse listener built from
 * calibrationPointSender is attached to both reading series.
 */
#include "calibration/ui/calibration_dlg.h"

#include <QVBoxLayout>
#include <cstdio>

#include "calibration/ui/calibration_ctrl_dlg.h"
#include "calibration/ui/calibration_point_sender.h"
#include "core/panel_registry.h"
#include "core/ui_text.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_points_serie.h"
#include "widgets/chart_standard_axis.h"
#include "widgets/chart_title.h"
#include "widgets/my_chart_series_mouse_listener.h"
#include "widgets/view_chart_style.h"

namespace sundrel::calibration {
namespace {

using core::PanelCode;
using widgets::ChartAxisSlot;

// Used as the chart's title at construction and as the first title line on every redraw.
constexpr const char* kTitle = "标 定 数 据";

}  // namespace

CCalibrationDlg::CCalibrationDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent, core::kWhiteBackground), context_(context) {
    setObjectName("CCalibrationDlg");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    chart_ = new widgets::CChartCtrl(this);
    layout->addWidget(chart_);
    // Created before buildChart(), which attaches it to the series.
    listener_ = std::make_unique<widgets::CMyChartSeriesMouseListener>(
        calibrationPointSender(context.messenger));
    buildChart();
    widgets::setViewChartBackground(*chart_, backgroundColour());
    // Draws an empty chart when no control panel is registered yet.
    showReadings();
}

CCalibrationDlg::~CCalibrationDlg() = default;

void CCalibrationDlg::buildChart() {
    // Redraws are held until resumeRedraws(), so the rebuild shows once.
    chart_->suspendRedraws();
    widgets::styleViewChart(*chart_, {core::uiText(kTitle)});
    widgets::CChartStandardAxis* bottom = chart_->createStandardAxis(ChartAxisSlot::Bottom);
    widgets::styleViewAxis(*bottom, core::uiText("数字量输出"));
    bottom->setRange(0, 4200);
    bottom->setTickStep(300);
    widgets::CChartStandardAxis* left = chart_->createStandardAxis(ChartAxisSlot::Left);
    widgets::styleViewAxis(*left, core::uiText("距离/mm"));
    left->setRange(0, 10);
    left->setTickStep(2);

    // Clearing first leaves only the three series created below.
    chart_->removeAllSeries();
    measured_ = chart_->createLineSerie();
    measured_->setPointOrdering(widgets::ChartPointOrdering::None);
    measured_->setColor(QColor(0, 0, 255));
    measured_->setLineWidth(5);
    measured_->setName(core::uiText("传感器#"));
    markers_ = chart_->createPointsSerie();
    markers_->setPointOrdering(widgets::ChartPointOrdering::None);
    markers_->setColor(QColor(255, 0, 0));
    markers_->setMarkerSize(15, 15);
    markers_->setMarkerBorderColor(QColor(255, 0, 0));
    // Both reading series share the listener, with move notifications on and clicks off; the
    // fitted line gets no listener.
    for (widgets::CChartXYSerie* serie : {static_cast<widgets::CChartXYSerie*>(markers_),
                                          static_cast<widgets::CChartXYSerie*>(measured_)}) {
        serie->attachMouseListener(listener_.get());
        serie->enableMouseMoveNotification(true);
        serie->enableMouseClickNotification(false);
    }
    fitted_ = chart_->createLineSerie();
    fitted_->setColor(Qt::black);
    fitted_->setName(core::uiText("拟合曲线"));
    fitted_->setLineWidth(2);
    widgets::dockViewLegend(*chart_);
    chart_->resumeRedraws();
}

void CCalibrationDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    // chart_ stays null until the constructor creates it, so a colour applied before that reaches
    // only the panel.
    if (chart_ != nullptr) {
        widgets::setViewChartBackground(*chart_, core::colourFromBgr(bgr));
    }
}

CalibrationSession* CCalibrationDlg::session() const {
    // Looked up on every call rather than cached, so a panel that is gone yields null.
    auto* panel = dynamic_cast<CCalibrationCtrlDlg*>(
        context_.messenger.registry().lookup(core::PanelSlot::CalibrationControl));
    return panel != nullptr ? &panel->session() : nullptr;
}

std::size_t CCalibrationDlg::pointCount() const {
    const CalibrationSession* calibration = session();
    // Zero readings, and in the two methods below a zero slope and intercept, when there is no
    // control panel.
    return calibration != nullptr ? calibration->readings().readings().size() : 0;
}

double CCalibrationDlg::slope() const {
    const CalibrationSession* calibration = session();
    return calibration != nullptr ? calibration->readings().slope() : 0;
}

double CCalibrationDlg::intercept() const {
    const CalibrationSession* calibration = session();
    return calibration != nullptr ? calibration->readings().intercept() : 0;
}

void CCalibrationDlg::showReadings() {
    const CalibrationSession* calibration = session();
    const CalibrationSet empty;
    // Without a control panel the local empty set is drawn, which empties all three series and
    // leaves only the title.
    const CalibrationSet& set = calibration != nullptr ? calibration->readings() : empty;
    chart_->suspendRedraws();
    // Every series is emptied and refilled, so removals and new sets show on the next draw.
    measured_->removeAllPoints();
    markers_->removeAllPoints();
    fitted_->removeAllPoints();
    for (const CalibrationPoint& p : set.readings()) {
        // x is the raw word and y the distance in mm.
        measured_->addPoint(p.word, p.distanceMm);
        markers_->addPoint(p.word, p.distanceMm);
    }
    // fittedLine is empty once the readings are cleared, so after 移除 down to one reading the line
    // vanishes while the fit stays in force and its equation still shows.
    for (const CalibrationPoint& p : set.fittedLine()) {
        fitted_->addPoint(p.word, p.distanceMm);
    }
    chart_->title()->removeAllLines();
    chart_->title()->addLine(core::uiText(kTitle));
    // The equation line is added only while a fit is in force.
    if (set.fit()) {
        chart_->title()->addLine(QString::fromStdString(equationText(*set.fit())));
    }
    chart_->resumeRedraws();
}

void CCalibrationDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case PanelCode::Clear:
            // The set was already emptied by confirm(), so calling startNewSet() again leaves it
            // empty.
            if (CalibrationSession* calibration = session()) {
                calibration->startNewSet();
            }
            showReadings();
            break;
        case PanelCode::CalibrationBytes:
            if (CalibrationSession* calibration = session()) {
                // message.data carries the bytes pointer and message.count their length, as the
                // control panel's delivery packs them.
                switch (calibration->take(reinterpret_cast<const std::uint8_t*>(message.data),
                                          message.count)) {
                    case CalibrationSession::Reading::Added: {
                        const CapturedTarget& target = calibration->captured();
                        char name[64];
                        // For left sensor 2, for example, this gives the left-sensor label
                        // followed by "2#"; snprintf truncates at 64 bytes.
                        std::snprintf(
                            name, sizeof name, "%s%d#",
                            target.side == recording::RailSide::Left ? "左侧传感器" : "右侧传感器",
                            target.sensor);
                        // The legend name changes only when a reading is added.
                        measured_->setName(QString::fromUtf8(name));
                        showReadings();
                        break;
                    }
                    case CalibrationSession::Reading::Full:
                        // The set is unchanged, so the chart is not redrawn.
                        context_.status.showStatus(core::uiText(
                            "标定数据点已有255个，不能再增加；请先移除或重新开始标定。"));
                        break;
                    case CalibrationSession::Reading::None:
                        break;
                }
            }
            break;
        case PanelCode::CalibrationPoint: {
            // data carries X as an integer and lparam points at the double Y; X=1500 with Y=3.25
            // shows as X=1500 and Y=3.250mm.
            const auto x = static_cast<std::int32_t>(message.data);
            const double y = *reinterpret_cast<const double*>(lparam);
            char text[96];
            std::snprintf(text, sizeof text, "标定数据点：X=%d，Y=%.3fmm", x, y);
            context_.status.showStatus(QString::fromUtf8(text));
            break;
        }
        default:
            // Any other code goes to the base panel.
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::calibration
