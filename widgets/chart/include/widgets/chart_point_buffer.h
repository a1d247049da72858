#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "widgets/chart_points.h"
#include "widgets/chart_xy_point.h"

namespace sundrel::widgets {

// The points of one series: in one contiguous array of its own, or shared.
//
// Removing points from the front only advances the start of the live points;
// the live points are moved down to the beginning of the storage (once) when
// the dead prefix has grown larger than the live points, or when the storage
// would otherwise have to grow. A series that appends k points and removes k
// from its front per batch therefore costs O(k) per batch, amortised, however
// long it is: each compaction moves fewer points than were removed since the
// previous one.
//
// Shared points are two columns, X values and Y values, that other owners
// hold too (an analysed rail's distances and profile, say): the buffer keeps
// only references, so a long record drawn by several charts is in memory
// once. The first change of shared points copies them into storage.
class ChartPointBuffer {
public:
    using Column = std::shared_ptr<const std::vector<double>>;
    // Y values kept for display as floats.
    using FloatColumn = std::shared_ptr<const std::vector<float>>;

    std::size_t size() const { return shared() ? sharedCount_ : storage_.size() - start_; }
    bool empty() const { return size() == 0; }
    bool shared() const { return sharedX_ != nullptr; }

    ChartPoints points() const;
    // The points to change in place (sorting); shared points are copied first.
    std::span<SChartXYPoint> mutablePoints();
    SChartXYPoint operator[](std::size_t index) const { return points()[index]; }

    void append(const SChartXYPoint& point);
    // count pairs (x[i], y[i]); x and y hold at least count values.
    void append(const double* x, const double* y, std::size_t count);
    // index <= size()
    void insert(std::size_t index, const SChartXYPoint& point);
    // Replaces the points by the shared columns' (as many as the shorter
    // holds); null columns leave no points.
    void share(Column x, Column y);
    void share(Column x, FloatColumn y);

    // Removes min(count, size()) points from the front.
    void removeFront(std::size_t count);
    void removeBack();
    void clear();

    // Points moved by compactions so far: the cost of the front removals.
    std::size_t movedPoints() const { return moved_; }

private:
    void own();
    void compact();
    void reserveForAppend(std::size_t count);

    std::vector<SChartXYPoint> storage_;
    std::size_t start_ = 0;  // index of the first live point in storage_
    std::size_t moved_ = 0;
    Column sharedX_;
    Column sharedY_;
    FloatColumn sharedYFloat_;  // instead of sharedY_
    std::size_t sharedCount_ = 0;
};

}  // namespace sundrel::widgets
