#include "assessment/moving_peak_to_peak.h"

#include <algorithm>
#include <limits>

namespace sundrel::assessment {
namespace {

// The window peak-to-peak of samples [outFirst, outFirst + out.size()) of
// `piece`, each window clipped to the piece.
//
// Van Herk / Gil-Werman: the piece, padded by the half window on both sides
// with values that never win, is cut into blocks of one window; within each
// block a running extreme from the right is kept, and one from the left is
// carried along. A window spans the tail of one block and the head of the
// next: its extreme is the better of the two running values at its ends.
// Two straight passes, whatever the window.
void peakToPeakOfPiece(std::span<const double> piece, std::size_t halfWidth, std::size_t outFirst,
                       std::span<double> out) {
    const std::size_t n = piece.size();
    const std::size_t half = std::min(halfWidth, n);
    const std::size_t window = 2 * half + 1;
    const std::size_t padded = n + 2 * half;
    const double inf = std::numeric_limits<double>::infinity();
    const auto high = [&](std::size_t j) {
        return j >= half && j - half < n ? piece[j - half] : -inf;
    };
    const auto low = [&](std::size_t j) {
        return j >= half && j - half < n ? piece[j - half] : inf;
    };
    // One chunk and one window long: kept, as fresh pages cost more than
    // the passes.
    thread_local std::vector<double> highFromRight;
    thread_local std::vector<double> lowFromRight;
    highFromRight.resize(padded);
    lowFromRight.resize(padded);
    std::size_t blockStart = (padded - 1) / window * window;  // of the last block
    for (std::size_t j = padded; j-- > 0;) {
        if (j + 1 == padded || j + 1 == blockStart) {
            if (j + 1 == blockStart) {
                blockStart -= window;
            }
            highFromRight[j] = high(j);
            lowFromRight[j] = low(j);
        } else {
            highFromRight[j] = std::max(high(j), highFromRight[j + 1]);
            lowFromRight[j] = std::min(low(j), lowFromRight[j + 1]);
        }
    }
    // From the left, carried: sample i's window is padded[i .. i + window - 1],
    // and its last index moves on by one with i.
    double highFromLeft = -inf;
    double lowFromLeft = inf;
    std::size_t inBlock = 0;  // place of the window's last index in its block
    const auto advance = [&](std::size_t last) {
        highFromLeft = inBlock == 0 ? high(last) : std::max(highFromLeft, high(last));
        lowFromLeft = inBlock == 0 ? low(last) : std::min(lowFromLeft, low(last));
        inBlock = inBlock + 1 == window ? 0 : inBlock + 1;
    };
    for (std::size_t last = 0; last + 1 < window; ++last) {
        advance(last);
    }
    const std::size_t outEnd = outFirst + out.size();
    for (std::size_t i = 0; i < outEnd; ++i) {
        advance(i + window - 1);
        if (i >= outFirst) {
            out[i - outFirst] =
                std::max(highFromRight[i], highFromLeft) - std::min(lowFromRight[i], lowFromLeft);
        }
    }
}

// The window peak-to-peak of samples [first, first + out.size()) of
// `signal`, worked out on the piece of it their windows reach.
void peakToPeakOfChunk(std::span<const double> signal, std::size_t halfWidth, std::size_t first,
                       std::span<double> out) {
    const std::size_t reach = std::min(halfWidth, signal.size());
    const std::size_t from = first - std::min(reach, first);
    const std::size_t to = std::min(signal.size(), first + out.size() + reach);
    peakToPeakOfPiece(signal.subspan(from, to - from), halfWidth, first - from, out);
}

}  // namespace

void movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth,
                      std::span<double> result) {
    const std::size_t n = std::min(signal.size(), result.size());
    for (std::size_t first = 0; first < n; first += kPeakToPeakChunk) {
        const std::size_t count = std::min(kPeakToPeakChunk, n - first);
        peakToPeakOfChunk(signal.first(n), halfWidth, first, result.subspan(first, count));
    }
}

std::vector<double> movingPeakToPeak(std::span<const double> signal, std::size_t halfWidth) {
    std::vector<double> result(signal.size());
    movingPeakToPeak(signal, halfWidth, result);
    return result;
}

PeakToPeakReader::PeakToPeakReader(std::span<const double> signal, std::size_t halfWidth)
    : signal_(signal), halfWidth_(halfWidth) {}

void PeakToPeakReader::fill(std::size_t first) {
    const std::size_t count = std::min(kPeakToPeakChunk, signal_.size() - first);
    chunk_.resize(count);
    peakToPeakOfChunk(signal_, halfWidth_, first, chunk_);
    first_ = first;
    end_ = first + count;
}

}  // namespace sundrel::assessment
