#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

namespace kestova {

// exp(i * step * q) for whole q in 0 .. count - 1, from two short tables
// (q = a * kSpan + b) instead of a sine and a cosine per value: one complex
// multiplication each, within a few units in the last place of std::polar.
class PhasorTable {
public:
    PhasorTable(double step, std::size_t count) {
        const std::size_t coarse = count / kSpan + 1;
        fine_.resize(kSpan);
        for (std::size_t b = 0; b < kSpan; ++b) {
            fine_[b] = std::polar(1.0, step * static_cast<double>(b));
        }
        coarse_.resize(coarse);
        for (std::size_t a = 0; a < coarse; ++a) {
            coarse_[a] = std::polar(1.0, step * static_cast<double>(a * kSpan));
        }
    }

    std::complex<double> operator()(std::size_t q) const {
        return coarse_[q / kSpan] * fine_[q % kSpan];
    }

private:
    static constexpr std::size_t kSpan = 1024;
    std::vector<std::complex<double>> fine_;
    std::vector<std::complex<double>> coarse_;
};

}  // namespace kestova
