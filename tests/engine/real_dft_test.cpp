#include "real_dft.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "test_support/test_recordings.h"

namespace kestova {
namespace {

using testing::randomRecord;

// The definition, O(n^2), in the half-complex order.
std::vector<double> naiveHalfComplex(const std::vector<double>& x) {
    const std::size_t n = x.size();
    std::vector<double> out(n);
    for (std::size_t k = 0; k <= n / 2; ++k) {
        std::complex<double> sum = 0;
        for (std::size_t j = 0; j < n; ++j) {
            const double angle =
                -2 * std::numbers::pi * static_cast<double>((j * k) % n) / static_cast<double>(n);
            sum += x[j] * std::polar(1.0, angle);
        }
        if (k == 0) {
            out[0] = sum.real();
        } else if (2 * k - 1 < n) {
            out[2 * k - 1] = sum.real();
            if (2 * k < n) {
                out[2 * k] = sum.imag();
            }
        }
    }
    return out;
}

// Both ways of computing the lines must give the DFT's own lines for every
// kind of length (small, smooth, odd, prime, with one large prime factor),
// in the half-complex order and as complex lines.
TEST(RealDft, BothMethodsMatchTheDefinitionForEveryKindOfLength) {
    for (const std::size_t n :
         {2u, 3u, 10u, 17u, 97u, 101u, 143u, 202u, 303u, 360u, 1009u, 1010u, 1111u, 2018u, 4489u}) {
        const auto x = randomRecord(n);
        const auto expected = naiveHalfComplex(x);
        for (const auto method : {RealDft::Method::Direct, RealDft::Method::Bluestein}) {
            RealDft dft(n, method);
            const std::string which =
                "n " + std::to_string(n) + (dft.usesBluestein() ? " bluestein" : " direct");
            std::vector<std::complex<double>> lines(dft.lineCount());
            dft.forward(std::span<const double>(x), lines);
            EXPECT_NEAR(lines[0].real(), expected[0], 1e-9 * static_cast<double>(n)) << which;
            for (std::size_t k = 1; 2 * k < n; ++k) {
                EXPECT_NEAR(lines[k].real(), expected[2 * k - 1],
                            1e-9 * std::sqrt(static_cast<double>(n)));
                EXPECT_NEAR(lines[k].imag(), expected[2 * k],
                            1e-9 * std::sqrt(static_cast<double>(n)));
            }
            std::vector<double> back(n);
            dft.inverse(lines, back);
            for (std::size_t i = 0; i < n; ++i) {
                ASSERT_NEAR(back[i], x[i], 1e-12) << which << " element " << i;
            }
        }
    }
}

// The rule: FFTW directly unless a prime factor is above 100.
TEST(RealDft, LengthsWithALargePrimeFactorGoThroughBluestein) {
    struct Case {
        std::size_t n;
        bool bluestein;
    };
    for (const Case c : {Case{2, false}, Case{360, false}, Case{97, false}, Case{67 * 67, false},
                         Case{500000, false}, Case{101, true}, Case{10 * 101, true},
                         Case{500009, true}, Case{2 * 250007, true}}) {
        EXPECT_EQ(RealDft::methodFor(c.n) == RealDft::Method::Bluestein, c.bluestein) << c.n;
    }
    EXPECT_TRUE(RealDft(1009).usesBluestein());
    EXPECT_FALSE(RealDft(1000).usesBluestein());
}

// One record, then another, through one transform; its buffers freed
// between transforms when `release`.
void expectNothingOfTheRecordBefore(std::size_t n, bool release) {
    RealDft kept(n);
    std::vector<std::complex<double>> lines(kept.lineCount());
    auto first = randomRecord(n);
    for (double& v : first) {
        v *= 1000;
    }
    kept.forward(first, lines);
    kept.inverse(lines, first);

    auto second = randomRecord(n);
    std::reverse(second.begin(), second.end());
    RealDft fresh(n);
    std::vector<std::complex<double>> expectedLines(fresh.lineCount());
    fresh.forward(second, expectedLines);
    if (release) {
        kept.releaseBuffers();
    }
    kept.forward(second, lines);
    EXPECT_EQ(lines, expectedLines) << n;
    std::vector<double> expected(n);
    std::vector<double> back(n);
    fresh.inverse(expectedLines, expected);
    if (release) {
        kept.releaseBuffers();
    }
    kept.inverse(lines, back);
    EXPECT_EQ(back, expected) << n;
}

// A transform is made once per length and used for record after record,
// its buffers freed between them or not: nothing of one record may stay
// behind in it, and a transform on buffers allocated again is the same.
TEST(RealDft, KeepsNothingOfTheRecordBefore) {
    for (const bool release : {false, true}) {
        SCOPED_TRACE(release ? "buffers released" : "buffers kept");
        for (std::size_t n : {360u, 1009u, 2018u}) {
            expectNothingOfTheRecordBefore(n, release);
        }
    }
}

TEST(RealDft, FastLengths) {
    EXPECT_EQ(RealDft::fastLength(1), 1u);
    EXPECT_EQ(RealDft::fastLength(1000017), 1048576u);
    EXPECT_EQ(RealDft::fastLength(750014), 786432u);  // 2^18 * 3
    EXPECT_EQ(RealDft::fastLength(30000), 30720u);    // 2^11 * 15
}

TEST(RealDft, LargestPrimeFactor) {
    EXPECT_EQ(RealDft::largestPrimeFactor(1), 1u);
    EXPECT_EQ(RealDft::largestPrimeFactor(50000), 5u);
    EXPECT_EQ(RealDft::largestPrimeFactor(50021), 50021u);
    EXPECT_EQ(RealDft::largestPrimeFactor(2 * 3 * 7 * 13), 13u);
}

}  // namespace
}  // namespace kestova
