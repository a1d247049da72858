#pragma once

#include <span>
#include <vector>

namespace sundrel::assessment {

// A profile on an even axis: sample i lies at km-post firstM + i * stepM
// (stepM < 0 for a run against the km-posts).
struct EvenProfile {
    double firstM = 0;
    double stepM = 0;
    std::span<const float> valuesMm;

    double positionOf(double index) const { return firstM + index * stepM; }
};

// How a piece of a run was placed in the other run.
enum class Placement {
    None,        // the other run does not cover it
    Correlated,  // its own profiles matched: correlation of at least kLeastCorrelation
    Neighbours,  // its profiles did not match: the offset of the nearest correlated pieces
    KmPost,      // no piece of the run matched: where the km-posts say (offset 0)
};

// 相关对齐, 邻段推算, 按公里标, 未覆盖 (UTF-8).
const char* placementText(Placement placement);

// Where one piece of a run lies in another run of the same stretch.
struct PieceAlignment {
    double fromM = 0;  // the piece, km-post positions of the run aligned
    double toM = 0;
    double offsetM = 0;      // add to a position of the piece to find the spot in the other run
    double correlation = 0;  // of the best match, -1..1
    Placement placement = Placement::None;

    bool correlated() const { return placement == Placement::Correlated; }
    bool placed() const { return placement != Placement::None; }
};

inline constexpr double kAlignmentPieceM = 200;  // pieces aligned on their own
inline constexpr double kAlignmentSearchM = 10;  // the largest offset looked for
// Below this the best match is as likely wrong as right: the piece stays unaligned.
inline constexpr double kLeastCorrelation = 0.6;

// Aligns `run` to `other` by km-post position, then refines the offset of
// each 200 m piece of `run` by cross-correlating the two profiles (a
// measuring wheel drifts, a km-post is typed a few metres off): the lag of
// the highest normalised correlation within ±10 m, to a fraction of a
// sample. A piece whose best correlation is weak (track work between the
// runs, a renewed or tamped stretch, a rail without long waves) takes the
// offset of the correlated pieces either side of it, in proportion to the
// distance between them, or of the one on its side; when none correlated,
// the km-posts place every piece. Pieces that `other` does not cover at
// their offset stay unplaced.
std::vector<PieceAlignment> alignProfiles(const EvenProfile& run, const EvenProfile& other);

// The placed piece that holds `positionM`; none when no placed piece does.
const PieceAlignment* alignmentAt(const std::vector<PieceAlignment>& pieces, double positionM);

}  // namespace sundrel::assessment
