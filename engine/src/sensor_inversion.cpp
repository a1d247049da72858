#include "sensor_inversion.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "chord_pair_responses.h"
#include "engine_constants.h"
#include "profile_reconstruction.h"
#include "side_by_side.h"
#include "spike_filter.h"

namespace kestova {
namespace {

using Complex = std::complex<double>;

// A line the chord of 1# 2# 4# sees at least this well counts as seen; the
// four-sensor combination is held to the same noise gain.
constexpr double kSeenResponse = 0.2;

// Lines [first, end) whose wavelength lies in [shortestMm, longestMm].
struct LineRange {
    std::size_t first;
    std::size_t end;
};
LineRange linesWithin(std::size_t n, double shortestMm, double longestMm) {
    const double perLine = radiansPerMetrePerLine(n);  // rad/m
    const auto lineOf = [&](double mm) { return 2000 * kPi / (mm * perLine); };
    const std::size_t nyquistEnd = (n + 1) / 2;
    // A wavelength on a line's edge belongs to the range, whatever rounding says.
    const auto first = static_cast<std::size_t>(std::max(1.0, std::ceil(lineOf(longestMm) - 1e-6)));
    const auto end = std::min(nyquistEnd, static_cast<std::size_t>(lineOf(shortestMm) + 1e-6) + 1);
    return {first, std::max(first, end)};
}

// The median of values / ln 2: the mean of exponentially distributed
// powers, robust against the lines that hold more than noise.
double exponentialMean(std::vector<double>& values) {
    if (values.empty()) {
        return 0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle / std::log(2.0);
}

// The sensors' noise variance as the chord of 1# 2# 4# shows it: what it
// holds where it sees almost nothing of the rail.
double chordNoiseVariance(std::span<const Complex> lines, const ChordResponses& responses,
                          std::size_t n) {
    const LineRange range = linesWithin(n, 40, 2000);
    const double scale = static_cast<double>(n) * threeSensorNoiseGain();
    std::vector<double> noise;
    for (const double seen : {0.1, kSeenResponse}) {
        noise.clear();
        for (std::size_t k = range.first; k < range.end && noise.size() < 1u << 16; ++k) {
            if (std::abs(responses(k)) < seen) {
                noise.push_back(std::norm(lines[k]) / scale);
            }
        }
        if (noise.size() >= 16) {
            return exponentialMean(noise);
        }
    }
    return 0;
}

// One line of a piece, ready for the offset search.
struct OffsetLine {
    double omega;     // rad/mm
    Complex surface;  // the rail's line as 1# 2# 4# see it
    Complex u;        // D + Z e^{i w o2}
    Complex v;        // E - Z (e^{i w o4} - e^{i w o2})
};

double offsetCost(const std::vector<OffsetLine>& lines, double offsetMm) {
    const double alpha = alphaOf(offsetMm);
    double cost = 0;
    for (const OffsetLine& line : lines) {
        cost += std::norm(line.u - alpha * line.v -
                          line.surface * std::polar(1.0, line.omega * offsetMm));
    }
    return cost;
}

// The lines of a piece of a recording that tell where 3# sits: Hann-windowed
// (the piece is no period of the rail, and its ends must not leak into the
// lines compared), between 60 mm and 1 m (shorter waves alias beyond the
// sampling, longer ones are few), where 1# 2# 4# see the rail well and the
// rail shows well above the noise, the strongest 1024 of them.
struct PieceLines {
    static constexpr std::size_t kFewestTellingLines = 16;
    std::vector<OffsetLine> lines;  // scaled to |surface| = 1
    double surfacePower = 0;        // the lines' count
    bool telling = false;           // enough of them to fit

    PieceLines(std::span<const double> chord, std::span<const double> s3MinusS2,
               std::span<const double> s4MinusS2) {
        const std::size_t m = chord.size();
        RealDft dft(m);
        const ChordResponses responses(m);
        std::vector<double> hann(m);
        for (std::size_t j = 0; j < m; ++j) {
            hann[j] =
                0.5 - 0.5 * std::cos(2 * kPi * static_cast<double>(j) / static_cast<double>(m));
        }
        std::vector<double> windowed(m);
        std::vector<Complex> spectra[3];
        const std::span<const double> records[3] = {chord, s3MinusS2, s4MinusS2};
        for (int r = 0; r < 3; ++r) {
            for (std::size_t j = 0; j < m; ++j) {
                windowed[j] = hann[j] * records[r][j];
            }
            spectra[r].resize(dft.lineCount());
            dft.forward(windowed, spectra[r]);
        }
        // Only lines well above the noise tell anything; each counts alike,
        // so that one strong wave, which fits every wavelength further on,
        // does not outweigh the rest of the rail.
        const double noiseLine = 20 * chordNoiseVariance(spectra[0], responses, m) *
                                 static_cast<double>(m) * threeSensorNoiseGain();
        double strongest = 0;
        for (const Complex& line : spectra[0]) {
            strongest = std::max(strongest, std::norm(line));
        }
        const double floor = std::max(noiseLine, 1e-6 * strongest);
        const LineRange range = linesWithin(m, 60, 1000);
        std::vector<double> power;
        for (std::size_t k = range.first; k < range.end; ++k) {
            const Complex h = responses(k);
            if (std::abs(h) < 0.3 || !(std::norm(spectra[0][k]) > floor)) {
                continue;
            }
            const double omega = static_cast<double>(k) * radiansPerMetrePerLine(m) / 1000;
            const Complex z = spectra[0][k] / h;
            const Complex p2 = std::polar(1.0, omega * kSensor2OffsetMm);
            const Complex p4 = std::polar(1.0, omega * kSensor4OffsetMm);
            const double weight = 1 / std::abs(z);  // |weight z|² = 1
            lines.push_back({omega, weight * z, weight * (spectra[1][k] + z * p2),
                             weight * (spectra[2][k] - z * (p4 - p2))});
            power.push_back(std::norm(z));
        }
        constexpr std::size_t kStrongest = 1024;
        if (lines.size() > kStrongest) {
            std::vector<std::size_t> order(lines.size());
            for (std::size_t i = 0; i < order.size(); ++i) {
                order[i] = i;
            }
            std::nth_element(order.begin(), order.begin() + kStrongest, order.end(),
                             [&](std::size_t a, std::size_t b) { return power[a] > power[b]; });
            std::vector<OffsetLine> strongestLines;
            for (std::size_t i = 0; i < kStrongest; ++i) {
                strongestLines.push_back(lines[order[i]]);
            }
            lines = std::move(strongestLines);
        }
        surfacePower = static_cast<double>(lines.size());
        // A rail of one wave (or none) gives a few lines: every offset a
        // wavelength further on fits as well.
        telling = lines.size() >= kFewestTellingLines;
    }

    double misfit(double offsetMm) const { return offsetCost(lines, offsetMm) / surfacePower; }
};

}  // namespace

std::optional<OffsetFit> fitSensor3Offset(std::span<const double> chord,
                                          std::span<const double> s3MinusS2,
                                          std::span<const double> s4MinusS2) {
    const std::size_t m = chord.size();
    if (m < kOffsetPieceMinimum || s3MinusS2.size() != m || s4MinusS2.size() != m) {
        return std::nullopt;
    }
    const PieceLines piece(chord, s3MinusS2, s4MinusS2);
    if (!piece.telling) {
        OffsetFit nothing;  // whatever offset: ambiguous
        nothing.misfit = 0;
        return nothing;
    }
    const std::vector<OffsetLine>& lines = piece.lines;

    // Every millimetre between 1# and 4#, the phasors stepped line by line.
    const double from = kSensor1OffsetMm;
    const auto steps = static_cast<std::size_t>(kSensor4OffsetMm - kSensor1OffsetMm) + 1;
    std::vector<Complex> phasor(lines.size());
    std::vector<Complex> step(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        phasor[i] = std::polar(1.0, lines[i].omega * from);
        step[i] = std::polar(1.0, lines[i].omega);
    }
    std::vector<double> cost(steps);
    for (std::size_t s = 0; s < steps; ++s) {
        const double alpha = alphaOf(from + static_cast<double>(s));
        double sum = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            sum += std::norm(lines[i].u - alpha * lines[i].v - lines[i].surface * phasor[i]);
            phasor[i] *= step[i];
        }
        cost[s] = sum;
    }
    const std::size_t best =
        static_cast<std::size_t>(std::min_element(cost.begin(), cost.end()) - cost.begin());
    // The best other valley, at least 15 mm away.
    double secondBest = std::numeric_limits<double>::infinity();
    for (std::size_t s = 1; s + 1 < steps; ++s) {
        const bool valley = cost[s] <= cost[s - 1] && cost[s] <= cost[s + 1];
        if (valley && (s + 15 <= best || s >= best + 15)) {
            secondBest = std::min(secondBest, cost[s]);
        }
    }
    // Golden section within a millimetre of the best step.
    double lo = from + static_cast<double>(best) - 1;
    double hi = from + static_cast<double>(best) + 1;
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double a = hi - ratio * (hi - lo);
    double b = lo + ratio * (hi - lo);
    double costA = offsetCost(lines, a);
    double costB = offsetCost(lines, b);
    for (int i = 0; i < 40; ++i) {
        if (costA < costB) {
            hi = b;
            b = a;
            costB = costA;
            a = hi - ratio * (hi - lo);
            costA = offsetCost(lines, a);
        } else {
            lo = a;
            a = b;
            costA = costB;
            b = lo + ratio * (hi - lo);
            costB = offsetCost(lines, b);
        }
    }
    OffsetFit fit;
    fit.offsetMm = (lo + hi) / 2;
    fit.misfit = piece.misfit(fit.offsetMm);
    const double otherMisfit = secondBest / piece.surfacePower;
    fit.ambiguous = otherMisfit < std::max(2 * fit.misfit, fit.misfit + 0.2);
    return fit;
}

std::optional<double> sensor3OffsetMisfit(std::span<const double> chord,
                                          std::span<const double> s3MinusS2,
                                          std::span<const double> s4MinusS2, double offsetMm) {
    const std::size_t m = std::min(chord.size(), kOffsetMeasureSamples);
    if (m < kOffsetPieceMinimum) {
        return std::nullopt;
    }
    const PieceLines piece(chord.first(m), s3MinusS2.first(m), s4MinusS2.first(m));
    if (!piece.telling) {
        return std::nullopt;
    }
    return piece.misfit(offsetMm);
}

OffsetMeasurement measureSensor3Offset(std::span<const double> chord,
                                       std::span<const double> s3MinusS2,
                                       std::span<const double> s4MinusS2) {
    OffsetMeasurement measurement;
    const std::size_t piece = std::min(chord.size(), kOffsetMeasureSamples);
    const std::size_t half = piece / 2;
    if (half < kOffsetPieceMinimum) {
        measurement.failure = FallbackReason::TooShort;
        return measurement;
    }
    const auto fitOf = [&](std::size_t from, std::size_t count) {
        return fitSensor3Offset(chord.subspan(from, count), s3MinusS2.subspan(from, count),
                                s4MinusS2.subspan(from, count));
    };
    const std::optional<OffsetFit> whole = fitOf(0, piece);
    const std::optional<OffsetFit> first = fitOf(0, half);
    const std::optional<OffsetFit> second = fitOf(half, half);
    if (!whole || !first || !second) {
        measurement.failure = FallbackReason::Inconsistent;
        return measurement;
    }
    measurement.spreadMm = std::abs(first->offsetMm - second->offsetMm);
    const bool fits = whole->misfit <= kOffsetMisfitLimit && first->misfit <= kOffsetMisfitLimit &&
                      second->misfit <= kOffsetMisfitLimit;
    if (!fits) {
        measurement.failure = FallbackReason::Inconsistent;  // 3# fits nowhere
        return measurement;
    }
    if (whole->ambiguous || first->ambiguous || second->ambiguous) {
        measurement.failure = FallbackReason::Ambiguous;
        return measurement;
    }
    if (measurement.spreadMm > kOffsetAgreementMm ||
        std::abs(whole->offsetMm - (first->offsetMm + second->offsetMm) / 2) > kOffsetAgreementMm) {
        measurement.failure = FallbackReason::Inconsistent;
        return measurement;
    }
    measurement.offsetMm = whole->offsetMm;
    return measurement;
}

void shrinkWeakLines(std::span<std::complex<double>> estimate, std::span<const double> variance,
                     std::span<const std::uint8_t> weak) {
    const std::size_t lines = estimate.size();
    // Prefix sums of the unbiased power |estimate|² - variance.
    std::vector<double> prefix(lines + 1, 0.0);
    for (std::size_t k = 0; k < lines; ++k) {
        prefix[k + 1] = prefix[k] + (std::norm(estimate[k]) - kNoiseMargin * variance[k]);
    }
    for (std::size_t k = 0; k < lines; ++k) {
        if (weak[k] == 0) {
            continue;
        }
        const std::size_t lo = k > kWienerHalfWidth ? k - kWienerHalfWidth : 0;
        const std::size_t hi = std::min(lines, k + kWienerHalfWidth + 1);
        const double power =
            std::max(0.0, (prefix[hi] - prefix[lo]) / static_cast<double>(hi - lo));
        const double total = power + variance[k];
        estimate[k] *= total > 0 ? power / total : 0.0;
    }
}

SensorInversion::SensorInversion(std::size_t n)
    : n_(n),
      dft_(std::make_unique<RealDft>(n)),
      chordLines_(dft_->lineCount()),
      ha_(std::make_unique<ChordResponses>(n)) {
    assert(n >= kMinimumInversionLength);
}

SensorInversion::~SensorInversion() = default;

InversionOutcome SensorInversion::applyThreeSensor(std::span<double> chord) {
    assert(chord.size() == n_);
    InversionOutcome outcome;
    outcome.used = InversionKind::ThreeSensorNoise;
    const std::size_t lines = dft_->lineCount();
    chordLines_.resize(dft_->lineCount());  // released, perhaps, since the last record
    dft_->forward(chord, chordLines_);
    const double gain = threeSensorNoiseGain();
    const double n = static_cast<double>(n_);

    const double sensorVariance = chordNoiseVariance(chordLines_, *ha_, n_);
    outcome.noiseMm = std::sqrt(sensorVariance);

    const auto [longFirst, nyquist] = startEstimate();
    for (std::size_t k = 1; k < lines; ++k) {
        const Complex h = (*ha_)(k);
        if (k < longFirst || k >= nyquist || std::abs(h) >= kSeenResponse ||
            std::abs(h) < kThreeSensorDeepest) {
            // Seen, too long, the Nyquist line, or too deep in a gap.
            estimate_[k] = chordLines_[k] * inversionMultiplier(k, n_, h);
            continue;
        }
        estimate_[k] = chordLines_[k] / h;
        variance_[k] = n * sensorVariance * gain / std::norm(h);
        weak_[k] = 1;
    }
    shrinkWeakLines(estimate_, variance_, weak_);
    finish(chord);
    return outcome;
}

namespace {

// The first piece of each record, where 3#'s place is measured or tried.
struct Pieces {
    std::vector<double> chord;
    std::vector<double> s3;
    std::vector<double> s4;
};

Pieces firstPieces(std::span<const double> chord, std::span<const double> s3MinusS2,
                   std::span<const double> s4MinusS2) {
    const auto piece = static_cast<std::ptrdiff_t>(std::min(chord.size(), kOffsetMeasureSamples));
    return {{chord.begin(), chord.begin() + piece},
            {s3MinusS2.begin(), s3MinusS2.begin() + piece},
            {s4MinusS2.begin(), s4MinusS2.begin() + piece}};
}

// 3#'s place, measured on the pieces or the one given tried on them, with
// their glitches removed as the chords' are: the outcome with the offset to
// use, or with why there is none.
InversionOutcome placeSensor3(Pieces pieces, std::optional<double> sensor3OffsetMm) {
    InversionOutcome outcome;
    removeSpikes(pieces.chord);
    removeGlitches(pieces.s3);
    removeGlitches(pieces.s4);
    if (!sensor3OffsetMm) {
        const OffsetMeasurement measured = measureSensor3Offset(pieces.chord, pieces.s3, pieces.s4);
        outcome.offsetSpreadMm = measured.spreadMm;
        if (!measured.offsetMm) {
            outcome.fallback = measured.failure;
            return outcome;
        }
        sensor3OffsetMm = measured.offsetMm;
        outcome.offsetMeasured = true;
    }
    // An offset given is tried on the recording: noise alone leaves a
    // little of 3#'s chord unexplained, a 3# moved or gone about all of it.
    if (const auto misfit =
            sensor3OffsetMisfit(pieces.chord, pieces.s3, pieces.s4, *sensor3OffsetMm)) {
        outcome.misfit = *misfit;
    }
    if (!outcome.offsetMeasured && outcome.misfit > 2 * kOffsetMisfitLimit) {
        outcome.fallback = FallbackReason::GivenDoesNotFit;
        return outcome;
    }
    outcome.used = InversionKind::FourSensor;
    outcome.sensor3OffsetMm = sensor3OffsetMm;
    return outcome;
}

}  // namespace

void SensorInversion::prepareSecondChord(std::span<const double> s3MinusS2,
                                         std::span<const double> s4MinusS2, double offsetMm) {
    // The second chord, its glitches (of 2#, 3# or 4#) removed once.
    const double alpha = alphaOf(offsetMm);
    chordB_.resize(n_);
    for (std::size_t j = 0; j < n_; ++j) {
        chordB_[j] = s3MinusS2[j] - alpha * s4MinusS2[j];
    }
    removeGlitches(chordB_);
    if (!pair_ || pair_->offsetMm() != offsetMm) {
        pair_ = std::make_unique<ChordPairResponses>(n_, offsetMm);
    }
}

InversionOutcome SensorInversion::applyFourSensor(std::span<double> chord,
                                                  std::span<const double> s3MinusS2,
                                                  std::span<const double> s4MinusS2,
                                                  std::optional<double> sensor3OffsetMm) {
    assert(chord.size() == n_ && s3MinusS2.size() == n_ && s4MinusS2.size() == n_);
    // The two chords' glitches are removed side by side, on two cores. With
    // 3#'s place given (kept in the settings), the second chord is made
    // while the given place is tried; measured, it waits for the place.
    Pieces pieces = firstPieces(chord, s3MinusS2, s4MinusS2);
    InversionOutcome outcome;
    if (sensor3OffsetMm) {
        sideBySide([&] { prepareSecondChord(s3MinusS2, s4MinusS2, *sensor3OffsetMm); },
                   [&] {
                       outcome = placeSensor3(std::move(pieces), sensor3OffsetMm);
                       removeSpikes(chord);
                   });
    } else {
        sideBySide(
            [&] {
                outcome = placeSensor3(std::move(pieces), std::nullopt);
                if (outcome.sensor3OffsetMm) {
                    prepareSecondChord(s3MinusS2, s4MinusS2, *outcome.sensor3OffsetMm);
                }
            },
            [&] { removeSpikes(chord); });
    }
    if (outcome.used != InversionKind::FourSensor) {
        InversionOutcome fallback = applyThreeSensor(chord);
        fallback.fallback = outcome.fallback;
        fallback.offsetSpreadMm = outcome.offsetSpreadMm;
        fallback.misfit = outcome.misfit;
        return fallback;
    }
    const ChordPairResponses& pair = *pair_;
    const std::size_t lines = dft_->lineCount();
    chordLines_.resize(dft_->lineCount());  // released, perhaps, since the last record
    dft_->forward(chord, chordLines_);
    otherLines_.resize(lines);
    dft_->forward(chordB_, otherLines_);

    const auto [aa, bb, ab, det] = pair.covariance();
    const double n = static_cast<double>(n_);

    // The noise, from the one combination of the chords that holds no rail
    // (hb A - ha B).
    // Sixty-odd thousand lines tell it as well as all of them.
    const LineRange fitRange = linesWithin(n_, 40, 1000);
    const std::size_t stride = 1 + (fitRange.end - fitRange.first) / (1u << 16);
    std::vector<double> noise;
    noise.reserve((fitRange.end - fitRange.first) / stride + 1);
    for (std::size_t k = fitRange.first; k < fitRange.end; k += stride) {
        const ChordPairLine line = pair(k);
        if (line.response > 0) {
            noise.push_back(std::norm(line.hb * chordLines_[k] - line.ha * otherLines_[k]) /
                            (n * det * line.response));
        }
    }
    const double sensorVariance = exponentialMean(noise);
    outcome.noiseMm = std::sqrt(sensorVariance);

    const auto [longFirst, nyquist] = startEstimate();
    const double seen = kSeenResponse * kSeenResponse / aa;
    for (std::size_t k = 1; k < lines; ++k) {
        if (k < longFirst || k >= nyquist) {
            // Too long to invert, or the Nyquist line: as the legacy rule.
            estimate_[k] = chordLines_[k] * inversionMultiplier(k, n_, (*ha_)(k));
            continue;
        }
        const ChordPairLine line = pair(k);
        if (!(line.response > 0)) {
            continue;
        }
        estimate_[k] = line.weightA * chordLines_[k] + line.weightB * otherLines_[k];
        variance_[k] = n * sensorVariance / line.response;
        weak_[k] = line.response < seen ? 1 : 0;
    }
    shrinkWeakLines(estimate_, variance_, weak_);
    finish(chord);
    return outcome;
}

void SensorInversion::releaseScratch() {
    // Swapped with empty ones: assigning {} would keep the capacity.
    dft_->releaseBuffers();
    std::vector<Complex>().swap(chordLines_);
    std::vector<Complex>().swap(otherLines_);
    std::vector<double>().swap(chordB_);
    std::vector<Complex>().swap(estimate_);
    std::vector<double>().swap(variance_);
    std::vector<std::uint8_t>().swap(weak_);
}

SensorInversion::InvertedLines SensorInversion::startEstimate() {
    const std::size_t lines = dft_->lineCount();
    estimate_.assign(lines, 0.0);
    variance_.assign(lines, 0.0);
    weak_.assign(lines, 0);
    // Lines below the first and from the last on stay as the legacy rule
    // leaves them: too long to invert, and the Nyquist line.
    return {linesWithin(n_, 1, kLongestInvertedMm).first, (n_ + 1) / 2};
}

void SensorInversion::finish(std::span<double> profile) {
    estimate_[0] = 0.0;  // the mean goes
    dft_->inverse(estimate_, profile);
}

}  // namespace kestova
