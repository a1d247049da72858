#include "widgets/chart_ctrl.h"

#include <gtest/gtest.h>

#include <QImage>
#include <vector>

#include "chart/chart_test_support.h"

namespace sundrel::widgets {
namespace {

using chart_testing::countColor;
using chart_testing::setUpPlainChart;

const QColor kRed(255, 0, 0);
const QSize kSize(400, 300);

CChartLineSerie* addLevelLine(ChartModel& chart, double level) {
    auto* line = chart.createLineSerie();
    line->setColor(kRed);
    line->setLineWidth(3);
    line->addPoint(0.0, level);
    line->addPoint(10.0, level);
    return line;
}

// Whether the control's picture shows the red line at `value` in the middle
// of the plotting area.
bool redAt(CChartCtrl& chart, double value) {
    const ChartLayout layout = ChartLayout::compute(chart.model(), QRectF(chart.rect()), &chart);
    const int x = static_cast<int>(layout.plot.center().x());
    const int y = static_cast<int>(layout.vertical()->scale.toScreen(value));
    return countColor(chart.grab().toImage(), kRed, QRect(x - 2, y - 2, 5, 5)) > 0;
}

TEST(ChartControl, WhileRedrawsAreSuspendedTheControlShowsTheChartAsLastDrawn) {
    CChartCtrl chart;
    chart.resize(kSize);
    setUpPlainChart(chart.model(), {0.0, 10.0}, {0.0, 10.0});
    auto* line = addLevelLine(chart.model(), 2.0);
    chart.show();
    EXPECT_TRUE(redAt(chart, 2.0));

    chart.suspendRedraws();
    line->removeAllPoints();
    line->addPoint(0.0, 8.0);
    line->addPoint(10.0, 8.0);
    EXPECT_TRUE(redAt(chart, 2.0));
    EXPECT_FALSE(redAt(chart, 8.0));

    chart.resumeRedraws();
    EXPECT_FALSE(redAt(chart, 2.0));
    EXPECT_TRUE(redAt(chart, 8.0));
}

TEST(ChartControl, ShowsWhatItsModelIsGivenDirectly) {
    CChartCtrl chart;
    chart.resize(kSize);
    ChartModel& model = chart.model();
    setUpPlainChart(model, {0.0, 10.0}, {0.0, 10.0});
    chart.show();
    EXPECT_FALSE(redAt(chart, 5.0));

    // The builders of the views, the printed report and the images work on
    // the model alone; the control follows every change of it.
    auto* line = addLevelLine(model, 5.0);
    EXPECT_TRUE(redAt(chart, 5.0));
    EXPECT_EQ(chart.serie(0), line);
    EXPECT_EQ(chart.redrawCount(), model.redrawCount());
    model.axis(ChartAxisSlot::Left)->setRange(20.0, 30.0);
    EXPECT_FALSE(redAt(chart, 5.0));
}

}  // namespace
}  // namespace sundrel::widgets
