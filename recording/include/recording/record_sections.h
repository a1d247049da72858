#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sundrel::recording {

// Length of the sections a record is judged in, metres.
inline constexpr double kSectionLengthM = 100.0;
// Guard against km marks that would cut a record into absurdly many
// sections: 100 000 sections are 10 000 km of track.
inline constexpr std::size_t kMaxSections = 100000;

// The samples of one section.
struct SampleSpan {
    std::size_t first = 0;
    std::size_t count = 0;
};

// The sections a record of evenly spaced samples is cut into: with L the
// record's length in metres (|last - first distance|), E = trunc(L / 100)
// whole sections of H = trunc((n - 1) / L * 100) samples each, then one last
// section with the rest (at least one sample). A quotient within a millionth
// of an integer counts as that integer, so that rounding in the distances
// does not take a sample off every section. Positions that are not
// finite, too few samples for a whole section, or more than kMaxSections of
// them leave the record in one piece. Nothing for an empty record.
std::vector<SampleSpan> recordSections(std::span<const double> distances);

}  // namespace sundrel::recording
