#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>
#include <vector>

namespace kestova {

// The window of `width` consecutive values starting at `first`, in ascending
// order (NaN last), for windows asked for in order of `first`: a window that
// overlaps the one before is reached by sliding, at O(width) per step (find
// the oldest value and the newest one's place, shift the values between),
// one that does not is sorted afresh. A caller that needs only a few windows
// pays only for those; one that needs every window pays for sliding.
class SortedWindow {
public:
    // `values` must outlive the object and not change.
    SortedWindow(std::span<const double> values, std::size_t width);

    // values[first .. first + width - 1], sorted; first + width <= values.size()
    // and first at least the previous call's. Valid until the next call.
    std::span<const double> at(std::size_t first);

private:
    // Plain < for records without NaN, the common case and the fast one.
    struct Less {
        bool operator()(double a, double b) const { return a < b; }
    };
    // Strict weak order with NaN last.
    struct NanLast {
        bool operator()(double a, double b) const {
            return !std::isnan(a) && (std::isnan(b) || a < b);
        }
    };

    template <typename Order>
    void sortAt(std::size_t first);
    template <typename Order>
    void slideTo(std::size_t first);

    std::span<const double> values_;
    std::size_t width_;
    bool anyNan_;
    bool started_ = false;
    std::size_t first_ = 0;
    std::vector<double> window_;
};

// The median of every full window of `width` (odd) consecutive values, equal
// to sorting the window and taking its middle element. NaN orders after
// every number, so a record with undefined values still has one defined
// median per window.
class RunningMedian {
public:
    explicit RunningMedian(std::size_t width) : width_(width) {}

    // medians[i] = median of values[i .. i + width - 1], for every full window.
    // Returns no medians when there are fewer values than one window.
    std::vector<double> compute(std::span<const double> values) const;

private:
    std::size_t width_;
};

}  // namespace kestova
