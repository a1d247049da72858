#include "analysis/workspace/analysis_workspace.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <exception>
#include <utility>

#include "analysis/pair_assessment.h"
#include "analysis/pair_placement.h"
#include "platform/freed_memory.h"
#include "platform/work_queue.h"
#include "runs/comparison_candidates.h"
#include "runs/library_location.h"
#include "runs/library_placement.h"

namespace sundrel::analysis {
namespace {

QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

}  // namespace

AnalysisWorkspace::AnalysisWorkspace(QObject* parent)
    : QObject(parent), queue_(std::make_unique<platform::WorkQueue>()) {
    // A pair's arrays are megabytes each: mapped apart, they go back to the
    // system whole when the pair after it replaces them.
    platform::mapLargeBlocksApart();
}

AnalysisWorkspace::~AnalysisWorkspace() {
    queue_.reset();  // the job in hand ends while everything it uses is still here
}

void AnalysisWorkspace::submit(const QString& what, std::function<void()> work) {
    if (jobs_ > 0) {
        emit said(text("正在处理上一项工作，已排队：") + what);
    }
    if (jobs_++ == 0) {
        emit busyChanged(true);
    }
    queue_->post([this, what, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& error) {
            sayFromWorker(what.toStdString() + "失败：" + error.what());
        } catch (...) {
            sayFromWorker(what.toStdString() + "失败");
        }
        deliver([this] { finishJob(); });
    });
}

void AnalysisWorkspace::deliver(std::function<void()> delivery) {
    // The delivery passes under a lock of ours; Qt's queue only wakes the
    // workspace's thread (its own locks are invisible to the thread checker).
    if (deliveries_.put(std::move(delivery))) {
        QMetaObject::invokeMethod(this, &AnalysisWorkspace::takeDeliveries, Qt::QueuedConnection);
    }
}

void AnalysisWorkspace::takeDeliveries() {
    for (std::function<void()>& delivery : deliveries_.takeAll()) {
        delivery();
    }
}

void AnalysisWorkspace::finishJob() {
    if (--jobs_ == 0) {
        emit progress(QString(), 100);
        emit busyChanged(false);
    }
}

void AnalysisWorkspace::sayFromWorker(const std::string& message) {
    deliver([this, message] { emit said(QString::fromStdString(message)); });
}

