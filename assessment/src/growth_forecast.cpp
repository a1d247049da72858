/*
 * Fits exponential growth to a value over days, using least squares on its logarithm, and
 * forecasts the day the fitted curve reaches a limit. forecastGrowth takes a drop below kGrindDrop
 * times the previous value as grinding and fits only the points from the last such drop on.
 * forecastText turns the forecast into a label or a date. dayOfTime and dateOfDay convert between
 * compact timestamps and fractional days since the Unix epoch, in UTC.
 */
#include "assessment/growth_forecast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace sundrel::assessment {
namespace {

constexpr double kSmallestValueMm = 0.001;
constexpr double kDaysPerYear = 365.25;

// Clamping at 0.001 mm keeps the log finite for zero or negative values.
double lnOf(double valueMm) {
    return std::log(std::max(valueMm, kSmallestValueMm));
}

}  // namespace

// interceptLn is referred to day 0, so this takes an absolute day and not one counted from the
// first run fitted.
double GrowthForecast::fittedMm(double day) const {
    return std::exp(interceptLn + ratePerDay * day);
}

double GrowthForecast::growthPercentPerYear() const {
    // A rate of 0.001 per day gives exp(0.36525) - 1, about 44 % per year.
    return (std::exp(ratePerDay * kDaysPerYear) - 1) * 100;
}

GrowthForecast forecastGrowth(std::span<const GrowthPoint> points, double limitMm) {
    GrowthForecast forecast;
    std::size_t first = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        // A later drop replaces an earlier one, so the fit starts just after the last grinding.
        if (points[i].valueMm < kGrindDrop * points[i - 1].valueMm) {
            first = i;  // ground between these two runs
        }
    }
    const std::span<const GrowthPoint> fitted = points.subspan(first);
    forecast.runs = fitted.size();
    forecast.enough = fitted.size() >= kFewestRunsForForecast;
    if (fitted.empty()) {
        return forecast;
    }
    forecast.fromDay = fitted.front().day;
    forecast.toDay = fitted.back().day;
    // Days counted from the first run fitted: the sums stay well scaled.
    const double origin = forecast.fromDay;
    const double n = static_cast<double>(fitted.size());
    double meanT = 0;
    double meanY = 0;
    for (const GrowthPoint& p : fitted) {
        meanT += (p.day - origin) / n;
        meanY += lnOf(p.valueMm) / n;
    }
    double sxx = 0;
    double sxy = 0;
    for (const GrowthPoint& p : fitted) {
        sxx += (p.day - origin - meanT) * (p.day - origin - meanT);
        sxy += (p.day - origin - meanT) * (lnOf(p.valueMm) - meanY);
    }
    // If all fitted points share one day, sxx is 0 and the rate falls back to 0.
    forecast.ratePerDay = sxx > 0 ? sxy / sxx : 0;
    const double intercept = meanY - forecast.ratePerDay * meanT;  // on `origin`
    // Shifts the intercept from `origin` to day 0, which is the reference fittedMm uses.
    forecast.interceptLn = intercept - forecast.ratePerDay * origin;
    if (fitted.size() > 2 && sxx > 0) {
        double residuals = 0;
        for (const GrowthPoint& p : fitted) {
            const double r = lnOf(p.valueMm) - (intercept + forecast.ratePerDay * (p.day - origin));
            residuals += r * r;
        }
        // The standard error of the slope, which needs more than two points and some spread in
        // days.
        forecast.rateUncertainty = std::sqrt(residuals / (n - 2) / sxx);
    }
    if (forecast.enough && limitMm > 0) {
        const double lastDay = fitted.back().day;
        // If the limit is already reached on the last day, the crossing is solved from the fit
        // when growing, and otherwise set to the last day. Either way it can fall on or before
        // toDay, which forecastText reports as already exceeded.
        if (forecast.fittedMm(lastDay) >= limitMm) {
            forecast.crossingDay =
                forecast.ratePerDay > 0
                    ? origin + (std::log(limitMm) - intercept) / forecast.ratePerDay
                    : lastDay;
        } else if (forecast.ratePerDay > 0) {
            forecast.crossingDay = origin + (std::log(limitMm) - intercept) / forecast.ratePerDay;
        }
    }
    return forecast;
}

std::string forecastText(const GrowthForecast& forecast, double limitMm) {
    if (!forecast.enough) {
        return "数据不足";
    }
    if (!(limitMm > 0)) {
        return "未评判";
    }
    if (!forecast.crossingDay) {
        return "不增长";
    }
    if (*forecast.crossingDay <= forecast.toDay) {
        return "已超限";
    }
    return dateOfDay(*forecast.crossingDay);
}

std::optional<double> dayOfTime(const char* time, std::size_t length) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    // Needs at least 14 characters of digit fields: year 4, then month, day, hour, minute and
    // second at 2 each.
    if (length < 14 || std::sscanf(time, "%4d%2d%2d%2d%2d%2d", &year, &month, &day, &hour, &minute,
                                   &second) != 6) {
        return std::nullopt;
    }
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // timegm reads the fields as UTC, so the result is fractional days since the Unix epoch.
    return static_cast<double>(timegm(&tm)) / 86400.0;
}

std::string dateOfDay(double day) {
    // Held to the years a date has four digits for.
    constexpr double kLastDay = 2932896;  // 9999-12-31
    const auto seconds =
        static_cast<std::time_t>(std::clamp(std::floor(day), 0.0, kLastDay) * 86400.0);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday);
    return text;
}

}  // namespace sundrel::assessment
