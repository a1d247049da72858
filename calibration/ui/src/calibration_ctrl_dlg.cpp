/*
 * Panel with five buttons that drive the calibration session it owns. 连接 builds both port targets
 * from the ribbon's run setup and connects with a delivery that forwards the bytes as
 * CalibrationBytes messages to the calibration view. 确认 reads the distance from the ribbon and the
 * side and sensor from the calibration choice. 移除 and 完成 edit the set or store its line into the
 * settings. 断开 and the destructor close the ports while the window thread keeps delivering. The
 * view is looked up in the panel registry on each use and may be absent.
 */
#include "calibration/ui/calibration_ctrl_dlg.h"

#include <QPushButton>
#include <QResizeEvent>

#include "acquisition/port_devices.h"
#include "acquisition/ui/ribbon_run_setup.h"
#include "core/look_table.h"
#include "core/panel_buttons.h"
#include "core/panel_registry.h"
#include "core/profile_helpers.h"
#include "core/ribbon_ids.h"
#include "core/ui_text.h"
#include "core/user_messages.h"

namespace sundrel::calibration {
namespace {

using core::PanelCode;
using core::PanelSlot;
using recording::StatusCode;

// Used when the current look has no colour.
constexpr std::uint32_t kWhite = 0xFFFFFF;

}  // namespace

CCalibrationCtrlDlg::CCalibrationCtrlDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent), context_(context) {
    setObjectName("CCalibrationCtrlDlg");
    confirm_ = new QPushButton(core::uiText("确认"), this);
    remove_ = new QPushButton(core::uiText("移除"), this);
    finish_ = new QPushButton(core::uiText("完成"), this);
    connect_ = new QPushButton(core::uiText("连接"), this);
    disconnect_ = new QPushButton(core::uiText("断开"), this);
    for (QPushButton* button : {confirm_, remove_, finish_, connect_, disconnect_}) {
        button->resize(110, 44);
        button->setAutoFillBackground(true);
    }
    connect(connect_, &QPushButton::clicked, this, &CCalibrationCtrlDlg::connectBoxes);
    connect(confirm_, &QPushButton::clicked, this, &CCalibrationCtrlDlg::confirm);
    connect(remove_, &QPushButton::clicked, this, &CCalibrationCtrlDlg::removeLast);
    connect(finish_, &QPushButton::clicked, this, &CCalibrationCtrlDlg::finish);
    connect(disconnect_, &QPushButton::clicked, this, &CCalibrationCtrlDlg::disconnectBoxes);
    // The call resolves to this class's override, so the buttons created above are tinted as well.
    applyBackgroundColour(core::lookColour(core::currentLook()).value_or(kWhite));
    // Starts with only 连接 enabled.
    showConnected(false);
}

CCalibrationCtrlDlg::~CCalibrationCtrlDlg() {
    // Runs even when not connected; disconnect() only closes ports that are open.
    closeLinks();
}

void CCalibrationCtrlDlg::closeLinks() {
    // The window thread keeps serving deliveries while the ports close.
    session_.disconnect([this](const std::function<bool()>& finished) {
        context_.messenger.waitDelivering(finished);
    });
}

void CCalibrationCtrlDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    core::tintButtons({confirm_, remove_, finish_, connect_, disconnect_}, bgr);
}

void CCalibrationCtrlDlg::resizeEvent(QResizeEvent* event) {
    Panel::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    core::placeButtonColumn({confirm_, remove_, finish_}, event->size());
    connect_->move(w / 18, static_cast<int>(h / 1.2));
    disconnect_->move(static_cast<int>(w / 1.8), static_cast<int>(h / 1.2));
}

void CCalibrationCtrlDlg::showConnected(bool connected) {
    connected_ = connected;
    // 连接 is always in the opposite state to the other four buttons.
    connect_->setEnabled(!connected);
    for (QPushButton* button : {disconnect_, confirm_, remove_, finish_}) {
        button->setEnabled(connected);
    }
}

