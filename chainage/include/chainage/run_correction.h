#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "chainage/chainage_table.h"

namespace sundrel::chainage {

// "Frame `frame` of the recording passed `post`": a km stone read during
// the run. Frames count from the recording's start; both boxes start
// together, so one marker places both rails.
struct PostMarker {
    std::size_t frame = 0;
    Post post;

    bool operator==(const PostMarker& other) const {
        return frame == other.frame && post.km == other.post.km && post.metres == other.post.metres;
    }
};

// What a crew corrects of a run's km-posts after it was recorded, never in
// the recording itself: the start post, the direction, the end post
// measured (which sets the distance per frame for this run alone), and
// markers that fit the run to its posts piecewise. Who made it, when (ISO
// 8601, UTC) and why go with it.
struct RunCorrection {
    std::optional<Post> start;
    std::optional<bool> forward;
    std::optional<Post> end;
    std::vector<PostMarker> markers;  // by frame
    std::string by;
    std::string at;
    std::string why;

    // Whether it changes anything at all.
    bool corrects() const { return start || forward || end || !markers.empty(); }
    bool operator==(const RunCorrection& other) const;
};

// "起点 K12+500.00；方向 后退；终点 K13+480.00；标记 2 处" (UTF-8): what a
// correction changes, for the information panel and the reports.
std::string correctionSummary(const RunCorrection& correction);

// "120000@K12+345.60;240000@K12+345.60": markers as the run library keeps
// them, and back (none for text that is not such a list).
std::string markersText(const std::vector<PostMarker>& markers);
std::optional<std::vector<PostMarker>> parseMarkers(const std::string& text);

// "FRAME=POST" as typed after --marker ("120000=K12+345.6").
std::optional<PostMarker> parseMarkerArgument(const std::string& text);

}  // namespace sundrel::chainage
