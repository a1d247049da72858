// The analysis workspace in the main window, through the real engine on
// small synthetic recordings.
#include <gtest/gtest.h>

#include <QPushButton>

#include <unistd.h>
#include "test_support/scratch_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <filesystem>
#include <fstream>
#include <memory>

#include "analysis/acceptance_record.h"
#include "analysis/ui/acceptance_dlg.h"
#include "analysis/ui/analyse_ctrl_dlg.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/compare_dlg.h"
#include "analysis/ui/detail_report.h"
#include "analysis/ui/grinding_dialogs.h"
#include "analysis/ui/history_dlg.h"
#include "analysis/ui/run_library_service.h"
#include "analysis/ui/spectrum_dlg.h"
#include "analysis/ui/waveform_view.h"
#include "app/ui/main_frame.h"
#include "app/ui/ribbon_bar.h"
#include "app/ui/status_bar.h"
#include "chainage/chainage_table.h"
#include "core/panel_registry.h"
#include "core/profile_helpers.h"
#include "core/ribbon_ids.h"
#include "core/user_messages.h"
#include "platform/xlsx_book.h"
#include "platform/xlsx_sheet.h"
#include "report/detail_table.h"
#include "synth/recording_synth.h"
#include "widgets/chart_axis.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_line_serie.h"
#include "widgets/property_grid.h"

namespace sundrel::analysis {
namespace {

namespace fs = std::filesystem;
using report::DetailTable;

// Fixture that builds the whole main window in a scratch folder with a real analysis engine, fixed
// band thresholds and a synthetic left and right recording pair, and records every user message
// instead of showing it.
class AnalysisWorkspaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The copied template sits under Demo in the working folder; SUNDREL_SOURCE_TEMPLATE is a
        // path supplied to the build.
        fs::create_directories(folder_ / "Demo");
        fs::copy_file(SUNDREL_SOURCE_TEMPLATE, folder_ / "Demo" / "report.xlsx");
        previous_ = fs::current_path();
        // The working folder becomes the scratch folder, so relative outputs such as Report/ and
        // runs.sqlite land there and are checked there by the tests.
        fs::current_path(folder_);
        // Redirects the user-scope settings into the scratch folder so this run neither reads nor
        // changes the real user's stored settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QString::fromStdString((folder_ / "user").string()));
        // Every user message is collected into messages_ instead of being shown; the sink holds
        // this fixture, so TearDown must clear it.
        core::setUserMessageSink(
            [this](const core::UserMessage& m) { messages_.push_back(m.text); });
        // The messenger is created before the frame and outlives it, since the frame is built on a
        // reference to it.
        messenger_ = std::make_unique<core::PanelMessenger>(registry_);
        frame_ = std::make_unique<app::CMainFrame>(*messenger_, (folder_ / "config.ini").string());
        // The frame's constructor reports the absent config.ini; clearing here lets each test
        // expect an empty messages_ for its own steps.
        messages_.clear();  // the missing config.ini
        // The frame registers its panels while being constructed, so both lookups only succeed
        // after it exists; the casts yield null if a slot holds another type.
        panel_ = dynamic_cast<CAnalyseCtrlDlg*>(registry_.lookup(core::PanelSlot::AnalysisControl));
        report_ = dynamic_cast<CCDetailReport*>(registry_.lookup(core::PanelSlot::DetailedReport));
        // All four band thresholds are typed into the ribbon as 0.1, and the analysis reads them
        // from there; OpeningARecordingAnalysesBothRails checks that the 30-100 value reached the
        // settings.
        for (int id : {core::ID_THRESHOLD_30_100, core::ID_THRESHOLD_100_300,
                       core::ID_THRESHOLD_300_1000, core::ID_THRESHOLD_1000_3000}) {
            frame_->ribbon()->setText(id, "0.1");
        }
        // 250 m from the 1000 m position: three report sections, K1+0 to K1+100, K1+100 to K1+200
        // and K1+200 to K1+250.
        synth::RecordingPlan plan;
        plan.lengthM = 250;
        plan.startPositionM = 1000;
        plan.startTime = "20261210223000";
        plan.lineName = "京沪线";
        // Only the right rail has corrugation, one of 450 mm wavelength and 0.07 mm amplitude, so
        // the left rail stays quiet in the 300-1000 mm band.
        plan.right.corrugations = {{450.0, 0.07}};
        fs::create_directories(folder_ / "runs");
        pair_ = synth::writeRecordingPair(plan, (folder_ / "runs").string());
        // Answers every offer to join pieces with joinOffered_, false unless a test sets it, and
        // keeps the list of pieces offered.
        panel_->setJoinOffer([this](const std::vector<std::string>& pieces) {
            offered_ = pieces;
            return joinOffered_;
        });
    }
    void TearDown() override {
        // The frame goes first, while the message sink, the working folder and the messenger still
        // exist.
        frame_.reset();
        // The global sink holds this fixture, so it is emptied before the fixture is destroyed and
        // cannot reach a later test.
        core::setUserMessageSink({});
        fs::current_path(previous_);
    }

    // Declared before folder_, whose initializer reads scratch_'s path.
    sundrel::testing::ScratchFolder scratch_;
    fs::path folder_ = scratch_.path();
    fs::path previous_;
    std::vector<QString> messages_;
    core::PanelRegistry registry_;
    std::unique_ptr<core::PanelMessenger> messenger_;
    std::unique_ptr<app::CMainFrame> frame_;
    CAnalyseCtrlDlg* panel_ = nullptr;
    CCDetailReport* report_ = nullptr;
    synth::RecordingPair pair_;
    std::vector<std::string> offered_;  // the pieces the last join offer named
    bool joinOffered_ = false;          // its answer
};

