#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <vector>

#include "widgets/chart_xy_point.h"

namespace sundrel::widgets {

static_assert(sizeof(SChartXYPoint) == 2 * sizeof(double), "X and Y side by side");

// A read-only run of a series' points, read through two strided pointers:
// points stored side by side and points held as two columns (X values and Y
// values, shared with the arrays they came from; the Y values may be floats,
// kept for display in half the memory) read alike. Points are returned by
// value.
class ChartPoints {
public:
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = SChartXYPoint;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = SChartXYPoint;

        Iterator() = default;
        Iterator(const ChartPoints& points, std::size_t index)
            : x_(points.x_),
              y_(points.y_),
              yFloat_(points.yFloat_),
              stride_(points.stride_),
              index_(index) {}

        SChartXYPoint operator*() const {
            return {x_[index_ * stride_], yFloat_ != nullptr ? static_cast<double>(yFloat_[index_])
                                                             : y_[index_ * stride_]};
        }
        SChartXYPoint operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return ++index_, *this; }
        Iterator operator++(int) {
            Iterator before = *this;
            ++index_;
            return before;
        }
        Iterator& operator--() { return --index_, *this; }
        Iterator operator--(int) {
            Iterator before = *this;
            --index_;
            return before;
        }
        Iterator& operator+=(difference_type n) {
            index_ = static_cast<std::size_t>(static_cast<difference_type>(index_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) {
            return a.index_ == b.index_;
        }
        friend auto operator<=>(const Iterator& a, const Iterator& b) {
            return a.index_ <=> b.index_;
        }

    private:
        const double* x_ = nullptr;
        const double* y_ = nullptr;
        const float* yFloat_ = nullptr;
        std::size_t stride_ = 2;
        std::size_t index_ = 0;
    };

    ChartPoints() = default;
    ChartPoints(const double* x, const double* y, std::size_t stride, std::size_t count)
        : x_(x), y_(y), stride_(stride), count_(count) {}
    // Two columns, the Y values floats.
    ChartPoints(const double* x, const float* y, std::size_t count)
        : x_(x), yFloat_(y), stride_(1), count_(count) {}
    // Points side by side.
    ChartPoints(std::span<const SChartXYPoint> points)  // NOLINT: a span is a run of points
        : x_(points.empty() ? nullptr : &points.front().X),
          y_(points.empty() ? nullptr : &points.front().Y),
          stride_(2),
          count_(points.size()) {}
    ChartPoints(const std::vector<SChartXYPoint>& points)  // NOLINT: as the span
        : ChartPoints(std::span<const SChartXYPoint>(points)) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    double x(std::size_t i) const { return x_[i * stride_]; }
    double y(std::size_t i) const {
        return yFloat_ != nullptr ? static_cast<double>(yFloat_[i]) : y_[i * stride_];
    }
    SChartXYPoint operator[](std::size_t i) const { return {x(i), y(i)}; }
    // Where the Y value of point i is kept; null for Y values kept as floats.
    const double* yAddress(std::size_t i) const {
        return yFloat_ != nullptr ? nullptr : y_ + i * stride_;
    }
    // Where the Y value of point i is kept as a float; null for doubles.
    const float* yFloatAddress(std::size_t i) const {
        return yFloat_ != nullptr ? yFloat_ + i : nullptr;
    }
    SChartXYPoint front() const { return (*this)[0]; }
    SChartXYPoint back() const { return (*this)[count_ - 1]; }

    ChartPoints subspan(std::size_t offset, std::size_t count) const {
        ChartPoints part = *this;
        part.x_ += offset * stride_;
        if (yFloat_ != nullptr) {
            part.yFloat_ += offset;
        } else {
            part.y_ += offset * stride_;
        }
        part.count_ = count;
        return part;
    }
    ChartPoints first(std::size_t count) const { return subspan(0, count); }

    // Calls f(x, y) for points [first, end) in order, the layout decided
    // once for the run rather than at every point (the index over millions
    // of points is built this way).
    template <class F>
    void forEach(std::size_t first, std::size_t end, F&& f) const {
        const double* x = x_ + first * stride_;
        forEachIndexedY(first, end, [&](std::size_t i, double y) { f(x[i * stride_], y); });
    }
    // Calls f(y) for points [first, end) in order.
    template <class F>
    void forEachY(std::size_t first, std::size_t end, F&& f) const {
        forEachIndexedY(first, end, [&](std::size_t, double y) { f(y); });
    }

    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, count_}; }

private:
    // Calls f(i, y) for points [first, end), i counted from first.
    template <class F>
    void forEachIndexedY(std::size_t first, std::size_t end, F&& f) const {
        const std::size_t n = end - first;
        if (yFloat_ != nullptr) {
            const float* y = yFloat_ + first;
            for (std::size_t i = 0; i < n; ++i) {
                f(i, static_cast<double>(y[i]));
            }
            return;
        }
        const double* y = y_ + first * stride_;
        for (std::size_t i = 0; i < n; ++i) {
            f(i, y[i * stride_]);
        }
    }

    const double* x_ = nullptr;
    const double* y_ = nullptr;
    const float* yFloat_ = nullptr;  // instead of y_, in a column
    std::size_t stride_ = 2;
    std::size_t count_ = 0;
};

}  // namespace sundrel::widgets
