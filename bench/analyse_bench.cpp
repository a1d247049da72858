// Time of one whole analysis (file to last message) of a 10 km record, for a
// smooth number of frames, a prime and twice a prime, and of each stage on
// its own.
//
//   build/release/bench/analyse_bench [frames...]
//   build/release/bench/analyse_bench --inversion N...   (the inversion alone, per length)
//   build/release/bench/analyse_bench --methods N...     (FFTW directly against Bluestein)
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "band_filter.h"
#include "best_time.h"
#include "engine_constants.h"
#include "kestova/kestova.h"
#include "peak_evaluation.h"
#include "profile_reconstruction.h"
#include "raw_file_reader.h"
#include "real_dft.h"
#include "spike_filter.h"
#include "synth/recording_synth.h"

namespace {

using sundrel::bench::bestMs;

using Clock = std::chrono::steady_clock;

// Writes a synthetic recording pair of frames × 0.02 m, so 500000 frames is 10 km, and returns the
// left file, which Analyse reads. The right rail copies the left rail's corrugations, roughness
// and 200 spikes.
std::string writeRecording(const std::filesystem::path& folder, std::size_t frames) {
    sundrel::synth::RecordingPlan plan;
    plan.lengthM = static_cast<double>(frames) * 0.02;
    plan.startTime = "20261210000000";
    plan.left.corrugations = {{60.0, 0.05}, {250.0, 0.08}};
    plan.left.roughnessMm = 0.01;
    plan.left.spikes = 200;
    plan.right = plan.left;
    // main clears the scratch folder first, so each length's folder must be created again here.
    std::filesystem::create_directories(folder);
    return sundrel::synth::writeRecordingPair(plan, folder.string()).leftPath;
}

std::vector<double> record(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // 7919 and 1000 share no factor, so every 1000 consecutive i hit each residue once. Values
        // fall in [0, 0.01). For example, i = 1 gives 0.00919 and i = 2 gives 0.00838.
        x[i] = 0.01 * static_cast<double>((i * 7919) % 1000) / 1000.0;
    }
    return x;
}

// Chord samples of severe short-wave corrugation (50 mm, 0.5 mm): every
// sample strays more than 0.1 mm from its median and from its neighbours'
// mean, so the spike filter sorts the window of each one: its worst case.
std::vector<double> severeRecord(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The first sine repeats every 2.5 samples. The second, slow one repeats about every 126
        // samples.
        x[i] = 0.5 * std::sin(static_cast<double>(i) * 2 * std::numbers::pi * 20 / 50) +
               0.3 * std::sin(static_cast<double>(i) * 0.05);
    }
    return x;
}

}  // namespace