TEST_F(AnalysisWorkspaceTest, OpeningARecordingAnalysesBothRails) {
    ASSERT_NE(panel_, nullptr);
    ASSERT_NE(report_, nullptr);
    // Before any analysis the information pane shows a row of asterisks as its placeholder.
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("线路名称")), "******");
    panel_->setFileChooser([this] { return QString::fromStdString(pair_.rightPath); });
    // OpenFile carries no data; the panel asks its file chooser, here returning the right-rail
    // path, and then finds the left rail beside it.
    const core::PanelMessage open{static_cast<std::uintptr_t>(core::PanelCode::OpenFile), 0, 0, 0};
    messenger_->send(core::PanelSlot::AnalysisControl, open);
    // The analysis runs on a worker; waitForAnalysis blocks until it is done and reports whether
    // it finished in time.
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_TRUE(messages_.empty());
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString(pair_.rightPath));
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("线路名称")), QString::fromUtf8("京沪线"));
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("运行方向")), QString::fromUtf8("前进"));
    // Start and end from the plan: 1000 m is 1km+0m, and 1000 + 250 m is 1km+250m.
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "1km+0m--->1km+250m");
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("采集时间")), "2026-12-10 22:30:00");
    // The chosen (right) file first: it made the rows; then the left one.
    const DetailTable& table = report_->table();
    // Three 100 m sections, each with one row per rail, plus three further rows: 2 * 3 + 3 = 9.
    ASSERT_EQ(table.rowCount(), 2 * 3 + 3);
    EXPECT_EQ(table.text(2, 0), "1+0-->1+100");
    // Column 8 is the 300-1000 mm band's exceed ratio; row 2 is the left rail of the first section
    // and row 3 the right rail of it.
    EXPECT_EQ(table.text(2, 8), "0.00%");  // left, 300-1000 mm: quiet
    EXPECT_NE(table.text(3, 8), "0.00%");  // right: the 450 mm corrugation exceeds
    EXPECT_EQ(report_->grid()->rowCount(), 9);
    // The 0.1 typed into the ribbon in SetUp has reached the frame's settings record.
    EXPECT_DOUBLE_EQ(double{frame_->settings().dTh30_100}, 0.1);
}

// The counterpart is looked for beside the chosen file, whatever the folders
// are called; the scratch folder itself has "_" and "." in its name.
// The panel keeps the pair's results as data: what the views drew and the
// table shows is exactly what it collected, and the views draw the very
// arrays the result holds (kept as floats for display), not copies.
TEST_F(AnalysisWorkspaceTest, ThePairsResultsAreWhatTheViewsReceived) {
    // Starts from the left-rail file here; the pair is found either way.
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    ASSERT_TRUE(panel_->lastPair());
    const PairResult& pair = *panel_->lastPair();
    // Maps each waveform view slot to the result array it should draw, with band -1 meaning the
    // raw profile instead of a band.
    const struct {
        core::PanelSlot view;
        int band;  // -1: the profile
    } views[] = {{core::PanelSlot::RawWaveformView, -1},
                 {core::PanelSlot::Band30To100View, 0},
                 {core::PanelSlot::Band100To300View, 1},
                 {core::PanelSlot::Band300To1000View, 2},
                 {core::PanelSlot::Band1000To3000View, 3}};
    for (const auto& v : views) {
        auto* view = dynamic_cast<WaveformView*>(registry_.lookup(v.view));
        ASSERT_NE(view, nullptr);
        for (const recording::RailSide side :
             {recording::RailSide::Left, recording::RailSide::Right}) {
            const RailResult* rail = pair.rail(side);
            ASSERT_NE(rail, nullptr);
            const RailArray& values =
                v.band < 0 ? rail->profile : rail->bands[static_cast<std::size_t>(v.band)];
            const widgets::CChartLineSerie* curve =
                side == recording::RailSide::Left ? view->leftCurve() : view->rightCurve();
            // sharesPoints means the curve draws from the result's own storage rather than holding
            // a copy.
            EXPECT_TRUE(curve->sharesPoints()) << v.band;
            EXPECT_TRUE(values.narrowed()) << v.band;
            const auto points = curve->points();
            ASSERT_EQ(points.size(), values.size()) << v.band;
            // Same address as the result's float array: the curve's y values are that array, not a
            // copy of it.
            EXPECT_EQ(points.yFloatAddress(0), values.shown().data()) << v.band;
            // Compares every 997th point, which samples the whole length of a run without checking
            // each point.
            for (std::size_t i = 0; i < points.size(); i += 997) {
                EXPECT_EQ(points[i].X, rail->distances[i]);
                EXPECT_EQ(points[i].Y, values[i]);
            }
        }
    }
    // Rebuilds the table from the kept pair outside the panel; every cell's text and failing flag
    // must equal what the report shows.
    const DetailTable collected = report::detailTable(pair);
    ASSERT_EQ(collected.rowCount(), report_->table().rowCount());
    for (int row = 0; row < collected.rowCount(); ++row) {
        for (int column = 0; column < DetailTable::kColumns; ++column) {
            EXPECT_EQ(collected.text(row, column), report_->table().text(row, column));
            EXPECT_EQ(collected.failing(row, column), report_->table().failing(row, column));
        }
    }
}

