/*
 * Builds and runs the main window. The constructor copies the shipped settings on a first start,
 * reads the settings record, then builds the splitter with the left view, the ribbon, the status
 * bar and the right view, and registers each one in the panel registry so that messages reach it
 * by slot. Ribbon commands come in through onCommand: some are handled here, and the rest are sent
 * as panel messages to the measurement, analysis or run-library panels. Category changes and
 * SwitchActivity messages keep the ribbon and both views on the same activity. The destructor
 * writes the settings back to the file.
 */
#include "app/ui/main_frame.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSettings>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/port_devices.h"
#include "analysis/ui/analyse_ctrl_dlg.h"
#include "analysis/ui/analyse_dlg.h"
#include "app/ui/left_view.h"
#include "app/ui/look_style.h"
#include "app/ui/ribbon_bar.h"
#include "app/ui/right_view.h"
#include "app/ui/splitter.h"
#include "app/ui/status_bar.h"
#include "core/look_table.h"
#include "core/ribbon_ids.h"
#include "core/ribbon_settings.h"
#include "core/user_messages.h"
#include "core/wheel_encoder.h"

namespace sundrel::app {

using namespace core;
namespace {

// The key under which the user's look is kept between runs.
constexpr const char* kLookKey = "ApplicationLook";

// A new QSettings on every call, with the same organisation and application names that main gives
// the application.
QSettings userSettings() {
    return QSettings(QStringLiteral("Tavik_OEM"), QStringLiteral("Sundrel"));
}

}  // namespace

// kDefaultLook is used when nothing has been stored yet.
int storedLook() {
    return userSettings().value(kLookKey, kDefaultLook).toInt();
}

void storeLook(int lookId) {
    userSettings().setValue(kLookKey, lookId);
}

// Two places are tried in order, the share folder beside the executable's folder and then the
// installed path, and the first one that holds a regular file wins; an empty string means neither
// does.
std::string defaultConfigPath() {
    const QString besideProgram =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/sundrel/config.ini");
    for (const QString& candidate :
         {besideProgram, QStringLiteral(SUNDREL_INSTALLED_DEFAULT_CONFIG)}) {
        if (QFileInfo(candidate).isFile()) {
            return QFileInfo(candidate).absoluteFilePath().toStdString();
        }
    }
    return {};
}

// The initialisers rely on declaration order: configPath_ is set before settingsFile_ uses it, and
// settings_ and calibration_ exist before context_ takes references to them.
CMainFrame::CMainFrame(PanelMessenger& messenger, std::string configPath,
                       const std::string& defaultConfigPath, QWidget* parent)
    : QMainWindow(parent),
      messenger_(messenger),
      configPath_(std::move(configPath)),
      settingsFile_(configPath_),
      context_{messenger, settings_, *this, calibration_, *this, configPath_},
      look_(storedLook()) {
    setObjectName("CMainFrame");
    setWindowTitle(QString::fromUtf8(kProgramName));
    // This has to happen before the load, so that on a first start the file read below is the
    // copied default.
    const bool firstStart = copyDefaultSettings(defaultConfigPath, configPath_);
    // The record starts from the defaults before the file is read.
    setSettingsDefaults(settings_);
    if (settingsFile_.load(settings_) != recording::StatusCode::Success) {
        reportStatus(this, recording::StatusCode::ConfigurationFileError, "error");
    } else {
        // The look from the file is used only when the load succeeds; otherwise look_ keeps the
        // value stored in QSettings.
        look_ = settings_.nColor;
    }
    const QString settingsProblems =
        QString::fromStdString(settingsProblemsText(settingsFile_, settings_));
    if (!settingsProblems.isEmpty()) {
        // Judged by the shipped defaults until the file is mended: said on
        // the status bar when the window shows, and in a box now.
        pendingStatus_ =
            QString(settingsProblems).replace(QLatin1Char('\n'), QString::fromUtf8("；"));
        showUserMessage(
            this, {UserMessage::Kind::Warning, QString::fromUtf8(kProgramName), settingsProblems});
    }
    setCurrentLook(look_);
    PanelRegistry& registry = messenger_.registry();

    // Client area: the left view registers itself and its three panels, then
    // the splitter is registered.
    splitter_ = new CMySpliterWnd(this);
    // The left view is created before the ribbon and the status bar, so panels may call text,
    // isChecked or the status methods while those are still null, and these methods check for
    // that.
    leftView_ = new CSundrelView(context_, splitter_);
    splitter_->addWidget(leftView_);
    registry.registerPanel(PanelSlot::Splitter, splitter_);
    registry.registerPanel(PanelSlot::MainWindow, this);

    ribbon_ = new CMyMFCRibbonBar(this);
    setMenuWidget(ribbon_);
    registry.registerPanel(PanelSlot::RibbonBar, ribbon_);
    connect(ribbon_, &CMyMFCRibbonBar::command, this, &CMainFrame::onCommand);
    connect(ribbon_, &CMyMFCRibbonBar::categoryChanged, this, &CMainFrame::onCategoryChanged);
    // Needs ribbon_, and so cannot run any earlier; it also puts each port combo box's device into
    // its tooltip.
    fillRibbonFromSettings();
    ribbon_->activateCategory(0);
    // Brings the ribbon's check boxes into line with the initial calibration choice.
    showCalibrationChoice();

    statusBar_ = new SundrelStatusBar(this);
    setStatusBar(statusBar_);
    registry.registerPanel(PanelSlot::StatusBar, statusBar_);
    statusBar_->setInformation(thresholdLinesText(settings_.dThLine1, settings_.dThLine2));
    // On a first start this replaces any settings-problem text set above, so the status bar shows
    // only the notice that the file was created.
    if (firstStart) {
        pendingStatus_ = QString::fromUtf8(kDefaultConfigCreatedText);
    }

    // The pages: the right view creates the tab control and registers
    // 24..32, 18, 14, 16, then 22 and 13.
    rightView_ = new CRightView(context_, splitter_);
    splitter_->addWidget(rightView_);
    setCentralWidget(splitter_);
    resize(1280, 800);
    // A fifth goes to the left column: at 1280 pixels that is 256 and 1024, until resizeEvent sets
    // the fixed column width.
    splitter_->setSizes({width() / 5, width() - width() / 5});

    // lookCalls_ goes from 0 to 1 here.
    applicationLook(look_);  // the first call tells no panel
}

CMainFrame::~CMainFrame() {
    // Settings are saved when the window is destroyed; main deletes the window after the event
    // loop, which makes sure this runs.
    settingsFile_.save(settings_);
}

void CMainFrame::fillRibbonFromSettings() {
    for (const RibbonValue& value : ribbonValuesFromSettings(settings_)) {
        ribbon_->setText(value.commandId, QString::fromStdString(value.text));
    }
    showPortDevices();
}

void CMainFrame::showPortDevices() {
    // Each port's item tells which device it opens ([PORT_DEVICES] or /dev/ttyS(n-1)).
    std::vector<QWidget*> ports;
    // Because the line settings appear in two categories, each port id gives two combo boxes, and
    // both are handled.
    for (QWidget* control : ribbon_->controls(ID_COMBO_PORT_NO_LEFT)) {
        ports.push_back(control);
    }
    for (QWidget* control : ribbon_->controls(ID_COMBO_PORT_NO_RIGHT)) {
        ports.push_back(control);
    }
    for (QWidget* control : ports) {
        auto* combo = qobject_cast<QComboBox*>(control);
        if (combo == nullptr) {
            continue;
        }
        for (int i = 0; i < combo->count(); ++i) {
            // mid(3) drops "COM", so "COM4" gives port 4.
            const int port = combo->itemText(i).mid(3).toInt();
            const std::string device = acquisition::portDevicePath(port, configPath_);
            combo->setItemData(i, QString::fromStdString(device), Qt::ToolTipRole);
        }
        // The tooltip of the combo box follows its current item, both now and after every later
        // change of choice.
        combo->setToolTip(combo->currentData(Qt::ToolTipRole).toString());
        // Using the combo box as the context object ends the connection when the combo box is
        // destroyed.
        connect(combo, &QComboBox::currentIndexChanged, combo,
                [combo] { combo->setToolTip(combo->currentData(Qt::ToolTipRole).toString()); });
    }
}

// One look id is kept in four places, in this order: look_, settings_.nColor (saved to the file),
// the current look with its style, and QSettings; the ribbon also checks the matching entry.
void CMainFrame::applicationLook(int lookId) {
    look_ = lookId;
    settings_.nColor = lookId;
    setCurrentLook(lookId);
    applyLookStyle(lookId, this);
    ribbon_->setLookChecked(lookId);
    storeLook(lookId);
    const auto colour = lookColour(lookId);
    // lookCalls_ counts the earlier calls: 0 for the constructor's call and 1 for the next one, so
    // only the third and later calls send ApplyLook. A look with no colour sends nothing.
    if (lookCalls_ > 1 && colour) {
        const PanelMessage message{static_cast<std::uintptr_t>(PanelCode::ApplyLook), *colour, 0,
                                   0};
        // Every slot in kLookBroadcastOrder receives the same message, in that order.
        for (const PanelSlot slot : kLookBroadcastOrder) {
            messenger_.send(slot, message);
        }
    }
    ++lookCalls_;
}

void CMainFrame::sendToPanel(PanelSlot slot, PanelCode code) {
    const PanelMessage message{static_cast<std::uintptr_t>(code), 0, 0, 0};
    messenger_.send(slot, message);
}

void CMainFrame::onCommand(int id) {
    // Look ids form one range, and their commands never reach the switch or the calibration
    // refresh below.
    if (id >= kLookWindows2000 && id <= kLookWindows7) {
        applicationLook(id);
        return;
    }
    switch (id) {
        case IDC_BUTTONS_TART:
            sendToPanel(PanelSlot::MeasureControl, PanelCode::StartMeasurement);
            break;
        case ID_BUTTON_STOP:
            sendToPanel(PanelSlot::MeasureControl, PanelCode::Stop);
            break;
        case ID_BTN_MAX_MIN_BUTTON:
            // The same command both minimises the ribbon and restores it.
            ribbon_->setMinimised(!ribbon_->isMinimised());
            break;
        case ID_SELECT_PATH:
            selectStorageFolder();
            break;
        case ID_CHECK_LEFT:
            calibration_.chooseSide(CalibrationChoice::Side::Left);
            break;
        case ID_CHECK_RIGHT:
            calibration_.chooseSide(CalibrationChoice::Side::Right);
            break;
        case ID_CHECK_SENSOR1:
            calibration_.chooseSensor(1);
            break;
        case ID_CHECK_SENSOR2:
            calibration_.chooseSensor(2);
            break;
        case ID_CHECK_SENSOR3:
            calibration_.chooseSensor(3);
            break;
        case ID_CHECK_SENSOR4:
            calibration_.chooseSensor(4);
            break;
        // The menu's open entry, the file button and its default-file-name item all send the same
        // message.
        case ID_FILE_OPEN:
        case ID_BTN_OPEN_FILE:
        case ID_BTN_2FILE:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::OpenFile);
            break;
        case ID_BTN_1FILE:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::CustomFileName);
            break;
        case ID_BTN_EXPORT_REPORT:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::ExportReport);
            break;
        case ID_BTN_EXPORT_PDF:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::ExportPdfReport);
            break;
        case ID_BTN_ACCEPTANCE_SETTINGS:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::EditAcceptance);
            break;
        case ID_BTN_KM_CORRECTION:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::EditKmCorrection);
            break;
        case ID_BTN_CHAINAGE:
            sendToPanel(PanelSlot::AnalysisControl, PanelCode::EditChainage);
            break;
        case ID_BTN_COMPARE_RUNS:
            sendToPanel(PanelSlot::RunLibraryService, PanelCode::CompareRuns);
            break;
        case ID_BTN_SECTION_HISTORY:
            sendToPanel(PanelSlot::RunLibraryService, PanelCode::ShowHistory);
            break;
        case ID_BTN_ACCEPTANCE_SHEET:
            sendToPanel(PanelSlot::RunLibraryService, PanelCode::AcceptanceSheet);
            break;
        case ID_BTN_GRINDING_PLAN:
            sendToPanel(PanelSlot::RunLibraryService, PanelCode::GrindingPlan);
            break;
        case ID_BUTTON_WHEEL_ENCODER_OK:
            checkWheelAndEncoder();
            break;
        case ID_APP_ABOUT:
            showAbout();
            break;
        case ID_APP_EXIT:
            close();
            break;
        default:
            break;
    }
    // Runs after every command except the looks, so the check boxes always show calibration_
    // rather than the state a click left them in.
    showCalibrationChoice();
}

