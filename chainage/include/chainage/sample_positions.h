#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chainage/chainage_table.h"
#include "chainage/run_correction.h"

namespace sundrel::chainage {

// Where a recording says it ran: its header's start post, the trailer's end
// post (or the estimate from its length), its direction switch, and how
// many samples it holds.
struct RecordedRun {
    double startM = 0;  // km × 1000 + metres, as typed before the run
    double endM = 0;
    bool forward = true;
    std::size_t samples = 0;
};

// Whether the positions a recording's header gives are the run's: nothing
// corrected and no chainage break on its stretch. Then the engine's own
// distances and sections stand.
bool placedAsRecorded(const RecordedRun& run, const RunCorrection& correction,
                      const ChainageTable& table);

// The position of every sample, in line metres (ChainageTable), as the
// recording and its correction place it:
// - the start is the corrected post, else the header's;
// - the end is the corrected end post; else the run covers the distance
//   its header's posts say it travelled, in the corrected direction;
// - markers pin their frames to their posts; between two pinned frames
//   (the start, each marker, a corrected end) the positions are evenly
//   spaced, and after the last marker they go on at the last stretch's
//   spacing (the end is pinned only when corrected).
// With nothing corrected and no break, sample i lies at start + i × (end −
// start) / n, as the engine places it. None, with the reason (UTF-8) in
// `error`, for markers out of the recording or out of order, posts that run
// against the direction, or a distance per frame that would be less than
// half or more than twice the recorded one.
std::optional<std::vector<double>> samplePositions(const RecordedRun& run,
                                                   const RunCorrection& correction,
                                                   const ChainageTable& table, std::string& error);

}  // namespace sundrel::chainage
