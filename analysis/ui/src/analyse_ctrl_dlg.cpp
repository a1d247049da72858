#include "analysis/ui/analyse_ctrl_dlg.h"

#include "analysis/inversion_settings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTreeWidgetItem>
#include <QUrl>
#include <QVBoxLayout>
#include <cstring>

#include "analysis/acceptance_record.h"
#include "analysis/analysis_refusal.h"
#include "analysis/inversion_settings.h"
#include "analysis/pair_assessment.h"
#include "analysis/ui/acceptance_settings_dialog.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/detail_report.h"
#include "analysis/ui/run_library_service.h"
#include "analysis/ui/waveform_view.h"
#include "core/ribbon_ids.h"
#include "core/ui_text.h"
#include "core/user_messages.h"
#include "platform/gbk_text.h"
#include "report/pdf_report.h"
#include "report/report_content.h"
#include "report/report_writer.h"
#include "report/run_tables.h"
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

using core::PanelCode;
using core::PanelSlot;

// The view that draws the engine's array of a code, if it is one.
std::optional<PanelSlot> waveformSlotOf(PanelCode code) {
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

constexpr const char* kUnknown = "******";

// The waveform views the grid's sub-groups govern, in grid order.
struct WaveformEntry {
    const char* caption;
    PanelSlot view;
};
constexpr std::array<WaveformEntry, 7> kWaveforms = {{
    {"原始数据波形", PanelSlot::RawWaveformView},
    {"10-30mm滤波波形", PanelSlot::UntabbedWaveformView},
    {"30-100mm滤波波形", PanelSlot::Band30To100View},
    {"100-300mm滤波波形", PanelSlot::Band100To300View},
    {"300-1000mm滤波波形", PanelSlot::Band300To1000View},
    {"1000_3000mm滤波波形", PanelSlot::Band1000To3000View},
    {"轨道高低波形", PanelSlot::TrackHighLowView},
}};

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
constexpr std::array<ReportItem, 3> kReportItems = {{
    {"波磨超限图", 'H'},
    {"高低超限图", 'G'},
    {"数据报表", 'I'},
}};

constexpr const char* kBottomAxisItem = "横轴间隔(m)";
constexpr const char* kLeftAxisItem = "纵轴间隔(um)";

QString fromGbk(const char* field, std::size_t size) {
    return QString::fromStdString(platform::gbkToUtf8(platform::readGbkField(field, size)));
}

}  // namespace

CAnalyseCtrlDlg::CAnalyseCtrlDlg(const core::PanelContext& context, QWidget* parent)
    : Panel(parent), context_(context), messenger_(context.messenger) {
    setObjectName("CAnalyseCtrlDlg");
    library_ = new RunLibraryService(context, this);
    context.messenger.registry().registerPanel(PanelSlot::RunLibraryService, library_, library_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    grid_ = new widgets::CMyPropertyGridCtrl(this);
    layout->addWidget(grid_);
    applyBackgroundColour(static_cast<std::uint32_t>(backgroundColour().red()) |
                          static_cast<std::uint32_t>(backgroundColour().green()) << 8 |
                          static_cast<std::uint32_t>(backgroundColour().blue()) << 16);
    buildGrid();
    connect(grid_, &widgets::CMyPropertyGridCtrl::propertyChanged, this,
            &CAnalyseCtrlDlg::onPropertyChanged);
    connect(grid_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item, int) { openReportItem(item); });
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
    openReport_ = [](const QString& path) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(path).absolutePath()));
    };
}

QString newestRecording(const QString& folder) {
    const QFileInfoList recordings =
        QDir(folder).entryInfoList({QStringLiteral("*.raw")}, QDir::Files, QDir::Time);
    return recordings.isEmpty() ? folder : recordings.front().absoluteFilePath();
}

