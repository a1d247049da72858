/*
 * Wraps a pair of FFTW plans for a real signal of one fixed length. The constructor allocates a
 * real buffer of length values and a half-spectrum of length/2+1 complex lines, then plans both
 * directions over those same buffers. forward() turns the signal into the spectrum and backward()
 * turns the spectrum back into the signal.
 */
#include "assessment/real_transform.h"

#include <fftw3.h>

#include <mutex>

namespace sundrel::assessment {
namespace {

void makePlannerThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftw_make_planner_thread_safe(); });
}

// FFTW's complex is two doubles, laid out as std::complex<double>.
fftw_complex* asFftw(std::complex<double>* values) {
    return reinterpret_cast<fftw_complex*>(values);
}

}  // namespace

RealTransform::RealTransform(std::size_t length)
    : length_((makePlannerThreadSafe(), length)),
      signal_(fftw_alloc_real(length)),
      spectrum_(reinterpret_cast<std::complex<double>*>(fftw_alloc_complex(length / 2 + 1))),
      forward_(fftw_plan_dft_r2c_1d(static_cast<int>(length), signal_, asFftw(spectrum_),
                                    FFTW_ESTIMATE)),
      backward_(fftw_plan_dft_c2r_1d(static_cast<int>(length), asFftw(spectrum_), signal_,
                                     FFTW_ESTIMATE)) {}

RealTransform::~RealTransform() {
    fftw_destroy_plan(forward_);
    fftw_destroy_plan(backward_);
    fftw_free(signal_);
    fftw_free(spectrum_);
}

void RealTransform::forward() {
    fftw_execute(forward_);
}

void RealTransform::backward() {
    // FFTW's inverse is unnormalised, so forward then backward leaves the signal multiplied by the
    // length.
    fftw_execute(backward_);
}

}  // namespace sundrel::assessment
