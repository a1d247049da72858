#include "gap_filling.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kestova {
namespace {

constexpr std::size_t P = kGapModelOrder;
// Gaps filled jointly at most; a longer chain is filled in pieces, each
// piece seeing the rest of the chain at its fallback values.
constexpr std::size_t kMaxJointGaps = 64;
// A fit needs this many clean prediction equations per coefficient.
constexpr std::size_t kEquationsPerCoefficient = 4;

// Solves A x = b for a symmetric positive definite A (row-major, m × m) by
// Cholesky, in place: b holds x on return. False when A is not positive
// definite within rounding.
bool solveSymmetric(std::vector<double>& a, std::vector<double>& b, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
        double diagonal = a[j * m + j];
        for (std::size_t k = 0; k < j; ++k) {
            diagonal -= a[j * m + k] * a[j * m + k];
        }
        if (!(diagonal > 0)) {
            return false;
        }
        const double pivot = std::sqrt(diagonal);
        a[j * m + j] = pivot;
        for (std::size_t i = j + 1; i < m; ++i) {
            double value = a[i * m + j];
            for (std::size_t k = 0; k < j; ++k) {
                value -= a[i * m + k] * a[j * m + k];
            }
            a[i * m + j] = value / pivot;
        }
    }
    for (std::size_t i = 0; i < m; ++i) {  // L y = b
        double value = b[i];
        for (std::size_t k = 0; k < i; ++k) {
            value -= a[i * m + k] * b[k];
        }
        b[i] = value / a[i * m + i];
    }
    for (std::size_t i = m; i-- > 0;) {  // L^T x = y
        double value = b[i];
        for (std::size_t k = i + 1; k < m; ++k) {
            value -= a[k * m + i] * b[k];
        }
        b[i] = value / a[i * m + i];
    }
    return std::all_of(b.begin(), b.end(), [](double v) { return std::isfinite(v); });
}

std::size_t distance(std::size_t a, std::size_t b) {
    return a > b ? a - b : b - a;
}

// Adds to c the covariance of the predictions t in [first + P, last] of a
// stretch of clean samples: the first row directly, the rest by sliding it,
// since c(j + 1, k + 1) = c(j, k) + x[first + P - 1 - j] x[first + P - 1 - k]
//                                 - x[last - j] x[last - k].
template <typename Centred>
void addCleanCovariance(const Centred& x, std::size_t first, std::size_t last,
                        std::vector<double>& c) {
    std::array<double, (P + 1) * (P + 1)> run{};
    const std::size_t start = first + P;
    for (std::size_t t = start; t <= last; ++t) {
        const double xt = x(t);
        for (std::size_t k = 0; k <= P; ++k) {
            run[k] += xt * x(t - k);
        }
    }
    for (std::size_t j = 0; j < P; ++j) {
        for (std::size_t k = j; k < P; ++k) {
            run[(j + 1) * (P + 1) + k + 1] = run[j * (P + 1) + k] +
                                             x(start - 1 - j) * x(start - 1 - k) -
                                             x(last - j) * x(last - k);
        }
    }
    for (std::size_t i = 0; i < run.size(); ++i) {
        c[i] += run[i];
    }
}

}  // namespace

bool fitGapModel(std::span<const double> samples, const std::vector<std::uint8_t>& clean,
                 std::size_t lo, std::size_t hi, GapModel& model) {
    if (hi < lo + P + 1) {
        return false;
    }
    double sum = 0;
    std::size_t count = 0;
    for (std::size_t i = lo; i <= hi; ++i) {
        if (clean[i]) {
            sum += samples[i];
            ++count;
        }
    }
    if (count == 0) {
        return false;
    }
    model.mean = sum / static_cast<double>(count);
    auto x = [&](std::size_t i) { return samples[i] - model.mean; };

    // The covariance method: c(j, k) is the sum over the predictions t of
    // x[t - j] x[t - k], j, k in 0 .. P; the normal equations are
    // c(j + 1, k + 1) c_k = c(0, j + 1). Only predictions whose P + 1 samples
    // are all clean take part, so the sums run over the stretches of clean
    // samples, each at P + 1 products per sample.
    std::vector<double> c((P + 1) * (P + 1), 0.0);
    std::size_t equations = 0;
    for (std::size_t first = lo; first <= hi;) {
        if (!clean[first]) {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last < hi && clean[last + 1]) {
            ++last;
        }
        if (last >= first + P) {
            addCleanCovariance(x, first, last, c);
            equations += last - first - P + 1;
        }
        first = last + 1;
    }
    if (equations < kEquationsPerCoefficient * P) {
        return false;
    }
    std::vector<double> phi(P * P);
    std::vector<double> rhs(P);
    double trace = 0;
    for (std::size_t j = 0; j < P; ++j) {
        rhs[j] = c[j + 1];
        for (std::size_t k = 0; k < P; ++k) {
            const std::size_t lowIndex = std::min(j, k) + 1;
            const std::size_t highIndex = std::max(j, k) + 1;
            phi[j * P + k] = c[lowIndex * (P + 1) + highIndex];
        }
        trace += phi[j * P + j];
    }
    if (!(trace > 0) || !std::isfinite(trace)) {
        return false;  // a flat stretch: nothing to model
    }
    // A touch of ridge keeps a model of a pure tone (a singular covariance)
    // solvable without changing what it predicts.
    for (std::size_t j = 0; j < P; ++j) {
        phi[j * P + j] += 1e-10 * trace / P;
    }
    if (!solveSymmetric(phi, rhs, P)) {
        return false;
    }
    std::array<double, P + 1> a{};
    a[0] = 1.0;
    for (std::size_t k = 0; k < P; ++k) {
        a[k + 1] = -rhs[k];
    }
    for (std::size_t j = 0; j <= P; ++j) {
        double value = 0;
        for (std::size_t k = 0; k + j <= P; ++k) {
            value += a[k] * a[k + j];
        }
        model.b[j] = value;
    }
    return true;
}

