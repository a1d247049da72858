/*
 * Checks ChartModel's redraw bookkeeping and its ownership of axes and series. RedrawTest builds a
 * chart with a bottom axis and one line series, then counts redraws around
 * suspendRedraws/resumeRedraws pairs. While suspended, changes only mark a redraw as pending, and
 * the outermost resume does at most one. The other tests install axes into slots, where a newcomer
 * deletes the axis already there, and check that series are listed in creation order with the
 * right kind.
 */
#include "widgets/chart_model.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace sundrel::widgets {
namespace {

// Members initialise in declaration order, so chart exists before the axis and the series are
// created on it. The test keeps them only as raw pointers and never deletes them.
class RedrawTest : public ::testing::Test {
protected:
    ChartModel chart;
    CChartStandardAxis* bottom = chart.createStandardAxis(ChartAxisSlot::Bottom);
    CChartLineSerie* curve = chart.createLineSerie();
};

TEST_F(RedrawTest, NestedSuspensionsRedrawOnceWhenTheLastIsResumed) {
    // redrawCounter is 1 with nothing suspended, 0 after two suspends and one resume, and 1 again
    // once the last suspend is resumed. redrawCount separately counts the redraws actually done.
    EXPECT_EQ(chart.redrawCounter(), 1);
    const std::uint64_t before = chart.redrawCount();
    chart.suspendRedraws();
    chart.suspendRedraws();
    bottom->setRange(0.0, 40.0);
    EXPECT_EQ(chart.redrawCount(), before);
    EXPECT_TRUE(chart.isRedrawPending());
    chart.resumeRedraws();
    EXPECT_EQ(chart.redrawCounter(), 0);
    EXPECT_EQ(chart.redrawCount(), before);  // still suspended once
    chart.resumeRedraws();
    // Only the outermost resume redraws, exactly once, and that redraw clears the pending flag.
    EXPECT_EQ(chart.redrawCount(), before + 1);
    EXPECT_FALSE(chart.isRedrawPending());
    EXPECT_EQ(chart.redrawCounter(), 1);
}

TEST_F(RedrawTest, ASuspendedBatchOfManyChangesIsOneRedraw) {
    // Each of four rounds appends 300 points and removes 100, followed by an axis range and a
    // title line. All of it must collapse into a single redraw on resume.
    std::vector<double> x(300, 1.0);
    const std::uint64_t before = chart.redrawCount();
    chart.suspendRedraws();
    for (int k = 0; k < 4; ++k) {
        curve->addPoints(x.data(), x.data(), x.size());
        curve->removeFirstPoints(100);
    }
    bottom->setRange(2.0, 6.0);
    chart.title()->addLine("x");
    chart.resumeRedraws();
    EXPECT_EQ(chart.redrawCount(), before + 1);
}

TEST_F(RedrawTest, ResumingWithNothingPendingDoesNotRedraw) {
    const std::uint64_t before = chart.redrawCount();
    chart.suspendRedraws();
    // Nothing changed while suspended, so no redraw is pending and resuming does none.
    chart.resumeRedraws();
    EXPECT_EQ(chart.redrawCount(), before);
}

TEST_F(RedrawTest, TheHandlerHearsEveryRedrawDoneAndNothingWhileSuspended) {
    int heard = 0;
    // The handler runs once per redraw done. setRange outside a suspension triggers it at once.
    chart.setRedrawHandler([&heard] { ++heard; });
    bottom->setRange(0.0, 5.0);
    EXPECT_EQ(heard, 1);
    chart.suspendRedraws();
    curve->addPoint(1.0, 1.0);
    curve->addPoint(2.0, 1.0);
    EXPECT_EQ(heard, 1);
    chart.resumeRedraws();
    EXPECT_EQ(heard, 2);
    // An empty std::function clears the handler.
    chart.setRedrawHandler({});
    chart.redraw();  // without a handler a redraw is only counted
    EXPECT_EQ(heard, 2);
}

TEST_F(RedrawTest, EveryChangeOfTheDrawingRedrawsOnceWhenNotSuspended) {
    auto* bars = chart.createBarSerie();
    auto* markers = chart.createPointsSerie();
    // Outside a suspension, each change must raise redrawCount by exactly one, whichever part of
    // the model it touches. That includes the frame, title, legend, axis, series style, data, and
    // creating a series or axis.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"edge", [&] { chart.setEdgeStyle(8); }},
        {"border", [&] { chart.setBorderColor(Qt::green); }},
        {"background", [&] { chart.setBackgroundColor(Qt::white); }},
        {"gradient", [&] { chart.setBackgroundGradient(false); }},
        {"title line", [&] { chart.title()->addLine("标 定 数 据"); }},
        {"title font", [&] { chart.title()->setFont("微软雅黑", 120, false, false, false); }},
        {"legend dock", [&] { chart.legend()->dock(ChartDockSide::Bottom); }},
        {"legend shadow", [&] { chart.legend()->setShadowDepth(0); }},
        {"range", [&] { bottom->setRange(0.0, 5.0); }},
        {"inverted", [&] { bottom->setInverted(true); }},
        {"fixed step", [&] { bottom->setTickStep(1.0); }},
        {"axis title", [&] { bottom->title()->setText("运行距离/m"); }},
        {"axis colour", [&] { bottom->setColor(QColor(0, 199, 140)); }},
        {"name", [&] { curve->setName("传感器1#"); }},
        {"line width", [&] { curve->setLineWidth(3); }},
        {"smooth", [&] { curve->setSmooth(true); }},
        {"point", [&] { curve->addPoint(1.0, 2.0); }},
        {"remove last", [&] { curve->removeLastPoint(); }},
        {"marker", [&] { markers->setMarkerSize(15, 15); }},
        {"bar width", [&] { bars->setBarWidth(40); }},
        {"base line", [&] { bars->setBaseLine(false, 0.0); }},
        {"new series", [&] { chart.createLineSerie(); }},
        {"new axis", [&] { chart.createStandardAxis(ChartAxisSlot::Left); }},
    };
    for (const auto& [name, change] : changes) {
        const std::uint64_t before = chart.redrawCount();
        change();
        EXPECT_EQ(chart.redrawCount(), before + 1) << name;
    }
    // By now the chart holds four series: the fixture's curve, bars, markers and the one created
    // in the table. Removing them all still redraws only once.
    const std::uint64_t before = chart.redrawCount();
    chart.removeAllSeries();
    EXPECT_EQ(chart.redrawCount(), before + 1);
    EXPECT_EQ(chart.seriesCount(), 0u);
}

