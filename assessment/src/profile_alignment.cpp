#include "assessment/profile_alignment.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <optional>
#include <span>

#include "assessment/real_transform.h"

namespace sundrel::assessment {
namespace {

// Samples averaged to leave the long waves of the rail: grinding takes away
// the corrugation (30 to 1000 mm) and leaves them, and a slightly different
// distance per frame smears the short ones first.
constexpr double kSmoothingM = 0.8;
// A piece is matched in parts of a quarter each; their offsets may differ by
// this much (a wheel reading 0.5 % long drifts 0.75 m over three parts).
constexpr std::size_t kPartsPerPiece = 4;
constexpr double kLargestPartSpreadM = 1.5;

std::size_t nextPowerOfTwo(std::size_t n) {
    std::size_t p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

// The profile at a km-post position, linearly between samples; NaN outside.
double valueAt(const EvenProfile& profile, const std::vector<double>& smoothed, double positionM) {
    if (profile.stepM == 0 || smoothed.empty()) {
        return std::nan("");
    }
    const double index = (positionM - profile.firstM) / profile.stepM;
    if (!(index >= 0) || index > static_cast<double>(smoothed.size() - 1)) {
        return std::nan("");
    }
    const auto i = static_cast<std::size_t>(index);
    const double t = index - static_cast<double>(i);
    return i + 1 < smoothed.size() ? smoothed[i] * (1 - t) + smoothed[i + 1] * t : smoothed[i];
}

// A centred moving average of `width` samples, applied twice (a triangular
// window: its side lobes, where corrugation would leak through, are squared).
std::vector<double> average(std::span<const double> values, std::size_t width) {
    const std::size_t n = values.size();
    std::vector<double> prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        prefix[i + 1] = prefix[i] + values[i];
    }
    std::vector<double> result(n);
    const std::size_t half = width / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t from = i > half ? i - half : 0;
        const std::size_t to = std::min(n, i + half + 1);
        result[i] = (prefix[to] - prefix[from]) / static_cast<double>(to - from);
    }
    return result;
}

std::vector<double> smooth(std::span<const float> values, std::size_t width) {
    const std::vector<double> widened(values.begin(), values.end());
    return average(average(widened, width), width);
}

// A transform of one size, kept across the pieces.
class Correlator {
public:
    explicit Correlator(std::size_t size) : transform_(size), spectrumB_(size / 2 + 1) {}

    // c[l] = sum_i a[i] * b[i + l] for l = 0 .. lags - 1.
    std::vector<double> correlate(const std::vector<double>& a, const std::vector<double>& b,
                                  std::size_t lags) {
        const std::span<double> in = transform_.signal();
        const std::span<std::complex<double>> spectrum = transform_.spectrum();
        std::fill(in.begin(), in.end(), 0.0);
        std::copy(b.begin(), b.end(), in.begin());
        transform_.forward();
        std::copy(spectrum.begin(), spectrum.end(), spectrumB_.begin());
        std::fill(in.begin(), in.end(), 0.0);
        std::copy(a.begin(), a.end(), in.begin());
        transform_.forward();
        for (std::size_t k = 0; k < spectrum.size(); ++k) {
            spectrum[k] = std::conj(spectrum[k]) * spectrumB_[k];
        }
        transform_.backward();
        const double size = static_cast<double>(transform_.length());
        std::vector<double> result(lags);
        for (std::size_t l = 0; l < lags; ++l) {
            result[l] = in[l] / size;
        }
        return result;
    }

private:
    RealTransform transform_;
    std::vector<std::complex<double>> spectrumB_;
};

}  // namespace

