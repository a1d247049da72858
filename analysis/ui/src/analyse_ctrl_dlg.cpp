/*
 * Drives the analysis control panel, a property grid with three groups: acquisition information,
 * per-waveform axis intervals and report shortcuts. A command reads the four band thresholds from
 * the ribbon, stores them in the settings and hands an AnalyseRequest to the AnalysisWorkspace.
 * The workspace's pairAnalysed and pairAssessed signals are not drawn at once. They are split into
 * steps on a queue drained by a zero-interval single-shot timer, one view per event-loop turn, and
 * the last step updates the grid and status. The file, acceptance, km-post, chainage, join and
 * report-opening dialogs sit in std::function members that each caller checks before use. Exports
 * are built and written on the workspace's worker and report back through the status bar.
 */
#include "analysis/ui/analyse_ctrl_dlg.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

#include "analysis/acceptance_record.h"
#include "analysis/analysis_refusal.h"
#include "analysis/inversion_settings.h"
#include "analysis/pair_assessment.h"
#include "analysis/pair_joining.h"
#include "analysis/ui/acceptance_dlg.h"
#include "analysis/ui/acceptance_settings_dialog.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/detail_report.h"
#include "analysis/ui/km_post_dialogs.h"
#include "analysis/ui/run_library_service.h"
#include "analysis/ui/spectrum_dlg.h"
#include "analysis/ui/waveform_view.h"
#include "core/ribbon_ids.h"
#include "core/ui_text.h"
#include "core/user_messages.h"
#include "platform/freed_memory.h"
#include "platform/gbk_text.h"
#include "report/pdf_report.h"
#include "report/report_content.h"
#include "report/report_writer.h"
#include "report/run_tables.h"
#include "runs/library_placement.h"
#include "widgets/property_grid.h"

namespace sundrel::analysis {

using report::addAssessmentSheets;
using report::addComparisonSheet;
using report::buildReportContent;
using report::detailTable;
using report::DetailTable;
using report::findReportTemplate;
using report::missingTemplateText;
using report::ReportContent;
using report::reportPath;
using report::ReportTemplate;
using report::writePdfReport;
using report::writeReport;

namespace {

// ISO-8601 UTC time stamp written onto km-post corrections and their undo.
std::string utcNow() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
}

using core::PanelCode;
using core::PanelSlot;

// The view that draws the engine's array of a code, if it is one.
std::optional<PanelSlot> waveformSlotOf(PanelCode code) {
    // Only these five codes have a waveform view; showRail dereferences the result only for these
    // same five codes.
    switch (code) {
        case PanelCode::Profile:
            return PanelSlot::RawWaveformView;
        case PanelCode::Band30To100:
            return PanelSlot::Band30To100View;
        case PanelCode::Band100To300:
            return PanelSlot::Band100To300View;
        case PanelCode::Band300To1000:
            return PanelSlot::Band300To1000View;
        case PanelCode::Band1000To3000:
            return PanelSlot::Band1000To3000View;
        default:
            return std::nullopt;
    }
}

// Every information row shows this until a recording's information arrives.
constexpr const char* kUnknown = "******";

// The waveform views the grid's sub-groups govern, in grid order.
struct WaveformEntry {
    const char* caption;
    PanelSlot view;
};
// onPropertyChanged finds an entry by comparing captions as text, so each caption must stay
// identical to the group caption buildGrid added from this table.
constexpr std::array<WaveformEntry, 7> kWaveforms = {{
    {"原始数据波形", PanelSlot::RawWaveformView},
    {"10-30mm滤波波形", PanelSlot::UntabbedWaveformView},
    {"30-100mm滤波波形", PanelSlot::Band30To100View},
    {"100-300mm滤波波形", PanelSlot::Band100To300View},
    {"300-1000mm滤波波形", PanelSlot::Band300To1000View},
    {"1000_3000mm滤波波形", PanelSlot::Band1000To3000View},
    {"轨道高低波形", PanelSlot::TrackHighLowView},
}};

// Each slot here gets a Clear message, in this order, including the run library service registered
// in the constructor.
constexpr std::array<PanelSlot, 12> kClearOrder = {
    PanelSlot::RawWaveformView,  PanelSlot::EvaluationView,    PanelSlot::Band1000To3000View,
    PanelSlot::Band100To300View, PanelSlot::Band300To1000View, PanelSlot::Band30To100View,
    PanelSlot::DetailedReport,   PanelSlot::AcceptanceView,    PanelSlot::SpectrumView,
    PanelSlot::CompareView,      PanelSlot::HistoryView,       PanelSlot::RunLibraryService,
};

// The grid's report items and the analysis tab each opens.
struct ReportItem {
    const char* caption;
    char tab;
};
// The letter goes to CAnalyseDlg::showTab, which picks the tab whose trimmed label begins with it;
// for example 'H' opens the evaluation view.
constexpr std::array<ReportItem, 3> kReportItems = {{
    {"波磨超限图", 'H'},
    {"高低超限图", 'G'},
    {"数据报表", 'I'},
}};

// Matched by text in onPropertyChanged: an item with this caption sets the bottom axis, and any
// other item in a waveform sub-group sets the left axis.
constexpr const char* kBottomAxisItem = "横轴间隔(m)";
constexpr const char* kLeftAxisItem = "纵轴间隔(um)";

// Reads a fixed-size GBK field of the engine's block and converts it to a QString through UTF-8.
QString fromGbk(const char* field, std::size_t size) {
    return QString::fromStdString(platform::gbkToUtf8(platform::readGbkField(field, size)));
}

}  // namespace

