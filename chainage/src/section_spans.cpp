/*
 * Cuts a run's sample positions into 100 m sections. Evenly spaced runs on a stretch without a
 * break go to recording::recordSections, so they split as the engine splits them. All other runs
 * are cut at ChainageTable::sectionBoundaries by binary search, which requires positions ordered
 * in the run's direction.
 */
#include "chainage/section_spans.h"

#include <algorithm>
#include <cmath>

namespace sundrel::chainage {

bool evenlySpaced(std::span<const double> x) {
    const std::size_t n = x.size();
    if (n < 2) {
        return true;
    }
    // The line through the first and last positions is the reference, and the tolerance is a
    // thousandth of its step. When first and last coincide, the positions count as even only if
    // all of them coincide.
    const double step = (x[n - 1] - x[0]) / static_cast<double>(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::abs(x[i] - (x[0] + static_cast<double>(i) * step)) > std::abs(step) * 1e-3) {
            return false;
        }
    }
    return true;
}

std::vector<recording::SampleSpan> sectionSpans(std::span<const double> positions,
                                                const ChainageTable& table, bool evenlySpaced) {
    if (positions.empty()) {
        return {};
    }
    const double first = positions.front();
    const double last = positions.back();
    if (evenlySpaced && !table.breaksBetween(first, last)) {
        return recording::recordSections(positions);
    }
    const std::vector<double> boundaries = table.sectionBoundaries(first, last);
    // At kMaxSections boundaries or more, the run becomes one span covering every sample.
    if (boundaries.size() >= recording::kMaxSections) {
        return {{0, positions.size()}};
    }
    const bool forward = last >= first;
    std::vector<recording::SampleSpan> spans;
    std::size_t begin = 0;
    for (const double boundary : boundaries) {
        // Each search starts where the previous section ended, so a section begins at the first
        // sample at or past its boundary in the run's direction.
        const auto at = std::partition_point(
            positions.begin() + static_cast<std::ptrdiff_t>(begin), positions.end(),
            [&](double x) { return forward ? x < boundary : x > boundary; });
        const auto end = static_cast<std::size_t>(at - positions.begin());
        // A boundary with no new sample before it adds no empty span; those positions fall to the
        // next section.
        if (end > begin) {
            spans.push_back({begin, end - begin});
            begin = end;
        }
    }
    // Samples after the last boundary form the final span.
    if (begin < positions.size()) {
        spans.push_back({begin, positions.size() - begin});
    }
    return spans;
}

}  // namespace sundrel::chainage
