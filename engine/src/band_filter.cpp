/*
 * Filters one record through up to four fixed kernels at once by overlap-save on FFTW real
 * transforms of kBlock samples. The constructor pads each kernel to a block, transforms it once
 * and keeps its spectrum. apply zeroes the outputs, cuts the record into blocks that each yield
 * step = kBlock - (longest - 1) new samples, and hands ranges of blocks to filterBlocks, on the
 * calling thread or split in two halves through sideBySide. Both plans are made on the first
 * buffer set and run on either set through FFTW's new-array execute calls, so the halves use
 * separate arrays and write disjoint stretches of the outputs.
 */
#include "band_filter.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <cassert>

#include "band_kernels.h"
#include "real_dft.h"
#include "side_by_side.h"

namespace kestova {

// One block's arrays, in FFTW's alignment, so that the plans run on any of
// them.
struct BandFilterBank::BlockBuffers {
    // lines and product hold kBlock / 2 + 1 complex values, the non-redundant half of a real
    // transform.
    BlockBuffers()
        : block(fftw_alloc_real(kBlock)),
          lines(fftw_alloc_complex(kBlock / 2 + 1)),
          product(fftw_alloc_complex(kBlock / 2 + 1)),
          filtered(fftw_alloc_real(kBlock)) {}
    ~BlockBuffers() {
        fftw_free(block);
        fftw_free(lines);
        fftw_free(product);
        fftw_free(filtered);
    }
    // A copy would free the same FFTW arrays twice.
    BlockBuffers(const BlockBuffers&) = delete;
    BlockBuffers& operator=(const BlockBuffers&) = delete;

    double* block;
    fftw_complex* lines;
    fftw_complex* product;
    double* filtered;
};

// Kept behind a unique_ptr, so moving the bank leaves these arrays and plans at their addresses.
struct BandFilterBank::Plans {
    // buffers is declared before forward and backward, so its arrays are allocated before the
    // plans are made from buffers[0]; reordering the members would plan on uninitialised pointers.
    Plans()
        : forward(fftw_plan_dft_r2c_1d(static_cast<int>(kBlock), buffers[0].block, buffers[0].lines,
                                       FFTW_ESTIMATE)),
          backward(fftw_plan_dft_c2r_1d(static_cast<int>(kBlock), buffers[0].product,
                                        buffers[0].filtered, FFTW_ESTIMATE)) {}
    ~Plans() {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(backward);
    }
    Plans(const Plans&) = delete;
    Plans& operator=(const Plans&) = delete;

    // One set per core the blocks are shared among.
    std::array<BlockBuffers, 2> buffers;
    fftw_plan forward;
    fftw_plan backward;
    // Per kernel: its lines, with the 1/kBlock of the round trip.
    std::vector<std::vector<std::complex<double>>> kernelLines;
};

BandFilterBank::BandFilterBank(std::span<const std::span<const double>> kernels)
    : kernels_(kernels.begin(), kernels.end()) {
    assert(kernels_.size() <= kMaxKernels);
    makeFftwThreadSafe();
    plans_ = std::make_unique<Plans>();
    for (const auto& kernel : kernels_) {
        // Short kernels keep the step near a block: at 4096 taps the overlap is 4095 and each
        // block still yields 12 289 new samples.
        assert(kernel.size() <= kBlock / 4);
        longest_ = std::max(longest_, kernel.size());
        BlockBuffers& buffers = plans_->buffers[0];
        std::fill(buffers.block, buffers.block + kBlock, 0.0);
        std::copy(kernel.begin(), kernel.end(), buffers.block);
        fftw_execute(plans_->forward);
        std::vector<std::complex<double>> lines(kBlock / 2 + 1);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            // Dividing by kBlock here makes up for FFTW's unnormalised inverse, so the backward
            // transform of a product is the convolution itself.
            lines[k] = std::complex<double>(buffers.lines[k][0], buffers.lines[k][1]) /
                       static_cast<double>(kBlock);
        }
        plans_->kernelLines.push_back(std::move(lines));
    }
}

// Defaulted here, where Plans and BlockBuffers are complete types, as unique_ptr needs.
BandFilterBank::~BandFilterBank() = default;
BandFilterBank::BandFilterBank(BandFilterBank&&) noexcept = default;
BandFilterBank& BandFilterBank::operator=(BandFilterBank&&) noexcept = default;

