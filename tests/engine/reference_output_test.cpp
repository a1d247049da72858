// The engine's output on recordings of four lengths (smooth, with middling
// prime factors, prime, with two large prime factors), against the output
// recorded in tests/engine/reference/: a change of the transforms or the
// filters must not move a profile or band sample by more than 1e-9 mm.
//
// SUNDREL_WRITE_REFERENCE=1 writes the reference files anew instead.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "recording_host.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace kestova {
namespace {

constexpr std::size_t kSampled = 257;  // samples kept of each array

// The arrays of one analysed rail, as text: per array its length, sum and
// sum of squares, and kSampled evenly spaced samples, all to 17 digits.
std::string summary(const testing::RecordingHost& host) {
    std::ostringstream out;
    out.precision(17);
    for (const uintptr_t code : {12u, 14u, 15u, 16u, 17u}) {
        const std::vector<double>& values = host.withCode(code).data;
        double sum = 0;
        double squares = 0;
        for (const double v : values) {
            sum += v;
            squares += v * v;
        }
        out << code << ' ' << values.size() << ' ' << sum << ' ' << squares << '\n';
        for (std::size_t i = 0; i < kSampled && !values.empty(); ++i) {
            out << values[i * (values.size() - 1) / (kSampled - 1)] << '\n';
        }
    }
    return out.str();
}

std::vector<double> numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<double> values;
    double v = 0;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

class ReferenceOutput : public ::testing::TestWithParam<std::size_t> {};

TEST_P(ReferenceOutput, TheEngineGivesTheRecordedOutput) {
    const std::size_t frames = GetParam();
    const sundrel::testing::ScratchFolder scratch;
    sundrel::synth::RecordingPlan plan;
    plan.metresPerFrame = 0.02;
    plan.lengthM = static_cast<double>(frames) * plan.metresPerFrame;
    plan.startPositionM = 5000;
    plan.startTime = "20261201000000";
    plan.left.corrugations = {{60, 0.05}, {250, 0.08}, {700, 0.1}, {1800, 0.2}};
    plan.left.roughnessMm = 0.01;
    plan.left.spikes = 30;
    plan.right = plan.left;
    const auto pair = sundrel::synth::writeRecordingPair(plan, scratch.path().string());
    testing::RecordingHost host;
    ASSERT_EQ(Analyse(pair.leftPath.c_str(), 0.1, 0.1, 0.1, 0.1), KESTOVA_OK);
    ASSERT_EQ(host.withCode(12).data.size(), frames);
    const std::string produced = summary(host);

    const std::string file =
        std::string(SUNDREL_ENGINE_REFERENCE) + "/output_" + std::to_string(frames) + ".txt";
    if (const char* write = std::getenv("SUNDREL_WRITE_REFERENCE"); write && *write == '1') {
        std::ofstream(file) << produced;
        GTEST_SKIP() << "wrote " << file;
    }
    std::ifstream in(file);
    ASSERT_TRUE(in) << file;
    const std::string recorded((std::istreambuf_iterator<char>(in)), {});
    const std::vector<double> expected = numbers(recorded);
    const std::vector<double> actual = numbers(produced);
    ASSERT_EQ(actual.size(), expected.size());
    // Per array: code, length, sum, sum of squares, then the samples.
    const std::size_t block = 4 + kSampled;
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const std::size_t at = i % block;
        const double tolerance = at == 2 || at == 3 ? 1e-9 * static_cast<double>(frames) : 1e-9;
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "array " << i / block << " entry " << at;
    }
}

// 15000 = 2^3 3 5^4; 15015 = 3 5 7 11 13; 15013 is prime; 15229 = 97 157.
INSTANTIATE_TEST_SUITE_P(Lengths, ReferenceOutput,
                         ::testing::Values(std::size_t{15000}, std::size_t{15015},
                                           std::size_t{15013}, std::size_t{15229}));

}  // namespace
}  // namespace kestova
