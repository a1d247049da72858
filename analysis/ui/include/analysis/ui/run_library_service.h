#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "analysis/ui/grinding_dialogs.h"
#include "analysis/workspace/analysis_workspace.h"
#include "core/panel.h"
#include "core/panel_context.h"
#include "runs/run_comparison.h"
#include "runs/run_library.h"
#include "runs/section_history.h"

namespace sundrel::analysis {

// The program's side of the run library (slot 35): the workspace stores
// every judged pair and traces its history, a failure said on the status
// bar while the analysis stands; the ribbon's 前后对比 (code 23) offers the
// line's other runs, compares the pair with the one the operator picks, from
// the library or a file, and hands it to the comparison page; 历史趋势 (code
// 24) traces each 100 m stretch of the pair's km range through the
// library's runs of its line and brings the history page to the front. The
// library's work runs on the workspace's worker.
class RunLibraryService : public QObject, public core::PanelReceiver {
    Q_OBJECT
public:
    RunLibraryService(const core::PanelContext& context, AnalysisWorkspace& workspace,
                      QObject* parent = nullptr);
    ~RunLibraryService() override;

    // What 前后对比 asks the operator: a stored run or a recording to compare
    // with; none when cancelled. `candidates` are the line's other runs in
    // the order offered (runs::comparisonCandidates), the first one chosen.
    struct Choice {
        std::int64_t runId = 0;  // a run of the library, or
        std::string path;        // a recording of one rail
    };
    using Chooser = std::function<std::optional<Choice>(
        const std::vector<runs::RunLibrary::RunSummary>& candidates)>;
    void setChooser(Chooser chooser) { chooser_ = std::move(chooser); }

    // The pair stored last, with its library id (0 when it could not be stored).
    const std::optional<runs::StoredRun>& current() const { return workspace_.storedRun(); }
    const std::shared_ptr<const runs::RunComparison>& comparison() const {
        return workspace_.comparison();
    }

    // What 验收单 asks: the job's km range (offered: the comparison's
    // stretch) and the people; none when cancelled. The dialog, or a test's
    // answer.
    using SheetAsker = std::function<std::optional<SheetAnswer>(
        double fromM, double toM, const chainage::ChainageTable& posts)>;
    void setSheetAsker(SheetAsker asker) { askSheet_ = std::move(asker); }
    // What opens a written sheet; the desktop's default program unless replaced.
    void setSheetOpener(std::function<bool(const QString&)> opener) {
        openSheet_ = std::move(opener);
    }
    // The acceptance sheet of the grinding job between the runs compared
    // last, written as Report/<after>_验收单.pdf (and .xlsx beside it) on the
    // worker, the PDF opened.
    void writeAcceptanceSheet();
    // The plan of what to grind next over the library, shown in its window.
    void showPlan();
    CGrindingPlanDlg* planWindow() const { return planWindow_.get(); }
    // The plan shown, as Report/打磨计划_<day>.xlsx or .pdf, on the worker,
    // then opened.
    void savePlan(bool pdf);

    void compareWithChoice();
    void traceHistory();
    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

private:
    void choose(const std::vector<runs::RunLibrary::RunSummary>& candidates);
    void showComparison(const std::shared_ptr<const runs::RunComparison>& comparison);
    void showHistory(const std::shared_ptr<const PairHistory>& history);
    void tell(const std::string& text);
    void bringTab(QChar letter);

    core::PanelContext context_;
    AnalysisWorkspace& workspace_;
    bool historyAsked_ = false;  // 历史趋势 brings its page to the front when traced
    Chooser chooser_;
    SheetAsker askSheet_;
    std::function<bool(const QString&)> openSheet_;
    std::unique_ptr<CGrindingPlanDlg> planWindow_;    // a window of its own, once asked
    std::shared_ptr<const runs::GrindingPlan> plan_;  // the one it shows
};

}  // namespace sundrel::analysis