CAnalyseCtrlDlg::CAnalyseCtrlDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent), context_(context), messenger_(context.messenger) {
    setObjectName("CAnalyseCtrlDlg");
    workspace_ = new AnalysisWorkspace(this);
    // Zero interval with single shot: each queued view step runs on a later turn of the event
    // loop, not inside the signal that queued it.
    viewStepTimer_.setSingleShot(true);
    viewStepTimer_.setInterval(0);
    connect(&viewStepTimer_, &QTimer::timeout, this, &CAnalyseCtrlDlg::takeViewStep);
    connect(workspace_, &AnalysisWorkspace::pairAnalysed, this, &CAnalyseCtrlDlg::showPair);
    connect(workspace_, &AnalysisWorkspace::pairAssessed, this, &CAnalyseCtrlDlg::showAssessment);
    connect(workspace_, &AnalysisWorkspace::said, this, &CAnalyseCtrlDlg::tellStatusBar);
    // The bar alone: a step's text would cover what the work said (a
    // missing rail, a library that failed).
    connect(workspace_, &AnalysisWorkspace::progress, this,
            [this](const QString&, int percent) { context_.status.showProgress(percent); });
    // The bar empties once the work asked for is done.
    connect(workspace_, &AnalysisWorkspace::busyChanged, this, [this](bool busy) {
        if (!busy) {
            context_.status.showProgress(0);
        }
    });
    // Built after the workspace because it takes it by reference, and registered so that
    // clearViews reaches it too.
    library_ = new RunLibraryService(context, *workspace_, this);
    context.messenger.registry().registerPanel(PanelSlot::RunLibraryService, library_, library_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new widgets::CMyPropertyGridCtrl(this);
    layout->addWidget(grid_);
    // Packs the colour as 0x00BBGGRR, red in the low byte; rgb(10, 20, 30) becomes 0x1E140A.
    applyBackgroundColour(static_cast<std::uint32_t>(backgroundColour().red()) |
                          static_cast<std::uint32_t>(backgroundColour().green()) << 8 |
                          static_cast<std::uint32_t>(backgroundColour().blue()) << 16);
    // The grid is filled before its signals are connected, so setting up the default values emits
    // nothing to this panel.
    buildGrid();
    connect(grid_, &widgets::CMyPropertyGridCtrl::propertyChanged, this,
            &CAnalyseCtrlDlg::onPropertyChanged);
    connect(grid_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { openReportItem(item); });
    // Starts the dialog at the newest recording in the configured folder, or at the folder when it
    // holds none.
    chooseFile_ = [this] {
        const QString start = newestRecording(QString::fromUtf8(context_.settings.chFilePath));
        return QFileDialog::getOpenFileName(this, QString(), start,
                                            core::uiText("采集文件(*.raw)"));
    };
    editAcceptance_ = [this](const assessment::AcceptanceSettings& current)
        -> std::optional<assessment::AcceptanceSettings> {
        CAcceptanceSettingsDialog dialog(current, this);
        if (dialog.exec() != QDialog::Accepted) {
            return std::nullopt;
        }
        return dialog.settings();
    };
    // Undo yields an answer with undo set, Accept yields one without it, and anything else counts
    // as cancelled.
    editKmCorrection_ =
        [this](const chainage::RunCorrection& inForce) -> std::optional<KmCorrectionAnswer> {
        CKmCorrectionDialog dialog(inForce, this);
        const int answer = dialog.exec();
        std::string problem;
        if (answer == CKmCorrectionDialog::kUndo) {
            return KmCorrectionAnswer{true, *dialog.correction(problem)};
        }
        if (answer != QDialog::Accepted) {
            return std::nullopt;
        }
        return KmCorrectionAnswer{false, *dialog.correction(problem)};
    };
    editChainage_ =
        [this](const std::string& line,
               const chainage::ChainageTable& table) -> std::optional<chainage::ChainageTable> {
        CChainageDialog dialog(line, table, this);
        std::string problem;
        return dialog.exec() == QDialog::Accepted ? dialog.table(problem) : std::nullopt;
    };
    // Lists each piece's file name on its own line; joining happens only on an explicit Yes.
    offerJoin_ = [this](const std::vector<std::string>& pieces) {
        QString names;
        for (const std::string& piece : pieces) {
            names += QStringLiteral("\n") + QFileInfo(QString::fromStdString(piece)).fileName();
        }
        return QMessageBox::question(
                   this, core::uiText("拼接测量"),
                   core::uiText("同一文件夹中有同一晚、同一线路和方向的 %1 段测量：%2\n\n"
                                "拼接为一次测量分析吗？")
                       .arg(pieces.size())
                       .arg(names)) == QMessageBox::Yes;
    };
    // Opens the file with the system's handler; false means no program could open it.
    openReport_ = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
    };
}