// The right rail's 450 mm corrugation of 0.07 mm (0.14 mm peak-to-peak)
// exceeds the 300-1000 mm band's acceptance limit of 0.15 mm only where
// it is the largest; with a limit of 0.1 mm it exceeds along the run.
TEST_F(AnalysisWorkspaceTest, TheAcceptanceAndSpectrumPagesShowThePairAndFollowTheSettings) {
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    ASSERT_TRUE(panel_->lastAssessment());
    auto* acceptance =
        dynamic_cast<CAcceptanceDlg*>(registry_.lookup(core::PanelSlot::AcceptanceView));
    auto* spectrum = dynamic_cast<CSpectrumDlg*>(registry_.lookup(core::PanelSlot::SpectrumView));
    ASSERT_TRUE(acceptance != nullptr && spectrum != nullptr);
    // Rows are rail-major with four bands per rail: row = rail * 4 + band, so row 6 is the right
    // rail's 300-1000 mm and row 7 its 1000-3000 mm.
    QTableWidget* grid = acceptance->acceptanceGrid();
    ASSERT_EQ(grid->rowCount(), 8);  // two rails, four bands
    EXPECT_EQ(grid->item(0, 0)->text(), QString::fromUtf8("左轨"));
    EXPECT_EQ(grid->item(7, 6)->text(), QString::fromUtf8("未评判")) << "1000-3000 mm";
    // The range chooser offers the whole run plus each of its three 100 m sections.
    EXPECT_EQ(acceptance->rangeChooser()->count(), 1 + 3) << "the run and three sections";
    EXPECT_GT(spectrum->leftBars()->pointCount(), 10u);
    EXPECT_GT(spectrum->rightBars()->pointCount(), 10u);

    // Held to compare against after the settings change, and to show that a new assessment object
    // replaces it.
    const std::shared_ptr<const assessment::PairAssessment> first = panel_->lastAssessment();
    assessment::AcceptanceSettings strict = acceptanceSettingsOf(frame_->settings());
    // Index 2 is the 300-1000 mm band; lowering its limit to 0.1 mm makes the right rail's
    // corrugation fail along the run.
    strict.limitMm[2] = 0.1;
    // The editor ignores the current settings and returns the stricter ones, as if typed into the
    // dialog.
    panel_->setAcceptanceEditor([&](const assessment::AcceptanceSettings&) { return strict; });
    // EditAcceptance makes the panel call its acceptance editor, store the result in the settings
    // and judge the pair again on the worker.
    messenger_->send(core::PanelSlot::AnalysisControl,
                     {static_cast<std::uintptr_t>(core::PanelCode::EditAcceptance), 0, 0, 0});
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_EQ(double{frame_->settings().dAccLimit300_1000}, 0.1);
    // Judged again from the floats shown, the spectrum stays the one of the
    // engine's values.
    ASSERT_NE(panel_->lastAssessment(), first);
    // Same number of rails; the loop then compares each rail's run spectrum level with the first
    // assessment's.
    ASSERT_EQ(panel_->lastAssessment()->rails.size(), first->rails.size());
    for (std::size_t r = 0; r < first->rails.size(); ++r) {
        EXPECT_EQ(panel_->lastAssessment()->rails[r].spectrum.run.levelDb,
                  first->rails[r].spectrum.run.levelDb);
    }
    // Row 6 (right rail, band 2) now fails under the 0.1 mm limit.
    EXPECT_EQ(grid->item(6, 6)->text(), QString::fromUtf8("不合格")) << "right, 300-1000 mm";
    QTableWidget* stretches = acceptance->stretchGrid();
    // At least one failing stretch, and its first row names the rail and the band.
    ASSERT_GE(stretches->rowCount(), 1);
    EXPECT_EQ(stretches->item(0, 0)->text(), QString::fromUtf8("右轨"));
    EXPECT_EQ(stretches->item(0, 1)->text(), QString::fromUtf8("300-1000mm"));

    // A stretch clicked shows on its band's waveform.
    auto* page = dynamic_cast<CAnalyseDlg*>(registry_.lookup(core::PanelSlot::AnalysisContainer));
    // Showing stretch 0 brings its band's waveform tab to the front and moves the bottom axis onto
    // the stretch.
    acceptance->showStretch(0);
    EXPECT_EQ(page->tabs()->currentWidget(), page->view(core::PanelSlot::Band300To1000View));
    // Column 4 holds the stretch's start distance, which the shown range must contain.
    const double start = stretches->item(0, 4)->text().toDouble();
    const auto shown = dynamic_cast<WaveformView*>(page->view(core::PanelSlot::Band300To1000View))
                           ->chart()
                           ->axis(widgets::ChartAxisSlot::Bottom)
                           ->range();
    EXPECT_LE(shown.minimum, start);
    EXPECT_GE(shown.maximum, start);

    // An editor returning nullopt stands for a cancelled dialog.
    panel_->setAcceptanceEditor([](const assessment::AcceptanceSettings&) { return std::nullopt; });
    panel_->editAcceptance();  // cancelled: nothing changes
    EXPECT_EQ(double{frame_->settings().dAccLimit300_1000}, 0.1);
}

