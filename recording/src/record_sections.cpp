#include "recording/record_sections.h"

#include <algorithm>
#include <cmath>

namespace sundrel::recording {
namespace {

// A quotient this close to an integer is that integer: 100 m at 20 mm is
// 5000 samples, though (n - 1) / L * 100 comes out as 4999.9999999.
constexpr double kWholeTolerance = 1e-6;

// Converts a non-negative quotient to a count, with NaN and overflow as 0.
std::size_t wholeCount(double value) {
    if (!(value >= 0.0) || value >= 9.0e15) {
        return 0;
    }
    const double nearest = std::round(value);
    if (std::fabs(value - nearest) <= kWholeTolerance * std::max(1.0, nearest)) {
        return static_cast<std::size_t>(nearest);
    }
    return static_cast<std::size_t>(std::trunc(value));
}

}  // namespace

std::vector<SampleSpan> recordSections(std::span<const double> distances) {
    std::vector<SampleSpan> spans;
    const std::size_t n = distances.size();
    if (n == 0) {
        return spans;
    }
    const double length = std::fabs(distances[n - 1] - distances[0]);
    std::size_t sections = wholeCount(length / kSectionLengthM);
    const std::size_t perSection =
        length > 0 ? wholeCount(static_cast<double>(n - 1) / length * kSectionLengthM) : 0;
    if (perSection == 0 || sections > kMaxSections) {
        sections = 0;
    }
    // sections * perSection <= n - 1 by construction; the guard keeps it so
    // against rounding.
    while (sections > 0 && sections * perSection > n - 1) {
        --sections;
    }
    spans.reserve(sections + 1);
    for (std::size_t s = 0; s < sections; ++s) {
        spans.push_back({s * perSection, perSection});
    }
    spans.push_back({sections * perSection, n - sections * perSection});
    return spans;
}

}  // namespace sundrel::recording
