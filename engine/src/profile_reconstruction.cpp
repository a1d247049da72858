/*
 * Builds the inverse of the three-tap chord's frequency response and applies it to a record.
 * chordResponse and ChordResponses give the response of each spectral line, and
 * inversionMultiplier turns it into 0, 1 / response or 1. ProfileInversion prepares this for one
 * length in one of two ways. It either multiplies the record's spectrum line by line, or convolves
 * the record with the impulse response from the inverse transform of the multipliers.
 * reconstructProfile does the same for a single record.
 */
#include "profile_reconstruction.h"

#include <cassert>
#include <cmath>

#include "engine_constants.h"

namespace kestova {
namespace {

// Lines 1 .. count - 1 are inverted; for an even n the real Nyquist line n/2
// is not.
std::size_t invertedLineEnd(std::size_t n) {
    return static_cast<std::size_t>(std::trunc(static_cast<double>(n) * 0.5 + 0.5));
}

}  // namespace

std::complex<double> chordResponse(std::size_t k, std::size_t n) {
    // Line k is k cycles per record; taken at 50 samples per metre, that is k · 2π · 50 / n
    // radians per metre.
    const double omega = static_cast<double>(k) * radiansPerMetrePerLine(n);  // radians per metre
    std::complex<double> response(0.0, 0.0);
    for (const ChordTap& tap : kChordTaps) {
        // Each tap adds its weight times e^(i·ω·offset), with the offset changed from mm to
        // metres.
        response += std::polar(tap.weight, omega * tap.offsetMm / 1000);
    }
    return response;
}

// Each tap's table steps by its phase per line, so taps_[t](k) = e^(i·k·step). There are n/2 + 1
// lines.
ChordResponses::ChordResponses(std::size_t n) : lines_(n / 2 + 1) {
    for (const ChordTap& tap : kChordTaps) {
        taps_.emplace_back(radiansPerMetrePerLine(n) * tap.offsetMm / 1000, lines_);
    }
}

std::complex<double> inversionMultiplier(std::size_t k, std::size_t n,
                                         std::complex<double> response) {
    if (k == 0) {
        return 0.0;
    }
    // A line whose response is under 0.2 is passed as it is, rather than amplified more than five
    // times.
    if (k < invertedLineEnd(n) && std::abs(response) >= kInversionFloor) {
        return 1.0 / response;
    }
    return 1.0;
}

std::vector<std::complex<double>> inversionMultipliers(std::size_t n) {
    const ChordResponses responses(n);
    std::vector<std::complex<double>> multipliers(responses.lineCount());
    for (std::size_t k = 0; k < multipliers.size(); ++k) {
        multipliers[k] = inversionMultiplier(k, n, responses(k));
    }
    return multipliers;
}

ProfileInversion::ProfileInversion(std::size_t n, Path path)
    : n_(n), multipliers_(inversionMultipliers(n)) {
    assert(n >= kMinimumInversionLength);
    if (path == Path::Automatic) {
        path =
            RealDft::methodFor(n) == RealDft::Method::Direct ? Path::Spectrum : Path::Convolution;
    }
    if (path == Path::Spectrum) {
        dft_ = std::make_unique<RealDft>(n);
        lines_.resize(dft_->lineCount());
        return;
    }
    // The impulse response: the inverse transform of the multipliers.
    std::vector<double> response(n);
    // Inverting the multipliers' spectrum gives the real impulse response of the whole inversion.
    RealDft(n).inverse(multipliers_, response);
    convolution_ = std::make_unique<CircularConvolution>(response);
    // The convolution path no longer reads the multipliers, so their memory is freed.
    multipliers_ = {};
}

void ProfileInversion::apply(std::span<double> samples) {
    assert(samples.size() == n_);
    if (convolution_) {
        convolution_->apply(samples);
        return;
    }
    // releaseScratch may have emptied lines_ since the last call, so it is sized again first.
    lines_.resize(dft_->lineCount());  // released, perhaps, since the last record
    dft_->forward(samples, lines_);
    for (std::size_t k = 0; k < lines_.size(); ++k) {
        lines_[k] *= multipliers_[k];
    }
    dft_->inverse(lines_, samples);
}

void ProfileInversion::releaseScratch() {
    // Swapping with an empty vector frees the capacity, which clear() would keep.
    std::vector<std::complex<double>>().swap(lines_);
    if (dft_) {
        dft_->releaseBuffers();
    }
}

void reconstructProfile(std::span<double> samples) {
    if (samples.size() < kMinimumInversionLength) {
        return;
    }
    ProfileInversion(samples.size()).apply(samples);
}

}  // namespace kestova