void GapModel::misfits(std::span<const double> samples, std::size_t from, std::size_t to,
                       std::span<double> misfit) const {
    // The prediction, for samples with both neighbourhoods in the record:
    // mean - sum_j b[j] (x[i - j] + x[i + j] - 2 mean) / b[0].
    double weights = 0;
    for (std::size_t j = 1; j <= P; ++j) {
        weights += b[j];
    }
    const double offset = mean + 2 * mean * weights / b[0];
    const double scale = 1.0 / b[0];
    const double* x = samples.data();
    for (std::size_t i = from; i < to; ++i) {
        double sum = 0;
        for (std::size_t j = 1; j <= P; ++j) {
            sum += b[j] * (x[i - j] + x[i + j]);
        }
        misfit[i - from] = x[i] - (offset - sum * scale);
    }
}

void fillGaps(std::span<double> samples, std::span<const std::size_t> gaps,
              std::span<const double> fallback) {
    const std::size_t n = samples.size();
    if (gaps.empty() || n == 0) {
        return;
    }
    // Every gap holds its fallback first, so that a neighbour outside the
    // piece being filled is never the glitch itself.
    std::vector<std::uint8_t> clean(n);
    for (std::size_t i = 0; i < n; ++i) {
        clean[i] = std::isfinite(samples[i]) ? 1 : 0;
    }
    for (std::size_t k = 0; k < gaps.size(); ++k) {
        clean[gaps[k]] = 0;
        samples[gaps[k]] = fallback[k];
    }

    GapModel model;
    bool haveModel = false;
    std::size_t modelCentre = 0;
    std::vector<double> system;
    std::vector<double> values;
    for (std::size_t first = 0; first < gaps.size();) {
        std::size_t last = first;
        while (last + 1 < gaps.size() && gaps[last + 1] - gaps[last] <= P &&
               last + 1 - first < kMaxJointGaps) {
            ++last;
        }
        const std::size_t centre = gaps[first] + (gaps[last] - gaps[first]) / 2;
        // Neighbouring gaps share a model fitted around the first of them.
        if (!haveModel || distance(centre, modelCentre) > kGapFitHalfWidth / 2) {
            const std::size_t lo =
                gaps[first] > kGapFitHalfWidth ? gaps[first] - kGapFitHalfWidth : 0;
            const std::size_t hi = std::min(n - 1, gaps[last] + kGapFitHalfWidth);
            haveModel = fitGapModel(samples, clean, lo, hi, model);
            modelCentre = centre;
        }
        if (haveModel) {
            const std::size_t m = last - first + 1;
            system.assign(m * m, 0.0);
            values.assign(m, 0.0);
            for (std::size_t r = 0; r < m; ++r) {
                const std::size_t at = gaps[first + r];
                for (std::size_t c = 0; c < m; ++c) {
                    const std::size_t lag = distance(gaps[first + c], at);
                    system[r * m + c] = lag <= P ? model.b[lag] : 0.0;
                }
                // The known samples within the model's reach on both sides.
                double known = 0;
                const std::size_t from = at > P ? at - P : 0;
                const std::size_t to = std::min(n - 1, at + P);
                for (std::size_t i = from; i <= to; ++i) {
                    const bool inPiece =
                        std::binary_search(gaps.begin() + static_cast<std::ptrdiff_t>(first),
                                           gaps.begin() + static_cast<std::ptrdiff_t>(last) + 1, i);
                    if (inPiece || !std::isfinite(samples[i])) {
                        continue;
                    }
                    known += model.b[distance(i, at)] * (samples[i] - model.mean);
                }
                values[r] = -known;
            }
            if (solveSymmetric(system, values, m)) {
                for (std::size_t r = 0; r < m; ++r) {
                    samples[gaps[first + r]] = values[r] + model.mean;
                }
            }
        }
        first = last + 1;
    }
}

}  // namespace kestova
