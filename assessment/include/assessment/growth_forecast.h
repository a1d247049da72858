#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace sundrel::assessment {

// One run's value on a stretch: when (days since 1970-01-01, UTC) and what
// it measured (mm).
struct GrowthPoint {
    double day = 0;
    double valueMm = 0;
};

// A value below half the one before marks a grind: the growth is fitted on
// the runs since the last one.
inline constexpr double kGrindDrop = 0.5;
// Fewer runs since the last grind than this: 数据不足.
inline constexpr std::size_t kFewestRunsForForecast = 3;

// How a stretch's corrugation grows: the logarithm of its value fitted
// against time (least squares) over the runs since its last grind, and when
// the fit reaches the limit.
struct GrowthForecast {
    std::size_t runs = 0;        // runs the fit rests on (since the last grind)
    bool enough = false;         // at least kFewestRunsForForecast of them
    double ratePerDay = 0;       // of ln(value)
    double rateUncertainty = 0;  // its standard error (0 with three runs on one line)
    double fromDay = 0;          // the first and the last run fitted
    double toDay = 0;
    double interceptLn = 0;  // ln(value) the fit gives on day 0

    // Where the fit crosses the limit (day), when it grows: in the past when
    // its last fitted value is already beyond it.
    std::optional<double> crossingDay;

    // The fitted value on `day`, mm.
    double fittedMm(double day) const;
    // Growth per year, percent: (e^(365.25 rate) - 1) × 100.
    double growthPercentPerYear() const;
};

// Fits the points (in time order) since the last grind; values at or below
// zero count as a thousandth of a millimetre (no logarithm of nothing). A
// limit of 0 or less gives no crossing.
GrowthForecast forecastGrowth(std::span<const GrowthPoint> points, double limitMm);

// What a forecast says of a stretch (UTF-8): "数据不足" with too few runs,
// "未评判" without a limit, "不增长" when it does not grow towards it,
// "已超限" when its fit is beyond it at the last run, else the date
// ("2027-05-14") on which the fit reaches it.
std::string forecastText(const GrowthForecast& forecast, double limitMm);

// Days since 1970-01-01 of a "YYYYMMDDhhmmss" time (UTC); none for another
// text.
std::optional<double> dayOfTime(const char* time, std::size_t length);

// "2027-05-14" of a day since 1970-01-01.
std::string dateOfDay(double day);

}  // namespace sundrel::assessment
