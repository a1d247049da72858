#pragma once

#include <complex>
#include <cstddef>
#include <span>

struct fftw_plan_s;

namespace sundrel::assessment {

// The transforms of real signals of one length, forward to their one-sided
// spectrum and back, with the buffers they work in: the one place outside
// the engine that makes FFTW plans. FFTW's planner serves one thread at a
// time unless told otherwise and the process shares it with the engine, so
// the first transform made switches it to its thread-safe mode; objects used
// on separate threads then plan and run safely at once. One object is for
// one thread at a time.
class RealTransform {
public:
    explicit RealTransform(std::size_t length);  // > 0
    ~RealTransform();
    RealTransform(const RealTransform&) = delete;
    RealTransform& operator=(const RealTransform&) = delete;

    std::size_t length() const { return length_; }
    // length() samples.
    std::span<double> signal() { return {signal_, length_}; }
    // length() / 2 + 1 lines, line k at k cycles per length().
    std::span<std::complex<double>> spectrum() { return {spectrum_, length_ / 2 + 1}; }

    // spectrum() from signal(), unscaled; signal() is kept.
    void forward();
    // signal() from spectrum(), unscaled (length() times the signal that
    // gave the spectrum); spectrum() is overwritten.
    void backward();

private:
    std::size_t length_;
    double* signal_;
    std::complex<double>* spectrum_;
    fftw_plan_s* forward_;
    fftw_plan_s* backward_;
};

}  // namespace sundrel::assessment
