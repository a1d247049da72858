/*
 * Keeps a sorted copy of one window of a record and moves it along by replacing the oldest value
 * with the newest, falling back to a full sort when the new window shares nothing with the old
 * one. The NaN check runs once in the constructor and picks the ordering for every later call.
 * RunningMedian asks for each window start in turn and takes its middle element.
 */
#include "running_median.h"

namespace kestova {

SortedWindow::SortedWindow(std::span<const double> values, std::size_t width)
    : values_(values),
      width_(width),
      anyNan_(std::any_of(values.begin(), values.end(), [](double v) { return std::isnan(v); })) {
    window_.reserve(width);
}

std::span<const double> SortedWindow::at(std::size_t first) {
    if (anyNan_) {
        slideTo<NanLast>(first);
    } else {
        slideTo<Less>(first);
    }
    return window_;
}

template <typename Order>
void SortedWindow::sortAt(std::size_t first) {
    const auto begin = values_.begin() + static_cast<std::ptrdiff_t>(first);
    window_.assign(begin, begin + static_cast<std::ptrdiff_t>(width_));
    std::sort(window_.begin(), window_.end(), Order{});
    first_ = first;
    started_ = true;
}

template <typename Order>
void SortedWindow::slideTo(std::size_t first) {
    // A first call, or a jump of a whole width or more (width 5, first_ 3, first 8), shares no
    // value with the kept window.
    if (!started_ || first >= first_ + width_) {
        sortAt<Order>(first);
        return;
    }
    const Order before;
    double* w = window_.data();
    for (; first_ < first; ++first_) {
        const double outgoing = values_[first_];
        const double incoming = values_[first_ + width_];
        // Where `outgoing` is (an element equal to it) and where `incoming`
        // goes (after its equals); then one shift of the values between.
        const auto r =
            static_cast<std::size_t>(std::lower_bound(w, w + width_, outgoing, before) - w);
        const auto p =
            static_cast<std::size_t>(std::upper_bound(w, w + width_, incoming, before) - w);
        // Example: window [1,3,5,7], outgoing 3 (r=1), incoming 6 (p=3): 5 shifts left into r,
        // then w[2]=6 gives [1,5,6,7].
        if (p <= r) {
            std::copy_backward(w + p, w + r, w + r + 1);
            w[p] = incoming;
        } else {
            std::copy(w + r + 1, w + p, w + r);
            w[p - 1] = incoming;
        }
    }
}

std::vector<double> RunningMedian::compute(std::span<const double> values) const {
    std::vector<double> medians;
    if (width_ == 0 || values.size() < width_) {
        return medians;
    }
    medians.reserve(values.size() - width_ + 1);
    SortedWindow window(values, width_);
    for (std::size_t first = 0; first + width_ <= values.size(); ++first) {
        // For width 5, index 2 holds the middle of five sorted values.
        medians.push_back(window.at(first)[width_ / 2]);
    }
    return medians;
}

}  // namespace kestova
