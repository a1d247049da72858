#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "assessment/band_acceptance.h"
#include "assessment/rail_assessment.h"
#include "platform/mailbox.h"
#include "runs/grinding_plan.h"
#include "runs/run_comparison.h"
#include "runs/run_library.h"
#include "runs/section_history.h"
#include "runs/stored_run.h"

namespace sundrel::platform {
class WorkQueue;
}

namespace sundrel::analysis {

// Where the run library is, as the program's settings say.
struct LibrarySetting {
    std::string setting;        // config.ini chLibrary (empty: runs.sqlite in the folder)
    std::string defaultFolder;  // the storage folder
    std::string configPath;     // config.ini, to refuse a chLibrary the record cut
};

// What opening a recording asks for.
struct AnalyseRequest {
    std::string chosen;  // a recording of one rail; the other rail's is found beside it
    Thresholds thresholds{};
    InversionChoice inversion;
    assessment::AcceptanceSettings acceptance;
    LibrarySetting library;
    // The recordings of one night's run to join, the chosen among them
    // (joinablePieces); empty: the chosen pair alone.
    std::vector<std::string> pieces;
};

// The history of the pair's km range, one per band.
using PairHistory = std::array<runs::SectionHistory, 4>;

// The analysis session of the program: it owns the analysed pair, its
// judgement, the run it was stored as, its comparison with another run and
// its history, and announces each change with a typed signal; the views
// read what it announces. The long work (the engine over both rails, the
// judgement, the store into the run library, the comparison, the history)
// runs on one worker thread, in the order asked; the window thread only
// asks and receives. A request made while another runs waits its turn and
// is said to wait. Everything here is called, and every signal emitted, on
// the thread that created the workspace.
class AnalysisWorkspace : public QObject {
    Q_OBJECT
public:
    explicit AnalysisWorkspace(QObject* parent = nullptr);
    // Waits for the job in hand: a store finishes or rolls back. Requests
    // not yet begun are dropped.
    ~AnalysisWorkspace() override;

    // Analyses the pair, judges it, stores it in the run library and traces
    // its history.
    void analyse(AnalyseRequest request);
    // Judges the pair shown again by other acceptance settings.
    void reassess(const assessment::AcceptanceSettings& acceptance);
    // Km-posts of the pair shown, kept in the run library and never in its
    // recordings; each places the pair again, judges and stores it, or says
    // why nothing changed (a correction that does not fit, no library).
    // A correction made now.
    void correctKmPosts(const chainage::RunCorrection& correction);
    // Puts back the correction before the one in force.
    void undoKmPostCorrection(const std::string& by, const std::string& at, const std::string& why);
    // Replaces the chainage breaks of the pair's line.
    void setChainage(const chainage::ChainageTable& breaks);
    // The runs 前后对比 offers for the stored pair (candidatesListed).
    void listComparisonCandidates();
    // Compares the stored pair with a run of the library (runId) or a
    // recording (path), the earlier one as "before" (runsCompared).
    void compareWith(std::int64_t runId, const std::string& path);
    void traceHistory();
    // The plan of what to grind next over the library of `library`
    // (planMade).
    void makePlan(const runs::PlanSettings& settings, const LibrarySetting& library);
    // Writes an output (a workbook, a printed report) on the worker, in its
    // turn: `write` runs there and says why it failed; `done` is called here
    // with its answer.
    using Writer = std::function<bool(std::string& error)>;
    using Written = std::function<void(bool written, const std::string& error)>;
    void write(const QString& what, Writer writer, Written done);
    // Forgets the pair (the views are cleared by the caller).
    void clear();

    const std::shared_ptr<const PairResult>& pair() const { return pair_; }
    const std::shared_ptr<const assessment::PairAssessment>& assessment() const {
        return assessment_;
    }
    // The pair as stored, with its library id (0: it could not be stored);
    // without the rails' profiles, which the pair holds.
    const std::optional<runs::StoredRun>& storedRun() const { return stored_; }
    const std::shared_ptr<const runs::RunComparison>& comparison() const { return comparison_; }
    const std::shared_ptr<const PairHistory>& history() const { return history_; }

    bool busy() const { return jobs_ > 0; }
    // Turns the event loop until every request asked so far has been
    // answered, at most `timeoutMs`; false when time ran out. For the
    // command line, the tests and the benchmarks.
    bool waitUntilIdle(int timeoutMs = 600000);

signals:
    void busyChanged(bool busy);
    // What the worker is doing, and how far the request is (0-100).
    void progress(const QString& step, int percent);
    // A text for the status bar: a failure (the analysis stands) or a wait.
    void said(const QString& text);
    void pairAnalysed(const std::shared_ptr<const PairResult>& pair);
    void pairAssessed(const std::shared_ptr<const assessment::PairAssessment>& assessment);
    void candidatesListed(const std::vector<runs::RunLibrary::RunSummary>& candidates);
    void runsCompared(const std::shared_ptr<const runs::RunComparison>& comparison);
    void historyTraced(const std::shared_ptr<const PairHistory>& history);
    void planMade(const std::shared_ptr<const runs::GrindingPlan>& plan);

private:
    // Runs `work` on the worker; `what` names it for the status bar.
    void submit(const QString& what, std::function<void()> work);
    // Runs `delivery` on the workspace's thread, from the worker, in order.
    void deliver(std::function<void()> delivery);
    void takeDeliveries();
    void finishJob();
    // Worker side: the library of the setting, opened on first use; null
    // with the reason said when it cannot be.
    runs::RunLibrary* library();
    // Worker side: stores the pair's run, then traces its history.
    void storeOnWorker(runs::StoredRun run);
    // Worker side: the stored run's km range through its line's runs.
    void traceOnWorker(const runs::StoredRun& run);
    // The stored run with its rails' profiles, as the pair holds them.
    static runs::StoredRun withProfiles(const runs::StoredRun& stored, const PairResult& pair);
    void sayFromWorker(const std::string& text);
    void progressFromWorker(const char* what, int percent);
    // Worker side: analyses the request's pieces and joins them.
    void joinOnWorker(const AnalyseRequest& request);
    // Worker side: delivers an analysed pair (as floats), judges it on the
    // values it has, stores it and traces its history.
    void keepOnWorker(std::shared_ptr<const PairResult> analysed,
                      const assessment::AcceptanceSettings& acceptance);
    // Places a copy of the pair shown again after `change` (on the worker,
    // with the library and the line's chainage) and keeps it.
    void placeAgain(
        const QString& what,
        std::function<bool(runs::RunLibrary&, PairResult&, chainage::ChainageTable&, std::string&)>
            change);

    // Window thread.
    std::shared_ptr<const PairResult> pair_;
    std::shared_ptr<const assessment::PairAssessment> assessment_;
    std::optional<runs::StoredRun> stored_;
    std::shared_ptr<const runs::RunComparison> comparison_;
    std::shared_ptr<const PairHistory> history_;
    int jobs_ = 0;  // asked and not yet answered
    std::optional<AnalyseRequest> lastRequest_;

    // From the worker to the window thread.
    platform::Mailbox<std::function<void()>> deliveries_;

    // Worker thread only.
    PairAnalysis analysis_;  // keeps what its engine prepared for the last length
    std::unique_ptr<runs::RunLibrary> library_;
    std::string libraryFor_;
    LibrarySetting librarySetting_;

    std::unique_ptr<platform::WorkQueue> queue_;  // last: ended first, before what its jobs use
};

}  // namespace sundrel::analysis