// QDir::Time sorts newest first, so front() is the most recently modified .raw file; an empty
// folder returns the folder path itself.
QString newestRecording(const QString& folder) {
    const QFileInfoList recordings =
        QDir(folder).entryInfoList({QStringLiteral("*.raw")}, QDir::Files, QDir::Time);
    return recordings.isEmpty() ? folder : recordings.front().absoluteFilePath();
}

// Each waveform sub-group gets a bottom interval of 4 (range 0–10000) and a left interval of 500
// (range 0–2000); report rows carry no value and only react to clicks.
void CAnalyseCtrlDlg::buildGrid() {
    infoGroup_ = grid_->addGroup(core::uiText("采集信息"), nullptr, true);
    for (const char* caption : {"线路名称", "运行方向", "公里标", "里程校正", "拼接", "采集时间",
                                "作业单位", "作业人员", "廓形反演"}) {
        grid_->addText(infoGroup_, core::uiText(caption), core::uiText(kUnknown));
    }
    waveformGroup_ = grid_->addGroup(core::uiText("数据波形"), nullptr, true);
    for (const WaveformEntry& entry : kWaveforms) {
        QTreeWidgetItem* view = grid_->addGroup(core::uiText(entry.caption), waveformGroup_, false);
        grid_->addInteger(view, core::uiText(kBottomAxisItem), 4, 0, 10000);
        grid_->addInteger(view, core::uiText(kLeftAxisItem), 500, 0, 2000);
    }
    reportGroup_ = grid_->addGroup(core::uiText("评估报表"), nullptr, true);
    for (const ReportItem& item : kReportItems) {
        grid_->addText(reportGroup_, core::uiText(item.caption), QString());
    }
}

void CAnalyseCtrlDlg::applyBackgroundColour(std::uint32_t bgr) {
    Panel::applyBackgroundColour(bgr);
    // Skipped while there is no grid yet; the grid then starts with its own palette.
    if (grid_ != nullptr) {
        // The grid's background, groups and lines take the panel's colour.
        QPalette colours = grid_->palette();
        colours.setColor(QPalette::Base, core::colourFromBgr(bgr));
        colours.setColor(QPalette::AlternateBase, core::colourFromBgr(bgr));
        colours.setColor(QPalette::Window, core::colourFromBgr(bgr));
        grid_->setPalette(colours);
    }
}

