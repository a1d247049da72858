#pragma once

#include <string>

#include "analysis/pair_analysis.h"
#include "runs/run_library.h"

namespace sundrel::runs {

// Places an analysed pair as the library says: the km-post correction in
// force for its recordings and its line's chainage breaks (placePair).
// False, with the reason (UTF-8), when the library cannot be read or the
// correction does not fit; the pair is then left as the engine placed it.
bool placeByLibrary(RunLibrary& library, analysis::PairResult& pair, std::string& error);

// The line an analysed pair was recorded on, as the library names it (UTF-8).
std::string lineOf(const analysis::PairResult& pair);

}  // namespace sundrel::runs