void CAnalyseCtrlDlg::buildGrid() {
    infoGroup_ = grid_->addGroup(core::uiText("采集信息"), nullptr, true);
    for (const char* caption :
         {"线路名称", "运行方向", "公里标", "采集时间", "作业单位", "作业人员", "廓形反演"}) {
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
    return item ? item->text(1) : QString();
}

void CAnalyseCtrlDlg::openAndAnalyse() {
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
    for (std::size_t band = 0; band < 4; ++band) {
        texts[band] = context_.ribbon.text(ids[band]).toStdString();
    }
    const ThresholdCheck check = checkThresholds(texts);
    if (check.rejectedBand) {
        core::showProgramMessage(this, core::uiText(thresholdRejectionText(*check.rejectedBand)));
        return;
    }
    core::SettingsRecord& settings = context_.settings;
    settings.dTh30_100 = check.values[0];
    settings.dTh100_300 = check.values[1];
    settings.dTh300_1000 = check.values[2];
    settings.dTh1000_3000 = check.values[3];
    const core::PanelMessage clear{static_cast<std::uintptr_t>(PanelCode::Clear), 0, 0, 0};
    for (const PanelSlot slot : kClearOrder) {
        messenger_.send(slot, clear);
    }
    lastPair_.reset();
    lastAssessment_.reset();
    const std::string chosen = path.toStdString();
    if (!isRecordingName(chosen)) {
        return;  // not a recording's name: nothing to analyse
    }
    if (QWidget* main = window()) {
        main->setWindowTitle(path);
    }
    analysis_.setInversion(inversionChoiceOf(context_.settings));
    // Every engine message reaches the views in the engine's order, while
    // the pair's results are collected. The waveform views get the arrays
    // the result holds, shared, instead of the engine's to copy.
    lastPair_ = analysis_.analyseShared(
        chosen, check.values,
        [this](const PanelMessage& message, std::intptr_t lparam,
               const std::shared_ptr<const PairResult>& pair, std::size_t rail) {
            if (message.code == KESTOVA_CODE_INVERSION) {
                return;  // collected with the pair; no panel message
            }
            const std::optional<PanelSlot> view = waveformSlotOf(core::codeOf(message));
            const SharedWaveform waveform = PairAnalysis::waveformOf(pair, rail, message.code);
            if (view && waveform.values) {
                const core::PanelMessage shared{
                    static_cast<std::uintptr_t>(PanelCode::SharedWaveform),
                    reinterpret_cast<std::uintptr_t>(&waveform), 0, waveform.values->size()};
                messenger_.send(*view, shared, lparam);
            } else {
                handlePanelMessage(message, lparam);
            }
        });
    if (!lastPair_->files.other) {
        tellStatusBar(QString::fromStdString(otherRailMissingText(lastPair_->files)));
    }
    QStringList inversions;
    for (const RailResult& rail : lastPair_->rails) {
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
    if (const std::string kept = keepMeasuredSensor3(*lastPair_, context_.settings);
        !kept.empty()) {
        tellStatusBar(QString::fromStdString(kept));
    }
    assessLastPair();
    QStringList refusals;
    for (const RailResult& rail : lastPair_->rails) {
        if (const auto text =
                analyseRefusalText(rail.result, rail.path, context_.settings.dEncoder)) {
            refusals.append(QString::fromStdString(*text));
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

void CAnalyseCtrlDlg::assessLastPair() {
    if (!lastPair_) {
        return;
    }
    lastAssessment_ = assessPair(*lastPair_, acceptanceSettingsOf(context_.settings));
    const core::PanelMessage assessed{static_cast<std::uintptr_t>(PanelCode::PairAssessed),
                                      reinterpret_cast<std::uintptr_t>(&*lastAssessment_),
                                      reinterpret_cast<std::uintptr_t>(&*lastPair_), 0};
    for (const PanelSlot slot :
         {PanelSlot::AcceptanceView, PanelSlot::SpectrumView, PanelSlot::RunLibraryService}) {
        messenger_.send(slot, assessed);
    }
}

void CAnalyseCtrlDlg::editAcceptance() {
    const std::optional<assessment::AcceptanceSettings> edited =
        editAcceptance_ ? editAcceptance_(acceptanceSettingsOf(context_.settings)) : std::nullopt;
    if (!edited) {
        return;  // cancelled
    }
    storeAcceptanceSettings(*edited, context_.settings);
    assessLastPair();
    tellStatusBar(core::uiText("验收设置已更新。"));
}

void CAnalyseCtrlDlg::showAcquisitionInfo(const AnalysisInfoBlock& info) {
    std::memcpy(&lastInfo_, &info, sizeof lastInfo_);
    auto set = [&](const char* caption, const QString& value) {
        if (QTreeWidgetItem* item = grid_->find(core::uiText(caption), infoGroup_)) {
            grid_->setText(item, value);
        }
    };
    set("线路名称", fromGbk(info.lineName, sizeof info.lineName));
    set("运行方向", core::uiText(directionText(info.forward != 0)));
    set("公里标", QString::fromStdString(kilometreRangeText(info.startPosition, info.endPosition)));
    set("采集时间", QString::fromStdString(startTimeText(
                        fromGbk(info.startTime, sizeof info.startTime).toStdString(), 14)));
    set("作业单位", fromGbk(info.department, sizeof info.department));
    set("作业人员", fromGbk(info.staffName, sizeof info.staffName));
}

void CAnalyseCtrlDlg::onPropertyChanged(QTreeWidgetItem* item, int value) {
    QTreeWidgetItem* view = item->parent();
    if (view == nullptr || view->parent() != waveformGroup_) {
        return;
    }
    for (const WaveformEntry& entry : kWaveforms) {
        if (view->text(0) == core::uiText(entry.caption)) {
            const bool bottom = item->text(0) == core::uiText(kBottomAxisItem);
            const double step = bottom ? value : static_cast<double>(value) / 1000.0;
            if (auto* waveform =
                    dynamic_cast<WaveformView*>(messenger_.registry().lookup(entry.view))) {
                waveform->setAxisInterval(bottom, step);
            }
            emit axisIntervalChanged(entry.view, bottom, step);
            return;
        }
    }
}

void CAnalyseCtrlDlg::openReportItem(QTreeWidgetItem* item) {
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
    if (openReport_ && !openReport_(full)) {
        tellStatusBar(core::uiText("%1已输出：%2（没有能打开它的程序，请从该位置打开）")
                          .arg(core::uiText(what), full));
        return;
    }
    tellStatusBar(core::uiText("%1已输出：%2").arg(core::uiText(what), full));
}

void CAnalyseCtrlDlg::tellStatusBar(const QString& text) {
    context_.status.showStatus(text, 15000);
}

void CAnalyseCtrlDlg::exportReport() {
    const Thresholds thresholds = thresholdsOf(context_.settings);
    ReportContent content = buildReportContent(
        lastInfo_, thresholds, lastPair_ ? detailTable(*lastPair_) : DetailTable(thresholds));
    if (lastAssessment_) {
        addAssessmentSheets(content, *lastAssessment_);
    }
    if (library_ != nullptr && library_->comparison()) {
        addComparisonSheet(content, *library_->comparison());
    }
    const std::string path = reportPath(lastInfo_);
    const ReportTemplate found = findReportTemplate();
    std::string error;
    if (found.path.empty()) {
        error = missingTemplateText(found.searched);
    }
    if (!error.empty() || !writeReport(content, found.path, path, error)) {
        tellStatusBar(core::uiText("报表输出失败：") + QString::fromStdString(error));
        return;
    }
    announceReport("报表", path);
}

void CAnalyseCtrlDlg::exportPdfReport() {
    if (!lastPair_ || !lastAssessment_) {
        tellStatusBar(core::uiText("PDF报表输出失败：请先打开并分析数据文件"));
        return;
    }
    const std::string path = reportPath(lastInfo_, ".", ".pdf");
    std::string error;
    if (!writePdfReport(*lastPair_, *lastAssessment_, path, error)) {
        tellStatusBar(core::uiText("PDF报表输出失败：") + QString::fromStdString(error));
        return;
    }
    announceReport("PDF报表", path);
}

void CAnalyseCtrlDlg::handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) {
    switch (core::codeOf(message)) {
        case PanelCode::OpenFile:
            openAndAnalyse();
            break;
        case PanelCode::FileInfo:
            showAcquisitionInfo(*reinterpret_cast<const AnalysisInfoBlock*>(message.data));
            break;
        case PanelCode::Profile:
        case PanelCode::Band30To100:
        case PanelCode::Band100To300:
        case PanelCode::Band300To1000:
        case PanelCode::Band1000To3000:
            messenger_.send(*waveformSlotOf(core::codeOf(message)), message, lparam);
            break;
        case PanelCode::ExceedRatios:
            messenger_.send(PanelSlot::EvaluationView, message, lparam);
            break;
        case PanelCode::Sections:
            messenger_.send(PanelSlot::DetailedReport, message, lparam);
            break;
        case PanelCode::ExportReport:
            exportReport();
            break;
        case PanelCode::ExportPdfReport:
            exportPdfReport();
            break;
        case PanelCode::EditAcceptance:
            editAcceptance();
            break;
        default:
            Panel::handlePanelMessage(message, lparam);
            break;
    }
}

}  // namespace sundrel::analysis
