// Two runs' profiles aligned piece by piece, against profiles made here.
#include "assessment/profile_alignment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <random>
#include <utility>
#include <vector>

namespace sundrel::assessment {

void PrintTo(Placement placement, std::ostream* out) {
    *out << placementText(placement);
}

namespace {

// Long-wave shape along a stretch of rail, wavelengths 1 to 5 m as the
// roughness of a rail has them; each seed another stretch of track.
std::vector<float> longWaves(std::size_t samples, double stepM, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> wavelength(1.0, 5.0);
    std::uniform_real_distribution<double> phase(0, 2 * M_PI);
    std::vector<std::pair<double, double>> waves;
    for (int i = 0; i < 40; ++i) {
        waves.emplace_back(2 * M_PI / wavelength(random), phase(random));
    }
    std::vector<float> values(samples);
    for (std::size_t i = 0; i < samples; ++i) {
        double sum = 0;
        for (const auto& [k, p] : waves) {
            sum += 0.05 * std::sin(k * static_cast<double>(i) * stepM + p);
        }
        values[i] = static_cast<float>(sum);
    }
    return values;
}

// A later run of 1 km typed 3 m further on than an earlier one; where its
// track was renewed, its profile shares nothing with the earlier one.
TEST(RunAlignment, PiecesThatDoNotCorrelateArePlacedByTheirNeighboursOrTheKmPosts) {
    constexpr double kStep = 0.02;
    constexpr std::size_t kSamples = 50001;
    const std::vector<float> earlier = longWaves(kSamples, kStep, 7);
    const std::vector<float> renewed = longWaves(kSamples, kStep, 99);
    using P = Placement;
    struct Case {
        const char* name;
        double renewedFromM, renewedToM;  // travelled metres of the later run
        double earlierLengthM;            // what the earlier run covers
        std::vector<Placement> expected;  // per 200 m piece of the later run
    };
    const Case cases[] = {
        {"a renewed piece between two that match",
         400,
         600,
         1000,
         {P::Correlated, P::Correlated, P::Neighbours, P::Correlated, P::Correlated}},
        {"the first two pieces renewed",
         0,
         400,
         1000,
         {P::Neighbours, P::Neighbours, P::Correlated, P::Correlated, P::Correlated}},
        {"nothing shared", 0, 1000, 1000, {P::KmPost, P::KmPost, P::KmPost, P::KmPost, P::KmPost}},
        // Its fourth piece half covered, too little to correlate; the last not at all.
        {"the earlier run ends after 700 m",
         1000,
         1000,
         700,
         {P::Correlated, P::Correlated, P::Correlated, P::Neighbours, P::None}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<float> later = earlier;
        for (std::size_t i = 0; i < later.size(); ++i) {
            const double travelled = static_cast<double>(i) * kStep;
            if (travelled >= c.renewedFromM && travelled < c.renewedToM) {
                later[i] = renewed[i];
            }
        }
        const std::vector<float> covered(
            earlier.begin(),
            earlier.begin() + static_cast<std::ptrdiff_t>(c.earlierLengthM / kStep) + 1);
        const std::vector<PieceAlignment> pieces =
            alignProfiles({1003, kStep, later}, {1000, kStep, covered});
        ASSERT_EQ(pieces.size(), c.expected.size() + 1) << "and a short rest";
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(pieces[i].placement, c.expected[i]) << pieces[i].correlation;
            const double offset = c.expected[i] == P::KmPost ? 0 : -3;
            if (pieces[i].placed()) {
                EXPECT_NEAR(pieces[i].offsetM, offset, 0.05);
            }
        }
    }
}

}  // namespace
}  // namespace sundrel::assessment
