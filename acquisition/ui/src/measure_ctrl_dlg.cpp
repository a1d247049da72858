/*
 * Drives one MeasurementRun from a panel with start, pause/continue and stop buttons and a km-post
 * box. start builds the run's setup from the ribbon and settings, starts both rails, clears the
 * real-time view, writes what the headers recorded back into the settings and shows the file
 * names. Progress messages then rewrite the box with the running position until the operator types
 * an end km-post, which stop reads back. handlePanelMessage routes start, stop and progress
 * messages to the same methods the buttons use, so both paths share the run_->isActive() guards.
 */
#include "acquisition/ui/measure_ctrl_dlg.h"

#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <cstdlib>
#include <ctime>

#include "acquisition/measurement_rules.h"
#include "acquisition/port_devices.h"
#include "acquisition/ui/ribbon_run_setup.h"
#include "core/look_table.h"
#include "core/panel_buttons.h"
#include "core/profile_helpers.h"
#include "core/ribbon_ids.h"
#include "core/settings_record.h"
#include "core/ui_text.h"
#include "core/user_messages.h"
#include "platform/gbk_text.h"
#include "recording/raw_file_naming.h"

namespace sundrel::acquisition {
namespace {

using core::PanelCode;
using core::PanelSlot;

// Reads a fixed-size GBK header field of `size` bytes and returns it as UTF-8, for the status text
// and the settings.
std::string fieldText(const char* field, std::size_t size) {
    return platform::gbkToUtf8(platform::readGbkField(field, size));
}

// The current local time as recording::timestampText formats it; run_->start receives it as the
// run's time stamp.
std::string localTimestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return recording::timestampText(local);
}

constexpr std::uint32_t kWhite = 0xFFFFFF;

}  // namespace

// run_ is built on host_, so host_ must already be constructed when the initializer list reaches
// run_.
CMeasureCtrlDlg::CMeasureCtrlDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent),
      context_(context),
      host_(context.messenger, this, context.status),
      run_(std::make_unique<MeasurementRun>(host_)) {
    setObjectName("CMeasureCtrlDlg");
    start_ = new QPushButton(core::uiText("开始"), this);
    pause_ = new QPushButton(core::uiText("暂停"), this);
    stop_ = new QPushButton(core::uiText("停止"), this);
    for (QPushButton* button : {start_, pause_, stop_}) {
        button->resize(120, 48);
        button->setAutoFillBackground(true);
    }
    position_ = new QLineEdit(this);
    position_->setObjectName("kmPostEdit");
    QFont font(core::uiText("微软雅黑"));
    font.setPointSize(22);
    position_->setFont(font);
    QPalette colours = position_->palette();
    colours.setColor(QPalette::Text, QColor(0, 0, 255));
    colours.setColor(QPalette::Base, Qt::white);
    position_->setPalette(colours);
    position_->resize(200, 55);
    connect(start_, &QPushButton::clicked, this, &CMeasureCtrlDlg::start);
    connect(pause_, &QPushButton::clicked, this, &CMeasureCtrlDlg::pauseOrContinue);
    connect(stop_, &QPushButton::clicked, this, &CMeasureCtrlDlg::stop);
    // Only what the operator types is an end km-post; the running position
    // the panel writes into the box is not. An emptied box shows it again.
    connect(position_, &QLineEdit::textEdited, this,
            [this](const QString& text) { endTyped_ = !text.trimmed().isEmpty(); });
    // The panel is white under the looks without a colour of their own.
    applyBackgroundColour(core::lookColour(core::currentLook()).value_or(kWhite));
    showIdle();
    // setText raises no textEdited, so endTyped_ stays false for this programmatic text.
    position_->setText(core::uiText(kStartPositionText));
}

CMeasureCtrlDlg::~CMeasureCtrlDlg() = default;

// The buttons are tinted with the same colour so that they match the panel behind them.
void CMeasureCtrlDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    core::tintButtons({start_, pause_, stop_}, bgr);
}

void CMeasureCtrlDlg::resizeEvent(QResizeEvent* event) {
    Panel::resizeEvent(event);
    const int w = event->size().width();
    const int h = event->size().height();
    core::placeButtonColumn({start_, pause_, stop_}, event->size());
    // The box sits at fixed fractions of the panel: a 650×600 panel puts it at x 100, y 500.
    position_->setGeometry(static_cast<int>(w / 6.5), static_cast<int>(h / 1.2), 200, 55);
}

// Only start is usable while idle; the pause button gets its pause label back so the next run
// begins with it.
void CMeasureCtrlDlg::showIdle() {
    start_->setEnabled(true);
    pause_->setEnabled(false);
    stop_->setEnabled(false);
    pause_->setText(core::uiText("暂停"));
}

