/*
 * Exercises the analysis page's chart views in isolation by feeding them hand-built panel
 * messages, with no engine or recordings behind them. Each ViewsTest gets a FakePanelContext whose
 * settings record fixes the plotting range and the two threshold values, and each view is built on
 * that context. Data reaches a view only through handlePanelMessage, whose message carries a code,
 * two raw array pointers and a count, and whose second argument picks the rail: 0 with Clear, 1
 * for the left curve, 2 for the right. The evaluation view is also rendered to an image and
 * checked pixel by pixel. Two tests without the fixture check newestRecording and the tabs and
 * registry slots that CAnalyseDlg sets up.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QTabBar>
#include <QTabWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <vector>

#include "analysis/ui/analyse_ctrl_dlg.h"
#include "analysis/ui/analyse_dlg.h"
#include "analysis/ui/evaluation_dlg.h"
#include "analysis/ui/waveform_view.h"
#include "core/panel_registry.h"
#include "test_support/fake_panel_context.h"
#include "test_support/scratch_folder.h"
#include "widgets/chart_axis.h"
#include "widgets/chart_bar_serie.h"
#include "widgets/chart_ctrl.h"
#include "widgets/chart_layout.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_renderer.h"
#include "widgets/chart_standard_axis.h"

namespace sundrel::analysis {
namespace {

using widgets::ChartAxisSlot;

// Builds an arithmetic sequence for distances or values, from + step * i for each i; ramp(3, 500,
// 0.02) gives 500, 500.02, 500.04. A negative step gives a falling sequence.
std::vector<double> ramp(std::size_t n, double from, double step) {
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        values[i] = from + step * static_cast<double>(i);
    }
    return values;
}

// Fixture that owns a fake panel context and fills its settings with a known range and known
// thresholds before each view is built.
class ViewsTest : public ::testing::Test {
protected:
    // Runs before each test body, so every view constructed in a test sees these values from its
    // constructor on.
    void SetUp() override {
        settings_.dXmin = 0;
        settings_.dXmax = 100;
        settings_.dYmin = -0.5;
        settings_.dYmax = 0.5;
        // The views draw the thresholds at plus and minus half of these values, so 0.3 and 0.1
        // give the lines at ±0.15 and ±0.05 checked below.
        settings_.dThLine1 = 0.3;
        settings_.dThLine2 = 0.1;
    }

    // Packs a code, the data and axis array pointers and a count into the four integer fields of a
    // PanelMessage. The arrays are only borrowed: they must outlive the handlePanelMessage call
    // they are passed to.
    static core::PanelMessage message(core::PanelCode code, const double* data, const double* axis,
                                      std::size_t count) {
        return {static_cast<std::uintptr_t>(code), reinterpret_cast<std::uintptr_t>(data),
                reinterpret_cast<std::uintptr_t>(axis), count};
    }

    sundrel::testing::FakePanelContext fake_;
    // Both references point into fake_, which is declared first and so is constructed before they
    // are bound.
    core::SettingsRecord& settings_ = fake_.settings;
    const core::PanelContext& context_ = fake_.context;
};

// A band view keeps its left and right curves apart and draws four threshold lines spanning the
// data actually received; the cases below fix which rail message sets that span.
TEST_F(ViewsTest, ABandViewPlotsBothRailsWithThresholdLines) {
    CFil30_100Dlg view{context_};
    EXPECT_EQ(view.thresholdLine(0)->pointCount(), 2u);  // dXmin..dXmax before any data
    // Clear comes first so the threshold lines are rebuilt from the data, not left from the
    // settings' 0 to 100 range.
    view.handlePanelMessage(message(core::PanelCode::Clear, nullptr, nullptr, 0), 0);
    // 2500 distances from 500 m in 0.02 m steps, ending at 500 + 0.02 * 2499 = 549.98 m, which
    // becomes the threshold lines' right end.
    const auto distances = ramp(2500, 500.0, 0.02);
    const auto values = ramp(2500, 0.0, 0.0001);
    view.handlePanelMessage(
        message(core::PanelCode::Band30To100, values.data(), distances.data(), 2500), 1);
    EXPECT_EQ(view.leftCurve()->pointCount(), 2500u);
    EXPECT_EQ(view.rightCurve()->pointCount(), 0u);
    ASSERT_EQ(view.thresholdLine(0)->pointCount(), 2u);
    EXPECT_EQ(view.thresholdLine(0)->point(0).Y, 0.15);   // green, +dThLine1/2
    EXPECT_EQ(view.thresholdLine(3)->point(1).Y, -0.05);  // red, -dThLine2/2
    EXPECT_EQ(view.thresholdLine(0)->point(1).X, distances[2499]);
    // The right rail adds its curve but no threshold points.
    view.handlePanelMessage(
        message(core::PanelCode::Band30To100, values.data(), distances.data(), 999), 2);
    EXPECT_EQ(view.rightCurve()->pointCount(), 999u);
    // Still two points, and from the left rail's span: the right rail's 999 points leave the lines
    // as they were.
    EXPECT_EQ(view.thresholdLine(0)->pointCount(), 2u);
    // A right rail analysed alone draws the lines as well.
    view.handlePanelMessage(message(core::PanelCode::Clear, nullptr, nullptr, 0), 0);
    view.handlePanelMessage(
        message(core::PanelCode::Band30To100, values.data(), distances.data(), 999), 2);
    // After a Clear the right rail alone sets the span, so the lines end at distances[998] = 500 +
    // 0.02 * 998 = 519.96 m.
    ASSERT_EQ(view.thresholdLine(2)->pointCount(), 2u);
    EXPECT_EQ(view.thresholdLine(2)->point(1).X, distances[998]);
    // The left rail is sent again so the band check below has a known 2500-point curve to compare
    // against.
    view.handlePanelMessage(
        message(core::PanelCode::Band30To100, values.data(), distances.data(), 2500), 1);
    // Other codes, among them other bands, change nothing.
    view.handlePanelMessage(
        message(core::PanelCode::Band100To300, values.data(), distances.data(), 999), 1);
    // A Band100To300 message with 999 points was sent to this 30-100 view, and the left curve
    // still has the 2500 points from before.
    EXPECT_EQ(view.leftCurve()->pointCount(), 2500u);
}

// A recording run backwards (distances falling) turns the bottom axis around so distance still
// reads in the run's direction; Clear restores the normal orientation.
TEST_F(ViewsTest, FallingDistancesInvertTheAxisUntilTheNextClear) {
    CRawDataDlg view{context_};
    auto* bottom = view.chart()->axis(ChartAxisSlot::Bottom);
    // 1001 points at a step of -1 from 1500 end exactly at 500.
    const auto distances = ramp(1001, 1500.0, -1.0);  // 1500 m down to 500 m
    // A step of 0 makes every value 0.0; only the distances matter here.
    const auto values = ramp(1001, 0.0, 0.0);
    view.handlePanelMessage(
        message(core::PanelCode::Profile, values.data(), distances.data(), 1001), 1);
    EXPECT_TRUE(bottom->isInverted());
    // Clear also empties the curve, so the inversion does not outlive the data that caused it.
    view.handlePanelMessage(message(core::PanelCode::Clear, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(bottom->isInverted());
    EXPECT_EQ(view.leftCurve()->pointCount(), 0u);
}

// A run joined from pieces shows the stretches no piece covers as bars of
// their own, apart from each other, until the next clear.
TEST_F(ViewsTest, TheGapsOfAJoinedRunAreBarsUntilTheNextClear) {
    CRawDataDlg view{context_};
    // The gap series exists from construction but stays hidden until gaps are shown.
    EXPECT_FALSE(view.gapBars()->isVisible());
    // The second gap is given with its ends reversed, 2100 before 2050.
    view.showGaps({{1350, 1410}, {2100, 2050}});
    EXPECT_TRUE(view.gapBars()->isVisible());
    const auto bars = view.gapBars()->points();
    // Three points per gap: start, end, then a NaN that breaks the line so the two bars are not
    // joined.
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_DOUBLE_EQ(bars[0].X, 1350);
    EXPECT_DOUBLE_EQ(bars[1].X, 1410);
    EXPECT_TRUE(std::isnan(bars[2].X)) << "a break between the bars";
    // The reversed gap starts at its lower end, 2050, so each bar runs from low to high distance.
    EXPECT_DOUBLE_EQ(bars[3].X, 2050);
    // A Clear hides the series and drops its points as well, so a new run starts without the old
    // gaps.
    view.handlePanelMessage(message(core::PanelCode::Clear, nullptr, nullptr, 0), 0);
    EXPECT_FALSE(view.gapBars()->isVisible());
    EXPECT_EQ(view.gapBars()->pointCount(), 0u);
}

// setAxisInterval's first argument chooses the axis, true the bottom and false the left one; a
// step of 0 hands the ticks back to the axis, any other step fixes them.
TEST_F(ViewsTest, AxisIntervalsSwitchBetweenFixedAndAutomaticTicks) {
    CRawDataDlg view{context_};
    auto* bottom =
        static_cast<widgets::CChartStandardAxis*>(view.chart()->axis(ChartAxisSlot::Bottom));
    auto* left = static_cast<widgets::CChartStandardAxis*>(view.chart()->axis(ChartAxisSlot::Left));
    view.setAxisInterval(true, 0);
    EXPECT_TRUE(bottom->isTickStepAutomatic());
    view.setAxisInterval(false, 0.25);
    EXPECT_FALSE(left->isTickStepAutomatic());
}

// The evaluation view plots one bar per band for each rail, with the ratio as height and the band
// number from the axis array as position.
TEST_F(ViewsTest, TheEvaluationShowsEachRailsRatiosAsBars) {
    CEvaluationDlg view{context_};
    // The 5 % limit line is in place before any data arrives, and with five points.
    EXPECT_EQ(view.limitLine()->pointCount(), 5u);
    const double ratios[4] = {0.0, 2.5, 7.0, 100.0};
    const double bands[4] = {1.0, 2.0, 3.0, 4.0};
    // The same arrays go to rail 1 and rail 2, filling the left and the right bar series.
    view.handlePanelMessage(message(core::PanelCode::ExceedRatios, ratios, bands, 4), 1);
    view.handlePanelMessage(message(core::PanelCode::ExceedRatios, ratios, bands, 4), 2);
    EXPECT_EQ(view.leftBars()->pointCount(), 4u);
    EXPECT_EQ(view.rightBars()->pointCount(), 4u);
    EXPECT_EQ(view.leftBars()->point(2).Y, 7.0);
    // Point 2 pairs ratios[2] = 7.0 as Y with bands[2] = 3.0 as X.
    EXPECT_EQ(view.leftBars()->point(2).X, 3.0);
    view.handlePanelMessage(message(core::PanelCode::Clear, nullptr, nullptr, 0), 0);
    EXPECT_EQ(view.leftBars()->pointCount(), 0u);
    EXPECT_EQ(view.limitLine()->pointCount(), 5u);  // the 5 % line stays
}

// A band just under the limit must not hide behind the 5 % line, and each
// bar says its percentage.
TEST_F(ViewsTest, TheLimitLineIsDrawnOverTheBarsAndTheBarsCarryTheirPercentages) {
    // Renders the evaluation chart offscreen and reads pixels to prove the drawing order and the
    // percentage labels.
    CEvaluationDlg view{context_};
    const QSize size(900, 500);
    // The view is sized to the same 900 x 500 that the render and the layout use, so bar
    // rectangles computed from the layout match the image's pixels.
    view.resize(size);
    // 4.6 sits just under the 5 % line, so the line passes through that bar's top area; 12.5 gives
    // a bar tall enough to carry its label above it.
    const double ratios[4] = {4.6, 0.0, 12.5, 0.0};
    const double bands[4] = {1.0, 2.0, 3.0, 4.0};
    view.handlePanelMessage(message(core::PanelCode::ExceedRatios, ratios, bands, 4), 1);
    widgets::ChartRenderer renderer;
    const QImage image = renderer.render(view.chart()->model(), size);
    // Setting SUNDREL_TEST_IMAGES to any non-empty value saves the rendered chart as
    // evaluation.png in the working folder for inspection.
    if (!qEnvironmentVariableIsEmpty("SUNDREL_TEST_IMAGES")) {
        image.save("evaluation.png");
    }
    // An image of the same size and format serves only as the paint device that
    // ChartLayout::compute needs for measurements.
    const QImage device(size, QImage::Format_ARGB32_Premultiplied);
    const auto layout =
        widgets::ChartLayout::compute(view.chart()->model(), QRectF(QPoint(0, 0), size), &device);
    const QRectF bar = layout.barRect(*view.leftBars(), view.leftBars()->point(0));
    const int x = static_cast<int>(bar.center().x());
    // Screen y of the value 5.0, the limit, taken at band position 1.0.
    const int limitY = static_cast<int>(layout.toScreen({1.0, 5.0}).y());
    const QColor onLine = image.pixelColor(x, limitY);
    // Red at the crossing means the limit line was painted after, and so over, the bar.
    EXPECT_GT(onLine.red(), 200) << "the limit line crosses the bar";
    EXPECT_LT(onLine.green(), 80);
    // Two pixels above the bar's bottom edge, clear of the line, the bar's own green must show.
    const QColor barBelow = image.pixelColor(x, static_cast<int>(bar.bottom()) - 2);
    EXPECT_GT(barBelow.green(), 200) << "the bar shows below the line";
    EXPECT_EQ(view.leftBars()->valueLabel(4.6), QString::fromUtf8("4.6%"));
    // The label: dark text pixels just above the 12.5 % bar.
    const QRectF high = layout.barRect(*view.leftBars(), view.leftBars()->point(2));
    int dark = 0;
    // Scans the 16 pixel rows just above the 12.5 % bar across its width and counts pixels with
    // lightness under 100, which can only come from label text.
    for (int y = static_cast<int>(high.top()) - 16; y < static_cast<int>(high.top()); ++y) {
        for (int px = static_cast<int>(high.left()); px < static_cast<int>(high.right()); ++px) {
            dark += image.pixelColor(px, y).lightness() < 100 ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10) << "no percentage above the bar";
}

// newestRecording picks the most recently written recording in a folder and returns the folder
// itself when there is none.
TEST(OpenDialog, StartsOnTheNewestRecordingOfTheStorageFolder) {
    const sundrel::testing::ScratchFolder scratch;
    const QString folder = QString::fromStdString(scratch.path().string());
    EXPECT_EQ(newestRecording(folder), folder);  // none yet: the folder
    // Writes a one-byte file and backdates its modification time by ageSeconds, so the order of
    // ages is set by the test and not by the clock.
    const auto touch = [&](const char* name, int ageSeconds) {
        const std::string path = scratch.file(name);
        std::ofstream(path) << "x";
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    };
    touch("20261210223000_left.raw", 100);
    touch("20261211010000_right.raw", 10);
    // notes.txt is the newest file of all, age 0, yet the result below is the right-rail file aged
    // 10 s, not this one and not the left file aged 100 s.
    touch("notes.txt", 0);
    EXPECT_EQ(newestRecording(folder),
              QString::fromStdString(scratch.file("20261211010000_right.raw")));
}

// CAnalyseDlg registers its views in the fake registry from its constructor; one of them gets a
// slot but no tab.
TEST_F(ViewsTest, TheAnalysisPageRegistersThirteenViewsAndShowsTwelveTabs) {
    core::PanelRegistry& registry = fake_.registry;
    CAnalyseDlg page(context_);
    // Twelve tabs for the thirteen registered views.
    EXPECT_EQ(page.tabs()->count(), 12);
    // Captions are a letter, a full-width colon and a title, padded with one space on each side;
    // the tooltip holds the title alone.
    EXPECT_EQ(page.tabs()->tabText(0), QString::fromUtf8(" A：原始波形 "));
    EXPECT_EQ(page.tabs()->tabToolTip(0), QString::fromUtf8("原始测量波形"));
    // From H on the tab index is one less than the letter's place in the alphabet, since one
    // letter's view has no tab among the indexes before it.
    EXPECT_EQ(page.tabs()->tabText(6), QString::fromUtf8(" H：阈值评估 "));
    EXPECT_EQ(page.tabs()->tabText(7), QString::fromUtf8(" I：详细报表 "));
    EXPECT_EQ(page.tabs()->tabText(8), QString::fromUtf8(" J：验收评估 "));
    EXPECT_EQ(page.tabs()->tabText(9), QString::fromUtf8(" K：粗糙度谱 "));
    EXPECT_EQ(page.tabs()->tabText(10), QString::fromUtf8(" L：前后对比 "));
    EXPECT_EQ(page.tabs()->tabText(11), QString::fromUtf8(" M：历史趋势 "));
    // Tabs sit below the pages and can be dragged into another order.
    EXPECT_EQ(page.tabs()->tabPosition(), QTabWidget::South);
    EXPECT_TRUE(page.tabs()->tabBar()->isMovable());
    // The thirteen slot numbers checked here each must resolve to a view, with the slot number
    // printed on failure.
    for (const int slot : {24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37}) {
        EXPECT_NE(registry.lookup(static_cast<core::PanelSlot>(slot)), nullptr) << slot;
    }
    // The view registered without a tab is reached through UntabbedWaveformView and is a
    // CFil10_30Dlg.
    EXPECT_NE(dynamic_cast<CFil10_30Dlg*>(registry.lookup(core::PanelSlot::UntabbedWaveformView)),
              nullptr);
}

}  // namespace
}  // namespace sundrel::analysis
