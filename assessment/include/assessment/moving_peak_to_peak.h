#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sundrel::assessment {

// Samples whose window peak-to-peak one pass works out at a time: the
// scratch of a pass is this many samples and one window, whatever the
// record's length (a window's extremes are exact, so the chunks join
// without a seam).
inline constexpr std::size_t kPeakToPeakChunk = std::size_t{1} << 15;

// The peak-to-peak (maximum minus minimum) of `signal` over the window of
// `halfWidth` samples either side of each sample, clipped to the signal: one
// value per sample, in O(n) whatever the window (running extremes per block
// of one window, van Herk / Gil-Werman).
std::vector<double> movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth);
// The same into `result` (as many values as the signal has). Keeps scratch
// of one chunk and one window per thread.
void movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth,
                      std::span<double> result);

// The moving peak-to-peak of a signal read sample by sample in track order,
// worked out a chunk at a time as the samples are asked for: a record's
// judgement holds one chunk of it, not a value per sample.
class PeakToPeakReader {
public:
    // The signal is the caller's and outlives the reader.
    PeakToPeakReader(std::span<const double> signal, std::size_t halfWidth);

    // The window peak-to-peak at sample i < the signal's size; i never
    // decreases from one call to the next.
    double operator()(std::size_t i) {
        if (i >= end_) {
            fill(i);
        }
        return chunk_[i - first_];
    }

private:
    void fill(std::size_t first);

    std::span<const double> signal_;
    std::size_t halfWidth_;
    std::vector<double> chunk_;
    std::size_t first_ = 0;
    std::size_t end_ = 0;
};

}  // namespace sundrel::assessment