void CMainFrame::showCalibrationChoice() {
    using Side = CalibrationChoice::Side;
    ribbon_->setChecked(ID_CHECK_LEFT, calibration_.side == Side::Left);
    ribbon_->setChecked(ID_CHECK_RIGHT, calibration_.side == Side::Right);
    ribbon_->setChecked(ID_CHECK_SENSOR1, calibration_.sensor == 1);
    ribbon_->setChecked(ID_CHECK_SENSOR2, calibration_.sensor == 2);
    ribbon_->setChecked(ID_CHECK_SENSOR3, calibration_.sensor == 3);
    ribbon_->setChecked(ID_CHECK_SENSOR4, calibration_.sensor == 4);
}

void CMainFrame::checkWheelAndEncoder() {
    // The two edit boxes are read as text, and the verdict says which one is unacceptable.
    const WheelEncoderSetting setting =
        app::checkWheelAndEncoder(ribbon_->text(ID_EDIT_WHEEL_DIA).toStdString(),
                                  ribbon_->text(ID_EDIT_ENCODER_NUM).toStdString());
    switch (setting.verdict) {
        case WheelEncoderSetting::Verdict::BadWheel:
            showProgramMessage(this, QString::fromUtf8(kBadWheelText));
            return;
        case WheelEncoderSetting::Verdict::BadEncoder:
            showProgramMessage(this, QString::fromUtf8(kBadEncoderText));
            return;
        case WheelEncoderSetting::Verdict::TooManyPulses:
            showProgramMessage(this, QString::fromUtf8(kTooManyPulsesText));
            return;
        case WheelEncoderSetting::Verdict::Accepted:
            break;
    }
    // Reached only for an Accepted verdict: all four values are taken together and written to the
    // file at once, not only when the window closes.
    settings_.nEncoder = setting.pulsesPerTurn;
    settings_.nCollectionCommand = setting.pulsesPerFrame;
    settings_.dWheelDia = setting.wheelDiameterMm;
    settings_.dEncoder = setting.metresPerFrame;
    settingsFile_.save(settings_);
    showProgramMessage(this, QString::fromUtf8(kSettingAcceptedText));
}

