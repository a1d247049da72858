#pragma once

#include <QObject>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/panel.h"
#include "core/panel_context.h"
#include "runs/run_comparison.h"
#include "runs/run_library.h"
#include "runs/section_history.h"

namespace sundrel::analysis {

// The program's side of the run library (slot 35): every judged pair (code
// 21) is stored, a failure said on the status bar while the analysis stands;
// the ribbon's 前后对比 (code 23) compares the pair with a run the operator
// picks, from the library or a file, and hands it to the comparison page
// (code 25); each stored pair, and 历史趋势 (code 24), traces each 100 m
// stretch of the pair's km range through the library's runs of its line
// (code 26), 历史趋势 also bringing the history page to the front.
class RunLibraryService : public QObject, public core::PanelReceiver {
    Q_OBJECT
public:
    RunLibraryService(const core::PanelContext& context, QObject* parent = nullptr);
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
    const std::optional<runs::StoredRun>& current() const { return current_; }
    const std::optional<runs::RunComparison>& comparison() const { return comparison_; }

    void compareWithChoice();
    void traceHistory();
    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t lparam) override;

private:
    // The library of the settings, opened on first use; null (with the
    // reason on the status bar) when it cannot be.
    runs::RunLibrary* library();
    void store(const PairResult& pair, const assessment::PairAssessment& assessment);
    // The current pair's km range traced through the library's runs of its
    // line, handed to the history page (code 26).
    void sendHistory(runs::RunLibrary& runs);
    void tell(const std::string& text);
    void bringTab(QChar letter);

    core::PanelContext context_;
    std::unique_ptr<runs::RunLibrary> library_;
    std::string libraryFor_;  // the setting the library was opened for
    std::optional<runs::StoredRun> current_;
    std::optional<runs::RunComparison> comparison_;
    std::array<runs::SectionHistory, 4> history_;
    Chooser chooser_;
};

}  // namespace sundrel::analysis
