#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sundrel::analysis {

// One array of an analysed rail, a value per sample (mm): the values the
// engine produced or, once the rail has been judged and is kept for display
// only, those values narrowed to floats, in half the memory. It holds one
// or the other, never both.
class RailArray {
public:
    std::size_t size() const { return narrowed_ ? shown_.size() : values_.size(); }
    bool empty() const { return size() == 0; }
    double operator[](std::size_t i) const {
        return narrowed_ ? static_cast<double>(shown_[i]) : values_[i];
    }

    // Only the floats are held.
    bool narrowed() const { return narrowed_; }
    // The engine's values; empty once narrowed.
    const std::vector<double>& values() const { return values_; }
    // The values kept for display; empty until narrowed.
    const std::vector<float>& shown() const { return shown_; }

    // Room for the engine to write n values into, replacing what was held.
    std::span<double> room(std::size_t n);
    // A copy of the engine's values, replacing what was held.
    void assign(std::span<const double> values);
    // A copy that holds the values as floats only.
    RailArray narrowedCopy() const;
    // The values as doubles: the engine's, or the floats widened.
    std::vector<double> widened() const;
    // The values as floats: the ones kept, or the engine's narrowed.
    std::vector<float> floats() const;

private:
    std::vector<double> values_;
    std::vector<float> shown_;
    bool narrowed_ = false;
};

}  // namespace sundrel::analysis
