#pragma once

#include <span>
#include <vector>

#include "chainage/chainage_table.h"
#include "recording/record_sections.h"

namespace sundrel::chainage {

// Whether every position lies within a thousandth of the mean step of the
// evenly spaced one (one position or none: yes).
bool evenlySpaced(std::span<const double> positions);

// The samples of each 100 m section of a run whose samples lie at
// `positions` (line metres, in the run's order). Evenly spaced samples on a
// stretch without a break are cut as the engine cuts a recording
// (recordSections); any others at the table's section boundaries, so that a
// section begins at the first sample at or past its post.
std::vector<recording::SampleSpan> sectionSpans(std::span<const double> positions,
                                                const ChainageTable& table, bool evenlySpaced);

}  // namespace sundrel::chainage
