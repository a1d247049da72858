// The measurement panel with simulated boxes and a panel context of its own.
#include "acquisition/ui/measure_ctrl_dlg.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "boxsim/simulated_box.h"
#include "core/panel_registry.h"
#include "core/ribbon_ids.h"
#include "core/user_messages.h"
#include "test_support/fake_panel_context.h"
#include "test_support/scratch_folder.h"
#include "test_support/serve_events.h"

namespace sundrel::acquisition {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sundrel::testing::serveUntil;

// The real-time view's side of the protocol: counts what arrives.
class CountingView : public core::Panel {
public:
    // Every code is kept in arrival order, so tests can check that 5 comes first and that 7
    // arrives once. Only code 4 carries a byte count, and it is summed so a test can wait for data
    // to reach the view without asking the panel.
    void handlePanelMessage(const core::PanelMessage& message, std::intptr_t) override {
        codes.push_back(message.code);
        if (message.code == 4) {
            bytes += message.count;
        }
    }
    std::vector<std::uintptr_t> codes;
    std::size_t bytes = 0;
};

// The operator types an end km-post over whatever the box shows.
void typeEndPosition(CMeasureCtrlDlg& panel, const QString& text) {
    // Selecting first makes the typed text replace the position the panel wrote, instead of being
    // appended to it.
    panel.positionEdit()->selectAll();
    QTest::keyClicks(panel.positionEdit(), text);
}

class MeasureCtrlDlgTest : public ::testing::Test {
protected:
    // Warnings are routed into messages_ so tests can count them. The counting view takes the
    // real-time slot, and a config file maps COM1 and COM2 to the two simulated boxes. The ribbon
    // holds every value a start reads: the start km-post is 1000 m, and the tests treat the run
    // path as forward, since positions grow past 1000.
    void SetUp() override {
        core::setUserMessageSink([this](const core::UserMessage& m) { messages_.push_back(m); });
        fake_.registry.registerPanel(core::PanelSlot::RealTimeView, &view_);
        fake_.configPath = scratch_.file("config.ini");
        std::ofstream(fake_.configPath) << "[PORT_DEVICES]\nCOM1=" << left_.devicePath()
                                        << "\nCOM2=" << right_.devicePath() << "\n";
        auto& ribbon = fake_.ribbon.texts;
        ribbon[core::ID_COMBO_PORT_NO_LEFT] = "COM1";
        ribbon[core::ID_COMBO_PORT_NO_RIGHT] = "COM2";
        ribbon[core::IDC_COMBO_RATE] = "115200";
        ribbon[core::ID_COMBO_CRC] = "NONE";
        ribbon[core::IDC_COMBO_DATA_BITS] = "8";
        ribbon[core::ID_COMBO_STOP_BIT] = "1";
        ribbon[core::ID_COMBO_RUN_PATH] = QString::fromUtf8("前进");
        ribbon[core::ID_EDIT_KM_POS] = "1000";
        ribbon[core::ID_FILE_PATH] = QString::fromStdString(scratch_.path().string());
        ribbon[core::ID_LINE_NAME] = QString::fromUtf8("京沪线");
        fake_.settings.nCollectionCommand = 80;
        // 1200 bytes is 100 frames of 12 bytes. The leftEddy[1] slope of 0.0001 is checked later
        // in the recordings' trailers.
        fake_.settings.nDataBytesTrigger = 1200;
        fake_.settings.dEncoder = 0.02;
        fake_.settings.leftEddy[1] = {0.0001, 0.5};
    }
    // Clears the sink so messages sent after a test cannot reach a fixture that has been
    // destroyed.
    void TearDown() override { core::setUserMessageSink({}); }

    // 960 frames per second is what lineFrameCapacity gives for the ribbon's 115200 8N1 port, so
    // the boxes send no faster than the line could carry.
    static boxsim::BoxOptions box(recording::RailSide side) {
        boxsim::BoxOptions options;
        options.side = side;
        options.rateFps = 960;
        options.track.lengthM = 50;
        return options;
    }