// Every judged pair goes into the run library of the storage folder; two
// runs of the line compare section by section and trace a history.
TEST_F(AnalysisWorkspaceTest, PairsAreKeptComparedAndTracedInTheRunLibrary) {
    // The same rough track twice: with 450 mm corrugation on the right rail,
    // then a month later with the corrugation ground away.
    synth::RecordingPlan before;
    // Both plans are equal but for the start time and the right rail's corrugation, so any change
    // the comparison finds comes from the corrugation alone.
    before.lengthM = 250;
    before.startPositionM = 1000;
    before.startTime = "20261210223000";
    before.lineName = "京沪线";
    // A light roughness on both rails, the same in both runs.
    before.left.roughnessMm = before.right.roughnessMm = 0.01;
    before.right.corrugations = {{450.0, 0.07}};
    synth::RecordingPlan after = before;
    after.startTime = "20270110223000";
    after.right.corrugations.clear();
    // Separate folders keep the two pairs apart, as each pair is found beside the chosen file.
    fs::create_directories(folder_ / "before");
    fs::create_directories(folder_ / "after");
    const auto earlier = synth::writeRecordingPair(before, (folder_ / "before").string());
    const auto later = synth::writeRecordingPair(after, (folder_ / "after").string());

    panel_->analyseFile(QString::fromStdString(earlier.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    RunLibraryService* service = panel_->runLibrary();
    ASSERT_NE(service, nullptr);
    ASSERT_TRUE(service->current());
    // A stored run has a non-zero id; 0 marks a run not stored.
    const std::int64_t first = service->current()->id;
    EXPECT_NE(first, 0);
    // With no storage folder in the settings the library file is created in the working folder.
    EXPECT_TRUE(fs::exists(folder_ / "runs.sqlite")) << "the working folder: no storage folder set";
    panel_->analyseFile(QString::fromStdString(later.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    ASSERT_NE(service->current()->id, 0);
    // The second run is stored as a run of its own, with a new id.
    ASSERT_NE(service->current()->id, first);

    std::vector<std::int64_t> offered;
    // Records the ids offered as comparison partners and always chooses the first run.
    service->setChooser([&](const std::vector<runs::RunLibrary::RunSummary>& candidates) {
        for (const auto& c : candidates) {
            offered.push_back(c.id);
        }
        return std::optional(RunLibraryService::Choice{first, {}});
    });
    frame_->onCommand(core::ID_BTN_COMPARE_RUNS);
    EXPECT_TRUE(panel_->waitForAnalysis());
    // Only the earlier run is offered: the current run itself is left out of the candidates.
    EXPECT_EQ(offered, std::vector<std::int64_t>{first}) << "the line's other runs";
    auto* compare = dynamic_cast<CCompareDlg*>(registry_.lookup(core::PanelSlot::CompareView));
    ASSERT_NE(compare, nullptr);
    auto* page = dynamic_cast<CAnalyseDlg*>(registry_.lookup(core::PanelSlot::AnalysisContainer));
    EXPECT_EQ(page->tabs()->currentWidget(), compare);
    // Three sections for the 250 m run.
    ASSERT_EQ(compare->sectionGrid()->rowCount(), 3);
    // Index 1 picks the right rail and index 2 the 300-1000 mm band, where the corrugation was.
    compare->railChooser()->setCurrentIndex(1);  // right
    compare->bandChooser()->setCurrentIndex(2);  // 300-1000 mm
    // Column 1 is compared with 0 within 0.05: both runs start at the same km-post, so no shift is
    // needed to align them.
    EXPECT_NEAR(compare->sectionGrid()->item(0, 1)->text().toDouble(), 0, 0.05)
        << "aligned where the km-posts say";
    QString row;
    for (int c = 0; c < 8; ++c) {
        row += compare->sectionGrid()->item(0, c)->text() + " | ";
    }
    // Column 4 holds the change between the runs; with the 0.14 mm peak-to-peak corrugation gone
    // it must be below -0.1. The whole row is joined into the message for diagnosis.
    const double change = compare->sectionGrid()->item(0, 4)->text().toDouble();
    EXPECT_LT(change, -0.1) << "0.14 mm of window peak-to-peak ground away " << row.toStdString();
    EXPECT_GT(compare->afterProfile()->pointCount(), 1000u);
    EXPECT_GT(compare->beforeProfile()->pointCount(), 1000u);

    // The section history switches to the history tab.
    frame_->onCommand(core::ID_BTN_SECTION_HISTORY);
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_EQ(page->tabs()->currentWidget(), page->view(core::PanelSlot::HistoryView));
    auto* history = dynamic_cast<CHistoryDlg*>(registry_.lookup(core::PanelSlot::HistoryView));
    ASSERT_NE(history, nullptr);
    // Three stretches, one per section.
    EXPECT_EQ(history->stretchChooser()->count(), 3);
    history->bandChooser()->setCurrentIndex(2);
    // Two runs times two rails gives four rows; the right rail's line has one point per run.
    EXPECT_EQ(history->valueGrid()->rowCount(), 4) << "two runs, two rails";
    EXPECT_EQ(history->rightLine()->pointCount(), 2u);
    // The band's acceptance limit across the runs; two runs since the
    // grind are too few to fit a growth.
    EXPECT_EQ(history->limitLine()->pointCount(), 2u);
    EXPECT_EQ(history->rightFit()->pointCount(), 0u);
    EXPECT_TRUE(history->forecastText().contains(QString::fromUtf8("右轨：数据不足")))
        << history->forecastText().toStdString();

    // 验收单 of the job between the runs compared, written on the worker and
    // opened; the km range offered is the comparison's.
    std::optional<double> offeredFrom;
    // Records the start of the range offered and answers with a km range of 1000 to 1200 and a
    // three-part crew entry.
    service->setSheetAsker([&](double fromM, double, const chainage::ChainageTable&) {
        offeredFrom = fromM;
        return std::optional(SheetAnswer{1000, 1200, {"打磨一队", "二班", "王工"}});
    });
    QString opened;
    // Records the path instead of opening a program, and reports success.
    service->setSheetOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    frame_->onCommand(core::ID_BTN_ACCEPTANCE_SHEET);
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_NEAR(offeredFrom.value_or(-1), 1000, 0.05);
    // The sheet is named after the later run's start time and written under Report/ relative to
    // the working folder.
    EXPECT_EQ(opened, QString::fromUtf8("Report/20270110223000_验收单.pdf"));
    // Both the PDF and the workbook must exist with more than 1000 bytes.
    EXPECT_GT(fs::file_size(folder_ / "Report" / "20270110223000_验收单.pdf"), 1000u);
    EXPECT_GT(fs::file_size(folder_ / "Report" / "20270110223000_验收单.xlsx"), 1000u);
    // The comparison page asks for it as the ribbon does.
    opened.clear();
    // The comparison page's button is enabled once a comparison exists, and it produces the same
    // file as the ribbon command.
    ASSERT_TRUE(compare->sheetButton()->isEnabled());
    compare->sheetButton()->click();
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_EQ(opened, QString::fromUtf8("Report/20270110223000_验收单.pdf"));

    // 打磨计划 over the library: nothing fails after the grind, nothing grows.
    frame_->onCommand(core::ID_BTN_GRINDING_PLAN);
    EXPECT_TRUE(panel_->waitForAnalysis());
    ASSERT_NE(service->planWindow(), nullptr);
    // No job rows: with the corrugation gone in the newest run there is nothing to grind.
    EXPECT_EQ(service->planWindow()->jobGrid()->rowCount(), 0);
    EXPECT_EQ(service->planWindow()->jobGrid()->horizontalHeaderItem(1)->text(),
              QString::fromUtf8("线路"));
    // Saved from its window on the worker, each file opened once written.
    for (QPushButton* button :
         {service->planWindow()->workbookButton(), service->planWindow()->pdfButton()}) {
        opened.clear();
        button->click();
        EXPECT_TRUE(panel_->waitForAnalysis());
        ASSERT_TRUE(opened.startsWith(QString::fromUtf8("Report/打磨计划_")))
            << opened.toStdString();
        EXPECT_GT(fs::file_size(folder_ / opened.toStdString()), 1000u);
    }
    // The PDF button was clicked last, so the last path opened is the PDF.
    EXPECT_TRUE(opened.endsWith(".pdf"));
}

// 里程校正 and 线路里程表 from the ribbon: the pair is placed again, judged
// and stored, the information pane says so, an undo puts the recording's
// posts back, and a correction that does not fit changes nothing.
TEST_F(AnalysisWorkspaceTest, KmPostsAreCorrectedAndUndoneFromTheRibbon) {
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    ASSERT_TRUE(panel_->waitForAnalysis());
    // A fresh pair shows its km-posts as uncorrected.
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("里程校正")), QString::fromUtf8("未校正"));
    // Each ribbon command runs its work on the worker, so every click waits for it before
    // checking.
    const auto clickRibbon = [this](int id) {
        frame_->onCommand(id);
        EXPECT_TRUE(panel_->waitForAnalysis());
    };
    chainage::RunCorrection typed;
    // A start post of K12+0 moves the run's first distance to 12 * 1000 = 12000 m.
    typed.start = chainage::Post{12, 0};
    typed.by = "张工";
    typed.why = "起点输错";
    std::optional<chainage::RunCorrection> shown;
    bool undo = false;
    // Keeps the correction the dialog was shown, which is the one in force, and answers with the
    // undo flag and the typed correction.
    panel_->setKmCorrectionEditor([&](const chainage::RunCorrection& inForce) {
        shown = inForce;
        return std::optional(CAnalyseCtrlDlg::KmCorrectionAnswer{undo, typed});
    });
    clickRibbon(core::ID_BTN_KM_CORRECTION);
    ASSERT_TRUE(panel_->lastPair());
    // Nothing was corrected yet, so the correction offered to the editor corrects nothing.
    EXPECT_FALSE(shown->corrects());
    EXPECT_DOUBLE_EQ(panel_->lastPair()->rails[0].distances.front(), 12000);
    EXPECT_EQ(report_->table().text(2, 0), "12+0-->12+100");
    // The 250 m run now spans 12km+0m to 12km+250m, and the report's first section follows.
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "12km+0m--->12km+250m");
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("里程校正")),
              QString::fromUtf8("已校正：起点 K12+000.00（张工），起点输错"));
    ASSERT_TRUE(panel_->runLibrary()->current());
    // The stored run is updated too: its start is the corrected 12000 m.
    EXPECT_DOUBLE_EQ(panel_->runLibrary()->current()->startM, 12000);

    // A marker beyond the recording: refused, the pair stays as it is.
    typed.markers = {{99999999, {12, 5}}};
    messages_.clear();
    clickRibbon(core::ID_BTN_KM_CORRECTION);
    // The editor was shown the K12 correction now in force.
    EXPECT_EQ(shown->start->km, 12);
    // The refused correction left the pair's start at 12000 m.
    EXPECT_DOUBLE_EQ(panel_->lastPair()->rails[0].distances.front(), 12000);

    undo = true;
    clickRibbon(core::ID_BTN_KM_CORRECTION);
    // Undo returns the recording's own start of 1000 m and the report's first section.
    EXPECT_DOUBLE_EQ(panel_->lastPair()->rails[0].distances.front(), 1000);
    EXPECT_EQ(report_->table().text(2, 0), "1+0-->1+100");
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("里程校正")), QString::fromUtf8("未校正"));

    // A short chain at K1: the run's 250 m now end past K2's post.
    std::string line;
    // Records the line name given to the chainage editor and answers with a table in which km 1 is
    // only 200 m long.
    panel_->setChainageEditor([&](const std::string& name, const chainage::ChainageTable&) {
        line = name;
        std::string error;
        return chainage::ChainageTable::make({{1, 200}}, error);
    });
    clickRibbon(core::ID_BTN_CHAINAGE);
    EXPECT_EQ(line, "京沪线");
    // 200 m fit into km 1, so the run's last 50 m fall past the K2 post: 1km+0m to 2km+50m.
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "1km+0m--->2km+50m");
    // Row 4 is the second section, now ending at the K2 post instead of at 1+200.
    EXPECT_EQ(report_->table().text(4, 0), "1+100-->2+0");
}

