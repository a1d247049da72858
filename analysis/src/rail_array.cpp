/*
 * Holds a rail's values either as doubles or, once narrowed, as floats only, with narrowed_
 * telling which vector is live. room and assign drop the floats and go back to doubles, while
 * widened and floats convert from whichever form is live.
 */
#include "analysis/rail_array.h"

namespace sundrel::analysis {

std::span<double> RailArray::room(std::size_t n) {
    // Swapping with an empty vector frees the floats' memory rather than only clearing them.
    std::vector<float>().swap(shown_);
    narrowed_ = false;
    values_.resize(n);
    return values_;
}

void RailArray::assign(std::span<const double> values) {
    std::vector<float>().swap(shown_);
    narrowed_ = false;
    values_.assign(values.begin(), values.end());
}

RailArray RailArray::narrowedCopy() const {
    RailArray copy;
    copy.shown_ = floats();
    copy.narrowed_ = true;
    return copy;
}

std::vector<double> RailArray::widened() const {
    return narrowed_ ? std::vector<double>(shown_.begin(), shown_.end()) : values_;
}

std::vector<float> RailArray::floats() const {
    return narrowed_ ? shown_ : std::vector<float>(values_.begin(), values_.end());
}

}  // namespace sundrel::analysis
