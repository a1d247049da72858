#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace kestova {

// Delay of a kernel of length M: the output sample a window is centred on.
constexpr std::size_t kernelDelay(std::size_t taps) {
    return taps % 2 == 1 ? (taps - 1) / 2 : (taps - 2) / 2;
}

// Centred convolutions of one record with a few fixed kernels at once. For
// each kernel h of length M, with D = kernelDelay(M):
//   output[k] = c[k + D],  c[i] = sum over j = 0 .. min(M - 1, i) of h[j] input[i - j],
// for D <= k < n - D; the first and last D outputs are 0 (their window does
// not lie inside the record). For a symmetric kernel of odd length that is
//   output[k] = sum over m = -D .. D of h[D - m] input[k + m].
//
// Computed by overlap-save on FFTW's real transforms of a fixed block:
// every block of the input is transformed once and multiplied by each
// kernel's spectrum. The cost per sample does not depend on the record's
// length, and nothing is kept per length. A long record's blocks are shared
// between two threads.
class BandFilterBank {
public:
    static constexpr std::size_t kMaxKernels = 4;

    // Kernels of at most kBlock / 4 taps each; they must outlive the bank.
    explicit BandFilterBank(std::span<const std::span<const double>> kernels);
    ~BandFilterBank();
    BandFilterBank(const BandFilterBank&) = delete;
    BandFilterBank& operator=(const BandFilterBank&) = delete;
    BandFilterBank(BandFilterBank&&) noexcept;
    BandFilterBank& operator=(BandFilterBank&&) noexcept;

    // outputs[b] (input.size() samples each, not overlapping the input) gets
    // the record filtered by kernel b.
    void apply(std::span<const double> input, std::span<const std::span<double>> outputs);

    std::size_t kernelCount() const { return kernels_.size(); }

    static constexpr std::size_t kBlock = 16384;
    // Fewer blocks than this are filtered on the caller's thread alone.
    static constexpr std::size_t kBlocksWorthASecondCore = 4;

private:
    struct Plans;
    struct BlockBuffers;
    void filterBlocks(std::span<const double> input, std::span<const std::span<double>> outputs,
                      std::size_t firstBlock, std::size_t endBlock, BlockBuffers& buffers) const;
    std::vector<std::span<const double>> kernels_;
    std::size_t longest_ = 0;
    std::unique_ptr<Plans> plans_;
};

// The four band kernels' bank.
BandFilterBank makeBandFilterBank();

}  // namespace kestova