namespace {

// The best lag of one stretch of `mine` (from `first`, `count` samples) in
// `theirs` read along the same positions ±search samples, as an offset in
// metres, with its normalised correlation; none where the other run hardly
// covers the stretch.
struct Match {
    double offsetM = 0;
    double correlation = 0;
};

std::optional<Match> bestMatch(const EvenProfile& run, const std::vector<double>& mine,
                               const EvenProfile& other, const std::vector<double>& theirs,
                               std::size_t first, std::size_t count, std::size_t search,
                               Correlator& correlator) {
    const double step = std::abs(run.stepM);
    const double direction = run.stepM > 0 ? 1 : -1;
    const std::size_t lags = 2 * search + 1;
    std::vector<double> a(mine.begin() + static_cast<std::ptrdiff_t>(first),
                          mine.begin() + static_cast<std::ptrdiff_t>(first + count));
    double meanA = 0;
    for (const double v : a) {
        meanA += v;
    }
    meanA /= static_cast<double>(count);
    double energyA = 0;
    for (double& v : a) {
        v -= meanA;
        energyA += v * v;
    }
    // The other run along the stretch, from `search` samples before it to
    // `search` after, at this run's spacing; missing track reads 0.
    const double start = run.positionOf(static_cast<double>(first));
    std::vector<double> b(count + lags - 1);
    std::size_t covered = 0;
    double meanB = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
        const double at =
            start + direction * step * (static_cast<double>(j) - static_cast<double>(search));
        const double v = valueAt(other, theirs, at);
        b[j] = std::isnan(v) ? 0 : v;
        if (!std::isnan(v)) {
            ++covered;
            meanB += v;
        }
    }
    if (covered < b.size() * 3 / 4 || energyA <= 0) {
        return std::nullopt;
    }
    meanB /= static_cast<double>(covered);
    std::vector<double> prefix(b.size() + 1, 0.0);
    for (std::size_t j = 0; j < b.size(); ++j) {
        b[j] =
            std::isnan(valueAt(
                other, theirs,
                start + direction * step * (static_cast<double>(j) - static_cast<double>(search))))
                ? 0
                : b[j] - meanB;
        prefix[j + 1] = prefix[j] + b[j] * b[j];
    }
    const std::vector<double> raw = correlator.correlate(a, b, lags);
    std::vector<double> normalised(lags, 0.0);
    std::size_t best = 0;
    for (std::size_t l = 0; l < lags; ++l) {
        const double energyB = prefix[l + count] - prefix[l];
        normalised[l] = energyB > 0 ? raw[l] / std::sqrt(energyA * energyB) : 0;
        if (normalised[l] > normalised[best]) {
            best = l;
        }
    }
    // A parabola through the peak and its neighbours places it between samples.
    double fraction = 0;
    if (best > 0 && best + 1 < lags) {
        const double left = normalised[best - 1];
        const double centre = normalised[best];
        const double right = normalised[best + 1];
        const double curvature = left - 2 * centre + right;
        if (curvature < 0) {
            fraction = 0.5 * (left - right) / curvature;
        }
    }
    return Match{
        direction * step * (static_cast<double>(best) + fraction - static_cast<double>(search)),
        normalised[best]};
}

double middleOf(const PieceAlignment& piece) {
    return (piece.fromM + piece.toM) / 2;
}

// Whether `other` holds any of the piece where its offset puts it.
bool covers(const EvenProfile& other, const PieceAlignment& piece) {
    const double first = other.firstM;
    const double last = other.positionOf(static_cast<double>(other.valuesMm.size() - 1));
    const double low = std::min(piece.fromM, piece.toM) + piece.offsetM;
    const double high = std::max(piece.fromM, piece.toM) + piece.offsetM;
    return std::min(high, std::max(first, last)) > std::max(low, std::min(first, last));
}

// Places the pieces whose profiles did not match: between two correlated
// pieces the offset runs in proportion from one to the other (a wheel's
// drift grows with the distance), beyond the last one it stays; with no
// correlated piece at all, the km-posts are all there is.
void placeUncorrelated(std::vector<PieceAlignment>& pieces, const EvenProfile& other) {
    std::vector<std::size_t> correlated;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (pieces[i].correlated()) {
            correlated.push_back(i);
        }
    }
    std::size_t next = 0;  // the first correlated piece after i
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        PieceAlignment& piece = pieces[i];
        while (next < correlated.size() && correlated[next] <= i) {
            ++next;
        }
        if (piece.correlated()) {
            continue;
        }
        const PieceAlignment* before = next > 0 ? &pieces[correlated[next - 1]] : nullptr;
        const PieceAlignment* after =
            next < correlated.size() ? &pieces[correlated[next]] : nullptr;
        if (before != nullptr && after != nullptr) {
            const double share =
                (middleOf(piece) - middleOf(*before)) / (middleOf(*after) - middleOf(*before));
            piece.offsetM = before->offsetM + share * (after->offsetM - before->offsetM);
            piece.placement = Placement::Neighbours;
        } else if (before != nullptr || after != nullptr) {
            piece.offsetM = (before != nullptr ? before : after)->offsetM;
            piece.placement = Placement::Neighbours;
        } else {
            piece.offsetM = 0;
            piece.placement = Placement::KmPost;
        }
        if (!covers(other, piece)) {
            piece.offsetM = 0;
            piece.placement = Placement::None;
        }
    }
}

}  // namespace

