/*
 * Checks the history chart that buildHistoryChart creates on a ChartModel and that
 * showHistoryStretch fills from a SectionHistory. growing builds one stretch over three runs whose
 * left-rail values rise to a chosen largest value, and passes it through forecastHistory with a
 * 0.02 mm limit. The tests check the value axis range, the point counts of the limit and left
 * series, the run labels, the chart title, clearing with a null stretch, and the text of the
 * forecast.
 */
#include "report/history_chart.h"

#include <gtest/gtest.h>

#include "widgets/chart_labelled_axis.h"
#include "widgets/chart_line_serie.h"
#include "widgets/chart_model.h"
#include "widgets/chart_standard_axis.h"

namespace sundrel::report {
namespace {

using recording::RailSide;

// Three runs of a stretch whose left rail grows; the limit 0.02 mm.
runs::SectionHistory growing(double largestMm) {
    runs::SectionHistory history;
    history.band = 0;
    history.runs = {{1, "20260110223000"}, {2, "20260310223000"}, {3, "20260510223000"}};
    history.stretches.push_back({1000, 1100, {}, {}});
    for (std::size_t r = 0; r < 3; ++r) {
        // Run r gets largestMm times 0.5, 0.75 and 1.0, so for 0.02 the values are 0.01, 0.015 and
        // 0.02, and the last run holds the largest.
        history.stretches[0].values.push_back(
            {r, RailSide::Left, largestMm * (0.5 + 0.25 * static_cast<double>(r)), 1.0});
    }
    runs::forecastHistory(history, 0.02);
    return history;
}

// The limit never lies on the chart's top edge, whether the values stay
// under it or pass it; the axis starts at 0 and holds every value.
TEST(HistoryChart, TheLimitLineHasRoomAboveIt) {
    // The three largest values lie under, on and over the 0.02 limit, so the room kept above the
    // limit is checked in each case.
    for (const double largest : {0.005, 0.02, 0.05}) {
        widgets::ChartModel model;
        const HistoryChart chart = buildHistoryChart(model);
        const runs::SectionHistory history = growing(largest);
        showHistoryStretch(chart, history, &history.stretches[0]);
        const widgets::ChartRange range = chart.values->range();
        EXPECT_DOUBLE_EQ(range.minimum, 0) << largest;
        // The top must exceed both the limit and the largest value by more than 10%, whichever of
        // them is higher.
        EXPECT_GT(range.maximum, 0.02 * 1.1) << largest;
        EXPECT_GT(range.maximum, largest * 1.1) << largest;
        // The limit is drawn as a line of two points across the chart.
        ASSERT_EQ(chart.limit->pointCount(), 2u);
        EXPECT_EQ(chart.left->pointCount(), 3u);
        EXPECT_EQ(chart.runs->labels(), QStringList({"2026-01-10", "2026-03-10", "2026-05-10"}));
    }
}

TEST(HistoryChart, TitleNamesTheValueNeutrallyAndEmptiesWithoutAStretch) {
    widgets::ChartModel model;
    const HistoryChart chart = buildHistoryChart(model);
    const QString title = model.title()->lines().join("");
    EXPECT_TRUE(title.contains(QString::fromUtf8("最大窗口值"))) << title.toStdString();
    EXPECT_FALSE(title.contains(QString::fromUtf8("峰峰值"))) << title.toStdString();
    const runs::SectionHistory history = growing(0.01);
    showHistoryStretch(chart, history, &history.stretches[0]);
    // A null stretch shown after a real one must empty the series and the run labels rather than
    // keep the earlier stretch's points.
    showHistoryStretch(chart, history, nullptr);
    EXPECT_EQ(chart.left->pointCount(), 0u);
    EXPECT_EQ(chart.limit->pointCount(), 0u);
    EXPECT_TRUE(chart.runs->labels().isEmpty());
}

TEST(HistoryChart, TheForecastTextNamesEachRail) {
    const runs::SectionHistory history = growing(0.016);
    // growing(0.016) gives the left rail a rising trend toward the 0.02 limit, so the text is
    // expected to report both a yearly growth and an exceedance.
    const QString text = historyForecastText(history, history.stretches[0]);
    EXPECT_TRUE(text.startsWith(QString::fromUtf8("左轨：年增长"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("超限"))) << text.toStdString();
}

}  // namespace
}  // namespace sundrel::report
