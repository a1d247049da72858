#pragma once

#include <complex>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "circular_convolution.h"
#include "engine_constants.h"
#include "phasor_table.h"
#include "real_dft.h"

namespace kestova {

inline constexpr std::size_t kMinimumInversionLength = 10;
// Lines where the chord sees less than this fraction of the rail are left as
// they are rather than amplified more than five times.
inline constexpr double kInversionFloor = 0.2;

// Radians per metre per spectral line of a record of n samples taken at 50
// samples per metre, with the engine's value of pi.
inline double radiansPerMetrePerLine(std::size_t n) {
    const double w = 50 / static_cast<double>(n) * kPi;
    return w + w;
}

// Response of the chord to spectral line k of a record of n samples taken at
// 50 samples per metre.
std::complex<double> chordResponse(std::size_t k, std::size_t n);

// chordResponse for the lines 0 .. n/2 of records of n samples, each made as
// it is asked for, from one phasor table per tap (a few kilobytes, where an
// array of every line would be 8 bytes per sample).
class ChordResponses {
public:
    explicit ChordResponses(std::size_t n);

    std::size_t lineCount() const { return lines_; }
    std::complex<double> operator()(std::size_t k) const {
        std::complex<double> h(0.0, 0.0);
        for (std::size_t t = 0; t < kChordTaps.size(); ++t) {
            h += kChordTaps[t].weight * taps_[t](k);
        }
        return h;
    }

private:
    std::size_t lines_;
    std::vector<PhasorTable> taps_;
};

// What the inversion multiplies line k (0 .. n/2) of a record of n samples
// by: 0 for line 0 (the mean goes), 1 / chordResponse(k, n) below the
// Nyquist line where that response is at least 0.2, else 1.
std::vector<std::complex<double>> inversionMultipliers(std::size_t n);
// The same for one line, given its response (ChordResponses(n)(k)).
std::complex<double> inversionMultiplier(std::size_t k, std::size_t n,
                                         std::complex<double> response);

// The inversion of the chord's response for records of one length, prepared
// once: the same on every record of that length, and preparing it can cost
// more than using it. A length whose transforms FFTW runs directly is
// inverted in its own spectrum; any other is inverted as the circular
// convolution with the inversion's impulse response (computed once through
// Bluestein's transform), which is faster than two Bluestein transforms.
//
// Memory kept: about 40 bytes per sample directly, about 50 (of the padded
// length, up to twice n) otherwise: 20 or 50 MB for 500 000 samples.
class ProfileInversion {
public:
    enum class Path { Automatic, Spectrum, Convolution };

    // n >= kMinimumInversionLength.
    explicit ProfileInversion(std::size_t n, Path path = Path::Automatic);

    // Turns chord samples (n of them) into the rail profile, in place.
    void apply(std::span<double> samples);
    // Frees the arrays one inversion works in; what was prepared stays.
    void releaseScratch();

    std::size_t size() const { return n_; }
    bool convolves() const { return convolution_ != nullptr; }

private:
    std::size_t n_;
    std::vector<std::complex<double>> multipliers_;
    std::vector<std::complex<double>> lines_;
    std::unique_ptr<RealDft> dft_;
    std::unique_ptr<CircularConvolution> convolution_;
};

// Turns chord samples into the rail profile, in place: removes the mean and
// divides every spectral line below Nyquist by the chord's response where
// that response is at least 0.2. Records shorter than 10 samples are left as
// they are. For one record; ProfileInversion keeps what it prepares.
void reconstructProfile(std::span<double> samples);

}  // namespace kestova
