/*
 * Orders a line's runs as candidates to compare with the current one. The current run is left out,
 * found by the same non-zero id or the same non-empty identity. Runs that start no later than it
 * come first, newest first, then later runs, nearest first, with ties on start time broken by id.
 * Start times compare as text, and for "YYYYMMDDhhmmss" text order is time order.
 */
#include "runs/comparison_candidates.h"

#include <algorithm>

namespace sundrel::runs {

std::vector<RunLibrary::RunSummary> comparisonCandidates(
    const std::vector<RunLibrary::RunSummary>& lineRuns, const StoredRun& current) {
    std::vector<RunLibrary::RunSummary> earlier;
    std::vector<RunLibrary::RunSummary> later;
    for (const RunLibrary::RunSummary& run : lineRuns) {
        // The same identity means the same recordings judged under other settings, so that run is
        // skipped as well.
        const bool itself = (current.id != 0 && run.id == current.id) ||
                            (!current.identity.empty() && run.identity == current.identity);
        if (itself) {
            continue;
        }
        (run.startTime <= current.startTime ? earlier : later).push_back(run);
    }
    const auto newestFirst = [](const auto& a, const auto& b) {
        return a.startTime != b.startTime ? a.startTime > b.startTime : a.id > b.id;
    };
    const auto nearestFirst = [](const auto& a, const auto& b) {
        return a.startTime != b.startTime ? a.startTime < b.startTime : a.id < b.id;
    };
    std::sort(earlier.begin(), earlier.end(), newestFirst);
    std::sort(later.begin(), later.end(), nearestFirst);
    earlier.insert(earlier.end(), later.begin(), later.end());
    return earlier;
}

}  // namespace sundrel::runs
