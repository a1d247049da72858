#include "real_dft.h"

#include <fftw3.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#include "phasor_table.h"

namespace kestova {
namespace {

fftw_complex* raw(std::complex<double>* values) {
    return reinterpret_cast<fftw_complex*>(values);
}

// FFTW's buffers, aligned for its vector code.
template <typename T>
struct FftwBuffer {
    explicit FftwBuffer(std::size_t count)
        : data(static_cast<T*>(fftw_malloc(sizeof(T) * std::max<std::size_t>(count, 1)))) {}
    ~FftwBuffer() { fftw_free(data); }
    FftwBuffer(const FftwBuffer&) = delete;
    FftwBuffer& operator=(const FftwBuffer&) = delete;
    T* data;
};

}  // namespace

void makeFftwThreadSafe() {
    static std::once_flag once;
    std::call_once(once, [] { fftw_make_planner_thread_safe(); });
}

std::size_t RealDft::largestPrimeFactor(std::size_t n) {
    std::size_t largest = 1;
    for (std::size_t p = 2; p * p <= n; ++p) {
        while (n % p == 0) {
            largest = p;
            n /= p;
        }
    }
    return n > 1 ? n : largest;
}

RealDft::Method RealDft::methodFor(std::size_t n) {
    return largestPrimeFactor(n) <= kLargestDirectFactor ? Method::Direct : Method::Bluestein;
}

std::size_t RealDft::fastLength(std::size_t atLeast) {
    std::size_t best = 0;
    for (const std::size_t odd : {1, 3, 5, 7, 9, 15}) {
        std::size_t m = odd;
        while (m < atLeast) {
            m *= 2;
        }
        if (best == 0 || m < best) {
            best = m;
        }
    }
    return best;
}

// FFTW's real transforms of length n. The plans are kept; the buffers they
// run on are allocated when a transform needs them and may be freed between
// records (fftw_malloc aligns every buffer alike, so a plan runs on any).
struct RealDft::Direct {
    explicit Direct(std::size_t length) : n(length) {
        allocate();
        forward = fftw_plan_dft_r2c_1d(static_cast<int>(n), record->data, raw(lines->data),
                                       FFTW_ESTIMATE);
        backward = fftw_plan_dft_c2r_1d(static_cast<int>(n), raw(lines->data), record->data,
                                        FFTW_ESTIMATE);
    }
    ~Direct() {
        fftw_destroy_plan(forward);
        fftw_destroy_plan(backward);
    }
    Direct(const Direct&) = delete;
    Direct& operator=(const Direct&) = delete;

    // The buffers, allocated again when they were freed.
    void allocate() {
        if (!record) {
            record = std::make_unique<FftwBuffer<double>>(n);
            lines = std::make_unique<FftwBuffer<std::complex<double>>>(n / 2 + 1);
        }
    }
    void release() {
        record.reset();
        lines.reset();
    }

    std::size_t n;
    std::unique_ptr<FftwBuffer<double>> record;
    std::unique_ptr<FftwBuffer<std::complex<double>>> lines;
    fftw_plan forward = nullptr;
    fftw_plan backward = nullptr;
};

// Bluestein's identity jk = (j^2 + k^2 - (k - j)^2) / 2 turns the length-n DFT
//   X[k] = c[k] * sum_j (x[j] c[j]) conj(c[k - j]),  c[m] = exp(-i pi m^2 / n)
// into a convolution, done with complex transforms of a fast length m.
//
// A real record needs only lines 0 .. n/2, so the convolution is needed at
// n/2 + 1 outputs only, and m >= n + n/2 keeps them free of wrap-around
// (instead of m >= 2n - 1 for all n lines). The inverse of a half spectrum
// is, for the same reason, a convolution of its n/2 + 1 lines onto n
// outputs, with the kernel c[d] for d = -n/2 .. n - 1: the mirror image of
// the forward kernel's conjugate, whose transform is the conjugate of the
// forward kernel's transform. One kernel transform serves both directions,
// and one forward plan serves both transforms of a convolution: the backward
// transform is the conjugate of the forward transform of the conjugate.
struct RealDft::Bluestein {
    explicit Bluestein(std::size_t length)
        : n(length),
          half(length / 2),
          m(fastLength(length + length / 2)),
          chirp(length),
          kernelSpectrum(m),
          work(std::make_unique<FftwBuffer<std::complex<double>>>(m)),
          plan(fftw_plan_dft_1d(static_cast<int>(m), raw(work->data), raw(work->data), FFTW_FORWARD,
                                FFTW_ESTIMATE)) {
        // c[j] = exp(-i pi (j^2 mod 2n) / n): the remainder keeps the angle
        // exact for long records.
        const PhasorTable phasors(-std::numbers::pi / static_cast<double>(n), 2 * n);
        for (std::size_t j = 0; j < n; ++j) {
            chirp[j] = phasors((j * j) % (2 * n));
        }
        // conj(c[d]) at d mod m for d = -(n - 1) .. n/2; m >= n + n/2 keeps
        // the two ends apart.
        std::complex<double>* w = workspace();
        std::fill(w, w + m, std::complex<double>());
        w[0] = std::conj(chirp[0]);
        for (std::size_t d = 1; d < n; ++d) {
            w[m - d] = std::conj(chirp[d]);
        }
        for (std::size_t d = 1; d <= half; ++d) {
            w[d] = std::conj(chirp[d]);
        }
        fftw_execute_dft(plan, raw(w), raw(w));
        // The convolution's 1/m, here once instead of after every transform.
        for (std::size_t k = 0; k < m; ++k) {
            kernelSpectrum[k] = w[k] / static_cast<double>(m);
        }
    }
    ~Bluestein() { fftw_destroy_plan(plan); }
    Bluestein(const Bluestein&) = delete;
    Bluestein& operator=(const Bluestein&) = delete;