QString CAnalyseCtrlDlg::infoText(const QString& caption) const {
    QTreeWidgetItem* item = grid_->find(caption, infoGroup_);
    // Column 1 holds the value; an unknown caption gives an empty string.
    return item ? item->text(1) : QString();
}

void CAnalyseCtrlDlg::openAndAnalyse() {
    // With no chooser set, the path is empty and the call does nothing.
    const QString path = chooseFile_ ? chooseFile_() : QString();
    if (path.isEmpty()) {
        return;  // cancelled
    }
    analyseFile(path);
}

void CAnalyseCtrlDlg::analyseFile(const QString& path) {
    std::array<std::string, 4> texts;
    const int ids[4] = {core::ID_THRESHOLD_30_100, core::ID_THRESHOLD_100_300,
                        core::ID_THRESHOLD_300_1000, core::ID_THRESHOLD_1000_3000};
    // Band order is 30–100, 100–300, 300–1000, 1000–3000, matching the settings fields below.
    for (std::size_t band = 0; band < 4; ++band) {
        texts[band] = context_.ribbon.text(ids[band]).toStdString();
    }
    const ThresholdCheck check = checkThresholds(texts);
    // The first rejected band is reported and nothing is stored or started.
    if (check.rejectedBand) {
        core::showProgramMessage(this, core::uiText(thresholdRejectionText(*check.rejectedBand)));
        return;
    }
    core::SettingsRecord& settings = context_.settings;
    settings.dTh30_100 = check.values[0];
    settings.dTh100_300 = check.values[1];
    settings.dTh300_1000 = check.values[2];
    settings.dTh1000_3000 = check.values[3];
    const std::string chosen = path.toStdString();
    // Views and workspace are cleared when idle or when the name is not a recording; while a run
    // is busy a valid new request leaves them alone, and showPair clears the views when its own
    // first step comes.
    if (!workspace_->busy() || !isRecordingName(chosen)) {
        clearViews();
        workspace_->clear();
    }
    if (!isRecordingName(chosen)) {
        return;  // not a recording's name: nothing to analyse
    }
    AnalyseRequest request;
    request.chosen = chosen;
    request.thresholds = check.values;
    request.inversion = inversionChoiceOf(settings);
    request.acceptance = acceptanceSettingsOf(settings);
    request.library = {settings.chLibrary, settings.chFilePath, context_.configPath};
    // A night recorded in pieces is offered as one run.
    if (std::vector<std::string> pieces = joinablePieces(chosen);
        !pieces.empty() && offerJoin_ && offerJoin_(pieces)) {
        request.pieces = std::move(pieces);
    }
    context_.status.showStatus(core::uiText("正在分析：") + path);
    workspace_->analyse(std::move(request));
}

void CAnalyseCtrlDlg::clearViews() {
    // The Clear code with all other fields zero.
    const core::PanelMessage clear{static_cast<std::uintptr_t>(PanelCode::Clear), 0, 0, 0};
    for (const PanelSlot slot : kClearOrder) {
        messenger_.send(slot, clear);
    }
}

void CAnalyseCtrlDlg::showPair(std::shared_ptr<const PairResult> pair) {
    // Each rail's results reach the views in the order the engine sent
    // them; the waveform views share the pair's arrays instead of copying.
    // One view at a time, each in a turn of its own, so that the window
    // answers between them however long the pair; after what an earlier
    // pair still had to show.
    afterViews([this, pair] {
        // Clearing here, not when the signal arrives, lets any queued steps of the previous pair
        // run first.
        clearViews();
        if (QWidget* main = window()) {
            main->setWindowTitle(QString::fromStdString(pair->files.chosen));
        }
    });
    // Each rail queues its own steps between the first and last of this pair.
    for (std::size_t rail = 0; rail < pair->rails.size(); ++rail) {
        showRail(pair, rail);
    }
    afterViews([this, pair] {
        // A joined run's gaps, on every waveform view.
        for (const WaveformEntry& entry : kWaveforms) {
            if (auto* view =
                    dynamic_cast<WaveformView*>(messenger_.registry().lookup(entry.view))) {
                view->showGaps(pair->gaps);
            }
        }
        sayPairShown(*pair);
    });
}

