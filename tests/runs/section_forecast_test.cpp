// A stretch's forecast over runs judged by different statistics.
#include <gtest/gtest.h>

#include <cmath>

#include "runs/section_history.h"

namespace sundrel::runs {
namespace {

using assessment::WindowStatistic;

// One stretch of the left rail, a run per (start time, statistic) with its
// window value.
SectionHistory historyOf(const std::vector<std::pair<const char*, WindowStatistic>>& runs,
                         const std::vector<double>& values) {
    SectionHistory history;
    history.band = 0;
    history.stretches.push_back({1000, 1100, {}, {}});
    for (std::size_t i = 0; i < runs.size(); ++i) {
        history.runs.push_back({static_cast<std::int64_t>(i + 1), runs[i].first, runs[i].second});
        history.stretches[0].values.push_back({i, recording::RailSide::Left, values[i], {}});
    }
    return history;
}

// A depot that changes its acceptance from the window's range to the mean
// valley depth reads lower values from then on: fitted across the change,
// the drop would read as a grind, or a growth as none.
TEST(SectionForecast, OnlyRunsJudgedAsTheLatestAreOneSeries) {
    constexpr auto kRange = WindowStatistic::Range;
    constexpr auto kDepth = WindowStatistic::MeanValleyDepth;
    // The range grew from 0.02 to 0.04 mm in a year; then one run judged
    // by the depth reads 0.01 mm.
    SectionHistory late = historyOf({{"20250101000000", kRange},
                                     {"20250702000000", kRange},
                                     {"20251231000000", kRange},
                                     {"20260301000000", kDepth}},
                                    {0.02, 0.0283, 0.04, 0.01});
    forecastHistory(late, 0.05);
    ASSERT_EQ(late.stretches[0].forecasts.size(), 1u);
    const assessment::GrowthForecast& one = late.stretches[0].forecasts[0].growth;
    EXPECT_EQ(one.runs, 1u);
    EXPECT_FALSE(one.enough) << "one run of its statistic: 数据不足";

    // Three runs by the depth, growing 40 % every 90 days, after two by
    // the range: the forecast rests on the three.
    SectionHistory mixed = historyOf({{"20250601000000", kRange},
                                      {"20250901000000", kRange},
                                      {"20260101000000", kDepth},
                                      {"20260401000000", kDepth},
                                      {"20260630000000", kDepth}},
                                     {0.08, 0.09, 0.010, 0.014, 0.0196});
    forecastHistory(mixed, 0.03);
    const assessment::GrowthForecast& three = mixed.stretches[0].forecasts[0].growth;
    ASSERT_TRUE(three.enough);
    EXPECT_EQ(three.runs, 3u);
    EXPECT_NEAR(three.ratePerDay, std::log(1.4) / 90, 2e-4);
}

}  // namespace
}  // namespace sundrel::runs
