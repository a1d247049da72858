#pragma once

#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/analysis_rules.h"
#include "analysis/pair_analysis.h"
#include "analysis/workspace/analysis_workspace.h"
#include "assessment/rail_assessment.h"
#include "core/panel.h"
#include "core/panel_context.h"
#include "core/panel_messenger.h"
#include "kestova/kestova.h"

class QTreeWidgetItem;

namespace sundrel::widgets {
class CMyPropertyGridCtrl;
}  // namespace sundrel::widgets

namespace sundrel::analysis {

class RunLibraryService;

// Where the open dialog starts: the newest recording (.raw) in the storage
// folder, selected, so that a run just stopped opens at once; the folder
// itself when it holds none.
QString newestRecording(const QString& folder);

// The analysis control panel (left column, analysis): opens a recording,
// checks the ribbon's thresholds, has the workspace analyse the chosen file
// and the other rail's file when there is one (telling the status bar when
// there is not), judge and store them on its worker; clears the views and
// hands each the pair's results, in the engine's order, when they come;
// shows the file information; writes the spreadsheet report on request.
class CAnalyseCtrlDlg : public core::Panel {
    Q_OBJECT
public:
    explicit CAnalyseCtrlDlg(const core::PanelContext& context, QWidget* parent = nullptr);

    // The file dialog; tests and the command line replace it.
    void setFileChooser(std::function<QString()> chooser) { chooseFile_ = std::move(chooser); }
    // What opens a written report; the desktop's default program unless replaced.
    // What "验收设置" asks: the dialog, or a test's answer (none: cancelled).
    void setAcceptanceEditor(std::function<std::optional<assessment::AcceptanceSettings>(
                                 const assessment::AcceptanceSettings&)>
                                 editor) {
        editAcceptance_ = std::move(editor);
    }
    void editAcceptance();
    // What "里程校正" asks: the dialog, or a test's answer (none: cancelled);
    // undo puts back the correction before the one in force.
    struct KmCorrectionAnswer {
        bool undo = false;
        chainage::RunCorrection correction;  // its by and why also go with an undo
    };
    void setKmCorrectionEditor(
        std::function<std::optional<KmCorrectionAnswer>(const chainage::RunCorrection&)> editor) {
        editKmCorrection_ = std::move(editor);
    }
    // What "线路里程表" asks for the pair's line: the dialog, or a test's
    // answer (none: cancelled).
    void setChainageEditor(std::function<std::optional<chainage::ChainageTable>(
                               const std::string& line, const chainage::ChainageTable&)>
                               editor) {
        editChainage_ = std::move(editor);
    }
    void editKmCorrection();
    void editChainage();
    // What is asked when the recording opened is a piece of a night's run
    // (its pieces, in the order recorded): join them? A question box, or a
    // test's answer.
    void setJoinOffer(std::function<bool(const std::vector<std::string>&)> offer) {
        offerJoin_ = std::move(offer);
    }
    // Judges the pair shown again by the acceptance settings in force; the
    // acceptance and spectrum views follow.
    void assessLastPair();
    const std::shared_ptr<const assessment::PairAssessment>& lastAssessment() const {
        return workspace_->assessment();
    }
    RunLibraryService* runLibrary() const { return library_; }
    // What opens a written report: true when it could be opened.
    void setReportOpener(std::function<bool(const QString&)> opener) {
        openReport_ = std::move(opener);
    }

    void openAndAnalyse();
    // Everything the open command does after its dialog, for a chosen path:
    // the analysis runs on the workspace's worker, and the views are filled
    // when it is done.
    void analyseFile(const QString& path);
    // Turns the event loop until the analyses asked for are shown (the
    // command line, tests and benchmarks); false when time ran out.
    bool waitForAnalysis(int timeoutMs = 600000);
    // Views still to be filled with what the workspace delivered.
    bool viewsPending() const { return !viewSteps_.empty(); }
    AnalysisWorkspace& workspace() const { return *workspace_; }
    void exportReport();
    // The printed report of the pair shown, beside the workbook: Report/<start time>.pdf.
    void exportPdfReport();

    const AnalysisInfoBlock& lastInfo() const { return lastInfo_; }
    // The last pair analysed, as the engine sent it; none before the first
    // analysis and after a clearing.
    const std::shared_ptr<const PairResult>& lastPair() const { return workspace_->pair(); }
    widgets::CMyPropertyGridCtrl* grid() const { return grid_; }
    QString infoText(const QString& caption) const;

    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

protected:
    void applyBackgroundColour(std::uint32_t bgr) override;

signals:
    // An axis interval of a waveform view was edited: a step of 0 means
    // automatic ticks. Values in metres (bottom axis) or millimetres (left).
    void axisIntervalChanged(core::PanelSlot view, bool bottomAxis, double step);

private:
    void buildGrid();
    void showAcquisitionInfo(const AnalysisInfoBlock& info,
                             const chainage::ChainageTable& chainage);
    void showCorrection(const chainage::RunCorrection& correction);
    void clearViews();
    // An analysed pair reaches the views, rail by rail, in the engine's
    // order: showRail queues its rail's steps.
    // (Copies of the workspace's pointers: a slot may outlive what they
    // pointed at when it was called.)
    void showPair(std::shared_ptr<const PairResult> pair);
    void showRail(const std::shared_ptr<const PairResult>& pair, std::size_t index);
    void showAssessment(std::shared_ptr<const assessment::PairAssessment> judged);
    void showAssessmentNow(const assessment::PairAssessment& judged);
    // What the status bar says once a pair's views are filled.
    void sayPairShown(const PairResult& shown);
    // The views are filled one step per turn of the event loop, in order.
    void afterViews(std::function<void()> step);
    void takeViewStep();
    void onPropertyChanged(QTreeWidgetItem* item, int value);
    // 波磨超限图, 高低超限图 and 数据报表 bring their analysis tabs to the front.
    void openReportItem(QTreeWidgetItem* item);
    void tellStatusBar(const QString& text);
    // A written report: said with its full path, then opened; when no program
    // opens it, the status bar says where it lies.
    void announceReport(const char* what, const std::string& path);

    core::PanelContext context_;
    core::PanelMessenger& messenger_;
    widgets::CMyPropertyGridCtrl* grid_ = nullptr;
    QTreeWidgetItem* infoGroup_ = nullptr;
    QTreeWidgetItem* waveformGroup_ = nullptr;
    QTreeWidgetItem* reportGroup_ = nullptr;
    AnalysisInfoBlock lastInfo_{};
    // The analysed pair and its long work; its engine keeps what it
    // prepared for the last length, pair after pair.
    AnalysisWorkspace* workspace_ = nullptr;
    std::deque<std::function<void()>> viewSteps_;
    // Takes one view step per turn of the event loop, as a timer: timers
    // and input waiting meanwhile are served between two steps.
    QTimer viewStepTimer_;
    std::function<QString()> chooseFile_;
    std::function<bool(const QString&)> openReport_;
    std::function<std::optional<assessment::AcceptanceSettings>(
        const assessment::AcceptanceSettings&)>
        editAcceptance_;
    std::function<std::optional<KmCorrectionAnswer>(const chainage::RunCorrection&)>
        editKmCorrection_;
    std::function<std::optional<chainage::ChainageTable>(const std::string&,
                                                         const chainage::ChainageTable&)>
        editChainage_;
    std::function<bool(const std::vector<std::string>&)> offerJoin_;
    RunLibraryService* library_ = nullptr;
};

}  // namespace sundrel::analysis
