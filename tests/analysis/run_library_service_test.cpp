// The program's side of the run library, without the main window: pairs
// analysed, judged and stored by the workspace, the choice of 前后对比.
#include "analysis/ui/run_library_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "analysis/workspace/analysis_workspace.h"
#include "assessment/rail_assessment.h"
#include "core/profile_helpers.h"
#include "synth/recording_synth.h"
#include "test_support/fake_panel_context.h"
#include "test_support/scratch_folder.h"

namespace sundrel::analysis {
namespace {

class RunLibraryServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::copyText(fake_.settings.chFilePath, sizeof fake_.settings.chFilePath,
                       scratch_.path().string());
        // What the analysis panel puts on the status bar.
        QObject::connect(&workspace_, &AnalysisWorkspace::said,
                         [this](const QString& text) { fake_.status.showStatus(text, 15000); });
    }

    // A pair recorded at `startTime`, on the line 京沪线.
    std::string recorded(const char* startTime) {
        synth::RecordingPlan plan;
        plan.lengthM = 250;
        plan.startPositionM = 1000;
        plan.startTime = startTime;
        plan.lineName = "京沪线";
        plan.right.corrugations = {{450.0, 0.07}};
        return synth::writeRecordingPair(plan, scratch_.file(startTime)).leftPath;
    }
    // Analysed, judged and stored by the workspace, as opening it does.
    void analyse(const std::string& path, const assessment::AcceptanceSettings& settings) {
        AnalyseRequest request;
        request.chosen = path;
        request.thresholds = {0.1, 0.1, 0.1, 0.1};
        request.acceptance = settings;
        request.library = {fake_.settings.chLibrary, fake_.settings.chFilePath, fake_.configPath};
        workspace_.analyse(request);
        ASSERT_TRUE(workspace_.waitUntilIdle());
    }
    void judge(const std::string& path, const assessment::AcceptanceSettings& settings) {
        analyse(path, settings);
        ASSERT_TRUE(service_.current());
        ASSERT_NE(service_.current()->id, 0);
    }

    sundrel::testing::ScratchFolder scratch_;
    sundrel::testing::FakePanelContext fake_;
    AnalysisWorkspace workspace_;
    RunLibraryService service_{fake_.context, workspace_};
};

// Open a pair, change 验收设置, 确定: the pair is judged again, and 前后对比
// offers the line's earlier runs first, the newest of them first, then the
// later one; never the pair itself.
TEST_F(RunLibraryServiceTest, ComparisonOffersEarlierRunsFirstAndNeverThePairJudgedAgain) {
    const assessment::AcceptanceSettings usual = assessment::defaultAcceptanceSettings();
    judge(recorded("20261001220000"), usual);
    const std::int64_t oldest = service_.current()->id;
    judge(recorded("20270201220000"), usual);
    const std::int64_t later = service_.current()->id;
    judge(recorded("20261101220000"), usual);
    const std::int64_t newestEarlier = service_.current()->id;

    const std::string pair = recorded("20261210223000");
    judge(pair, usual);
    const std::int64_t itself = service_.current()->id;
    assessment::AcceptanceSettings strict = usual;
    strict.limitMm[2] = 0.1;
    judge(pair, strict);
    EXPECT_EQ(service_.current()->id, itself) << "judged again, the same run";

    std::vector<std::int64_t> offered;
    service_.setChooser([&](const std::vector<runs::RunLibrary::RunSummary>& candidates) {
        for (const auto& c : candidates) {
            offered.push_back(c.id);
        }
        return std::optional(RunLibraryService::Choice{candidates.front().id, {}});
    });
    service_.compareWithChoice();
    ASSERT_TRUE(workspace_.waitUntilIdle());
    EXPECT_EQ(offered, (std::vector<std::int64_t>{newestEarlier, oldest, later}));
    ASSERT_TRUE(service_.comparison());
    EXPECT_EQ(service_.comparison()->beforeStartTime, "20261101220000");
    EXPECT_EQ(service_.comparison()->afterStartTime, "20261210223000");
    // The stored run leaves its profiles to the pair shown; the comparison
    // aligns the pair's own.
    ASSERT_FALSE(service_.comparison()->rails.empty());
    for (const runs::RailComparison& rail : service_.comparison()->rails) {
        const RailResult* shown = workspace_.pair()->rail(rail.side);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(rail.after.profileMm, shown->profile.shown());
        EXPECT_FALSE(rail.before.profileMm.empty());
        EXPECT_TRUE(service_.current()->rail(rail.side)->profileMm.empty());
    }
}

// A library setting is shown on the status bar without its password,
// whether it names a library or not; a chLibrary longer than config.ini's
// texts hold is refused, not used cut.
TEST_F(RunLibraryServiceTest, TheStatusBarNeverShowsALibrarysPassword) {
    const std::string pair = recorded("20261210223000");
    const auto judgeUnder = [&](const std::string& setting) {
        core::copyText(fake_.settings.chLibrary, sizeof fake_.settings.chLibrary, setting);
        fake_.status.texts.clear();
        analyse(pair, assessment::defaultAcceptanceSettings());
        EXPECT_FALSE(fake_.status.texts.empty()) << setting;
        return fake_.status.texts.empty() ? std::string() : fake_.status.texts.back().toStdString();
    };
    for (const char* setting :
         {"mysql://crew:s3cret@depot/runs", "postgresql://crew:s3cret@127.0.0.1:1/runs",
          "postgresql://crew:s3cret@127.0.0.1:1/runs?nonsense=1"}) {
        const std::string said = judgeUnder(setting);
        EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
        EXPECT_NE(said.find("crew:***@"), std::string::npos) << said;
    }

    fake_.configPath = scratch_.file("config.ini");
    const std::string longer =
        "postgresql://crew:s3cret@depot.example:5432/corrugation_" + std::string(240, 'x');
    std::ofstream(fake_.configPath) << "[LIBRARY_PARA]\nchLibrary=" << longer << "\n";
    const std::string said = judgeUnder(longer.substr(0, 254));  // as the load leaves it
    EXPECT_NE(said.find("超过"), std::string::npos) << said;
    EXPECT_EQ(said.find("s3cret"), std::string::npos) << said;
    EXPECT_EQ(service_.current()->id, 0) << "not stored anywhere else";
}

}  // namespace
}  // namespace sundrel::analysis
