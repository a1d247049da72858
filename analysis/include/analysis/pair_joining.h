#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/pair_analysis.h"
#include "chainage/chainage_table.h"

namespace sundrel::analysis {

// A piece continues the run when it begins at most this far past the end
// of the pieces before it (the trolley lifted off for a turnout or a train).
inline constexpr double kLongestJoinGapM = 1000;
// The pieces of one night begin within this many hours of the first.
inline constexpr int kJoinNightHours = 12;
// An overlap shorter than this is too short to align by correlation: the
// km-posts place the piece.
inline constexpr double kShortestAlignedOverlapM = 20;

// Where a run or a piece of it lies, as its headers say.
struct RunSpan {
    std::string line;       // as the header holds it
    std::string startTime;  // "YYYYMMDDhhmmss"
    bool forward = true;
    double fromM = 0;  // line metres of its first and last sample
    double toM = 0;
};

// The span of a pair's chosen file.
RunSpan runSpanOf(const PairResult& pair);

// Why `piece` cannot continue `run`: another line or direction, not
// recorded after the run began and within kJoinNightHours of it, or
// km-posts that neither meet, overlap nor follow the run's end within
// kLongestJoinGapM (nor lie wholly within it). None when it can. UTF-8.
std::optional<std::string> joinRefusal(const RunSpan& run, const RunSpan& piece);

// Joins the analysed (and placed) pieces of one night's run, in any order,
// into one pair, the earliest recorded first:
// - each later piece is shifted by the offset the correlation of its
//   profiles with the run so far finds in their overlap (the median over
//   both rails' correlated stretches), or by none without an overlap or a
//   match: its km-posts are corrected to the earlier pieces';
// - where pieces overlap, the earlier piece's samples stay;
// - a stretch no piece covers stays a gap: the pair's `gaps`, and no
//   section straddles it;
// - the sections are cut at the line's posts and judged again, the bands'
//   shares over the limits worked out over the whole run.
// The rails joined are those every piece analysed. None, with the reason
// (UTF-8), for fewer than two pieces, a piece not analysed, or pieces that
// do not continue each other (joinRefusal).
std::optional<PairResult> joinPairs(std::vector<PairResult> pieces,
                                    const chainage::ChainageTable& table, std::string& error);

// The recordings in the folder of `chosen`, of its rail, that join with it
// into one night's run (joinRefusal on their headers), the chosen among
// them, in the order recorded; empty when none does.
std::vector<std::string> joinablePieces(const std::string& chosen);

// "3 段拼接：K12+000.00–K12+800.00，…；间断 K13+400.00–K13+450.00" (UTF-8),
// for the information panel and the reports; empty for one recording.
std::string joinSummary(const PairResult& pair);

}  // namespace sundrel::analysis
