/*
 * Helpers that pick axis tick steps from the 1, 2, 5, 10 sequence, count the decimals a step
 * needs, list the multiples of a step inside a range and format tick numbers. decade() is the
 * shared base: every step is a mantissa times the power of ten it returns.
 */
#include "widgets/chart_ticks.h"

#include <cmath>

namespace sundrel::widgets {
namespace {

// log10 of a power of ten may come out a hair below the integer.
constexpr double kLogSlack = 1e-12;

// The value must be positive; the slack pushes a result such as 2.9999999999999996 for 1000 up
// past 3 before the floor.
double decade(double value) {
    return std::floor(std::log10(value) + kLogSlack);
}

}  // namespace

int stepDecimals(double step) {
    if (!(step > 0.0) || !std::isfinite(step)) {
        return 0;
    }
    // Step 0.05 has decade -2, giving 2 decimals; step 20 has decade 1, which is clamped to 0.
    const double decimals = -decade(step);
    return decimals > 0.0 ? static_cast<int>(decimals) : 0;
}

// Returns the smallest of 1, 2, 5 or 10 times the minimum's power of ten that is not below it. For
// minimum 3.2 the power is 1, 1 and 2 are too small, so 5 is returned. Non-positive or non-finite
// input gives 1.
double roundStepAtLeast(double minimum) {
    if (!(minimum > 0.0) || !std::isfinite(minimum)) {
        return 1.0;
    }
    const double power = std::pow(10.0, decade(minimum));
    for (const double mantissa : {1.0, 2.0, 5.0}) {
        if (mantissa * power >= minimum * (1.0 - kLogSlack)) {
            return mantissa * power;
        }
    }
    return 10.0 * power;
}

// Thresholds fall between the round mantissas, so rounding noise cannot skip a step: 2 becomes 5,
// 5 becomes 10, and 50 (power 10, mantissa 5) becomes 100.
double nextRoundStep(double step) {
    const double power = std::pow(10.0, decade(step));
    const double mantissa = step / power;
    if (mantissa < 1.5) {
        return 2.0 * power;
    }
    if (mantissa < 3.5) {
        return 5.0 * power;
    }
    return 10.0 * power;
}

std::vector<double> stepMultiples(double minimum, double maximum, double step,
                                  std::size_t maxCount) {
    std::vector<double> values;
    if (!(step > 0.0) || !std::isfinite(step) || !(minimum <= maximum)) {
        return values;
    }
    // The 1e-9 tolerance keeps a bound that is a multiple only up to rounding: 0.3 / 0.1 is
    // 2.9999999999999996, whose ceiling is still 3.
    const double first = std::ceil(minimum / step - 1e-9);
    const double last = std::floor(maximum / step + 1e-9);
    // A range holding more than maxCount multiples yields no values at all rather than a cut-off
    // list.
    if (!std::isfinite(first) || !std::isfinite(last) || last < first ||
        last - first + 1.0 > static_cast<double>(maxCount)) {
        return values;
    }
    const auto count = static_cast<std::size_t>(last - first + 1.0);
    values.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        double value = (first + static_cast<double>(i)) * step;
        // first can be -0.0 (the ceiling of -0.4), which would make the zero tick -0.0; this
        // stores it as +0.0.
        if (std::abs(value) < step * 1e-9) {
            value = 0.0;
        }
        values.push_back(value);
    }
    return values;
}

QString tickNumber(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    // A negative value that rounds to zero, such as -0.004 at 2 decimals, formats as "-0.00"; the
    // minus is dropped so it reads "0.00".
    if (text.startsWith(QLatin1Char('-'))) {
        bool allZero = true;
        for (const QChar c : text) {
            if (c.isDigit() && c != QLatin1Char('0')) {
                allZero = false;
                break;
            }
        }
        if (allZero) {
            text.remove(0, 1);
        }
    }
    return text;
}

}  // namespace sundrel::widgets
