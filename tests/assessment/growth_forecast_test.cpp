// A stretch's growth fitted on its runs since the last grind, and the day it
// reaches its limit, against histories whose answers are known.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "assessment/growth_forecast.h"

namespace sundrel::assessment {
namespace {

constexpr double kFirstDay = 20000;  // 2024-10-04

// 0.01 mm doubling every 180 days, measured on the days given.
std::vector<GrowthPoint> doubling(std::initializer_list<double> days) {
    std::vector<GrowthPoint> points;
    for (const double day : days) {
        points.push_back({kFirstDay + day, 0.01 * std::exp2(day / 180)});
    }
    return points;
}

TEST(GrowthForecast, AKnownRateIsFoundAndItsCrossingWithinADay) {
    const auto points = doubling({0, 60, 150, 240});
    const GrowthForecast forecast = forecastGrowth(points, 0.08);
    ASSERT_TRUE(forecast.enough);
    EXPECT_EQ(forecast.runs, 4u);
    EXPECT_NEAR(forecast.ratePerDay, std::log(2.0) / 180, 1e-12);
    EXPECT_NEAR(forecast.rateUncertainty, 0, 1e-12);
    // 0.01 → 0.08 mm is three doublings: 540 days after the first run.
    ASSERT_TRUE(forecast.crossingDay);
    EXPECT_NEAR(*forecast.crossingDay, kFirstDay + 540, 1.0);
    EXPECT_EQ(forecastText(forecast, 0.08), dateOfDay(kFirstDay + 540));
    EXPECT_NEAR(forecast.growthPercentPerYear(), (std::exp2(365.25 / 180) - 1) * 100, 1e-9);
}

TEST(GrowthForecast, TheRunsBeforeTheLastGrindAreLeftOut) {
    // Grew to 0.16 mm, ground to a fifth, then doubles every 180 days.
    std::vector<GrowthPoint> points = {{kFirstDay - 400, 0.05}, {kFirstDay - 200, 0.16}};
    for (const GrowthPoint& p : doubling({0, 90, 180})) {
        points.push_back(p);
    }
    const GrowthForecast forecast = forecastGrowth(points, 0.04);
    EXPECT_EQ(forecast.runs, 3u);
    EXPECT_DOUBLE_EQ(forecast.fromDay, kFirstDay);
    EXPECT_NEAR(*forecast.crossingDay, kFirstDay + 360, 1.0);
}

TEST(GrowthForecast, WhatAStretchSaysWithoutADateAhead) {
    struct Case {
        const char* what;
        std::vector<GrowthPoint> points;
        double limitMm;
        const char* said;
    };
    const Case cases[] = {
        {"two runs", doubling({0, 100}), 0.08, "数据不足"},
        {"no limit", doubling({0, 100, 200}), 0, "未评判"},
        {"shrinking",
         {{kFirstDay, 0.03}, {kFirstDay + 100, 0.025}, {kFirstDay + 200, 0.02}},
         0.08,
         "不增长"},
        {"over already", doubling({0, 180, 360}), 0.02, "已超限"},
        {"over and flat",
         {{kFirstDay, 0.1}, {kFirstDay + 100, 0.1}, {kFirstDay + 200, 0.1}},
         0.08,
         "已超限"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(forecastText(forecastGrowth(c.points, c.limitMm), c.limitMm), c.said) << c.what;
    }
    // Noisy values: the rate's uncertainty says how far to trust it.
    const std::vector<GrowthPoint> measured = {{kFirstDay, 0.010},
                                               {kFirstDay + 60, 0.016},
                                               {kFirstDay + 120, 0.014},
                                               {kFirstDay + 180, 0.022}};
    const GrowthForecast noisy = forecastGrowth(measured, 0.08);
    EXPECT_GT(noisy.ratePerDay, 0);
    EXPECT_GT(noisy.rateUncertainty, 0);
    EXPECT_LT(noisy.rateUncertainty, noisy.ratePerDay);
}

TEST(GrowthForecast, DaysAndDatesOfTheRecordingsTimes) {
    EXPECT_NEAR(*dayOfTime("20241004000000", 14), kFirstDay, 1e-9);
    EXPECT_NEAR(*dayOfTime("20241004120000", 14), kFirstDay + 0.5, 1e-9);
    EXPECT_FALSE(dayOfTime("2024-10-04", 10));
    EXPECT_EQ(dateOfDay(kFirstDay + 0.9), "2024-10-04");
    EXPECT_EQ(dateOfDay(1e12), "9999-12-31");
}

}  // namespace
}  // namespace sundrel::assessment