void CAnalyseCtrlDlg::afterViews(std::function<void()> step) {
    // The timer starts only when the queue was empty; otherwise takeViewStep restarts it after
    // each step.
    viewSteps_.push_back(std::move(step));
    if (viewSteps_.size() == 1) {
        viewStepTimer_.start();
    }
}

void CAnalyseCtrlDlg::takeViewStep() {
    // Guards against a timer firing after the queue has drained.
    if (viewSteps_.empty()) {
        return;
    }
    // Taken before it runs: a step may ask for more.
    std::function<void()> step = std::move(viewSteps_.front());
    step();
    // Popping only after the step keeps the queue non-empty while it runs, so afterViews called
    // from inside a step does not start the timer a second time; the restart below picks the new
    // step up.
    viewSteps_.pop_front();
    if (!viewSteps_.empty()) {
        viewStepTimer_.start();
    }
}

void CAnalyseCtrlDlg::sayPairShown(const PairResult& shown) {
    const std::shared_ptr<const PairResult> pair = workspace_->pair();
    // Pointer identity: a newer pair from the workspace means its own last step will report
    // instead.
    if (pair.get() != &shown) {
        return;  // another pair came meanwhile
    }
    // The pair shown before is gone from every view now: its memory goes
    // back to the system.
    platform::returnFreedMemory();
    const QString path = QString::fromStdString(pair->files.chosen);
    // With no file for the other rail, the status bar names what is missing.
    if (!pair->files.other) {
        tellStatusBar(QString::fromStdString(otherRailMissingText(pair->files)));
    }
    // Each analysed rail contributes "右：" or "左：" plus its inversion text; the row shows them
    // joined by a full-width semicolon and the tooltip one per line.
    QStringList inversions;
    for (const RailResult& rail : pair->rails) {
        if (rail.analysed()) {
            inversions.append(
                core::uiText(rail.side == recording::RailSide::Right ? "右：" : "左：") +
                QString::fromStdString(inversionText(rail)));
        }
    }
    if (QTreeWidgetItem* item = grid_->find(core::uiText("廓形反演"), infoGroup_)) {
        grid_->setText(item, inversions.join(QString::fromUtf8("；")));
        item->setToolTip(1, inversions.join(QLatin1Char('\n')));
    }
    // Once measured, 3#'s place is kept with the trolley's calibration.
    if (const std::string kept = keepMeasuredSensor3(*pair, context_.settings); !kept.empty()) {
        tellStatusBar(QString::fromStdString(kept));
    }
    QStringList refusals;
    for (const RailResult& rail : pair->rails) {
        // Uses the encoder setting in force now, rail by rail; a rail without a refusal adds
        // nothing.
        if (const auto refusal =
                analyseRefusalText(rail.result, rail.path, context_.settings.dEncoder)) {
            refusals.append(QString::fromStdString(*refusal));
        }
    }
    if (!refusals.isEmpty()) {
        // An empty page must never be the only answer.
        tellStatusBar(refusals.join(QStringLiteral("  ")));
        core::showProgramMessage(this, refusals.join(QLatin1Char('\n')));
    }
    // The information pane names what is shown now, instead of what the
    // last run or command left there ("结束采集！").
    context_.status.showStatus(
        (refusals.isEmpty() ? core::uiText("分析完成：") : core::uiText("分析未完成：")) + path);
}

