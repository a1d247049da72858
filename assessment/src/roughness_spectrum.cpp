/*
 * Turns evenly spaced rail profiles into roughness levels per wavelength band. The band table is
 * built once: band i is centred on 10^((33−i)/10) mm and spans a tenth of a decade, and carries a
 * chord-blind flag and, for some nominal wavelengths, a limit. RoughnessAnalyser::levels removes
 * the trend from one section, applies a Hann window, and transforms it through a RealTransform
 * cached per length in Plans. It then sums the one-sided line powers into bands. spectrum runs
 * levels on every section of a run and averages their mean squares into a run level.
 */
#include "assessment/roughness_spectrum.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <map>

#include "assessment/real_transform.h"

namespace sundrel::assessment {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::array<RoughnessBand, kRoughnessBandCount> makeBands() {
    constexpr std::array<int, kRoughnessBandCount> kNominal = {
        2000, 1600, 1250, 1000, 800, 630, 500, 400, 315, 250, 200, 160, 125, 100, 80, 63, 50};
    const std::map<int, double> iso = {{400, 17.1}, {315, 15.0}, {250, 13.0}, {200, 11.0},
                                       {160, 9.0},  {125, 7.0},  {100, 4.9},  {80, 2.9},
                                       {63, 0.9},   {50, -1.1}};
    std::array<RoughnessBand, kRoughnessBandCount> bands{};
    for (std::size_t i = 0; i < bands.size(); ++i) {
        // Band 0 is centred near 1995 mm with edges at ×10^∓0.05, about 1778 to 2239 mm. Band 16
        // runs about 44.7 to 56.2 mm. Each band's high edge equals the next-longer band's low
        // edge, so the bands tile the range without overlap.
        const double centre = std::pow(10.0, (33.0 - static_cast<double>(i)) / 10.0);
        RoughnessBand& band = bands[i];
        band.nominalMm = kNominal[i];
        band.lowMm = centre * std::pow(10.0, -1.0 / 20.0);
        band.highMm = centre * std::pow(10.0, 1.0 / 20.0);
        for (const WavelengthGap& gap : kChordBlindGaps) {
            // The overlap test is open at both ends. Once one gap marks the band, the || keeps it
            // marked.
            band.chordBlind =
                band.chordBlind || (gap.lowMm < band.highMm && gap.highMm > band.lowMm);
        }
        // Only nominal wavelengths present in iso get a limit; the other bands keep the value
        // bands{} gave them.
        if (const auto limit = iso.find(band.nominalMm); limit != iso.end()) {
            band.isoLimitDb = limit->second;
        }
    }
    return bands;
}

}  // namespace

std::array<bool, kRoughnessBandCount> blindBands(bool fourSensor) {
    std::array<bool, kRoughnessBandCount> blind{};
    // With four sensors the loop never runs and every band stays false; otherwise each flag is
    // copied from the table.
    for (std::size_t b = 0; b < blind.size() && !fourSensor; ++b) {
        blind[b] = roughnessBands()[b].chordBlind;
    }
    return blind;
}

const std::array<RoughnessBand, kRoughnessBandCount>& roughnessBands() {
    // A function-local static is initialised once, even under concurrent first calls, and the
    // reference stays valid for the program's life.
    static const std::array<RoughnessBand, kRoughnessBandCount> bands = makeBands();
    return bands;
}

double levelOfMeanSquare(double meanSquareUm2) {
    // r0² = 1 µm²; a flat profile reads as the floor, not minus infinity.
    return 10.0 * std::log10(std::max(meanSquareUm2, kQuietestMeanSquareUm2));
}

// A transform for one length and its Hann window.
struct RoughnessAnalyser::Plans {
    struct Plan {
        explicit Plan(std::size_t n) : transform(n) {}
        RealTransform transform;
        std::vector<double> window;  // Hann
        double windowPower = 0;      // mean of the window's squares
    };
    // Nodes in a std::map never move, so a Plan& returned earlier stays valid when later lengths
    // are added.
    std::map<std::size_t, Plan> byLength;

    Plan& forLength(std::size_t n) {
        auto found = byLength.find(n);
        if (found != byLength.end()) {
            return found->second;
        }
        Plan& plan = byLength.try_emplace(n, n).first->second;
        plan.window.resize(n);
        double power = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // This is a periodic Hann window: 0 at i = 0 and 1 at i = n/2. The mean of its squares
            // tends to 3/8, and windowPower keeps it so the lost power can be restored.
            plan.window[i] =
                0.5 * (1.0 - std::cos(2.0 * kPi * static_cast<double>(i) / static_cast<double>(n)));
            power += plan.window[i] * plan.window[i];
        }
        plan.windowPower = power / static_cast<double>(n);
        return plan;
    }
};

RoughnessAnalyser::RoughnessAnalyser() : plans_(std::make_unique<Plans>()) {}
RoughnessAnalyser::~RoughnessAnalyser() = default;