int main(int argc, char** argv) {
    // For each length, the free reconstructProfile call is timed against apply on a
    // ProfileInversion built once before its timing starts.
    if (argc > 1 && std::string(argv[1]) == "--inversion") {
        for (int i = 2; i < argc; ++i) {
            const std::size_t n = std::strtoul(argv[i], nullptr, 10);
            const auto input = record(n);
            auto work = input;
            const double ms = bestMs([&] {
                // work is reset from input inside every timed run, so each run transforms the same
                // samples.
                work = input;
                kestova::reconstructProfile(work);
            });
            kestova::ProfileInversion kept(n);
            const double keptMs = bestMs([&] {
                work = input;
                kept.apply(work);
            });
            std::printf(
                "n = %zu (largest prime factor %zu%s): inversion %.1f ms, with a kept one "
                "%.1f ms\n",
                n, kestova::RealDft::largestPrimeFactor(n),
                kept.convolves() ? ", as a convolution" : "", ms, keptMs);
        }
        return 0;
    }
    if (argc > 1 && std::string(argv[1]) == "--methods") {
        for (int i = 2; i < argc; ++i) {
            const std::size_t n = std::strtoul(argv[i], nullptr, 10);
            std::printf("n = %zu (largest prime factor %zu):", n,
                        kestova::RealDft::largestPrimeFactor(n));
            for (const auto method :
                 {kestova::RealDft::Method::Direct, kestova::RealDft::Method::Bluestein}) {
                // Only construction is timed, as a single run. The dft used afterwards is built
                // outside the timing.
                const double planning = bestMs([&] { kestova::RealDft dft(n, method); }, 1);
                kestova::RealDft dft(n, method);
                auto work = record(n);
                std::vector<std::complex<double>> lines(dft.lineCount());
                const double transform = bestMs([&] {
                    // Each timed run is a round trip: forward into lines, then inverse back into
                    // work.
                    dft.forward(std::span<const double>(work), lines);
                    dft.inverse(lines, work);
                });
                std::printf("  %s: preparing %.1f ms, forward and back %.1f ms",
                            dft.usesBluestein() ? "Bluestein" : "direct", planning, transform);
            }
            std::printf("\n");
        }
        return 0;
    }
    // A smooth length, a prime, and twice a prime: every kind the engine
    // treats differently.
    std::vector<std::size_t> lengths = {500000, 500009, 2 * 250007};
    // Any arguments replace the default lengths entirely.
    if (argc > 1) {
        lengths.clear();
        for (int i = 1; i < argc; ++i) {
            lengths.push_back(std::strtoul(argv[i], nullptr, 10));
        }
    }
    const auto scratch = std::filesystem::temp_directory_path() / "kestova_bench";
    // Leftovers from an earlier run are removed, and the folder is removed again before returning.
    std::filesystem::remove_all(scratch);

    std::printf(
        "whole analysis through Analyse, no host window (best of 5; the engine keeps what it\n"
        "prepared for the last length, as for the second rail of a pair):\n");
    for (const std::size_t n : lengths) {
        const std::string path = writeRecording(scratch / std::to_string(n), n);
        // The single first run includes what the engine prepares for a new length. The repeated
        // runs after it show the per-file cost once that is kept.
        const double first = bestMs([&] { Analyse(path.c_str(), 0.1, 0.1, 0.1, 0.1); }, 1);
        const double kept = bestMs([&] { Analyse(path.c_str(), 0.1, 0.1, 0.1, 0.1); });
        std::printf(
            "  n = %zu frames (largest prime factor %zu): %.1f ms per file, first call on "
            "this length %.1f ms\n",
            n, kestova::RealDft::largestPrimeFactor(n), kept, first);
        // The program's inversion: four sensors, 3# where the settings keep
        // it, or measured from the recording before it is kept.
        KestovaEngine* engine = KestovaCreateEngine();
        const double limits[4] = {0.1, 0.1, 0.1, 0.1};
        const KestovaOptions given{KESTOVA_INVERSION_FOUR_SENSOR, -28.0};
        // The only difference between the two option sets is NaN in place of -28.0.
        const KestovaOptions measured{KESTOVA_INVERSION_FOUR_SENSOR, std::nan("")};
        const double fourFirst = bestMs(
            [&] { KestovaAnalyseWithOptions(engine, nullptr, path.c_str(), limits, &given); }, 1);
        const double fourKept = bestMs(
            [&] { KestovaAnalyseWithOptions(engine, nullptr, path.c_str(), limits, &given); });
        const double fourMeasured = bestMs(
            [&] { KestovaAnalyseWithOptions(engine, nullptr, path.c_str(), limits, &measured); });
        // A fresh engine per length keeps one length's prepared state from carrying into the next
        // length's first call.
        KestovaDestroyEngine(engine);
        std::printf(
            "    four sensors: %.1f ms per file with 3# kept (first call %.1f ms), %.1f ms "
            "measuring 3#\n",
            fourKept, fourFirst, fourMeasured);
    }

    std::printf("\nstages (best of 5, ms):\n");
    for (const std::size_t n : lengths) {
        // A separate folder name keeps these files apart from the whole-analysis recordings.
        const std::string file = writeRecording(scratch / ("stages" + std::to_string(n)), n);
        kestova::RawFileFacts facts;
        std::vector<double> samples;
        const double reading = bestMs([&] {
            kestova::checkRawFile(file, facts);
            kestova::loadSamples(file, facts, samples);
        });
        std::vector<double> distances(n);
        const double axis = bestMs(
            [&] { kestova::fillDistanceAxis(facts.startPosition, facts.endPosition, distances); });
        const auto input = record(n);
        auto work = input;
        const double spikes = bestMs([&] {
            work = input;
            kestova::removeSpikes(work);
        });
        const auto severe = severeRecord(n);
        const double severeSpikes = bestMs([&] {
            work = severe;
            kestova::removeSpikes(work);
        });
        // The object is built and destroyed inside the lambda, so only preparation is timed, once.
        const double preparation = bestMs([&] { kestova::ProfileInversion prepared(n); }, 1);
        kestova::ProfileInversion kept(n);
        const double inversionKept = bestMs([&] {
            work = input;
            kept.apply(work);
        });
        kestova::BandFilterBank bank = kestova::makeBandFilterBank();
        std::array<std::vector<double>, kestova::kBandCount> outputs;
        std::array<std::span<double>, kestova::kBandCount> spans;
        for (std::size_t b = 0; b < kestova::kBandCount; ++b) {
            outputs[b].resize(n);
            // The vectors are sized before the spans are taken, so the spans see their final
            // storage.
            spans[b] = outputs[b];
        }
        // work still holds kept.apply's output from the last inversion run, so the bank filters an
        // inverted profile.
        const double bandMs = bestMs([&] { bank.apply(work, spans); });
        const std::array<double, kestova::kBandCount> limits = {0.1, 0.1, 0.1, 0.1};
        // This uses the band outputs left by the last bank.apply run.
        const double evaluation = bestMs([&] {
            for (std::size_t b = 0; b < kestova::kBandCount; ++b) {
                kestova::exceedRatio(outputs[b], limits[b]);
            }
            kestova::evaluateSections(distances, {outputs[0], outputs[1], outputs[2], outputs[3]},
                                      1, limits);
        });
        std::printf(
            "  n = %zu%s: reading and decoding %.1f, distance axis %.1f, spikes %.1f (severe "
            "corrugation %.1f), preparing the inversion %.1f, inversion %.1f, four bands %.1f, "
            "evaluation %.1f\n",
            n, kept.convolves() ? " (inverted as a convolution)" : "", reading, axis, spikes,
            severeSpikes, preparation, inversionKept, bandMs, evaluation);
    }
    std::filesystem::remove_all(scratch);
    return 0;
}
