#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace kestova {

// Circular convolution of real records of length n with one fixed real
// filter, on FFTW's real transforms of a fast length m >= 2n - 1: the
// record, padded with zeros, convolved linearly with the filter, and the
// part beyond n folded back. For a length with a large prime factor this is
// several times faster than transforming at n itself.
//
// Memory kept: about 24 bytes per sample of m (a record of 500 000 samples,
// m = 2^20: 25 MB).
class CircularConvolution {
public:
    explicit CircularConvolution(std::span<const double> filter);
    ~CircularConvolution();
    CircularConvolution(const CircularConvolution&) = delete;
    CircularConvolution& operator=(const CircularConvolution&) = delete;

    // record[i] <- sum_j filter[j] record[(i - j) mod n], in place.
    void apply(std::span<double> record);

    std::size_t size() const { return n_; }
    std::size_t paddedLength() const { return m_; }

private:
    struct Plans;
    std::size_t n_;
    std::size_t m_;
    std::unique_ptr<Plans> plans_;
};

}  // namespace kestova