RoughnessLevels RoughnessAnalyser::levels(std::span<const double> profileMm, double spacingM) {
    RoughnessLevels result;
    const std::size_t n = profileMm.size();
    // A NaN spacing also fails the negated comparison. Every such rejected input returns a result
    // with all bands empty.
    if (n < 2 * kFewestLinesPerBand || !(spacingM > 0)) {
        return result;
    }
    // Least-squares line through the samples, against the sample index.
    const double count = static_cast<double>(n);
    // Indices 0..n−1 centre on (n−1)/2, so the deviations di sum to zero and covariance over
    // spread is the least-squares slope.
    const double meanIndex = (count - 1) / 2;
    double mean = 0;
    for (const double value : profileMm) {
        mean += value;
    }
    mean /= count;
    double covariance = 0;
    double spread = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double di = static_cast<double>(i) - meanIndex;
        covariance += di * (profileMm[i] - mean);
        spread += di * di;
    }
    const double slope = spread > 0 ? covariance / spread : 0;

    Plans::Plan& plan = plans_->forLength(n);
    const std::span<double> in = plan.transform.signal();
    for (std::size_t i = 0; i < n; ++i) {
        const double detrended = profileMm[i] - mean - slope * (static_cast<double>(i) - meanIndex);
        // The samples are written straight into the transform's own input buffer, which forward()
        // then reads.
        in[i] = detrended * plan.window[i];
    }
    plan.transform.forward();

    // One-sided power of each line, mm², corrected for the window, summed
    // into the bands; line k has the wavelength n * spacing / k.
    const auto& bands = roughnessBands();
    std::array<double, kRoughnessBandCount> power{};
    std::array<std::size_t, kRoughnessBandCount> lines{};
    // By Parseval, |X_k|²/n² is line k's share of the mean square. Dividing by windowPower undoes
    // the window's loss.
    const double scale = 1.0 / (count * count * plan.windowPower);
    const double recordMm = count * spacingM * 1000;
    for (std::size_t k = 1; k <= n / 2; ++k) {
        const double wavelength = recordMm / static_cast<double>(k);
        if (wavelength < bands.back().lowMm) {
            break;
        }
        const std::complex<double> line = plan.transform.spectrum()[k];
        const double re = line.real();
        const double im = line.imag();
        // For even n, the line at k = n/2 has no mirror image, so it is not doubled.
        const double twoSided = (2 * k == n) ? 1.0 : 2.0;
        const double linePower = twoSided * (re * re + im * im) * scale;
        for (std::size_t b = 0; b < bands.size(); ++b) {
            // Bands are half-open, so a line joins at most one band. Lines longer than band 0's
            // high edge join none.
            if (wavelength >= bands[b].lowMm && wavelength < bands[b].highMm) {
                power[b] += linePower;
                ++lines[b];
                break;
            }
        }
    }
    for (std::size_t b = 0; b < bands.size(); ++b) {
        // A band with too few lines stays empty. Multiplying mm² by 1e6 gives µm².
        if (lines[b] >= kFewestLinesPerBand) {
            const double meanSquareUm2 = power[b] * 1e6;
            result.meanSquareUm2[b] = meanSquareUm2;
            result.levelDb[b] = levelOfMeanSquare(meanSquareUm2);
        }
    }
    return result;
}

RoughnessSpectrum RoughnessAnalyser::spectrum(std::span<const double> profileMm,
                                              std::span<const double> distances,
                                              std::span<const recording::SampleSpan> sections) {
    RoughnessSpectrum spectrum;
    const std::size_t n = std::min(profileMm.size(), distances.size());
    // The spacing is averaged from the first and last distances. With fewer than two samples it is
    // 0, so levels reports nothing.
    const double spacingM =
        n > 1 ? std::abs(distances[n - 1] - distances[0]) / static_cast<double>(n - 1) : 0;
    std::array<double, kRoughnessBandCount> sum{};
    std::array<std::size_t, kRoughnessBandCount> reported{};
    for (const recording::SampleSpan& section : sections) {
        const std::size_t first = std::min(section.first, n);
        // Clamping keeps each subspan inside the first n samples, even for a section running past
        // the end.
        const std::size_t count = std::min(section.count, n - first);
        RoughnessLevels levels = this->levels(profileMm.subspan(first, count), spacingM);
        for (std::size_t b = 0; b < kRoughnessBandCount; ++b) {
            if (levels.meanSquareUm2[b]) {
                sum[b] += *levels.meanSquareUm2[b];
                ++reported[b];
            }
        }
        // Sections that reported no band are still appended, so the output lines up with the input
        // sections.
        spectrum.sections.push_back(levels);
    }
    for (std::size_t b = 0; b < kRoughnessBandCount; ++b) {
        if (reported[b] > 0) {
            // Mean squares are averaged, not decibels, over only the sections that reported the
            // band. Sections at 1 and 100 µm² give 50.5 µm², about 17.0 dB, not 10 dB.
            const double meanSquare = sum[b] / static_cast<double>(reported[b]);
            spectrum.run.meanSquareUm2[b] = meanSquare;
            spectrum.run.levelDb[b] = levelOfMeanSquare(meanSquare);
        }
    }
    return spectrum;
}

}  // namespace sundrel::assessment