// A recording that continues the one in the folder is a piece of the same
// night: the panel offers to join them and shows the run they make.
TEST_F(AnalysisWorkspaceTest, ANightInPiecesIsOfferedAndAnalysedAsOneRun) {
    // The second piece lies 230 m along the track, at position 1230, and runs 200 m, overlapping
    // the first piece's last 20 m.
    synth::RecordingPlan plan;
    plan.lengthM = 200;
    plan.startPositionM = 1230;  // 20 m over the first piece's end
    plan.trackOffsetM = 230;
    plan.startTime = "20261210231500";
    plan.lineName = "京沪线";
    plan.right.corrugations = {{450.0, 0.07}};
    const auto second = synth::writeRecordingPair(plan, (folder_ / "runs").string());
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    ASSERT_TRUE(panel_->waitForAnalysis());
    // The offer names the left files of both pieces in order of position; joinOffered_ is still
    // false, so it is refused.
    EXPECT_EQ(offered_, (std::vector<std::string>{pair_.leftPath, second.leftPath}));
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("拼接")), QString::fromUtf8("单段测量"));
    // Refused, the pair is the first piece alone; its last sample is one 0.02 m step short of
    // 1250.
    EXPECT_DOUBLE_EQ(panel_->lastPair()->rails[0].distances.back(), 1250 - 0.02);

    joinOffered_ = true;
    // Choosing a file of the second piece with joining accepted analyses both pieces as one run.
    panel_->analyseFile(QString::fromStdString(second.rightPath));
    ASSERT_TRUE(panel_->waitForAnalysis());
    ASSERT_TRUE(panel_->lastPair());
    EXPECT_TRUE(panel_->lastPair()->joined());
    // 1000 + 230 + 200 = 1430 m, again less one 0.02 m step.
    EXPECT_NEAR(panel_->lastPair()->rails[0].distances.back(), 1430 - 0.02, 1e-6);
    // The second piece is shown from 250.00 on, where the first piece ends, so the 20 m overlap
    // counts once.
    EXPECT_TRUE(panel_->infoText(QString::fromUtf8("拼接"))
                    .startsWith(QString::fromUtf8("2 段拼接：K1+000.00–K1+249.98，K1+250.00–")))
        << panel_->infoText(QString::fromUtf8("拼接")).toStdString();
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "1km+0m--->1km+430m");
    // Stored as one run of its own, beside the first piece's.
    ASSERT_TRUE(panel_->runLibrary()->current());
    EXPECT_DOUBLE_EQ(panel_->runLibrary()->current()->endM, 1430);
    // A joined run's km-posts are corrected piece by piece.
    messages_.clear();
    // A default answer, neither undo nor a new correction; the joined run must stay joined through
    // it.
    panel_->setKmCorrectionEditor([](const chainage::RunCorrection&) {
        return std::optional(CAnalyseCtrlDlg::KmCorrectionAnswer{});
    });
    frame_->onCommand(core::ID_BTN_KM_CORRECTION);
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_TRUE(panel_->lastPair()->joined());
}

TEST_F(AnalysisWorkspaceTest, AnUnreachableLibraryIsSaidAndTheAnalysisStands) {
    // Points the run library at a database server no one listens on.
    core::copyText(frame_->settings().chLibrary, sizeof frame_->settings().chLibrary,
                   "postgresql://sundrel@127.0.0.1:1/runs");
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    // The failure to open the library goes to the status bar, not to a message box.
    const QString status = frame_->statusBarWidget()->currentMessage();
    EXPECT_TRUE(status.startsWith(QString::fromUtf8("运行库无法打开"))) << status.toStdString();
    // The report has its nine rows and the raw view its curve: the analysis completed without the
    // library.
    EXPECT_EQ(report_->table().rowCount(), 9) << "the analysis completed";
    auto* raw = dynamic_cast<WaveformView*>(registry_.lookup(core::PanelSlot::RawWaveformView));
    EXPECT_GT(raw->leftCurve()->pointCount(), 0u);
    // The current run has id 0, so it was not stored.
    EXPECT_EQ(panel_->runLibrary()->current()->id, 0);
}

