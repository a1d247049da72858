#pragma once

#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "chainage/chainage_table.h"
#include "chainage/run_correction.h"

namespace sundrel::analysis {

// Places every analysed rail of `pair` by a km-post correction and its
// line's chainage breaks: each sample's position (line metres), the file
// information's start, end and direction, and the sections, cut at the
// posts and judged again by the engine's rule. A rail whose header already
// places it (nothing corrected, no break on its stretch) keeps what the
// engine gave. The recordings are not touched. False, with the reason
// (UTF-8), when the correction does not fit a rail; the pair is then left
// as it was.
bool placePair(PairResult& pair, const chainage::RunCorrection& correction,
               const chainage::ChainageTable& table, std::string& error);

// The section records of a rail whose samples lie at `positions` (line
// metres), cut into `spans` and judged by the engine's rule against
// `limits`, their texts in the table's km-posts.
std::vector<SectionRecord> sectionRecordsAt(const RailResult& rail,
                                            const std::vector<double>& positions,
                                            const std::vector<recording::SampleSpan>& spans,
                                            const Thresholds& limits,
                                            const chainage::ChainageTable& table);

}  // namespace sundrel::analysis
