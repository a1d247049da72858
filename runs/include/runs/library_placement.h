#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "runs/run_library.h"

namespace sundrel::runs {

// Places an analysed pair as the library says: the km-post correction in
// force for its recordings and its line's chainage breaks (placePair).
// False, with the reason (UTF-8), when the library cannot be read or the
// correction does not fit; the pair is then left as the engine placed it.
bool placeByLibrary(RunLibrary& library, analysis::PairResult& pair, std::string& error);

// The analysed pieces of one night's run, each placed by the library's
// corrections, joined on their line's chainage (analysis::joinPairs); as
// recorded without a library. None, with the reason (UTF-8), when the
// library cannot be read or the pieces cannot be joined.
std::optional<analysis::PairResult> joinByLibrary(RunLibrary* library,
                                                  std::vector<analysis::PairResult> pieces,
                                                  std::string& error);

// The line an analysed pair was recorded on, as the library names it (UTF-8).
std::string lineOf(const analysis::PairResult& pair);

}  // namespace sundrel::runs