TEST_F(AnalysisWorkspaceTest, FoldersWithUnderscoreOrDotStillFindTheOtherRail) {
    // Folder names with an underscore or a dot must not confuse the search for the file of the
    // other rail.
    for (const char* name : {"my_data", "v1.2"}) {
        synth::RecordingPlan plan;
        // 150 m from the default start make two sections: 2 * 2 + 3 = 7 rows.
        plan.lengthM = 150;
        plan.startTime = "20261211080000";
        plan.right.corrugations = {{450.0, 0.07}};
        const fs::path folder = folder_ / name;
        fs::create_directories(folder);
        const synth::RecordingPair pair = synth::writeRecordingPair(plan, folder.string());
        panel_->analyseFile(QString::fromStdString(pair.leftPath));
        EXPECT_TRUE(panel_->waitForAnalysis());
        const DetailTable& table = report_->table();
        ASSERT_EQ(table.rowCount(), 2 * 2 + 3) << name;
        EXPECT_EQ(table.text(2, 8), "0.00%") << name;  // the left rail, quiet
        EXPECT_NE(table.text(3, 8), "") << name;       // the right rail is there too
        EXPECT_NE(table.text(3, 8), "0.00%") << name;
        auto* raw = dynamic_cast<WaveformView*>(registry_.lookup(core::PanelSlot::RawWaveformView));
        ASSERT_NE(raw, nullptr);
        EXPECT_GT(raw->leftCurve()->pointCount(), 0u);
        EXPECT_GT(raw->rightCurve()->pointCount(), 0u);
        // An empty status message shows that no missing-rail notice was given.
        EXPECT_EQ(frame_->statusBarWidget()->currentMessage(), "") << name;
    }
}

// One rail without the other: it is analysed once, every view shows just
// that rail, the report can still be written, and the operator is told.
TEST_F(AnalysisWorkspaceTest, ALoneRecordingIsAnalysedOnceAndTheStatusBarSaysSo) {
    // The copy's name has no _left or _right part, so no counterpart can be derived from it;
    // removing the left file leaves the original right file without a partner.
    const std::string renamed = (folder_ / "runs" / "20261210223000_copy.raw").string();
    fs::copy_file(pair_.rightPath, renamed);
    fs::remove(pair_.leftPath);
    struct Case {
        std::string chosen;
        QString told;  // part of the status text
    };
    // Each case is the file chosen and a part the status text must contain: the missing left
    // file's path, or the notice that the name lacks a rail suffix.
    for (const Case& c : {
             Case{pair_.rightPath, QString::fromStdString(pair_.leftPath)},
             Case{renamed, QString::fromUtf8("文件名中没有 _left 或 _right")},
         }) {
        SCOPED_TRACE(c.chosen);
        panel_->analyseFile(QString::fromStdString(c.chosen));
        EXPECT_TRUE(panel_->waitForAnalysis());
        // A lone rail is reported in the status bar only; no message box is raised.
        EXPECT_TRUE(messages_.empty());
        const QString status = frame_->statusBarWidget()->currentMessage();
        EXPECT_TRUE(status.startsWith(QString::fromUtf8("未找到另一股钢轨的数据文件")))
            << status.toStdString();
        EXPECT_TRUE(status.contains(c.told)) << status.toStdString();

        auto* raw = dynamic_cast<WaveformView*>(registry_.lookup(core::PanelSlot::RawWaveformView));
        auto* band =
            dynamic_cast<WaveformView*>(registry_.lookup(core::PanelSlot::Band300To1000View));
        ASSERT_TRUE(raw != nullptr && band != nullptr);
        EXPECT_EQ(raw->leftCurve()->pointCount(), 0u);
        EXPECT_GT(raw->rightCurve()->pointCount(), 0u);
        EXPECT_EQ(band->leftCurve()->pointCount(), 0u);
        // Analysed once: the distances only go forward (a second pass would
        // start again at the beginning of the run).
        const auto points = band->rightCurve()->points();
        ASSERT_FALSE(points.empty());
        // Strictly rising distances show the rail was analysed once.
        for (std::size_t i = 1; i < points.size(); ++i) {
            ASSERT_GT(points[i].X, points[i - 1].X) << i;
        }

        const DetailTable& table = report_->table();
        // Still nine rows, with the left rail's rows present but without values.
        ASSERT_EQ(table.rowCount(), 2 * 3 + 3);
        EXPECT_EQ(table.text(2, 1), "左轨");
        EXPECT_EQ(table.text(2, 8), "");  // no left rail
        EXPECT_NE(table.text(3, 8), "");
        EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "1km+0m--->1km+250m");

        panel_->setReportOpener([](const QString&) { return true; });
        // The report can still be exported with one rail; the opener only reports success.
        panel_->exportReport();
        EXPECT_TRUE(panel_->waitForAnalysis());
        platform::XlsxBook book;
        // Named after the recording's start time under Report/.
        ASSERT_TRUE(book.load((folder_ / "Report" / "20261210223000.xlsx").string()));
        // Sheet rows sit two below the table's: table row 2 is sheet row 4 and table row 3 is
        // sheet row 5.
        EXPECT_EQ(book.sheet(0)->text(4, 8), "");
        EXPECT_EQ(book.sheet(0)->text(5, 8), table.text(3, 8));
    }
}

TEST_F(AnalysisWorkspaceTest, AThresholdOutOfRangeStopsEverything) {
    // A threshold of 0 for the 300-1000 mm band is refused before anything is analysed.
    frame_->ribbon()->setText(core::ID_THRESHOLD_300_1000, "0");
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    // Exactly one message, naming the band whose threshold was refused.
    EXPECT_EQ(messages_, std::vector<QString>{QString::fromUtf8("300-1000mm波段阈值设置不合理！")});
    // 25 rows is the cleared table, as after a path that could not be used.
    EXPECT_EQ(report_->table().rowCount(), 25);
    EXPECT_EQ(panel_->infoText(QString::fromUtf8("公里标")), "******");
}

