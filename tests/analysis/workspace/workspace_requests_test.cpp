// The analysis workspace's long work on its worker: requests answered in
// the order asked, none lost; the window's event loop turning meanwhile;
// a workspace closed while it stores lets the store finish.
#include "analysis/workspace/analysis_workspace.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <string>
#include <vector>

#include "runs/library_location.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace sundrel::analysis {
namespace {

class WorkspaceRequestsTest : public ::testing::Test {
protected:
    std::string recorded(const char* startTime, double lengthM = 250) {
        synth::RecordingPlan plan;
        plan.lengthM = lengthM;
        plan.startPositionM = 1000;
        plan.startTime = startTime;
        plan.lineName = "京沪线";
        plan.right.corrugations = {{450.0, 0.07}};
        return synth::writeRecordingPair(plan, scratch_.file(startTime)).leftPath;
    }
    AnalyseRequest request(const std::string& path) const {
        AnalyseRequest r;
        r.chosen = path;
        r.thresholds = {0.1, 0.1, 0.1, 0.1};
        r.acceptance = assessment::defaultAcceptanceSettings();
        r.library = {{}, scratch_.path().string(), {}};
        return r;
    }
    std::vector<runs::RunLibrary::RunSummary> storedRuns() const {
        std::string error;
        const auto location = runs::libraryLocation({}, scratch_.path().string(), error);
        auto library = runs::RunLibrary::open(*location, error);
        return library ? library->runs("京沪线", &error)
                       : std::vector<runs::RunLibrary::RunSummary>{};
    }

    sundrel::testing::ScratchFolder scratch_;
};

// Three pairs asked for at once: each is analysed, judged, stored and
// announced, in the order asked; the second and third are said to wait.
TEST_F(WorkspaceRequestsTest, RequestsWhileOneRunsWaitTheirTurnAndNoneIsLost) {
    const std::vector<std::string> paths = {recorded("20261001220000"), recorded("20261101220000"),
                                            recorded("20261201220000")};
    AnalysisWorkspace workspace;
    std::vector<std::string> analysed;
    std::vector<bool> busy;
    QStringList said;
    QObject::connect(&workspace, &AnalysisWorkspace::pairAnalysed,
                     [&](const std::shared_ptr<const PairResult>& pair) {
                         analysed.push_back(pair->files.chosen);
                     });
    QObject::connect(&workspace, &AnalysisWorkspace::busyChanged,
                     [&](bool now) { busy.push_back(now); });
    QObject::connect(&workspace, &AnalysisWorkspace::said,
                     [&](const QString& text) { said.append(text); });
    for (const std::string& path : paths) {
        workspace.analyse(request(path));
    }
    EXPECT_TRUE(workspace.busy());
    ASSERT_TRUE(workspace.waitUntilIdle());
    EXPECT_EQ(analysed, paths);
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << "busy once, from the first to the last";
    EXPECT_EQ(said.filter(QString::fromUtf8("已排队")).size(), 2) << said.join('\n').toStdString();
    EXPECT_EQ(storedRuns().size(), 3u);
    ASSERT_TRUE(workspace.storedRun());
    EXPECT_EQ(workspace.storedRun()->startTime, "20261201220000");
    ASSERT_TRUE(workspace.history());
    EXPECT_EQ((*workspace.history())[0].runs.size(), 3u) << "the last pair's history holds all";
}

// The window's event loop keeps turning while a long pair is analysed and
// stored: the work is on the worker.
TEST_F(WorkspaceRequestsTest, TheEventLoopTurnsWhileAPairIsAnalysedAndStored) {
    const std::string path = recorded("20261001220000", 3000);
    AnalysisWorkspace workspace;
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(1);
    int ticksWhenAnalysed = -1;
    QObject::connect(&workspace, &AnalysisWorkspace::pairAnalysed,
                     [&] { ticksWhenAnalysed = ticks; });
    workspace.analyse(request(path));
    ASSERT_TRUE(workspace.waitUntilIdle());
    EXPECT_GT(ticksWhenAnalysed, 2) << "the timer ticked while the engine ran";
    EXPECT_TRUE(workspace.pair() && workspace.assessment() && workspace.storedRun());
}

// Closing while a pair is being analysed and stored: the workspace waits
// for its store to end; what was asked after it is dropped, not half-done.
TEST_F(WorkspaceRequestsTest, ClosingWaitsForTheStoreInHand) {
    const std::string first = recorded("20261001220000", 1000);
    const std::string second = recorded("20261101220000");
    {
        AnalysisWorkspace workspace;
        bool begun = false;
        QObject::connect(&workspace, &AnalysisWorkspace::progress, [&] { begun = true; });
        workspace.analyse(request(first));
        // The worker has begun the first when the second is asked.
        while (!begun) {
            QCoreApplication::processEvents();
        }
        workspace.analyse(request(second));
    }
    const auto stored = storedRuns();
    ASSERT_GE(stored.size(), 1u) << "the store in hand finished";
    EXPECT_EQ(stored.front().startTime, "20261001220000");
}

}  // namespace
}  // namespace sundrel::analysis
