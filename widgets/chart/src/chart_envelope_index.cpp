/*
 * Keeps a pyramid of Y minima and maxima over a series' points, so the Y range of an index span
 * costs about its logarithm base kFanout rather than one step per point. Level 0 summarises blocks
 * of kFanout points, and each higher level summarises blocks of kFanout entries below it. Block
 * numbers count from the first point ever appended, and removed_ maps them to the present array,
 * so front removals drop whole blocks without renumbering. append and removeFront keep it current,
 * counting non-finite points and whether X only rises or only falls. While valid_ is false both do
 * nothing until rebuild.
 */
#include "widgets/chart_envelope_index.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace sundrel::widgets {
namespace {

constexpr std::size_t kFanout = ChartEnvelopeIndex::kFanout;

std::size_t ceilDiv(std::size_t a, std::size_t b) {
    return (a + b - 1) / b;
}

// Low +∞ and high −∞: widening it by a number gives that number, and a span without finite Y stays
// empty.
ChartYRange emptyRange() {
    const double inf = std::numeric_limits<double>::infinity();
    return {inf, -inf};
}

// NaN compares false both ways, so it never widens a range.
void widen(ChartYRange& range, double low, double high) {
    if (low < range.low) {
        range.low = low;
    }
    if (high > range.high) {
        range.high = high;
    }
}

}  // namespace

void ChartEnvelopeIndex::clear() {
    levels_.clear();
    removed_ = 0;
    end_ = 0;
    nonFinite_ = 0;
    increasing_ = true;
    decreasing_ = true;
    valid_ = true;
}

void ChartEnvelopeIndex::rebuild(ChartPoints points) {
    clear();
    append(points, points.size());
}

void ChartEnvelopeIndex::append(ChartPoints points, std::size_t count) {
    if (!valid_) {
        return;  // rebuilt from all points on the next use
    }
    // The points must already hold the count new ones at their end.
    assert(count <= points.size() && points.size() == size() + count);
    if (count > 0) {
        const std::size_t from = points.size() - count;
        // The first point ever has no point before it to be compared with.
        const std::size_t compared = std::max<std::size_t>(from, 1);
        std::size_t nonFinite = 0;
        if (from == 0) {
            nonFinite += !(std::isfinite(points.x(0)) && std::isfinite(points.y(0)));
        }
        // Seeds the monotonic check with the point before the new ones, so a batch is compared
        // with what was already there.
        double previousX = points.x(compared - 1);
        bool increasing = increasing_;
        bool decreasing = decreasing_;
        points.forEach(compared, points.size(), [&](double x, double y) {
            nonFinite += !(std::isfinite(x) && std::isfinite(y));
            // Equal neighbours keep both flags, so a run of equal X counts as both rising and
            // falling.
            increasing &= x >= previousX;
            decreasing &= x <= previousX;
            previousX = x;
        });
        nonFinite_ += nonFinite;
        increasing_ = increasing;
        decreasing_ = decreasing;
    }
    end_ += count;
    extendLevels(points);
}

ChartYRange ChartEnvelopeIndex::summarise(ChartPoints points, std::size_t level,
                                          std::size_t block) const {
    ChartYRange range = emptyRange();
    // Block numbers are absolute; subtracting removed_ gives the index in the present array.
    const std::size_t first = block * kFanout;
    if (level == 0) {
        points.forEachY(first - removed_, first - removed_ + kFanout,
                        [&](double y) { widen(range, y, y); });
    } else {
        const Level& below = levels_[level - 1];
        for (std::size_t i = first; i < first + kFanout; ++i) {
            const ChartYRange& e = below.entries[i - below.firstBlock];
            widen(range, e.low, e.high);
        }
    }
    return range;
}

void ChartEnvelopeIndex::extendLevels(ChartPoints points) {
    for (std::size_t level = 0;; ++level) {
        if (level == levels_.size()) {
            // A new level once the one below holds a full block of its own.
            const std::size_t below = level == 0 ? size() : levels_.back().entries.size();
            if (below < kFanout) {
                return;
            }
            const std::size_t blockSize = level == 0 ? kFanout : levels_.back().blockSize * kFanout;
            // The first block of a new level is the first whole block after the removed points.
            // Example: if kFanout were 8, removed_ 20 would give first block 3, covering points
            // 24..31.
            levels_.push_back({blockSize, ceilDiv(removed_, blockSize), {}});
        }
        Level& lv = levels_[level];
        for (std::size_t next = lv.firstBlock + lv.entries.size();
             (next + 1) * lv.blockSize <= end_; ++next) {
            lv.entries.push_back(summarise(points, level, next));
        }
    }
}

void ChartEnvelopeIndex::removeFront(std::size_t count, std::size_t nonFinite) {
    if (!valid_) {
        return;
    }
    if (count >= size()) {
        clear();
        return;
    }
    removed_ += count;
    nonFinite_ -= std::min(nonFinite, nonFinite_);
    for (Level& lv : levels_) {
        // A block that starts before the first kept point is partly removed and its summary is
        // stale, so it is dropped.
        while (!lv.entries.empty() && lv.firstBlock * lv.blockSize < removed_) {
            lv.entries.pop_front();
            ++lv.firstBlock;
        }
        if (lv.entries.empty()) {
            // An emptied level resumes at the first block wholly after the removed points.
            lv.firstBlock = std::max(lv.firstBlock, ceilDiv(removed_, lv.blockSize));
        }
    }
}

ChartYRange ChartEnvelopeIndex::range(ChartPoints points, std::size_t first,
                                      std::size_t end) const {
    assert(valid_ && first < end && end <= size() && points.size() == size());
    ChartYRange range = emptyRange();
    const auto take = [&](std::size_t level, std::size_t from, std::size_t to) {
        if (level == 0) {
            points.forEachY(from - removed_, to - removed_, [&](double y) { widen(range, y, y); });
            return;
        }
        const Level& lv = levels_[level - 1];
        for (std::size_t i = from; i < to; ++i) {
            const ChartYRange& e = lv.entries[i - lv.firstBlock];
            widen(range, e.low, e.high);
        }
    };
    // In units of the current level: the partial blocks at both ends are
    // taken here, the whole blocks between them one level up.
    std::size_t lo = removed_ + first;
    std::size_t hi = removed_ + end;
    for (std::size_t level = 0;; ++level) {
        // up and down round lo up and hi down to whole blocks. When no whole block lies between
        // them, or there is no higher level, the rest is read at this level. Example: with a
        // fanout of 4 and points 3..14, points 3..4 and 12..14 are read directly, then blocks 1..3
        // one level up.
        const std::size_t up = ceilDiv(lo, kFanout) * kFanout;
        const std::size_t down = hi / kFanout * kFanout;
        if (level == levels_.size() || up >= down) {
            take(level, lo, hi);
            return range;
        }
        take(level, lo, up);
        take(level, down, hi);
        lo = up / kFanout;
        hi = down / kFanout;
    }
}

std::size_t ChartEnvelopeIndex::summaryCount() const {
    std::size_t count = 0;
    for (const Level& lv : levels_) {
        count += lv.entries.size();
    }
    return count;
}

}  // namespace sundrel::widgets