TEST_F(AnalysisWorkspaceTest, ARefusedFileIsSaidWithItsNameAndReason) {
    synth::RecordingPlan plan;
    // Only a few metres of recording, too short for the analysis to accept.
    plan.lengthM = 5;  // a few metres: too short to analyse
    plan.startTime = "20261211010000";
    const synth::RecordingPair shortPair = synth::writeRecordingPair(plan, folder_.string());
    const std::string notARecording = (folder_ / "notes_left.raw").string();
    // 20000 bytes of text under a name with _left, so the panel takes it for a recording and must
    // refuse its contents.
    std::ofstream(notARecording) << std::string(20000, 'x');
    struct Case {
        std::string path;
        QStringList told;  // parts of the message box's and the status bar's text
    };
    // Each case is a path and the parts that the message and the status bar must both contain.
    const Case cases[] = {
        {shortPair.leftPath,
         {QString::fromUtf8("文件太短"), QString::fromStdString(shortPair.leftPath),
          QString::fromStdString(shortPair.rightPath), QString::fromUtf8("约26米")}},
        {notARecording,
         {QString::fromUtf8("不是采集数据文件"), QString::fromStdString(notARecording)}},
        {(folder_ / "gone_left.raw").string(),
         {QString::fromUtf8("无法打开文件"),
          QString::fromStdString((folder_ / "gone_left.raw").string())}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        messages_.clear();
        panel_->analyseFile(QString::fromStdString(c.path));
        EXPECT_TRUE(panel_->waitForAnalysis());
        // Exactly one message per refused file.
        ASSERT_EQ(messages_.size(), 1u);
        const QString status = frame_->statusBarWidget()->currentMessage();
        for (const QString& part : c.told) {
            EXPECT_TRUE(messages_[0].contains(part)) << messages_[0].toStdString();
            EXPECT_TRUE(status.contains(part)) << status.toStdString();
        }
    }
}

// A path without an underscore gives no rail and no counterpart: the views are cleared and nothing
// is analysed.
TEST_F(AnalysisWorkspaceTest, APathWithoutUnderscoreOnlyClears) {
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    ASSERT_EQ(report_->table().rowCount(), 9);
    panel_->analyseFile(QString::fromStdString((folder_ / "plain.raw").string()));
    EXPECT_TRUE(panel_->waitForAnalysis());
    EXPECT_EQ(report_->table().rowCount(), 25);  // cleared, nothing analysed
    // The title keeps the last analysed file's path.
    EXPECT_EQ(frame_->windowTitle(), QString::fromStdString(pair_.leftPath));
}

TEST_F(AnalysisWorkspaceTest, TheReportIsWrittenUnderTheStartTimeAndOpened) {
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    QString opened;
    panel_->setReportOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    // ExportReport makes the panel write the workbook on the worker and then call its report
    // opener.
    const core::PanelMessage exportReport{
        static_cast<std::uintptr_t>(core::PanelCode::ExportReport), 0, 0, 0};
    messenger_->send(core::PanelSlot::AnalysisControl, exportReport);
    EXPECT_TRUE(panel_->waitForAnalysis());  // written on the worker
    // Named after the recording's start time, under Report/ relative to the working folder.
    const fs::path written = folder_ / "Report" / "20261210223000.xlsx";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(fs::path(opened.toStdString()).filename(), written.filename());
    platform::XlsxBook book;
    ASSERT_TRUE(book.load(written.string()));
    // Sheet row 1 holds the line name; row 4 is the first section and row 5 its right rail.
    EXPECT_EQ(book.sheet(0)->text(1, 1), "京沪线");
    EXPECT_EQ(book.sheet(0)->text(4, 0), "1+0-->1+100");
    EXPECT_EQ(book.sheet(0)->text(5, 1), "右轨");
}

TEST_F(AnalysisWorkspaceTest, ThePrintedReportNeedsAnAnalysisAndIsWrittenBesideTheWorkbook) {
    QString opened;
    panel_->setReportOpener([&](const QString& path) {
        opened = path;
        return true;
    });
    const core::PanelMessage exportPdf{
        static_cast<std::uintptr_t>(core::PanelCode::ExportPdfReport), 0, 0, 0};
    // Sent before any analysis: the panel only says so in the status bar.
    messenger_->send(core::PanelSlot::AnalysisControl, exportPdf);
    EXPECT_TRUE(panel_->waitForAnalysis());  // written on the worker
    EXPECT_TRUE(frame_->statusBarWidget()->currentMessage().contains(
        QString::fromUtf8("请先打开并分析数据文件")));
    // Not even the Report folder is created, and the opener is never called.
    EXPECT_FALSE(fs::exists(folder_ / "Report"));
    EXPECT_TRUE(opened.isEmpty());

    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    messenger_->send(core::PanelSlot::AnalysisControl, exportPdf);
    EXPECT_TRUE(panel_->waitForAnalysis());  // written on the worker
    const fs::path written = folder_ / "Report" / "20261210223000.pdf";
    ASSERT_TRUE(fs::exists(written));
    EXPECT_EQ(fs::path(opened.toStdString()).filename(), written.filename());
    // Reads the first five bytes and compares them with the PDF signature.
    std::ifstream pdf(written, std::ios::binary);
    std::string start(5, '\0');
    pdf.read(start.data(), 5);
    EXPECT_EQ(start, "%PDF-");

    // No program to open it with: the status bar says where it was written.
    panel_->setReportOpener([](const QString&) { return false; });
    messenger_->send(core::PanelSlot::AnalysisControl, exportPdf);
    EXPECT_TRUE(panel_->waitForAnalysis());  // written on the worker
    const QString status = frame_->statusBarWidget()->currentMessage();
    // The status shows the absolute path, not the relative one passed to the opener.
    EXPECT_TRUE(status.contains(QString::fromStdString(fs::absolute(written).string())))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromUtf8("没有能打开它的程序"))) << status.toStdString();
}

