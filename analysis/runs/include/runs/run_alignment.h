#pragma once

#include <span>
#include <vector>

namespace sundrel::runs {

// A profile on an even axis: sample i lies at km-post firstM + i * stepM
// (stepM < 0 for a run against the km-posts).
struct EvenProfile {
    double firstM = 0;
    double stepM = 0;
    std::span<const float> valuesMm;

    double positionOf(double index) const { return firstM + index * stepM; }
};

// Where one piece of a run lies in another run of the same stretch.
struct PieceAlignment {
    double fromM = 0;  // the piece, km-post positions of the run aligned
    double toM = 0;
    double offsetM = 0;      // add to a position of the piece to find the spot in the other run
    double correlation = 0;  // of the best match, -1..1
    bool accepted = false;   // correlation of at least kLeastCorrelation
};

inline constexpr double kAlignmentPieceM = 200;  // pieces aligned on their own
inline constexpr double kAlignmentSearchM = 10;  // the largest offset looked for
// Below this the best match is as likely wrong as right: the piece stays unaligned.
inline constexpr double kLeastCorrelation = 0.6;

// Aligns `run` to `other` by km-post position, then refines the offset of
// each 200 m piece of `run` by cross-correlating the two profiles (a
// measuring wheel drifts, a km-post is typed a few metres off): the lag of
// the highest normalised correlation within ±10 m, to a fraction of a
// sample. Pieces of `run` that `other` does not cover, or whose best
// correlation is weak, are not accepted.
std::vector<PieceAlignment> alignProfiles(const EvenProfile& run, const EvenProfile& other);

// The offset of the accepted piece nearest to `positionM` within the
// pieces; none when no accepted piece holds it.
const PieceAlignment* alignmentAt(const std::vector<PieceAlignment>& pieces, double positionM);

}  // namespace sundrel::runs