    // Lists only the .raw files in the scratch folder. Directory order is unspecified, so tests
    // compare counts or search names and never rely on position.
    std::vector<fs::path> recordings() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(scratch_.path())) {
            if (entry.path().extension() == ".raw") {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    sundrel::testing::ScratchFolder scratch_;
    boxsim::SimulatedBox left_{box(recording::RailSide::Left)};
    boxsim::SimulatedBox right_{box(recording::RailSide::Right)};
    sundrel::testing::FakePanelContext fake_;
    CountingView view_;
    std::vector<core::UserMessage> messages_;
};

// Walks one two-rail run through every panel state: idle buttons, start, live position, pause and
// continue, a rejected end km-post, an accepted one, then the stop's status, the new distance per
// frame and both recordings.
TEST_F(MeasureCtrlDlgTest, ARunOfBothRailsFromStartThroughPauseToStop) {
    CMeasureCtrlDlg panel(fake_.context);
    fake_.registry.registerPanel(core::PanelSlot::MeasureControl, &panel);  // code 6 comes here
    EXPECT_EQ(panel.positionEdit()->text(), "0km+0m");
    EXPECT_TRUE(panel.startButton()->isEnabled());
    EXPECT_FALSE(panel.stopButton()->isEnabled());

    panel.start();
    ASSERT_TRUE(panel.isRunning());
    EXPECT_EQ(view_.codes.front(), 5u);  // the view prepares a new run first
    EXPECT_FALSE(panel.startButton()->isEnabled());
    // Progress is 50 while running and 100 after the stop.
    EXPECT_EQ(fake_.status.progress, std::vector<int>{50});
    ASSERT_EQ(fake_.status.texts.size(), 1u);
    EXPECT_TRUE(fake_.status.texts[0].startsWith(QString::fromUtf8("正在采集。左侧保存文件：")));
    // The ribbon texts COM1 and COM2 are stored as port numbers 1 and 2.
    EXPECT_EQ(std::int32_t{fake_.settings.nPortLeft}, 1);
    EXPECT_EQ(std::int32_t{fake_.settings.nPortRight}, 2);
    EXPECT_EQ(std::string(fake_.settings.chLineName), "京沪线");

    // The km-post position follows the left rail's deliveries.
    ASSERT_TRUE(serveUntil([&] { return panel.positionEdit()->text() != "0km+0m"; }));
    // serveUntil pumps events until the position leaves its idle text. Since the start is 1000 m
    // on a forward run, it reads "1+…".
    EXPECT_TRUE(panel.positionEdit()->text().startsWith("1+"))
        << panel.positionEdit()->text().toStdString();

    // Pausing turns the button into 继续 and disables stop. Continuing turns it back to 暂停 and
    // enables stop again.
    panel.pauseOrContinue();
    EXPECT_EQ(panel.pauseButton()->text(), QString::fromUtf8("继续"));
    EXPECT_FALSE(panel.stopButton()->isEnabled());
    panel.pauseOrContinue();
    EXPECT_EQ(panel.pauseButton()->text(), QString::fromUtf8("暂停"));
    EXPECT_TRUE(panel.stopButton()->isEnabled());

    // 60 m and more at 0.1 m per frame.
    fake_.settings.dEncoder = 0.1;
    // 7200 bytes is 600 frames, which is 60 m at 0.1 m per frame.
    ASSERT_TRUE(serveUntil([&] { return panel.leftChannel().dataByteCount() > 7200; }));
    typeEndPosition(panel, "0+500");  // behind the start: rejected, the run goes on
    // 0+500 is 500 m, behind the 1000 m start on a forward run. The stop raises exactly one
    // warning and the run stays live.
    panel.stop();
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, QString::fromUtf8("公里标输入错误！请重新输入..."));
    EXPECT_TRUE(panel.isRunning());

    // The end position the frames so far reach; the stop adds a few more.
    const double travelled = std::floor(panel.leftChannel().dataByteCount() / 12 * 0.1);
    typeEndPosition(panel, QString("1+%1").arg(travelled));
    panel.stop();
    EXPECT_FALSE(panel.isRunning());
    // The view is told the run ended (a batch under way may still follow it).
    EXPECT_EQ(std::count(view_.codes.begin(), view_.codes.end(), 7u), 1);
    EXPECT_TRUE(
        fake_.status.texts.back().startsWith(QString::fromUtf8("结束采集！每帧距离 0.100000 → ")))
        << fake_.status.texts.back().toStdString();
    EXPECT_EQ(fake_.status.progress.back(), 100);
    EXPECT_TRUE(panel.startButton()->isEnabled());
    // A sound run within 10 % of the value in force measures the distance per frame.
    const double frames = panel.leftChannel().record().dataByteCount / 12;
    EXPECT_DOUBLE_EQ(double{fake_.settings.dEncoder}, travelled / frames);

    // One recording per rail. Each trailer is the last sizeof(RawFileHeader) bytes, and its
    // position and calibration are those of the whole run.
    const auto files = recordings();
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        recording::RawFileHeader trailer{};
        std::ifstream in(file, std::ios::binary);
        in.seekg(-static_cast<std::streamoff>(sizeof trailer), std::ios::end);
        in.read(reinterpret_cast<char*>(&trailer), sizeof trailer);
        const double position = trailer.position;
        const double slope = trailer.leftEddy[1].slope;
        EXPECT_EQ(position, 1000 + travelled);
        EXPECT_EQ(slope, 0.0001) << "the calibration in force at the start";
        // A header-sized block at each end with the data between them.
        EXPECT_EQ(fs::file_size(file), 2 * sizeof trailer + trailer.dataByteCount);
    }
}

