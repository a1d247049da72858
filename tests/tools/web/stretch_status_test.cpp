#include "web/stretch_status.h"

#include <gtest/gtest.h>

namespace sundrel::web {
namespace {

using recording::RailSide;

// Three runs of a line from 1000 m; the stretches hold the values below.
runs::SectionHistory history() {
    runs::SectionHistory h;
    h.line = "京沪线";
    h.band = 0;
    h.limitMm = 0.02;
    h.runs = {{1, "20260110223000"}, {2, "20260310223000"}, {3, "20260510223000"}};
    return h;
}

runs::StretchForecast forecast(RailSide side, std::optional<double> crossingDay) {
    runs::StretchForecast f;
    f.side = side;
    f.growth.enough = crossingDay.has_value();
    f.growth.runs = 3;
    f.growth.crossingDay = crossingDay;
    return f;
}

runs::PlanSettings settings() {
    runs::PlanSettings s;
    s.limitMm = {0.02, 0.03, 0.15, 0};
    s.allowedSharePercent = 5;
    s.horizonDays = 180;
    s.today = 20584;  // 2026-05-11
    return s;
}

// Each stretch's colour follows the plan's judgement of its latest run and
// its forecast; the stretches no run measured have none.
TEST(StretchStatus, ColoursEachStretchByItsLatestJudgement) {
    runs::SectionHistory h = history();
    const auto stretch = [&](double from, std::vector<runs::HistoryValue> values,
                             std::vector<runs::StretchForecast> forecasts) {
        h.stretches.push_back({from, from + 100, std::move(values), std::move(forecasts)});
    };
    // 1000: failed once, the latest run passes.
    stretch(1000, {{0, RailSide::Left, 0.03, 20.0}, {2, RailSide::Left, 0.01, 1.0}},
            {forecast(RailSide::Left, std::nullopt)});
    // 1100: the latest run's share is beyond the allowed 5 %.
    stretch(1100, {{0, RailSide::Left, 0.01, 0.0}, {2, RailSide::Left, 0.025, 6.0}},
            {forecast(RailSide::Left, std::nullopt)});
    // 1200: passes, forecast to cross 60 days ahead; 1300: 400 days ahead.
    stretch(1200, {{2, RailSide::Left, 0.015, 1.0}}, {forecast(RailSide::Left, 20644.0)});
    stretch(1300, {{2, RailSide::Left, 0.015, 1.0}}, {forecast(RailSide::Left, 20984.0)});
    // 1500: only the right rail measured (1400 not at all).
    stretch(1500, {{1, RailSide::Right, 0.05, 50.0}}, {forecast(RailSide::Right, std::nullopt)});
    // 1600: a band not judged by share: the value against the limit.
    stretch(1600, {{1, RailSide::Left, 0.021, std::nullopt}},
            {forecast(RailSide::Left, std::nullopt)});

    const auto left = statusStrip(h, RailSide::Left, settings(), 1000, 1700);
    ASSERT_EQ(left.size(), 7u);
    const StretchStatus expected[] = {
        StretchStatus::Passes, StretchStatus::Fails,  StretchStatus::DueSoon, StretchStatus::Passes,
        StretchStatus::NoData, StretchStatus::NoData, StretchStatus::Fails};
    for (std::size_t i = 0; i < left.size(); ++i) {
        EXPECT_EQ(left[i].status, expected[i]) << "stretch " << i;
        EXPECT_DOUBLE_EQ(left[i].fromM, 1000 + 100.0 * static_cast<double>(i));
    }
    const auto right = statusStrip(h, RailSide::Right, settings(), 1000, 1700);
    EXPECT_EQ(right[5].status, StretchStatus::Fails);
    EXPECT_EQ(right[0].status, StretchStatus::NoData);
}

TEST(StretchStatus, TheStripCoversTheRangeAndItsShortLastStretch) {
    const auto strip = statusStrip(history(), RailSide::Left, settings(), 5000, 5250);
    ASSERT_EQ(strip.size(), 3u);
    EXPECT_DOUBLE_EQ(strip.back().fromM, 5200);
    EXPECT_DOUBLE_EQ(strip.back().toM, 5250);
    EXPECT_TRUE(statusStrip(history(), RailSide::Left, settings(), 5000, 5000).empty());
    EXPECT_STREQ(statusClass(StretchStatus::Fails), "fail");
    EXPECT_STREQ(statusText(StretchStatus::DueSoon), "预计超限");
}

}  // namespace
}  // namespace sundrel::web