// Queues up to seven steps per rail: the information rows when the rail has them, and, only for an
// analysed rail, five waveforms and one step for ratios and sections.
void CAnalyseCtrlDlg::showRail(const std::shared_ptr<const PairResult>& pair, std::size_t index) {
    const RailResult& rail = pair->rails[index];
    if (rail.hasInfo) {
        afterViews([this, pair, index] {
            showAcquisitionInfo(pair->rails[index].info, pair->chainage);
            showCorrection(pair->correction);
            if (QTreeWidgetItem* item = grid_->find(core::uiText("拼接"), infoGroup_)) {
                grid_->setText(item, pair->joined() ? QString::fromStdString(joinSummary(*pair))
                                                    : core::uiText("单段测量"));
            }
        });
    }
    if (!rail.analysed()) {
        return;
    }
    // The rail side travels as the message's lparam so views can tell the rails apart.
    const auto side = static_cast<std::intptr_t>(rail.side);
    for (const PanelCode code :
         {PanelCode::Profile, PanelCode::Band30To100, PanelCode::Band100To300,
          PanelCode::Band300To1000, PanelCode::Band1000To3000}) {
        // Each step holds the shared pair, so the arrays a view plots stay alive for as long as
        // that view keeps the shared waveform.
        afterViews([this, pair, index, code, side] {
            const SharedWaveform waveform =
                PairAnalysis::waveformOf(pair, index, static_cast<std::uintptr_t>(code));
            if (auto* view = dynamic_cast<WaveformView*>(
                    messenger_.registry().lookup(*waveformSlotOf(code)));
                view != nullptr && waveform.values) {
                view->plotShared(waveform, side);
            }
        });
    }
    // The ratios and the sections travel as the engine's messages carry them.
    afterViews([this, pair, index, side] {
        const RailResult& shown = pair->rails[index];
        // Band numbers 1–4 pair with the four ratios; the pointer to this local array is valid
        // only until the step returns.
        const std::array<double, 4> bandNumbers = {1.0, 2.0, 3.0, 4.0};
        messenger_.send(PanelSlot::EvaluationView,
                        {static_cast<std::uintptr_t>(PanelCode::ExceedRatios),
                         reinterpret_cast<std::uintptr_t>(shown.exceedRatios.data()),
                         reinterpret_cast<std::uintptr_t>(bandNumbers.data()), bandNumbers.size()},
                        side);
        // Sections go with lparam 0, with no side, unlike the ratios.
        messenger_.send(
            PanelSlot::DetailedReport,
            {static_cast<std::uintptr_t>(PanelCode::Sections),
             reinterpret_cast<std::uintptr_t>(shown.sections.data()), 0, shown.sections.size()},
            0);
    });
}

void CAnalyseCtrlDlg::showAssessment(std::shared_ptr<const assessment::PairAssessment> judged) {
    // Queued behind the pair's view steps so the assessment is drawn after them; the capture keeps
    // it alive until then.
    afterViews([this, judged] { showAssessmentNow(*judged); });
}

void CAnalyseCtrlDlg::showAssessmentNow(const assessment::PairAssessment& judged) {
    // Each view is looked up by slot and skipped when missing or of another type.
    if (auto* view = dynamic_cast<CAcceptanceDlg*>(
            messenger_.registry().lookup(PanelSlot::AcceptanceView))) {
        view->showAssessment(judged);
    }
    if (auto* view =
            dynamic_cast<CSpectrumDlg*>(messenger_.registry().lookup(PanelSlot::SpectrumView))) {
        view->showAssessment(judged);
    }
}

void CAnalyseCtrlDlg::assessLastPair() {
    // Runs the last pair's assessment again with the acceptance settings now stored.
    workspace_->reassess(acceptanceSettingsOf(context_.settings));
}

