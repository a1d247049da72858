// Acceptance, where to grind and the roughness spectrum of one 10 km rail
// (500 000 samples), from the results of its analysis.
//
//   build/release/bench/assessment_bench [samples]
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include <array>
#include <vector>

#include "assessment/rail_assessment.h"
#include "best_time.h"
#include "recording/record_sections.h"

namespace {

// What an analysis of a rail gives: evenly spaced distances, a profile and
// four band signals.
struct Rail {
    std::vector<double> distances;
    std::vector<double> profile;
    std::array<std::vector<double>, 4> bands;
};

}  // namespace

// The default of 500000 samples at 0.02 m is a 10 km rail.
int main(int argc, char** argv) {
    using namespace sundrel;
    const std::size_t n = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 500000;
    // Corrugated, rough track.
    Rail rail;
    rail.distances.resize(n);
    rail.profile.resize(n);
    for (auto& band : rail.bands) {
        band.resize(n);
    }
    // A fixed seed gives the same rail on every run.
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 0.01);
    for (std::size_t i = 0; i < n; ++i) {
        const double x = 0.02 * static_cast<double>(i);
        rail.distances[i] = 1000 + x;
        const double corrugation =
            0.05 * std::sin(2 * M_PI * x / 0.06) * (std::fmod(x, 400) < 100 ? 1 : 0.1);
        rail.profile[i] = corrugation + 0.08 * std::sin(2 * M_PI * x / 0.25) + noise(random);
        // Each sample draws noise four times in a fixed order. Dividing by 4 gives band 0 a
        // standard deviation of 0.0025.
        rail.bands[0][i] = corrugation + noise(random) / 4;
        rail.bands[1][i] = 0.08 * std::sin(2 * M_PI * x / 0.25);
        rail.bands[2][i] = noise(random);
        rail.bands[3][i] = noise(random) / 2;
    }
    assessment::RailSignals signals;
    signals.side = recording::RailSide::Left;
    signals.distances = rail.distances;
    signals.profileMm = rail.profile;
    for (std::size_t band = 0; band < 4; ++band) {
        signals.bandsMm[band] = rail.bands[band];
    }
    const assessment::AcceptanceSettings settings = assessment::defaultAcceptanceSettings();
    assessment::RoughnessAnalyser analyser;
    std::size_t stretches = 0;
    // The whole assessment is timed with the same analyser used later for spectrum, so plans
    // cached for a length are shared between them.
    const double total = bench::bestMs([&] {
        const assessment::RailAssessment assessed =
            assessment::assessRail(signals, settings, analyser);
        // Only the last run's stretch count is kept, for the report.
        stretches = assessed.stretches.size();
    });
    const auto sections = recording::recordSections(rail.distances);
    const double acceptance = bench::bestMs([&] {
        for (std::size_t band = 0; band < 4; ++band) {
            assessment::assessBand(rail.bands[band], rail.distances, sections, band, settings);
        }
    });
    const double spectrum =
        bench::bestMs([&] { analyser.spectrum(rail.profile, rail.distances, sections); });
    std::printf("%zu samples, %zu sections, %zu stretches\n", n, sections.size(), stretches);
    std::printf("acceptance and stretches, four bands: %7.2f ms\n", acceptance);
    std::printf("roughness spectrum:                   %7.2f ms\n", spectrum);
    std::printf("whole rail assessment:                %7.2f ms\n", total);
    return 0;
}
