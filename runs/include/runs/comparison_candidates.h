#pragma once

#include <vector>

#include "runs/run_library.h"
#include "runs/stored_run.h"

namespace sundrel::runs {

// The runs 前后对比 offers for `current`, in the order offered, the first
// one chosen unless the operator picks another: the line's runs that
// started before it, the newest first, then those that started after it,
// the nearest first. Never the run itself: neither its library id nor its
// recordings under another id.
std::vector<RunLibrary::RunSummary> comparisonCandidates(
    const std::vector<RunLibrary::RunSummary>& lineRuns, const StoredRun& current);

}  // namespace sundrel::runs
