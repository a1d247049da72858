/*
 * Stores a serie's points either as shared x and y columns, read in place without a copy, or as an
 * owned vector whose live points begin at start_, so points can be dropped from the front in
 * constant time. Every call that changes points first calls own(), which copies shared columns
 * into the vector. Front removals only move start_ until the dead prefix outgrows the live points,
 * and the vector is then compacted.
 */
#include "widgets/chart_point_buffer.h"

#include <algorithm>
#include <iterator>

namespace sundrel::widgets {

ChartPoints ChartPointBuffer::points() const {
    if (sharedYFloat_) {
        return {sharedX_->data(), sharedYFloat_->data(), sharedCount_};
    }
    // The float column is tested first, so a buffer sharing float y values never takes the
    // double-column branch.
    if (shared()) {
        return {sharedX_->data(), sharedY_->data(), 1, sharedCount_};
    }
    return std::span<const SChartXYPoint>(storage_.data() + start_, size());
}

std::span<SChartXYPoint> ChartPointBuffer::mutablePoints() {
    own();
    return {storage_.data() + start_, size()};
}

void ChartPointBuffer::own() {
    if (!shared()) {
        return;
    }
    // The columns are read before clear(), which releases them.
    const ChartPoints columns = points();
    std::vector<SChartXYPoint> copied(columns.begin(), columns.end());
    clear();
    storage_.swap(copied);
}

void ChartPointBuffer::share(Column x, Column y) {
    // Any earlier data, owned or shared, is dropped first; a null column leaves the buffer empty.
    // Columns of unequal length are cut to the shorter one.
    clear();
    if (x == nullptr || y == nullptr) {
        return;
    }
    sharedCount_ = std::min(x->size(), y->size());
    sharedX_ = std::move(x);
    sharedY_ = std::move(y);
}

void ChartPointBuffer::share(Column x, FloatColumn y) {
    clear();
    if (x == nullptr || y == nullptr) {
        return;
    }
    sharedCount_ = std::min(x->size(), y->size());
    sharedX_ = std::move(x);
    sharedYFloat_ = std::move(y);
}

void ChartPointBuffer::reserveForAppend(std::size_t count) {
    // While capacity is left, push_back and insert will not reallocate.
    if (storage_.size() + count <= storage_.capacity()) {
        return;
    }
    // The storage has to grow anyway: take only the live points along, with
    // room for as many again.
    std::vector<SChartXYPoint> grown;
    // Example: 8 stored points with start_ 5 and one to append hold 3 live points, so the new
    // vector reserves 2 × 4 = 8 and copies only those 3.
    grown.reserve(2 * (size() + count));
    grown.insert(grown.end(), storage_.begin() + static_cast<std::ptrdiff_t>(start_),
                 storage_.end());
    storage_.swap(grown);
    start_ = 0;
}

void ChartPointBuffer::append(const SChartXYPoint& point) {
    own();
    reserveForAppend(1);
    storage_.push_back(point);
}

void ChartPointBuffer::append(const double* x, const double* y, std::size_t count) {
    own();
    reserveForAppend(count);
    for (std::size_t i = 0; i < count; ++i) {
        storage_.push_back({x[i], y[i]});
    }
}

void ChartPointBuffer::insert(std::size_t index, const SChartXYPoint& point) {
    own();
    reserveForAppend(1);
    // The index counts from the first live point, not from the start of the vector.
    storage_.insert(storage_.begin() + static_cast<std::ptrdiff_t>(start_ + index), point);
}

void ChartPointBuffer::removeFront(std::size_t count) {
    own();
    // Example: 10 stored points and removeFront(6) leave start_ 6 with 4 live points; 6 > 4, so
    // the 4 are moved to the front. Removing past the end is clamped, and removing everything
    // resets the buffer.
    start_ += std::min(count, size());
    if (start_ == storage_.size()) {
        clear();
    } else if (start_ > size()) {
        compact();
    }
}

void ChartPointBuffer::removeBack() {
    // Testing for empty first spares own() from copying shared columns when there is nothing to
    // remove.
    if (empty()) {
        return;
    }
    own();
    storage_.pop_back();
    // Popping the last live point resets start_ too, so the dead prefix is released.
    if (empty()) {
        clear();
    }
}

void ChartPointBuffer::clear() {
    storage_.clear();
    start_ = 0;
    sharedX_.reset();
    sharedY_.reset();
    sharedYFloat_.reset();
    sharedCount_ = 0;
}

void ChartPointBuffer::compact() {
    const auto live = storage_.begin() + static_cast<std::ptrdiff_t>(start_);
    // moved_ keeps a running count of points moved by compaction.
    moved_ += size();
    const auto end = std::move(live, storage_.end(), storage_.begin());
    storage_.erase(end, storage_.end());
    start_ = 0;
}

}  // namespace sundrel::widgets