bool AnalysisWorkspace::waitUntilIdle(int timeoutMs) {
    // The loop sleeps until an event comes: turning it without pause would
    // take a core from the worker it waits for.
    const QDeadlineTimer deadline(timeoutMs);
    while (busy()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QEventLoop loop;
        connect(this, &AnalysisWorkspace::busyChanged, &loop, &QEventLoop::quit);
        QTimer::singleShot(deadline.remainingTime(), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

void AnalysisWorkspace::progressFromWorker(const char* what, int percent) {
    deliver([this, what, percent] { emit progress(text(what), percent); });
}

void AnalysisWorkspace::analyse(AnalyseRequest request) {
    const QString chosen = QString::fromStdString(request.chosen);
    lastRequest_ = request;
    if (request.pieces.size() > 1) {
        submit(text("拼接分析 ") + chosen,
               [this, request = std::move(request)] { joinOnWorker(request); });
        return;
    }
    submit(text("分析 ") + chosen, [this, request = std::move(request)] {
        progressFromWorker("分析钢轨数据…", 5);
        analysis_.setInversion(request.inversion);
        // The rails are analysed at once: the bar moves as each one ends.
        int railsDone = 0;
        std::shared_ptr<const PairResult> analysed = analysis_.analyseShared(
            request.chosen, request.thresholds,
            [&](const PanelMessage& message, std::intptr_t,
                const std::shared_ptr<const PairResult>&, std::size_t) {
                if (message.code == KESTOVA_CODE_SECTIONS) {
                    ++railsDone;
                    progressFromWorker(railsDone == 1 ? "分析另一股钢轨…" : "分析完成",
                                       railsDone == 1 ? 35 : 55);
                }
            });
        // Placed by the km-post correction and chainage the library keeps,
        // before anyone sees it.
        librarySetting_ = request.library;
        if (runs::RunLibrary* library = this->library()) {
            std::string error;
            if (!runs::placeByLibrary(*library, *std::const_pointer_cast<PairResult>(analysed),
                                      error)) {
                sayFromWorker(error);
            }
        }
        keepOnWorker(std::move(analysed), request.acceptance);
    });
}

void AnalysisWorkspace::joinOnWorker(const AnalyseRequest& request) {
    analysis_.setInversion(request.inversion);
    std::vector<PairResult> pieces;
    for (std::size_t k = 0; k < request.pieces.size(); ++k) {
        deliver([this, k, n = request.pieces.size()] {
            emit progress(text("分析第 %1/%2 段…").arg(k + 1).arg(n),
                          static_cast<int>(5 + 50 * k / n));
        });
        pieces.push_back(analysis_.analyse(request.pieces[k], request.thresholds));
    }
    progressFromWorker("拼接…", 55);
    librarySetting_ = request.library;
    std::string error;
    auto joined = runs::joinByLibrary(this->library(), std::move(pieces), error);
    if (!joined) {
        sayFromWorker("未能拼接：" + error);
        return;
    }
    keepOnWorker(std::make_shared<const PairResult>(std::move(*joined)), request.acceptance);
}

void AnalysisWorkspace::keepOnWorker(std::shared_ptr<const PairResult> analysed,
                                     const assessment::AcceptanceSettings& acceptance) {
    // Shown as floats, judged on the values it has meanwhile; then only the
    // floats stay.
    const auto pair = std::make_shared<const PairResult>(analysed->narrowedCopy());
    deliver([this, pair] {
        pair_ = pair;
        assessment_.reset();
        stored_.reset();
        comparison_.reset();
        history_.reset();
        emit pairAnalysed(pair_);
    });

    progressFromWorker("验收评估…", 60);
    auto judged =
        std::make_shared<const assessment::PairAssessment>(assessPair(*analysed, acceptance));
    analysed.reset();
    // What the engine, the pair before this one and the engine's values
    // held goes back to the system, not only to the allocator.
    platform::returnFreedMemory();
    deliver([this, judged] {
        assessment_ = judged;
        emit pairAssessed(assessment_);
    });

    runs::StoredRun run = runs::storedRunOf(*pair, *judged);
    if (!run.rails.empty()) {
        storeOnWorker(std::move(run));
    }
    // What the store and the history used goes back as well.
    platform::returnFreedMemory();
}

void AnalysisWorkspace::placeAgain(
    const QString& what,
    std::function<bool(runs::RunLibrary&, PairResult&, chainage::ChainageTable&, std::string&)>
        change) {
    const std::shared_ptr<const PairResult> pair = pair_;
    if (!pair || !lastRequest_) {
        return;
    }
    if (pair->joined()) {
        // Its pieces are corrected each on its own, then joined again.
        emit said(what + text("：拼接的测量请分别校正各段后重新拼接"));
        return;
    }
    submit(what,
           [this, what, pair, change = std::move(change), acceptance = lastRequest_->acceptance] {
               runs::RunLibrary* library = this->library();
               if (library == nullptr) {
                   sayFromWorker(what.toStdString() + "：未能打开运行库，未作更改");
                   return;
               }
               std::string error;
               auto table = library->chainage(runs::lineOf(*pair), error);
               // A copy is placed: the pair shown stays whole until the new one
               // is delivered.
               auto placed = std::make_shared<PairResult>(*pair);
               if (!table || !change(*library, *placed, *table, error)) {
                   sayFromWorker(what.toStdString() + "：" + error);
                   return;
               }
               keepOnWorker(placed, acceptance);
           });
}

void AnalysisWorkspace::correctKmPosts(const chainage::RunCorrection& correction) {
    placeAgain(text("里程校正"), [correction](runs::RunLibrary& library, PairResult& pair,
                                              chainage::ChainageTable& table, std::string& error) {
        // Tried first: a correction that does not fit the pair is not kept.
        return placePair(pair, correction, table, error) &&
               library.correct(runs::pairIdentity(pair), correction, error);
    });
}

void AnalysisWorkspace::undoKmPostCorrection(const std::string& by, const std::string& at,
                                             const std::string& why) {
    placeAgain(text("撤销里程校正"),
               [by, at, why](runs::RunLibrary& library, PairResult& pair,
                             chainage::ChainageTable& table, std::string& error) {
                   const std::string identity = runs::pairIdentity(pair);
                   if (!library.undoCorrection(identity, by, at, why, error)) {
                       return false;
                   }
                   const auto inForce = library.correction(identity, error);
                   return inForce && placePair(pair, *inForce, table, error);
               });
}

void AnalysisWorkspace::setChainage(const chainage::ChainageTable& breaks) {
    if (pair_ && pair_->joined() && lastRequest_) {
        // A joined run is joined again on the line's new table.
        submit(text("线路里程表"), [this, breaks, line = runs::lineOf(*pair_)] {
            runs::RunLibrary* library = this->library();
            std::string error;
            runs::RunLibrary::ChainageRemap remap;
            if (library == nullptr) {
                sayFromWorker("线路里程表：未能打开运行库，未作更改");
            } else if (!library->setChainage(line, breaks, error, &remap)) {
                sayFromWorker("线路里程表：" + error);
            } else if (remap.moved > 0) {
                sayFromWorker("线路里程表：" + runs::RunLibrary::remapText(remap));
            }
        });
        analyse(*lastRequest_);
        return;
    }
    placeAgain(text("线路里程表"),
               [this, breaks](runs::RunLibrary& library, PairResult& pair,
                              chainage::ChainageTable& table, std::string& error) {
                   runs::RunLibrary::ChainageRemap remap;
                   if (!library.setChainage(runs::lineOf(pair), breaks, error, &remap)) {
                       return false;
                   }
                   if (remap.moved > 0) {
                       sayFromWorker("线路里程表：" + runs::RunLibrary::remapText(remap));
                   }
                   table = breaks;
                   return placePair(pair, pair.correction, table, error);
               });
}

void AnalysisWorkspace::storeOnWorker(runs::StoredRun run) {
    progressFromWorker("存入运行库…", 75);
    if (runs::RunLibrary* library = this->library()) {
        std::string error;
        run.id = library->store(run, error);
        if (run.id == 0) {
            sayFromWorker(error);
            library_.reset();  // a server that went away is asked again next time
        }
    }
    // The profiles stay the pair's: kept once.
    for (runs::StoredRail& rail : run.rails) {
        std::vector<float>().swap(rail.profileMm);
    }
    deliver([this, run] { stored_ = run; });
    if (run.id != 0) {
        progressFromWorker("历史趋势…", 90);
        traceOnWorker(run);  // the history page is filled with the pair
    }
}

void AnalysisWorkspace::reassess(const assessment::AcceptanceSettings& acceptance) {
    const std::shared_ptr<const PairResult> pair = pair_;
    if (!pair) {
        return;
    }
    // The judgement it has (none while the pair's first is on its way)
    // keeps its roughness spectrum, of the engine's values.
    submit(text("验收评估"), [this, pair, acceptance, before = assessment_] {
        auto judged = std::make_shared<const assessment::PairAssessment>(
            before ? reassessPair(*pair, acceptance, *before) : assessPair(*pair, acceptance));
        deliver([this, pair, judged] {
            if (pair_ == pair) {  // the pair is still the one shown
                assessment_ = judged;
                emit pairAssessed(assessment_);
            }
        });
    });
}

void AnalysisWorkspace::listComparisonCandidates() {
    if (!stored_) {
        return;
    }
    submit(text("读取运行库"), [this, current = *stored_] {
        std::vector<runs::RunLibrary::RunSummary> candidates;
        if (runs::RunLibrary* library = this->library()) {
            std::string error;
            candidates = runs::comparisonCandidates(library->runs(current.line, &error), current);
            if (!error.empty()) {
                sayFromWorker(error);  // the operator may still pick a recording
            }
        }
        deliver([this, candidates] { emit candidatesListed(candidates); });
    });
}

void AnalysisWorkspace::compareWith(std::int64_t runId, const std::string& path) {
    if (!stored_ || !pair_) {
        return;
    }
    submit(text("前后对比"), [this, current = withProfiles(*stored_, *pair_), runId, path] {
        std::optional<runs::StoredRun> other;
        std::string error;
        if (runId != 0) {
            if (runs::RunLibrary* library = this->library()) {
                other = library->load(runId, true, &error);
            }
        } else if (!path.empty()) {
            // Another rail's pair on this worker's own engine: kept lengths
            // stay kept.
            PairResult pair = analysis_.analyse(path, current.limitsMm);
            if (runs::RunLibrary* library = this->library();
                library != nullptr && !runs::placeByLibrary(*library, pair, error)) {
                sayFromWorker(error);
            }
            error.clear();
            other = runs::storedRunOf(pair, assessPair(pair, current.acceptance));
        }
        if (!other || other->rails.empty()) {
            sayFromWorker(!error.empty() ? error : "无法读取所选的测量，未作对比。");
            return;
        }
        // The earlier run is "before", whichever was picked.
        const bool otherEarlier = other->startTime <= current.startTime;
        auto comparison = std::make_shared<const runs::RunComparison>(
            otherEarlier ? runs::compareRuns(*other, current) : runs::compareRuns(current, *other));
        deliver([this, comparison] {
            comparison_ = comparison;
            emit runsCompared(comparison_);
        });
    });
}

void AnalysisWorkspace::traceHistory() {
    if (!stored_) {
        return;
    }
    submit(text("历史趋势"), [this, current = *stored_] {
        if (library() != nullptr) {
            traceOnWorker(current);
        }
    });
}

void AnalysisWorkspace::makePlan(const runs::PlanSettings& settings,
                                 const LibrarySetting& library) {
    submit(text("打磨计划"), [this, settings, library] {
        librarySetting_ = library;
        runs::RunLibrary* runs = this->library();
        if (runs == nullptr) {
            return;  // said by library()
        }
        std::string error;
        auto plan = runs::makeGrindingPlan(*runs, settings, error);
        if (!plan) {
            sayFromWorker("打磨计划：" + error);
            return;
        }
        deliver([this, plan = std::make_shared<const runs::GrindingPlan>(std::move(*plan))] {
            emit planMade(plan);
        });
    });
}

void AnalysisWorkspace::write(const QString& what, Writer writer, Written done) {
    submit(what, [this, writer = std::move(writer), done = std::move(done)] {
        std::string error;
        const bool written = writer(error);
        deliver([done, written, error] { done(written, error); });
    });
}

void AnalysisWorkspace::clear() {
    pair_.reset();
    assessment_.reset();
    stored_.reset();
    comparison_.reset();
    history_.reset();
}

runs::StoredRun AnalysisWorkspace::withProfiles(const runs::StoredRun& stored,
                                                const PairResult& pair) {
    runs::StoredRun run = stored;
    for (runs::StoredRail& rail : run.rails) {
        if (const RailResult* result = pair.rail(rail.side)) {
            runs::keepProfile(*result, rail);
        }
    }
    return run;
}

runs::RunLibrary* AnalysisWorkspace::library() {
    const std::string& setting = librarySetting_.setting;
    if (library_ && setting == libraryFor_) {
        return library_.get();
    }
    library_.reset();
    std::string error;
    // A chLibrary longer than config.ini's texts reached the record cut:
    // refused, never used cut (it would name another library).
    if (const auto cut = runs::cutLibrarySetting(setting, librarySetting_.configPath)) {
        sayFromWorker(*cut);
        return nullptr;
    }
    const std::optional<runs::LibraryLocation> location =
        runs::libraryLocation(setting, librarySetting_.defaultFolder, error);
    if (!location) {
        sayFromWorker(error);
        return nullptr;
    }
    library_ = runs::RunLibrary::open(*location, error);
    if (!library_) {
        sayFromWorker(error);
        return nullptr;
    }
    libraryFor_ = setting;
    return library_.get();
}

void AnalysisWorkspace::traceOnWorker(const runs::StoredRun& run) {
    auto history = std::make_shared<PairHistory>();
    for (std::size_t band = 0; band < history->size(); ++band) {
        std::string error;
        std::optional<runs::SectionHistory> traced =
            runs::sectionHistory(*library_, run.line, run.startM, run.endM, band, error);
        if (!traced) {
            sayFromWorker(error);
            traced.emplace();
            traced->line = run.line;
            traced->band = band;
        }
        // Each stretch's growth, towards the limit the run was judged by.
        runs::forecastHistory(*traced, run.acceptance.limitMm[band]);
        (*history)[band] = std::move(*traced);
    }
    deliver([this, history = std::shared_ptr<const PairHistory>(history)] {
        history_ = history;
        emit historyTraced(history_);
    });
}

}  // namespace sundrel::analysis