// What the operator finds once a pair is open, without another click: the
// status bar names the analysis instead of what the last run left there, and
// the history page holds the pair's stretches through the library's runs.
TEST_F(AnalysisWorkspaceTest, AnOpenedPairReplacesTheStatusAndFillsTheHistory) {
    // The status bar already holds an earlier message before the analysis.
    frame_->showStatus(QString::fromUtf8("结束采集！"));
    panel_->analyseFile(QString::fromStdString(pair_.leftPath));
    EXPECT_TRUE(panel_->waitForAnalysis());
    // information() is the status bar's persistent text, which the finished analysis replaces.
    const QString information = frame_->statusBarWidget()->information();
    EXPECT_FALSE(information.contains(QString::fromUtf8("结束采集"))) << information.toStdString();
    EXPECT_TRUE(information.startsWith(QString::fromUtf8("分析完成：")))
        << information.toStdString();
    EXPECT_TRUE(information.contains(QString::fromStdString(pair_.leftPath)));

    auto* history = dynamic_cast<CHistoryDlg*>(registry_.lookup(core::PanelSlot::HistoryView));
    ASSERT_NE(history, nullptr);
    // Three stretches, one per section; the first is labelled with its km range at centimetre
    // precision.
    ASSERT_EQ(history->stretchChooser()->count(), 3);
    EXPECT_EQ(history->stretchChooser()->itemText(0), "K1+000.00-->K1+100.00");
    // One stored run times two rails; the first column is the run's start time in date-and-time
    // form.
    ASSERT_EQ(history->valueGrid()->rowCount(), 2) << "one run, two rails";
    EXPECT_EQ(history->valueGrid()->item(0, 0)->text(), "2026-12-10 22:30:00");
    auto* page = dynamic_cast<CAnalyseDlg*>(registry_.lookup(core::PanelSlot::AnalysisContainer));
    // The history page is filled without being brought to the front, as the next line checks.
    EXPECT_NE(page->tabs()->currentWidget(), history) << "filled, not brought to the front";
}

// The grid's report items open their analysis tabs with one click.
TEST_F(AnalysisWorkspaceTest, TheReportItemsOfTheGridOpenTheirTabs) {
    // Shown and with activity 1 selected so the grid has real geometry; processEvents lets the
    // layout settle before item rectangles are read.
    frame_->show();
    frame_->showActivity(1);
    QApplication::processEvents();
    auto* page = dynamic_cast<CAnalyseDlg*>(registry_.lookup(core::PanelSlot::AnalysisContainer));
    widgets::CMyPropertyGridCtrl* grid = panel_->grid();
    QTreeWidgetItem* reports = grid->find(QString::fromUtf8("评估报表"));
    ASSERT_NE(reports, nullptr);
    // Each grid caption is paired with the view its click must bring to the front.
    for (const auto& [caption, view] : {
             std::pair{"波磨超限图", core::PanelSlot::EvaluationView},
             std::pair{"高低超限图", core::PanelSlot::TrackHighLowView},
             std::pair{"数据报表", core::PanelSlot::DetailedReport},
         }) {
        SCOPED_TRACE(caption);
        // Tab A is brought back before each click, so the later check proves this click made the
        // switch.
        page->showTab('A');
        QTreeWidgetItem* item = grid->find(QString::fromUtf8(caption), reports);
        ASSERT_NE(item, nullptr);
        // Scrolled into view so visualItemRect yields a point on the viewport that the click can
        // reach.
        grid->scrollToItem(item);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualItemRect(item).center());
        EXPECT_EQ(page->tabs()->currentWidget(), page->view(view));
    }
}

TEST_F(AnalysisWorkspaceTest, AxisIntervalEditsReachTheirView) {
    std::vector<std::tuple<core::PanelSlot, bool, double>> changes;
    // Records every axisIntervalChanged emission as view, axis and step, with true meaning the
    // bottom axis.
    QObject::connect(panel_, &CAnalyseCtrlDlg::axisIntervalChanged,
                     [&](core::PanelSlot view, bool bottom, double step) {
                         changes.emplace_back(view, bottom, step);
                     });
    widgets::CMyPropertyGridCtrl* grid = panel_->grid();
    QTreeWidgetItem* waveforms = grid->find(QString::fromUtf8("数据波形"));
    QTreeWidgetItem* raw = grid->find(QString::fromUtf8("原始数据波形"), waveforms);
    // A horizontal interval of 0 m goes out as 0.0, which the view takes as automatic ticks.
    grid->setInteger(grid->find(QString::fromUtf8("横轴间隔(m)"), raw), 0);
    // The vertical interval is typed in micrometres: 250 arrives at the view as 0.25.
    grid->setInteger(grid->find(QString::fromUtf8("纵轴间隔(um)"), raw), 250);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0], std::make_tuple(core::PanelSlot::RawWaveformView, true, 0.0));
    EXPECT_EQ(changes[1], std::make_tuple(core::PanelSlot::RawWaveformView, false, 0.25));
}

// A first start in an empty folder: the shipped settings are good enough to
// analyse a recording straight away.
TEST(FirstStartAnalysis, TheShippedSettingsAcceptAnAnalysis) {
    sundrel::testing::ScratchFolder scratch;
    const fs::path folder = scratch.path();
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromStdString((folder / "user").string()));
    std::vector<QString> messages;
    core::setUserMessageSink([&](const core::UserMessage& m) { messages.push_back(m.text); });
    synth::RecordingPlan plan;
    plan.lengthM = 250;
    // A 250 m plan with everything else left at its defaults.
    const synth::RecordingPair pair = synth::writeRecordingPair(plan, folder.string());
    {
        core::PanelRegistry registry;
        core::PanelMessenger messenger(registry);
        // kConfigPath is given with SUNDREL_SOURCE_DEFAULT_CONFIG, a path supplied to the build,
        // and the next check finds config.ini written in the empty folder.
        app::CMainFrame frame(messenger, core::kConfigPath, SUNDREL_SOURCE_DEFAULT_CONFIG);
        EXPECT_TRUE(fs::exists(folder / "config.ini"));
        auto* panel =
            dynamic_cast<CAnalyseCtrlDlg*>(registry.lookup(core::PanelSlot::AnalysisControl));
        auto* report =
            dynamic_cast<CCDetailReport*>(registry.lookup(core::PanelSlot::DetailedReport));
        ASSERT_TRUE(panel != nullptr && report != nullptr);
        panel->analyseFile(QString::fromStdString(pair.leftPath));
        EXPECT_TRUE(panel->waitForAnalysis());
        // No message at all: the shipped thresholds and settings pass every check the analysis
        // makes.
        EXPECT_EQ(messages, std::vector<QString>{});  // no warning, no refused threshold
        // Three sections times two rails plus three rows, as for the fixture's 250 m pair.
        EXPECT_EQ(report->table().rowCount(), 2 * 3 + 3);
    }
    core::setUserMessageSink({});
    // Restored by hand, as no fixture's TearDown does it here.
    fs::current_path(previous);
}

}  // namespace
}  // namespace sundrel::analysis
