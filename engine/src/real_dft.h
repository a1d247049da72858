#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>

namespace kestova {

// The discrete Fourier transform of a real record of any length n, on FFTW:
// the lines 0 .. n/2 of the record (forward sign, no scaling), and back.
//
// FFTW's own algorithms run a length whose prime factors are small in
// O(n log n); a large prime factor makes its plan slow to prepare and its
// transform slow to run. Those lengths go through Bluestein's algorithm
// instead: the same lines, computed as a convolution with a chirp on FFTW's
// complex transforms of a length with small factors.
//
// Memory kept per object: about 24 bytes per sample for a direct transform
// and about 70 for Bluestein (a record of 500 000 samples: 12 or 35 MB), of
// which the buffers the transforms run on (16 and 24 to 48 bytes) are freed
// by releaseBuffers until the next transform.
class RealDft {
public:
    // How the lines are computed: by the rule below, or (for the tests and
    // the bench that sets the rule) one way whatever the length.
    enum class Method { Automatic, Direct, Bluestein };

    explicit RealDft(std::size_t n, Method method = Method::Automatic);
    ~RealDft();
    RealDft(const RealDft&) = delete;
    RealDft& operator=(const RealDft&) = delete;

    // record (n values) -> lines (n/2 + 1).
    void forward(std::span<const double> record, std::span<std::complex<double>> lines);
    // lines (n/2 + 1) -> record (n values), including the 1/n scaling; the
    // imaginary parts of line 0 and, for even n, of line n/2 are ignored.
    void inverse(std::span<const std::complex<double>> lines, std::span<double> record);

    // Frees the buffers the transforms run on, keeping the plans and what
    // was prepared; the next transform allocates them again.
    void releaseBuffers();

    std::size_t size() const { return n_; }
    std::size_t lineCount() const { return n_ / 2 + 1; }
    bool usesBluestein() const { return bluestein_ != nullptr; }

    // FFTW directly unless a prime factor of n is above this (measured with
    // bench/analyse_bench --methods: at 101 and above Bluestein is faster).
    static constexpr std::size_t kLargestDirectFactor = 100;
    static Method methodFor(std::size_t n);
    // Largest prime factor of n (1 for n <= 1).
    static std::size_t largestPrimeFactor(std::size_t n);
    // The least length of at least `atLeast` that FFTW transforms fast: a
    // power of two times 1, 3, 5, 7, 9 or 15.
    static std::size_t fastLength(std::size_t atLeast);

private:
    struct Direct;
    struct Bluestein;
    std::size_t n_;
    std::unique_ptr<Direct> direct_;
    std::unique_ptr<Bluestein> bluestein_;
};

// FFTW's planner serves one thread at a time unless told otherwise: every
// user of FFTW in the library calls this before planning.
void makeFftwThreadSafe();

}  // namespace kestova
