#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sundrel::chainage {

// A km-post as the track carries it: the km and the metres after its post,
// which reach beyond 1000 in a long km.
struct Post {
    int km = 0;
    double metres = 0;
};

// Where a line was realigned, one km is not 1000 m long: from the post of
// `km` to the next the track is `lengthM` (a long chain 长链 beyond 1000 m,
// a short chain 短链 below).
struct ChainageBreak {
    int km = 0;
    double lengthM = 1000;

    bool operator==(const ChainageBreak&) const = default;
};

// What a break may hold: a km of 1 m to 10 km.
inline constexpr double kShortestKmM = 1;
inline constexpr double kLongestKmM = 10000;

// A line's chainage breaks, and what they make of its km-posts. Positions
// are "line metres": the true distance from K0+000 along the line, which
// equals km × 1000 + metres on a line without breaks, so that every
// position of such a line keeps the value and the text it always had.
class ChainageTable {
public:
    ChainageTable() = default;

    // The breaks in km order; none, with the reason in `error` (UTF-8), for
    // two breaks of one km, a km beyond ±10 000 or a length outside 1 m to
    // 10 km. Breaks of exactly 1000 m are dropped: they break nothing.
    static std::optional<ChainageTable> make(std::vector<ChainageBreak> breaks, std::string& error);

    const std::vector<ChainageBreak>& breaks() const { return breaks_; }
    bool empty() const { return breaks_.empty(); }

    double lengthOfKm(int km) const;
    double lineMetres(const Post& post) const;
    // A km-post as a recording's header keeps it, km × 1000 + metres.
    double lineMetresOfNominal(double nominalM) const;
    Post postAt(double lineMetres) const;

    // "K12+1005.30" (as recording::kmPostText on a line without breaks).
    std::string postText(double lineMetres) const;
    // "%d+%d" of the whole metre (as recording::positionText(wholeMetre())).
    std::string wholeMetreText(double lineMetres) const;
    // "%d+%d-->%d+%d" of two positions.
    std::string rangeText(double fromLineMetres, double toLineMetres) const;

    // Whether a break lies between two positions (either order): a run
    // there is not where its header's km-posts alone would put it.
    bool breaksBetween(double a, double b) const;

    // Where 100 m sections of a run begin between its first and last
    // positions (either order), in the order the run meets them: at the
    // posts whose metres lie a whole number of 100 m after the first
    // position's within each km, so that every boundary is a post the crew
    // can find; the last section of a long or short km ends at the next
    // km's first boundary.
    std::vector<double> sectionBoundaries(double firstLineMetres, double lastLineMetres) const;

    bool operator==(const ChainageTable&) const = default;

private:
    explicit ChainageTable(std::vector<ChainageBreak> breaks) : breaks_(std::move(breaks)) {}
    // The line metres that the breaks before `km` add.
    double offsetBefore(int km) const;
    // Whether a position lies before the first break's km, where a post is
    // what it would be without breaks.
    bool beforeBreaks(double lineMetres) const;

    std::vector<ChainageBreak> breaks_;
};

}  // namespace sundrel::chainage