// The box shows the position the panel computed, whole metres and a batch
// behind; read back as an end km-post it would shrink the distance per frame
// with every run. Typed text is the operator's and stays; emptied, the box
// follows the run again, and a stop without a typed end keeps the distance
// per frame, the trailers holding where each rail's frames reach. One run:
// the boxes are not restarted within the test.
TEST_F(MeasureCtrlDlgTest, AStopWithoutATypedEndKeepsTheDistancePerFrame) {
    CMeasureCtrlDlg panel(fake_.context);
    fake_.registry.registerPanel(core::PanelSlot::MeasureControl, &panel);
    fake_.settings.dEncoder = 0.1;
    panel.start();
    // 2400 bytes is 200 frames, about 20 m at 0.1.
    ASSERT_TRUE(serveUntil([&] { return panel.leftChannel().dataByteCount() > 2400; }));

    // Once typed, the running position no longer overwrites the operator's text.
    typeEndPosition(panel, "1+1");
    // Waiting another 200 frames after typing gives the running position many chances to overwrite
    // the text, had it been allowed to.
    const std::uint32_t typedAt = panel.leftChannel().dataByteCount();
    ASSERT_TRUE(serveUntil([&] { return panel.leftChannel().dataByteCount() > typedAt + 2400; }));
    EXPECT_EQ(panel.positionEdit()->text(), "1+1");

    panel.positionEdit()->selectAll();
    // Deleting the selection leaves the box empty, which hands it back to the running position.
    QTest::keyClick(panel.positionEdit(), Qt::Key_Backspace);
    ASSERT_TRUE(serveUntil([&] {
        const QString text = panel.positionEdit()->text();
        return text.startsWith("1+") && text != "1+1";
    })) << "an emptied box follows the run again";
    ASSERT_TRUE(serveUntil([&] { return panel.leftChannel().dataByteCount() > 7200; }));
    panel.stop();
    EXPECT_FALSE(panel.isRunning());
    // Compared exactly: with no end typed, the value is not recomputed at all.
    EXPECT_EQ(double{fake_.settings.dEncoder}, 0.1);
    EXPECT_TRUE(fake_.status.texts.back().contains(QString::fromUtf8("未输入结束公里标")))
        << fake_.status.texts.back().toStdString();
    const auto files = recordings();
    ASSERT_EQ(files.size(), 2u);
    for (const fs::path& file : files) {
        recording::RawFileHeader trailer{};
        std::ifstream in(file, std::ios::binary);
        in.seekg(-static_cast<std::streamoff>(sizeof trailer), std::ios::end);
        in.read(reinterpret_cast<char*>(&trailer), sizeof trailer);
        const double position = trailer.position;
        // Each rail's trailer uses its own whole-frame count. For example, 7224 bytes gives 602
        // frames and a position of 1060.2.
        EXPECT_DOUBLE_EQ(position, 1000 + (trailer.dataByteCount / 12) * 0.1) << file;
    }
}

// A stop with nothing running leaves no files and no status text. Code 3 starts a run as start()
// does, and code 7 stops it even while paused.
TEST_F(MeasureCtrlDlgTest, RibbonCodesStartAndStopAndAStopWithoutARunChangesNothing) {
    CMeasureCtrlDlg panel(fake_.context);
    const core::PanelMessage stop{7, 0, 0, 0};
    panel.handlePanelMessage(stop, 0);
    EXPECT_TRUE(recordings().empty());
    EXPECT_TRUE(fake_.status.texts.empty());

    panel.handlePanelMessage({3, 0, 0, 0}, 0);
    ASSERT_TRUE(panel.isRunning());
    panel.start();  // a start while running does nothing
    // The view's byte total passes 2400, that is 200 frames, only once code-4 batches have
    // arrived.
    ASSERT_TRUE(serveUntil([&] { return view_.bytes > 2400; }));
    panel.pauseOrContinue();  // the ribbon's stop also ends a paused run
    typeEndPosition(panel, "1+5");
    panel.handlePanelMessage(stop, 0);
    EXPECT_FALSE(panel.isRunning());
    EXPECT_EQ(recordings().size(), 2u);
    // measuredMetresPerFrame needs more than 50 m, so the 0.02 set in SetUp survives.
    EXPECT_EQ(double{fake_.settings.dEncoder}, 0.02) << "5 m is too short to measure";
}