std::vector<PieceAlignment> alignProfiles(const EvenProfile& run, const EvenProfile& other) {
    std::vector<PieceAlignment> pieces;
    const double step = std::abs(run.stepM);
    if (step == 0 || run.valuesMm.empty() || other.valuesMm.empty() || other.stepM == 0) {
        return pieces;
    }
    const auto width = static_cast<std::size_t>(std::max(1.0, std::round(kSmoothingM / step)));
    const std::vector<double> mine = smooth(run.valuesMm, width);
    const auto otherWidth =
        static_cast<std::size_t>(std::max(1.0, std::round(kSmoothingM / std::abs(other.stepM))));
    const std::vector<double> theirs = smooth(other.valuesMm, otherWidth);

    const auto pieceSamples = static_cast<std::size_t>(std::round(kAlignmentPieceM / step));
    const std::size_t partSamples = pieceSamples / kPartsPerPiece;
    const auto search = static_cast<std::size_t>(std::round(kAlignmentSearchM / step));
    Correlator correlator(nextPowerOfTwo(partSamples + 2 * search + 1));
    for (std::size_t first = 0; first < mine.size(); first += pieceSamples) {
        const std::size_t count = std::min(pieceSamples, mine.size() - first);
        PieceAlignment piece;
        piece.fromM = run.positionOf(static_cast<double>(first));
        piece.toM = run.positionOf(static_cast<double>(first + count - 1));
        // Each part on its own: over a whole piece a wheel that reads a few
        // per mille long drifts far enough to smear the shorter waves.
        std::vector<Match> parts;
        for (std::size_t part = first; part + partSamples <= first + count; part += partSamples) {
            if (const auto match =
                    bestMatch(run, mine, other, theirs, part, partSamples, search, correlator)) {
                parts.push_back(*match);
            } else {
                parts.push_back({0, 0});
            }
        }
        if (parts.size() < 2) {
            pieces.push_back(piece);  // too short a remainder to stand on its own
            continue;
        }
        std::vector<double> offsets;
        double correlation = 0;
        for (const Match& m : parts) {
            offsets.push_back(m.offsetM);
            correlation += m.correlation;
        }
        std::sort(offsets.begin(), offsets.end());
        const std::size_t middle = offsets.size() / 2;
        piece.offsetM =
            offsets.size() % 2 == 1 ? offsets[middle] : (offsets[middle - 1] + offsets[middle]) / 2;
        piece.correlation = correlation / static_cast<double>(parts.size());
        // Parts that disagree by more than a metre do not describe one offset.
        const bool consistent = offsets.back() - offsets.front() <= kLargestPartSpreadM;
        if (piece.correlation >= kLeastCorrelation && consistent) {
            piece.placement = Placement::Correlated;
        }
        pieces.push_back(piece);
    }
    placeUncorrelated(pieces, other);
    return pieces;
}

const char* placementText(Placement placement) {
    switch (placement) {
        case Placement::Correlated:
            return "相关对齐";
        case Placement::Neighbours:
            return "邻段推算";
        case Placement::KmPost:
            return "按公里标";
        case Placement::None:
            break;
    }
    return "未覆盖";
}

const PieceAlignment* alignmentAt(const std::vector<PieceAlignment>& pieces, double positionM) {
    for (const PieceAlignment& piece : pieces) {
        const double low = std::min(piece.fromM, piece.toM);
        const double high = std::max(piece.fromM, piece.toM);
        // Half a metre either side covers the step between one piece and the next.
        if (piece.placed() && positionM >= low - 0.5 && positionM <= high + 0.5) {
            return &piece;
        }
    }
    return nullptr;
}

}  // namespace sundrel::assessment
