#include "band_filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <span>
#include <vector>

#include "band_kernels.h"
#include "test_support/test_recordings.h"

namespace kestova {
namespace {

using testing::randomRecord;

// The defining causal sum, centred: c[i] = sum_{j<=min(M-1,i)} h[j] x[i-j],
// output[k] = c[k + D] for D <= k < n - D, else 0.
std::vector<double> causalCentred(std::span<const double> h, const std::vector<double>& x) {
    const std::size_t n = x.size();
    const std::size_t d = kernelDelay(h.size());
    std::vector<double> out(n, 0.0);
    for (std::size_t k = d; k + d < n; ++k) {
        const std::size_t i = k + d;
        double sum = 0;
        for (std::size_t j = 0; j <= std::min(h.size() - 1, i); ++j) {
            sum += h[j] * x[i - j];
        }
        out[k] = sum;
    }
    return out;
}

// Filters one record with the four band kernels.
std::array<std::vector<double>, 4> bandsOf(BandFilterBank& bank, const std::vector<double>& x) {
    std::array<std::vector<double>, 4> outputs;
    std::array<std::span<double>, 4> spans;
    for (std::size_t b = 0; b < 4; ++b) {
        outputs[b].assign(x.size(), 99.0);  // every sample must be written
        spans[b] = outputs[b];
    }
    bank.apply(x, spans);
    return outputs;
}

// Lengths around one block and its overlap, several blocks with a remainder
// (shared between two threads from four blocks on, evenly or not), and
// records too short for some windows or for all.
TEST(BandFilterBank, EqualsTheDirectCentredConvolutionAtEveryLength) {
    BandFilterBank bank = makeBandFilterBank();
    const std::size_t step = BandFilterBank::kBlock - 418;
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, std::size_t{104}, std::size_t{105}, std::size_t{418},
          std::size_t{419}, std::size_t{1000}, step - 1, step, step + 1, 2 * step + 7,
          BandFilterBank::kBlock + 1, std::size_t{50021}, 5 * step + 3}) {
        const auto x = randomRecord(n);
        const auto bands = bandsOf(bank, x);
        for (std::size_t b = 0; b < 4; ++b) {
            const auto expected = causalCentred(kBandKernels[b].taps, x);
            for (std::size_t k = 0; k < n; ++k) {
                ASSERT_NEAR(bands[b][k], expected[k], 1e-12)
                    << "band " << kBandKernels[b].band << " n " << n << " k " << k;
            }
        }
    }
}

TEST(BandFilterBank, AnImpulseGivesTheKernelCentredOnIt) {
    BandFilterBank bank = makeBandFilterBank();
    // Impulses inside the first block, on a block boundary and in the last.
    const std::size_t n = 3 * BandFilterBank::kBlock;
    for (const std::size_t at :
         {std::size_t{1000}, BandFilterBank::kBlock - 418, BandFilterBank::kBlock, n - 1000}) {
        std::vector<double> x(n, 0.0);
        x[at] = 1.0;
        const auto bands = bandsOf(bank, x);
        for (std::size_t b = 0; b < 4; ++b) {
            const auto taps = kBandKernels[b].taps;
            const std::size_t d = kernelDelay(taps.size());
            for (std::size_t m = 0; m < taps.size(); ++m) {
                ASSERT_NEAR(bands[b][at - d + m], taps[m], 1e-15) << "band " << b << " at " << at;
            }
            EXPECT_NEAR(bands[b][at - d - 1], 0.0, 1e-15);
            EXPECT_NEAR(bands[b][at + d + 1], 0.0, 1e-15);
        }
    }
}

TEST(BandFilterBank, EndsAreZero) {
    BandFilterBank bank = makeBandFilterBank();
    const std::size_t d = kernelDelay(kBandKernels[3].taps.size());
    ASSERT_EQ(d, 209u);
    double tapSum = 0;
    for (double tap : kBandKernels[3].taps) {
        tapSum += tap;
    }
    const auto bands = bandsOf(bank, std::vector<double>(1000, 2.0));
    for (std::size_t k = 0; k < 1000; ++k) {
        if (k < d || k >= 1000 - d) {
            ASSERT_EQ(bands[3][k], 0.0) << k;
        } else {
            ASSERT_NEAR(bands[3][k], 2.0 * tapSum, 1e-12) << k;
        }
    }
}

// Kernels of any length, symmetric or not: the plain causal sum.
TEST(BandFilterBank, KernelsThatAreNotSymmetricUseThePlainSum) {
    const std::vector<double> even = {0.25, -1.0, 0.5, 2.0};  // D = 1
    const std::vector<double> odd = {1.0, 2.0, 3.0};          // not symmetric
    const std::array<std::span<const double>, 2> kernels = {even, odd};
    BandFilterBank bank(kernels);
    const auto x = randomRecord(50);
    std::vector<double> evenOut(50);
    std::vector<double> oddOut(50);
    const std::array<std::span<double>, 2> outputs = {evenOut, oddOut};
    bank.apply(x, outputs);
    const auto evenExpected = causalCentred(even, x);
    const auto oddExpected = causalCentred(odd, x);
    for (std::size_t k = 0; k < 50; ++k) {
        ASSERT_NEAR(evenOut[k], evenExpected[k], 1e-12) << k;
        ASSERT_NEAR(oddOut[k], oddExpected[k], 1e-12) << k;
    }
}

}  // namespace
}  // namespace kestova