bool CAnalyseCtrlDlg::waitForAnalysis(int timeoutMs) {
    // The deadline starts before the worker wait, so both phases share one budget: with 5000 ms
    // and a worker busy for 3000 ms, the views get about 2000 ms to drain.
    const QDeadlineTimer deadline(timeoutMs);
    if (!workspace_->waitUntilIdle(timeoutMs)) {
        return false;
    }
    while (!viewSteps_.empty()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // Pumps events for up to 20 ms at a time so the view timer can fire.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void CAnalyseCtrlDlg::editAcceptance() {
    const std::optional<assessment::AcceptanceSettings> edited =
        editAcceptance_ ? editAcceptance_(acceptanceSettingsOf(context_.settings)) : std::nullopt;
    if (!edited) {
        return;  // cancelled
    }
    // Stored first so that assessLastPair reads the new settings.
    storeAcceptanceSettings(*edited, context_.settings);
    assessLastPair();
    tellStatusBar(core::uiText("验收设置已更新。"));
}

void CAnalyseCtrlDlg::editKmCorrection() {
    const std::shared_ptr<const PairResult>& pair = workspace_->pair();
    // Needs an analysed pair, whose correction the dialog starts from.
    if (!pair || !editKmCorrection_) {
        tellStatusBar(core::uiText("请先打开一对数据文件。"));
        return;
    }
    const std::optional<KmCorrectionAnswer> answer = editKmCorrection_(pair->correction);
    if (!answer) {
        return;  // cancelled
    }
    if (answer->undo) {
        // Undo records who and why from the dialog with the current UTC time.
        workspace_->undoKmPostCorrection(answer->correction.by, utcNow(), answer->correction.why);
        return;
    }
    chainage::RunCorrection correction = answer->correction;
    // The time is stamped here on accept, overriding whatever the dialog carried.
    correction.at = utcNow();
    workspace_->correctKmPosts(correction);
}

void CAnalyseCtrlDlg::editChainage() {
    const std::shared_ptr<const PairResult>& pair = workspace_->pair();
    if (!pair || !editChainage_) {
        tellStatusBar(core::uiText("请先打开一对数据文件。"));
        return;
    }
    // The dialog starts from the pair's line and its current table; cancelling leaves the
    // workspace untouched.
    if (const auto table = editChainage_(runs::lineOf(*pair), pair->chainage)) {
        workspace_->setChainage(*table);
    }
}

void CAnalyseCtrlDlg::showCorrection(const chainage::RunCorrection& correction) {
    // With neither a name nor a reason, the row reads "已校正：" plus the summary alone.
    if (QTreeWidgetItem* item = grid_->find(core::uiText("里程校正"), infoGroup_)) {
        // "已校正" with what was corrected, by whom and why; the recordings
        // themselves never change.
        const std::string said =
            correction.corrects() ? "已校正：" + chainage::correctionSummary(correction) +
                                        (correction.by.empty() ? "" : "（" + correction.by + "）") +
                                        (correction.why.empty() ? "" : "，" + correction.why)
                                  : "未校正";
        grid_->setText(item, QString::fromStdString(said));
    }
}

void CAnalyseCtrlDlg::showAcquisitionInfo(const AnalysisInfoBlock& info,
                                          const chainage::ChainageTable& chainage) {
    // A bytewise copy kept for exports, whose report file name is built from it.
    std::memcpy(&lastInfo_, &info, sizeof lastInfo_);
    auto set = [&](const char* caption, const QString& value) {
        if (QTreeWidgetItem* item = grid_->find(core::uiText(caption), infoGroup_)) {
            grid_->setText(item, value);
        }
    };
    set("线路名称", fromGbk(info.lineName, sizeof info.lineName));
    set("运行方向", core::uiText(directionText(info.forward != 0)));
    set("公里标",
        QString::fromStdString(kilometreRangeText(info.startPosition, info.endPosition, chainage)));
    set("采集时间", QString::fromStdString(startTimeText(
                        fromGbk(info.startTime, sizeof info.startTime).toStdString(), 14)));
    set("作业单位", fromGbk(info.department, sizeof info.department));
    set("作业人员", fromGbk(info.staffName, sizeof info.staffName));
}

// Only integer items inside a waveform sub-group reach the views; changes anywhere else are
// ignored.
void CAnalyseCtrlDlg::onPropertyChanged(QTreeWidgetItem* item, int value) {
    QTreeWidgetItem* view = item->parent();
    if (view == nullptr || view->parent() != waveformGroup_) {
        return;
    }
    for (const WaveformEntry& entry : kWaveforms) {
        if (view->text(0) == core::uiText(entry.caption)) {
            const bool bottom = item->text(0) == core::uiText(kBottomAxisItem);
            // The bottom interval passes as entered; the left one is divided by 1000, so 500
            // becomes 0.5.
            const double step = bottom ? value : static_cast<double>(value) / 1000.0;
            if (auto* waveform =
                    dynamic_cast<WaveformView*>(messenger_.registry().lookup(entry.view))) {
                waveform->setAxisInterval(bottom, step);
            }
            // Emitted even when the view is not registered.
            emit axisIntervalChanged(entry.view, bottom, step);
            return;
        }
    }
}

void CAnalyseCtrlDlg::openReportItem(QTreeWidgetItem* item) {
    // Only clicks on the report rows open a tab.
    if (item == nullptr || item->parent() != reportGroup_) {
        return;
    }
    for (const ReportItem& entry : kReportItems) {
        if (item->text(0) == core::uiText(entry.caption)) {
            if (auto* page = dynamic_cast<CAnalyseDlg*>(
                    messenger_.registry().lookup(PanelSlot::AnalysisContainer))) {
                page->showTab(QChar::fromLatin1(entry.tab));
            }
            return;
        }
    }
}

void CAnalyseCtrlDlg::announceReport(const char* what, const std::string& path) {
    const QString full = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    // Without an opener the plain message is shown; with one that fails, the message adds where to
    // open the file from.
    if (openReport_ && !openReport_(full)) {
        tellStatusBar(core::uiText("%1已输出：%2（没有能打开它的程序，请从该位置打开）")
                          .arg(core::uiText(what), full));
        return;
    }
    tellStatusBar(core::uiText("%1已输出：%2").arg(core::uiText(what), full));
}

void CAnalyseCtrlDlg::tellStatusBar(const QString& text) {
    // Each message stays for 15 seconds.
    context_.status.showStatus(text, 15000);
}

void CAnalyseCtrlDlg::exportReport() {
    // Everything the workbook shows, as it is now; built and written on the
    // workspace's worker.
    const Thresholds thresholds = thresholdsOf(context_.settings);
    // Snapshots taken on the GUI thread; the worker lambda uses only these copies and never this
    // panel.
    const std::shared_ptr<const PairResult> pair = workspace_->pair();
    const std::shared_ptr<const assessment::PairAssessment> judged = workspace_->assessment();
    const std::shared_ptr<const runs::RunComparison> comparison = workspace_->comparison();
    const AnalysisInfoBlock info = lastInfo_;
    const std::string path = reportPath(info);
    workspace_->write(
        core::uiText("报表"),
        [pair, judged, comparison, info, thresholds, path](std::string& error) {
            ReportContent content = buildReportContent(
                info, thresholds, pair ? detailTable(*pair) : DetailTable(thresholds));
            if (judged) {
                addAssessmentSheets(content, *judged);
            }
            if (comparison) {
                addComparisonSheet(content, *comparison);
            }
            const ReportTemplate found = findReportTemplate();
            // With no template found, the error lists the places searched and nothing is written.
            if (found.path.empty()) {
                error = missingTemplateText(found.searched);
                return false;
            }
            return writeReport(content, found.path, path, error);
        },
        [this, path](bool written, const std::string& error) {
            if (!written) {
                tellStatusBar(core::uiText("报表输出失败：") + QString::fromStdString(error));
                return;
            }
            announceReport("报表", path);
        });
}

void CAnalyseCtrlDlg::exportPdfReport() {
    const std::shared_ptr<const PairResult> pair = workspace_->pair();
    const std::shared_ptr<const assessment::PairAssessment> judged = workspace_->assessment();
    // A PDF needs both an analysed pair and its assessment; otherwise nothing is queued.
    if (!pair || !judged) {
        tellStatusBar(core::uiText("PDF报表输出失败：请先打开并分析数据文件"));
        return;
    }
    const std::string path = reportPath(lastInfo_, ".", ".pdf");
    // Printed on the worker: the report's charts need no window.
    workspace_->write(
        core::uiText("PDF报表"),
        [pair, judged, path](std::string& error) {
            return writePdfReport(*pair, *judged, path, error);
        },
        [this, path](bool written, const std::string& error) {
            if (!written) {
                tellStatusBar(core::uiText("PDF报表输出失败：") + QString::fromStdString(error));
                return;
            }
            announceReport("PDF报表", path);
        });
}

void CAnalyseCtrlDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case PanelCode::OpenFile:
            openAndAnalyse();
            break;
        case PanelCode::FileInfo:  // the engine's file information, as its protocol carries it
            // The message's data is read as the engine's information block; with an empty chainage
            // table the km range uses the raw positions.
            showAcquisitionInfo(*reinterpret_cast<const AnalysisInfoBlock*>(message.data), {});
            break;
        case PanelCode::ExportReport:
            exportReport();
            break;
        case PanelCode::ExportPdfReport:
            exportPdfReport();
            break;
        case PanelCode::EditKmCorrection:
            editKmCorrection();
            break;
        case PanelCode::EditChainage:
            editChainage();
            break;
        case PanelCode::EditAcceptance:
            editAcceptance();
            break;
        default:
            // Any other code falls through to the base panel's handling.
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