TEST_F(MeasureCtrlDlgTest, FailedStartsSayWhyAndTheLeftRailMayRecordAlone) {
    CMeasureCtrlDlg panel(fake_.context);
    fake_.ribbon.texts[core::ID_COMBO_PORT_NO_LEFT] = "";  // port 0
    // An empty port text parses as port 0, so the start is refused before any file is created.
    panel.start();
    EXPECT_FALSE(panel.isRunning());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_EQ(messages_[0].text, "Port number is invalid or port is not opened in advance");
    EXPECT_TRUE(recordings().empty());

    fake_.ribbon.texts[core::ID_COMBO_PORT_NO_LEFT] = "COM1";
    fake_.ribbon.texts[core::ID_COMBO_PORT_NO_RIGHT] = "COM9";  // nothing there
    // The right port has no device in the config file. That costs a warning, but the left rail
    // still records, and the single file carries the _left name.
    panel.start();
    ASSERT_TRUE(panel.isRunning());
    EXPECT_EQ(messages_.size(), 2u);
    typeEndPosition(panel, "1+0");
    panel.stop();
    ASSERT_EQ(recordings().size(), 1u);
    EXPECT_NE(recordings()[0].string().find("_left.raw"), std::string::npos);
}

// Names typed on the ribbon become file names in the scratch folder. Reusing them for a second
// run, or giving both rails one name, is refused before any command reaches a box, and the path is
// named in both the warning and the status bar.
TEST_F(MeasureCtrlDlgTest, ASecondRunWithTheTypedNamesLeftOnTheRibbonIsRefused) {
    CMeasureCtrlDlg panel(fake_.context);
    fake_.ribbon.texts[core::ID_EDIT_FILE_NAME_LEFT] = "night_left.raw";
    fake_.ribbon.texts[core::ID_EDIT_FILE_NAME_RIGHT] = "night_right.raw";
    panel.start();
    ASSERT_TRUE(serveUntil([&] { return view_.bytes > 2400; }));
    typeEndPosition(panel, "1+1");
    panel.stop();
    const auto size = fs::file_size(scratch_.file("night_left.raw"));

    panel.start();
    EXPECT_FALSE(panel.isRunning());
    const QString path = QString::fromStdString(scratch_.file("night_left.raw"));
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(messages_[0].text.contains(path)) << messages_[0].text.toStdString();
    EXPECT_TRUE(fake_.status.texts.back().contains(path));
    EXPECT_EQ(fs::file_size(scratch_.file("night_left.raw")), size) << "the first run is kept";
    EXPECT_EQ(left_.counters().startCommands, 1u) << "nothing was sent to the box";

    fake_.ribbon.texts[core::ID_EDIT_FILE_NAME_LEFT] = "both.raw";  // one file for two rails
    fake_.ribbon.texts[core::ID_EDIT_FILE_NAME_RIGHT] = "both.raw";
    panel.start();
    EXPECT_FALSE(panel.isRunning());
    EXPECT_FALSE(fs::exists(scratch_.file("both.raw")));
    EXPECT_TRUE(messages_.back().text.contains(QString::fromStdString(scratch_.file("both.raw"))));
}

TEST_F(MeasureCtrlDlgTest, AMistypedEndPositionLeavesTheDistancePerFrameAndSaysWhy) {
    CMeasureCtrlDlg panel(fake_.context);
    fake_.settings.dEncoder = 0.1;
    panel.start();
    ASSERT_TRUE(serveUntil([&] { return panel.leftChannel().dataByteCount() > 7200; }));
    // 12000 m over roughly 600 frames would be about 18 m per frame, far from 0.1, so the value is
    // kept and the status asks for the end km-post to be checked.
    typeEndPosition(panel, "12+000");  // for 1+060 or so
    panel.stop();
    EXPECT_FALSE(panel.isRunning());
    EXPECT_EQ(double{fake_.settings.dEncoder}, 0.1);
    EXPECT_TRUE(fake_.status.texts.back().startsWith(QString::fromUtf8("结束采集！")));
    EXPECT_TRUE(fake_.status.texts.back().contains(QString::fromUtf8("请核对结束公里标")))
        << fake_.status.texts.back().toStdString();
}

// The sink pumps events for 300 ms, as a modal warning would, while the left box keeps delivering.
// The view must still see code 5 before any left data.
TEST_F(MeasureCtrlDlgTest, WithTheRightBoxAbsentNoLeftBatchReachesTheViewBeforeItIsCleared) {
    // A warning box runs its own event loop while the left worker records.
    core::setUserMessageSink([this](const core::UserMessage& m) {
        messages_.push_back(m);
        sundrel::testing::serveFor(300ms);
    });
    CMeasureCtrlDlg panel(fake_.context);
    fake_.ribbon.texts[core::ID_COMBO_PORT_NO_RIGHT] = "COM9";
    panel.start();
    ASSERT_TRUE(panel.isRunning());
    ASSERT_EQ(messages_.size(), 1u);
    ASSERT_FALSE(view_.codes.empty());
    EXPECT_EQ(view_.codes.front(), 5u) << "the view is cleared before the run's first batch";
    typeEndPosition(panel, "1+0");
    panel.stop();
}

}  // namespace
}  // namespace sundrel::acquisition