void CMainFrame::selectStorageFolder() {
    // The dialog opens at the folder currently in the edit box; cancelling returns an empty
    // string, which leaves the box unchanged.
    const QString folder = QFileDialog::getExistingDirectory(
        this, QString::fromUtf8("选择存储目录"), ribbon_->text(ID_FILE_PATH));
    if (!folder.isEmpty()) {
        ribbon_->setText(ID_FILE_PATH, folder);
    }
}

void CMainFrame::showAbout() {
    // A modal dialog on the stack; its labels and buttons are its children and are destroyed when
    // exec returns.
    QDialog about(this);
    about.setWindowTitle(QString::fromUtf8("版本信息"));
    auto* layout = new QVBoxLayout(&about);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel(&about);
    icon->setPixmap(windowIcon().pixmap(48, 48));
    row->addWidget(icon);
    row->addWidget(new QLabel(QString::fromUtf8("Sundrel，1.0 版"), &about));
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(&about);
    buttons->addButton(QString::fromUtf8("确定"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    layout->addWidget(buttons);
    about.exec();
}

void CMainFrame::showActivity(int index) {
    // The ribbon category is activated and the views are told directly, so both follow even when
    // the call does not come from the operator.
    ribbon_->activateCategory(index);
    onCategoryChanged(index);
}

void CMainFrame::openRecording(const QString& path) {
    PanelRegistry& registry = messenger_.registry();
    if (auto* panel =
            dynamic_cast<analysis::CAnalyseCtrlDlg*>(registry.lookup(PanelSlot::AnalysisControl))) {
        // Without a registered analysis control panel nothing is analysed, but the analysis
        // activity is still shown.
        panel->analyseFile(path);
    }
    showActivity(1);
    if (auto* page =
            dynamic_cast<analysis::CAnalyseDlg*>(registry.lookup(PanelSlot::AnalysisContainer))) {
        // The raw waveform view is put in front, whatever tab was showing before.
        page->tabs()->setCurrentWidget(page->view(PanelSlot::RawWaveformView));
    }
}

bool CMainFrame::waitForAnalysis() {
    auto* panel = dynamic_cast<analysis::CAnalyseCtrlDlg*>(
        messenger_.registry().lookup(PanelSlot::AnalysisControl));
    // No analysis control panel counts as done, so a screenshot run does not report a timeout.
    return panel == nullptr || panel->waitForAnalysis();
}

bool CMainFrame::showAnalysisTab(QChar letter) {
    auto* page = dynamic_cast<analysis::CAnalyseDlg*>(
        messenger_.registry().lookup(PanelSlot::AnalysisContainer));
    return page != nullptr && page->showTab(letter);
}

void CMainFrame::showAnalysisRange(double fromMetres, double toMetres) {
    if (auto* page = dynamic_cast<analysis::CAnalyseDlg*>(
            messenger_.registry().lookup(PanelSlot::AnalysisContainer))) {
        page->setVisibleRange(fromMetres, toMetres);
    }
}

void CMainFrame::onCategoryChanged(int index) {
    // The activity index travels in the message's data field.
    const PanelMessage switchTo{static_cast<std::uintptr_t>(PanelCode::SwitchActivity),
                                static_cast<std::uintptr_t>(index), 0, 0};
    messenger_.send(PanelSlot::LeftView, switchTo);
    messenger_.send(PanelSlot::RightView, switchTo);
}

void CMainFrame::handlePanelMessage(const PanelMessage& message, std::intptr_t) {
    if (codeOf(message) == PanelCode::SwitchActivity) {
        const auto index = static_cast<int>(message.data);
        // The category is activated only when it differs, so a message that carries the current
        // activity changes nothing on the ribbon.
        if (index != ribbon_->activeCategory()) {
            ribbon_->activateCategory(index);
        }
    }
}

QString CMainFrame::text(int id) const {
    return ribbon_ != nullptr ? ribbon_->text(id) : QString();
}

bool CMainFrame::isChecked(int id) const {
    return ribbon_ != nullptr && ribbon_->isChecked(id);
}

void CMainFrame::showStatus(const QString& text, int timeoutMs) {
    if (statusBar_ == nullptr) {
        return;
    }
    // A positive timeout gives a passing message over the panes, while zero or less replaces the
    // information pane's text.
    if (timeoutMs > 0) {
        statusBar_->showMessage(text, timeoutMs);  // over the panes for a while
    } else {
        statusBar_->setInformation(text);  // the information pane, until the next
    }
}

void CMainFrame::showReadout(const QString& text) {
    if (statusBar_ != nullptr) {
        statusBar_->setReadout(text);
    }
}

void CMainFrame::showProgress(int percent) {
    if (statusBar_ != nullptr) {
        statusBar_->progressBar()->setValue(percent);
    }
}

void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A message over the panes hides them only when they are on screen.
    if (!pendingStatus_.isEmpty() && statusBar_ != nullptr) {
        statusBar_->showMessage(pendingStatus_, kStartMessageMs);
        pendingStatus_.clear();
    }
}

// Keeps the control column at kLeftColumnWidth and gives the rest to the pages, with at least 100
// pixels; minimised windows are skipped.
void CMainFrame::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (isMinimized() || splitter_ == nullptr) {
        return;
    }
    // This is the window's width, not the splitter's: at 1280 pixels the column gets 280 and the
    // pages get 1000 minus the handle width.
    const int client = event->size().width();
    // At 280 pixels or less the sizes are left as they were.
    if (client > kLeftColumnWidth) {
        const int rest = client - kLeftColumnWidth - splitter_->handleWidth();
        splitter_->setSizes({kLeftColumnWidth, std::max(100, rest)});
    }
}

}  // namespace sundrel::app