    // The buffer the transforms run on, allocated again when it was freed
    // (fftw_malloc aligns every buffer alike, so the plan runs on any).
    std::complex<double>* workspace() {
        if (!work) {
            work = std::make_unique<FftwBuffer<std::complex<double>>>(m);
        }
        return work->data;
    }

    // Circular convolution of work (its first `inputs` entries, the rest
    // zeroed here) with the kernel, or with its mirror image when
    // `mirrored`. Leaves the conjugate of the result in work.
    void convolve(std::size_t inputs, bool mirrored) {
        std::complex<double>* w = workspace();
        std::fill(w + inputs, w + m, std::complex<double>());
        fftw_execute_dft(plan, raw(w), raw(w));
        if (mirrored) {
            for (std::size_t k = 0; k < m; ++k) {
                w[k] = std::conj(w[k]) * kernelSpectrum[k];  // conj(w conj(K))
            }
        } else {
            for (std::size_t k = 0; k < m; ++k) {
                w[k] = std::conj(w[k] * kernelSpectrum[k]);
            }
        }
        fftw_execute_dft(plan, raw(w), raw(w));
    }

    void forward(std::span<const double> record, std::span<std::complex<double>> lines) {
        std::complex<double>* w = workspace();
        for (std::size_t j = 0; j < n; ++j) {
            w[j] = record[j] * chirp[j];
        }
        convolve(n, false);
        for (std::size_t k = 0; k <= half; ++k) {
            lines[k] = std::conj(w[k]) * chirp[k];
        }
    }

    void inverse(std::span<const std::complex<double>> lines, std::span<double> record) {
        // y[j] = Re sum_{k <= n/2} z[k] exp(2 pi i jk / n) / n, where z holds
        // line 0, twice every line below n/2 (it stands for line n - k too),
        // and the real line n/2 of an even n once.
        std::complex<double>* w = workspace();
        w[0] = lines[0].real();
        for (std::size_t k = 1; k <= half; ++k) {
            const bool nyquist = 2 * k == n;
            const std::complex<double> line = nyquist ? lines[k].real() : 2.0 * lines[k];
            w[k] = line * std::conj(chirp[k]);
        }
        convolve(half + 1, true);
        // Re(conj(w) conj(c)) == Re(w c)
        const double scale = 1.0 / static_cast<double>(n);
        for (std::size_t j = 0; j < n; ++j) {
            record[j] = (w[j] * chirp[j]).real() * scale;
        }
    }

    std::size_t n;
    std::size_t half;
    std::size_t m;
    std::vector<std::complex<double>> chirp;
    std::vector<std::complex<double>> kernelSpectrum;
    std::unique_ptr<FftwBuffer<std::complex<double>>> work;
    fftw_plan plan;
};

RealDft::RealDft(std::size_t n, Method method) : n_(n) {
    if (n < 2) {
        return;  // the transform of one value is the value itself
    }
    makeFftwThreadSafe();
    if (method == Method::Automatic) {
        method = methodFor(n);
    }
    if (method == Method::Direct) {
        direct_ = std::make_unique<Direct>(n);
    } else {
        bluestein_ = std::make_unique<Bluestein>(n);
    }
}

RealDft::~RealDft() = default;

void RealDft::releaseBuffers() {
    if (direct_) {
        direct_->release();
    }
    if (bluestein_) {
        bluestein_->work.reset();
    }
}

void RealDft::forward(std::span<const double> record, std::span<std::complex<double>> lines) {
    if (direct_) {
        Direct& d = *direct_;
        d.allocate();
        std::copy_n(record.begin(), n_, d.record->data);
        fftw_execute_dft_r2c(d.forward, d.record->data, raw(d.lines->data));
        std::copy_n(d.lines->data, lineCount(), lines.begin());
    } else if (bluestein_) {
        bluestein_->forward(record, lines);
    } else if (n_ == 1) {
        lines[0] = record[0];
    }
}

void RealDft::inverse(std::span<const std::complex<double>> lines, std::span<double> record) {
    if (direct_) {
        Direct& d = *direct_;
        d.allocate();
        std::complex<double>* spectrum = d.lines->data;
        std::copy_n(lines.begin(), lineCount(), spectrum);
        // c2r would read the imaginary parts of line 0 (and of line n/2 for
        // an even n); the transform of a real record has none.
        spectrum[0] = spectrum[0].real();
        if (n_ % 2 == 0) {
            spectrum[n_ / 2] = spectrum[n_ / 2].real();
        }
        fftw_execute_dft_c2r(d.backward, raw(spectrum), d.record->data);
        const double scale = 1.0 / static_cast<double>(n_);
        for (std::size_t j = 0; j < n_; ++j) {
            record[j] = d.record->data[j] * scale;
        }
    } else if (bluestein_) {
        bluestein_->inverse(lines, record);
    } else if (n_ == 1) {
        record[0] = lines[0].real();
    }
}

}  // namespace kestova