void BandFilterBank::apply(std::span<const double> input,
                           std::span<const std::span<double>> outputs) {
    const std::size_t n = input.size();
    for (const auto& output : outputs) {
        // Zeroed first: filterBlocks never writes the first and last kernelDelay outputs of a
        // band, nor any of a band whose window does not fit the record.
        std::fill(output.begin(), output.end(), 0.0);
    }
    if (n == 0 || kernels_.empty()) {
        return;
    }
    // For example, with a longest kernel of 101 taps the step is 16 284; a record of 50 000
    // samples needs 4 blocks, split as blocks 0-1 and 2-3.
    const std::size_t step = kBlock - (longest_ - 1);
    const std::size_t blocks = (n + step - 1) / step;
    // Every block writes its own stretch of the outputs: the blocks are
    // shared between two cores, each with its own arrays.
    if (blocks < kBlocksWorthASecondCore) {
        filterBlocks(input, outputs, 0, blocks, plans_->buffers[0]);
        return;
    }
    const std::size_t half = blocks / 2;
    // Each half uses its own buffer set and writes only its own blocks' output samples, so the two
    // share no written memory.
    sideBySide([&] { filterBlocks(input, outputs, half, blocks, plans_->buffers[1]); },
               [&] { filterBlocks(input, outputs, 0, half, plans_->buffers[0]); });
}

void BandFilterBank::filterBlocks(std::span<const double> input,
                                  std::span<const std::span<double>> outputs,
                                  std::size_t firstBlock, std::size_t endBlock,
                                  BlockBuffers& buffers) const {
    const std::size_t n = input.size();
    // Block b holds input[s - overlap .. s - overlap + kBlock), zero outside
    // the record; its circular convolution with a kernel equals the causal
    // sum c[s + j - overlap] at j >= overlap, i.e. c[s .. s + step).
    const std::size_t overlap = longest_ - 1;
    const std::size_t step = kBlock - overlap;
    const std::size_t lineCount = kBlock / 2 + 1;
    auto* lines = reinterpret_cast<const std::complex<double>*>(buffers.lines);
    auto* product = reinterpret_cast<std::complex<double>*>(buffers.product);
    for (std::size_t s = firstBlock * step; s < n && s < endBlock * step; s += step) {
        double* block = buffers.block;
        // For example, with an overlap of 100 the block at s = 0 starts with 100 zeros and then
        // input[0 ..); later blocks start at input[s - 100] with no zeros.
        const std::size_t lead = s < overlap ? overlap - s : 0;  // before the record
        const std::size_t first = s + lead - overlap;
        const std::size_t count = std::min(kBlock - lead, n - first);
        std::fill(block, block + lead, 0.0);
        std::copy_n(input.begin() + first, count, block + lead);
        std::fill(block + lead + count, block + kBlock, 0.0);
        // The forward plan was made on buffers[0] but runs on this set's arrays, which have the
        // same length and FFTW alignment.
        fftw_execute_dft_r2c(plans_->forward, block, buffers.lines);
        const std::size_t end = std::min(n, s + step);  // c[s .. end)
        for (std::size_t b = 0; b < kernels_.size(); ++b) {
            const std::size_t delay = kernelDelay(kernels_[b].size());
            if (n <= 2 * delay) {
                continue;  // no window lies inside the record
            }
            // Outputs k = i - D for i in [2D, n) only.
            const std::size_t from = std::max(s, 2 * delay);
            if (from >= end) {
                continue;
            }
            const std::vector<std::complex<double>>& kernel = plans_->kernelLines[b];
            for (std::size_t k = 0; k < lineCount; ++k) {
                product[k] = lines[k] * kernel[k];
            }
            fftw_execute_dft_c2r(plans_->backward, buffers.product, buffers.filtered);
            // c[i] sits at filtered[i - s + overlap] and goes to output i - D. For example, with s
            // = 0, an overlap of 100 and D = 50, from is 100 and filtered[200 ..) goes to
            // outputs[b][50 ..).
            const double* filtered = buffers.filtered + (from - s + overlap);
            std::copy(filtered, filtered + (end - from), outputs[b].begin() + (from - delay));
        }
    }
}

// The bank keeps spans into kBandKernels' taps rather than copies, so their storage must outlive
// it.
BandFilterBank makeBandFilterBank() {
    std::array<std::span<const double>, 4> kernels;
    for (std::size_t b = 0; b < kBandKernels.size(); ++b) {
        kernels[b] = kBandKernels[b].taps;
    }
    return BandFilterBank(kernels);
}

}  // namespace kestova