// An axis that tells when it is deleted.
class WatchedAxis : public CChartStandardAxis {
public:
    WatchedAxis(ChartModel& chart, ChartAxisSlot slot) : CChartStandardAxis(chart, slot) {}
    // Bumps the attached counter if there is one, so a test can see the model delete the axis.
    ~WatchedAxis() override {
        if (deleted != nullptr) {
            ++*deleted;
        }
    }
    int* deleted = nullptr;
};

TEST(ChartAxes, InstallingAnAxisInAnOccupiedSlotDeletesThePreviousOne) {
    int deleted = 0;
    ChartModel chart;
    // createAxis builds an axis of the requested type in the slot. Being on the left makes it the
    // vertical axis.
    auto* first = chart.createAxis<WatchedAxis>(ChartAxisSlot::Left);
    first->deleted = &deleted;
    EXPECT_EQ(chart.axis(ChartAxisSlot::Left), first);
    EXPECT_EQ(chart.verticalAxis(), first);
    EXPECT_FALSE(first->isHorizontal());

    // Filling the occupied left slot destroys the first axis, and WatchedAxis records that in
    // deleted.
    auto* second = chart.createStandardAxis(ChartAxisSlot::Left);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(chart.axis(ChartAxisSlot::Left), second);

    // The series' axes: bottom else top, left else right.
    EXPECT_EQ(chart.horizontalAxis(), nullptr);
    // With only a left axis, horizontalAxis was null. A top axis now serves until a bottom one is
    // added, which takes precedence.
    auto* top = chart.createStandardAxis(ChartAxisSlot::Top);
    EXPECT_EQ(chart.horizontalAxis(), top);
    auto* bottom = chart.createStandardAxis(ChartAxisSlot::Bottom);
    EXPECT_EQ(chart.horizontalAxis(), bottom);
    EXPECT_TRUE(bottom->isHorizontal());
}

TEST(ChartSeries, AreKeptInCreationOrder) {
    ChartModel chart;
    CChartXYSerie* a = chart.createLineSerie();
    CChartXYSerie* b = chart.createPointsSerie();
    CChartXYSerie* c = chart.createBarSerie();
    ASSERT_EQ(chart.seriesCount(), 3u);
    EXPECT_EQ(chart.serie(0), a);
    EXPECT_EQ(chart.serie(1), b);
    EXPECT_EQ(chart.serie(2), c);
    // An index past the end gives nullptr.
    EXPECT_EQ(chart.serie(3), nullptr);
    EXPECT_EQ(a->kind(), ChartSerieKind::Line);
    EXPECT_EQ(b->kind(), ChartSerieKind::Points);
    EXPECT_EQ(c->kind(), ChartSerieKind::Bar);
}

}  // namespace
}  // namespace sundrel::widgets
