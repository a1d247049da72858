#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kestova {

// Order of the local autoregressive model and the clean samples on each side
// of a gap it is fitted on: 16 past samples predict a rail's corrugation and
// roughness at 20 mm spacing to a few micrometres, and 256 samples on each
// side (about 5 m) give the fit sixteen times more equations than unknowns.
inline constexpr std::size_t kGapModelOrder = 16;
inline constexpr std::size_t kGapFitHalfWidth = 256;

// A local autoregressive model of a record: its mean and the
// autocorrelation b[0..P] of its prediction-error filter, which is all the
// two-sided interpolation needs.
struct GapModel {
    double mean = 0;
    std::array<double, kGapModelOrder + 1> b{};

    // samples[i] minus what the samples within the model's order on both
    // sides of i (i itself left out) predict for it, for i in [from, to),
    // into misfit[i - from]; from >= order and to + order <= samples.size().
    void misfits(std::span<const double> samples, std::size_t from, std::size_t to,
                 std::span<double> misfit) const;
};

// Fits the model to samples[lo .. hi] by the covariance method: only
// predictions whose samples are all `clean` (one flag per sample of the
// record) take part. False when too few do, or the stretch is flat. An
// all-clean stretch costs P + 1 products per sample.
bool fitGapModel(std::span<const double> samples, const std::vector<std::uint8_t>& clean,
                 std::size_t lo, std::size_t hi, GapModel& model);

// Replaces the samples at `gaps` (ascending, distinct indices into
// `samples`) by the values that the record's local autoregressive model
// finds most likely from the samples on both sides (least-squares
// interpolation: the model's prediction error, summed over every sample the
// gap touches, is smallest). A replaced glitch therefore carries on the
// waves around it instead of leaving a step that the inversion and the band
// filters would ring on. Gaps closer together than the model's order are
// filled jointly. Where too few clean samples surround a gap to fit a model
// (near the record's ends, or among many gaps), `fallback[k]` goes into
// gaps[k] instead. `fallback` has one value per gap.
void fillGaps(std::span<double> samples, std::span<const std::size_t> gaps,
              std::span<const double> fallback);

}  // namespace kestova