CCalibrationDlg* CCalibrationCtrlDlg::view() const {
    // Null when the slot is empty or holds another kind of panel.
    return dynamic_cast<CCalibrationDlg*>(
        context_.messenger.registry().lookup(PanelSlot::CalibrationView));
}

void CCalibrationCtrlDlg::connectBoxes() {
    if (connected_) {
        return;
    }
    // Port numbers and line settings come from the ribbon and settings at the moment of
    // connecting.
    const acquisition::RunSetup setup =
        acquisition::runSetupFromRibbon(context_.ribbon, context_.settings);
    const auto target = [&](int port) {
        return LinkTarget{
            acquisition::portDevicePath(port, context_.configPath),
            {port, setup.baud, setup.parity, setup.dataBits, setup.stopBits, 0, 0, 0}};
    };
    // Only the messenger is captured, and the delivery runs on the ports' threads. It packs the
    // bytes pointer and count into the message and passes the port-number pointer as lparam; the
    // side argument is ignored.
    core::PanelMessenger* messenger = &context_.messenger;
    const CalibrationLinks::Outcome outcome = session_.connect(
        target(setup.leftPort), target(setup.rightPort),
        [messenger](int, const int* portNumber, const std::uint8_t* bytes, std::size_t count) {
            const core::PanelMessage message{
                static_cast<std::uintptr_t>(PanelCode::CalibrationBytes),
                reinterpret_cast<std::uintptr_t>(bytes), 0, count};
            messenger->send(PanelSlot::CalibrationView, message,
                            reinterpret_cast<std::intptr_t>(portNumber));
        });
    // When the outcome is not connected, the buttons stay disabled.
    core::reportStatus(this, outcome.left, core::uiText("error"));
    if (!outcome.connected()) {
        return;
    }
    core::reportStatus(this, outcome.right,
                       core::uiText("error"));  // the left side calibrates alone
    showConnected(true);
}

void CCalibrationCtrlDlg::confirm() {
    if (!connected_) {
        return;
    }
    CapturedTarget target;
    target.distanceMm = core::leadingDouble(context_.ribbon.text(core::ID_EDIT_DIS).toStdString());
    // Any choice other than Left maps to the right rail.
    target.side = context_.calibration.side == core::CalibrationChoice::Side::Left
                      ? recording::RailSide::Left
                      : recording::RailSide::Right;
    target.sensor = context_.calibration.sensor;
    // The view's Clear handling starts a new set again (leaving it empty) and redraws the chart
    // empty.
    if (session_.confirm(target)) {
        const core::PanelMessage clear{static_cast<std::uintptr_t>(PanelCode::Clear), 0, 0, 0};
        context_.messenger.send(PanelSlot::CalibrationView, clear);
    }
}

void CCalibrationCtrlDlg::removeLast() {
    session_.removeLast();
    if (CCalibrationDlg* calibration = view()) {
        calibration->showReadings();
    }
}

void CCalibrationCtrlDlg::finish() {
    // This slope test is the one finish() makes, so here the user gets a message; after it, stored
    // is empty only for a sensor outside 1..4.
    if (session_.readings().slope() == 0) {
        core::showUserMessage(this, {core::UserMessage::Kind::Information, core::uiText("提示"),
                                     core::uiText("没有进行标定")});
        return;
    }
    const std::optional<CalibrationSession::StoredPair> stored = session_.finish();
    if (!stored) {
        return;  // no sensor 1..4 captured: nothing to store
    }
    // Sensor 1..4 maps to index 0..3; right sensor 4, for example, writes rightEddy[3].
    const auto sensor = static_cast<std::size_t>(stored->sensor - 1);
    if (stored->side == recording::RailSide::Left) {
        context_.settings.leftEddy[sensor] = stored->line;
    } else {
        context_.settings.rightEddy[sensor] = stored->line;
    }
}

void CCalibrationCtrlDlg::disconnectBoxes() {
    if (!connected_) {
        return;
    }
    closeLinks();
    // Runs after the ports are closed, so confirm() stops sending requests from here on.
    showConnected(false);
}

}  // namespace sundrel::calibration
