/*
 * Circularly convolves records of a fixed length n with one filter. Both are zero-padded to a
 * length m of at least 2n - 1, their FFTW spectra multiplied, and the linear result's tail folded
 * back onto its start. The constructor plans on one padded array and one lines array and stores
 * the filter's spectrum; apply reuses those same arrays, so one object handles one record at a
 * time.
 */
#include "circular_convolution.h"

#include <fftw3.h>

#include <algorithm>
#include <vector>

#include "real_dft.h"

namespace kestova {

struct CircularConvolution::Plans {
    explicit Plans(std::size_t m)
        : padded(fftw_alloc_real(m)),
          lines(fftw_alloc_complex(m / 2 + 1)),
          forward(fftw_plan_dft_r2c_1d(static_cast<int>(m), padded, lines, FFTW_ESTIMATE)),
          backward(fftw_plan_dft_c2r_1d(static_cast<int>(m), lines, padded, FFTW_ESTIMATE)),
          filterLines(m / 2 + 1) {}
    ~Plans() {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(backward);
        fftw_free(padded);
        fftw_free(lines);
    }
    Plans(const Plans&) = delete;
    Plans& operator=(const Plans&) = delete;

    double* padded;
    fftw_complex* lines;
    fftw_plan forward;
    fftw_plan backward;
    std::vector<std::complex<double>> filterLines;  // with the 1/m of the round trip
};

CircularConvolution::CircularConvolution(std::span<const double> filter)
    : n_(filter.size()), m_(RealDft::fastLength(2 * std::max<std::size_t>(n_, 1) - 1)) {
    makeFftwThreadSafe();
    plans_ = std::make_unique<Plans>(m_);
    std::copy(filter.begin(), filter.end(), plans_->padded);
    std::fill(plans_->padded + n_, plans_->padded + m_, 0.0);
    fftw_execute(plans_->forward);
    // Folding 1/m into the filter's lines makes up for FFTW's unnormalised inverse.
    const double scale = 1.0 / static_cast<double>(m_);
    for (std::size_t k = 0; k <= m_ / 2; ++k) {
        plans_->filterLines[k] = {plans_->lines[k][0] * scale, plans_->lines[k][1] * scale};
    }
}

CircularConvolution::~CircularConvolution() = default;

void CircularConvolution::apply(std::span<double> record) {
    double* padded = plans_->padded;
    std::copy_n(record.begin(), n_, padded);
    std::fill(padded + n_, padded + m_, 0.0);
    fftw_execute(plans_->forward);
    auto* lines = reinterpret_cast<std::complex<double>*>(plans_->lines);
    for (std::size_t k = 0; k <= m_ / 2; ++k) {
        lines[k] *= plans_->filterLines[k];
    }
    fftw_execute(plans_->backward);
    // The linear convolution has 2n - 1 terms; those from n on wrap round.
    for (std::size_t i = 0; i < n_; ++i) {
        // For example, with n = 3 and m = 5, padded[3] and padded[4] are added to record[0] and
        // record[1]; the test skips i = 2, whose partner index 5 lies past the array.
        record[i] = padded[i] + (i + n_ < m_ ? padded[i + n_] : 0.0);
    }
}

}  // namespace kestova