void CMeasureCtrlDlg::start() {
    if (run_->isActive()) {
        return;  // one run at a time
    }
    // Ports and line parameters come from the ribbon; collection command and byte trigger come
    // from the settings.
    const RunSetup setup = runSetupFromRibbon(context_.ribbon, context_.settings);
    const MeasurementRun::StartOutcome outcome =
        run_->start(setup, localTimestamp(), core::encoderCalibrationOf(context_.settings),
                    portDevicePath(setup.leftPort, context_.configPath),
                    portDevicePath(setup.rightPort, context_.configPath));
    // A refusal starts nothing: the reason goes to the status bar and a message box, and the
    // buttons stay idle.
    if (outcome.refusal) {
        const QString text = QString::fromStdString(outcome.refusal->text());
        context_.status.showStatus(text);
        core::showProgramMessage(this, text);
        return;
    }
    // Without a refusal, a failed start is reported by the left rail's status code.
    if (!outcome.started()) {
        core::reportStatus(this, outcome.left);
        return;
    }
    start_->setEnabled(false);
    stop_->setEnabled(true);
    pause_->setEnabled(true);
    pause_->setText(core::uiText("暂停"));
    // The box and endTyped_ are reset so that progress messages of this run write positions into
    // it again.
    position_->setText(core::uiText(kStartPositionText));
    endTyped_ = false;

    // Nothing above lets a batch through: the view is cleared before the
    // first batch of the run reaches it.
    const core::PanelMessage clear{static_cast<std::uintptr_t>(PanelCode::Clear), 0, 0, 0};
    context_.messenger.send(PanelSlot::RealTimeView, clear);
    const RunHeaders& headers = run_->headers();
    // The settings take the port and line parameters the headers actually recorded, so they become
    // the next run's defaults.
    writeBackSettings(headers.left, headers.right);
    // 50 marks a run in progress; stop sets 100.
    context_.status.showProgress(50);
    context_.status.showStatus(
        core::uiText("正在采集。左侧保存文件：%1；右侧保存文件：%2")
            .arg(QString::fromStdString(
                     fieldText(headers.left.fileName, sizeof headers.left.fileName)),
                 QString::fromStdString(
                     fieldText(headers.right.fileName, sizeof headers.right.fileName))));
    if (outcome.right != recording::StatusCode::Success) {
        // After the clearing: the box's own event loop lets left batches through.
        core::reportStatus(this, outcome.right);  // the left rail records alone
    }
}

// Each rail's port comes from its own header, the serial line parameters from the right header
// only, and the text fields from the left header, each cut to its settings field by copyText.
void CMeasureCtrlDlg::writeBackSettings(const recording::RawFileHeader& left,
                                        const recording::RawFileHeader& right) {
    core::SettingsRecord& settings = context_.settings;
    settings.nPortLeft = left.line.nPort;
    settings.nPortRight = right.line.nPort;
    settings.nBaud = right.line.nBaud;
    settings.nDatabits = right.line.nDatabits;
    settings.nStopbits = right.line.nStopbits;
    settings.chParity = right.line.chParity;
    core::copyText(settings.chDepartment, sizeof settings.chDepartment,
                   fieldText(left.department, sizeof left.department));
    core::copyText(settings.chLineName, sizeof settings.chLineName,
                   fieldText(left.lineName, sizeof left.lineName));
    core::copyText(settings.chFilePath, sizeof settings.chFilePath,
                   fieldText(left.folder, sizeof left.folder));
    core::copyText(settings.chStaffName, sizeof settings.chStaffName,
                   fieldText(left.staffName, sizeof left.staffName));
}

// deliveredBytes is the count carried by an AcquisitionProgress message; the run turns it into a
// km-post text with the calibration dEncoder.
void CMeasureCtrlDlg::showPosition(std::uint32_t deliveredBytes) {
    if (!run_->isActive() || endTyped_) {
        return;  // a late progress of a run already stopped, or a typed end
    }
    position_->setText(
        QString::fromStdString(run_->positionText(deliveredBytes, context_.settings.dEncoder)));
}

// While paused, the stop button is disabled; resuming enables it again.
void CMeasureCtrlDlg::pauseOrContinue() {
    if (!run_->isActive()) {
        return;
    }
    if (!run_->isPaused()) {
        run_->pause();
        pause_->setText(core::uiText("继续"));
        stop_->setEnabled(false);
    } else {
        run_->resume();
        pause_->setText(core::uiText("暂停"));
        stop_->setEnabled(true);
    }
}

void CMeasureCtrlDlg::stop() {
    if (!run_->isActive()) {
        return;  // nothing runs: nothing to stop or write
    }
    std::optional<double> position;
    // A typed end is read relative to the run's start position and direction; unreadable text
    // shows a message and leaves the run going.
    if (endTyped_) {
        position =
            stopPosition(position_->text().toStdString(), run_->startPosition(), run_->forward());
        if (!position) {
            core::showProgramMessage(this, core::uiText("公里标输入错误！请重新输入..."));
            return;
        }
    }
    // The view is told the run ended before the run itself stops.
    const core::PanelMessage ended{static_cast<std::uintptr_t>(PanelCode::Stop), 0, 0, 0};
    context_.messenger.send(PanelSlot::RealTimeView, ended);
    // position stays empty when nothing was typed, leaving the end to the run.
    const MeasurementRun::StopOutcome outcome = run_->stop(position, context_.settings.dEncoder);
    showIdle();
    endTyped_ = false;
    // The status line ends with the encoder remeasurement's outcome as keptEncoderText words it.
    const std::string encoderWord = keptEncoderText(outcome.encoder);
    context_.status.showStatus(core::uiText("结束采集！") + QString::fromStdString(encoderWord));
    context_.status.showProgress(100);
    // Only an Updated verdict replaces dEncoder, which later position texts and stops use.
    if (outcome.encoder.verdict == EncoderRemeasurement::Verdict::Updated) {
        context_.settings.dEncoder = outcome.encoder.measured;
    }
}

bool CMeasureCtrlDlg::isRunning() const {
    return run_->isActive();
}

bool CMeasureCtrlDlg::isPaused() const {
    return run_->isPaused();
}

// StartMeasurement and Stop behave exactly like the buttons; AcquisitionProgress carries the
// delivered byte count in message.data; any other code goes to Panel.
void CMeasureCtrlDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case PanelCode::StartMeasurement:
            start();
            break;
        case PanelCode::Stop:
            stop();
            break;
        case PanelCode::AcquisitionProgress:
            showPosition(static_cast<std::uint32_t>(message.data));
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::acquisition
