// Rows of one run as a damaged or tampered run library may hand them over:
// every column any value of its type (NaN, infinities, far positions,
// negative or huge indices, blobs of any length, texts that are no numbers),
// built from the input with FuzzedDataProvider. runFromRows either refuses
// the rows with a reason or makes a run that runProblem finds sound, each
// rail once, left before right, its profile whole floats of its blob; an
// acceptance text that reads reads again after it is written.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "fuzz_files.h"
#include "runs/run_rows.h"

namespace {

using sundrel::fuzz::check;
namespace runs = sundrel::runs;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A column value: mostly one at or beside a bound the checks draw, else any.
double anyNumber(FuzzedDataProvider& in) {
    // Pairs such as 1e7 and 1e7 + 1, or 100 and 100.000001, sit on either side of one value, so a
    // check that compares with < where it needs <= (or the reverse) lets one of them through.
    static constexpr double kNear[] = {0,     -0.0,   0.02, 1,       100,  100.000001, 100.1,
                                       1000,  1001,   1e7,  1e7 + 1, -1e7, -1e7 - 1,   1e9,
                                       1e300, -1e300, kInf, -kInf,   kNaN, 5e-324};
    // One input bit chooses between the table and the whole double range; a bound is rarely hit by
    // the whole range alone.
    return in.ConsumeBool() ? in.PickValueInArray(kNear) : in.ConsumeFloatingPoint<double>();
}

std::int64_t anyIndex(FuzzedDataProvider& in) {
    static constexpr std::int64_t kNear[] = {
        0, 1, 2,      3,      -1,     runs::kUndecoded,
        4, 5, 100000, 100001, 100002, std::numeric_limits<std::int64_t>::max()};
    // Here a true bit gives a small index in 0..8, so rows often repeat the same index; a false
    // bit takes a negative, far or largest value from the table.
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int64_t>(0, 8)
                            : in.PickValueInArray(kNear);
}

std::optional<double> anyLevel(FuzzedDataProvider& in) {
    // A level is absent as often as present, so optional columns reach the checks empty.
    return in.ConsumeBool() ? std::optional<double>(anyNumber(in)) : std::nullopt;
}

std::string anyAcceptance(FuzzedDataProvider& in) {
    // Half the texts are raw bytes of up to 120 characters; the other half are well formed,
    // written by acceptanceText, but carry any numbers and enum values.
    if (in.ConsumeBool()) {
        return in.ConsumeRandomLengthString(120);
    }
    sundrel::assessment::AcceptanceSettings acceptance;
    for (std::size_t band = 0; band < 4; ++band) {
        acceptance.windowMm[band] = anyNumber(in);
        acceptance.limitMm[band] = anyNumber(in);
    }
    acceptance.allowedSharePercent = anyNumber(in);
    // The integer is cast into the enum, so every value from 0 to 2 reaches the reader, whatever
    // the enum names.
    acceptance.statistic =
        static_cast<sundrel::assessment::WindowStatistic>(in.ConsumeIntegralInRange<int>(0, 2));
    acceptance.preset =
        static_cast<sundrel::assessment::AcceptancePreset>(in.ConsumeIntegralInRange<int>(0, 3));
    return runs::acceptanceText(acceptance);
}

// FuzzedDataProvider hands out bytes in call order, so reordering these reads changes what every
// stored corpus input builds.
runs::RunRows anyRows(FuzzedDataProvider& in) {
    runs::RunRows rows;
    rows.id = in.ConsumeIntegral<std::int64_t>();
    runs::RunRow& run = rows.run;
    run.identity = in.ConsumeRandomLengthString(64);
    run.startTime = in.ConsumeRandomLengthString(16);
    run.line = in.ConsumeRandomLengthString(32);
    run.forward = anyIndex(in);
    run.startM = anyNumber(in);
    run.endM = anyNumber(in);
    run.metresPerFrame = anyNumber(in);
    for (double& limit : run.limitsMm) {
        limit = anyNumber(in);
    }
    run.acceptance = anyAcceptance(in);
    for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
        static constexpr const char* kInversions[] = {"", "four-sensor", "three-sensor",
                                                      "three-sensor-noise"};
        // The calls inside a braced list run left to right, so the bytes are read in a fixed
        // order; in a function's argument list that order would be unspecified.
        rows.files.push_back({anyIndex(in), in.ConsumeRandomLengthString(32),
                              in.ConsumeRandomLengthString(64), anyNumber(in),
                              in.ConsumeBool() ? std::string(in.PickValueInArray(kInversions))
                                               : in.ConsumeRandomLengthString(20)});
    }
    // Up to 40 section rows in all, with rail indices mostly 0..8, so a rail may name more
    // sections than the per-rail bound checked below.
    for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n) {
        runs::SectionRow section;
        section.rail = anyIndex(in);
        section.section = anyIndex(in);
        section.band = anyIndex(in);
        section.range = in.ConsumeRandomLengthString(24);
        section.startM = anyNumber(in);
        section.endM = anyNumber(in);
        section.ratioPercent = anyNumber(in);
        section.peakToPeakMm = anyNumber(in);
        section.windowSharePercent = anyLevel(in);
        section.windowLargestMm = anyNumber(in);
        rows.sections.push_back(section);
    }
    for (int n = in.ConsumeIntegralInRange(0, 6); n > 0; --n) {
        runs::SpectrumRow spectrum;
        spectrum.rail = anyIndex(in);
        spectrum.section = anyIndex(in);  // -1: the whole rail
        for (auto& level : spectrum.levelDb) {
            level = anyLevel(in);
        }
        rows.spectra.push_back(spectrum);
    }
    for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
        runs::ProfileRow profile;
        profile.rail = anyIndex(in);
        profile.firstM = anyNumber(in);
        profile.stepM = anyNumber(in);
        // A blob of any length up to 400 bytes, so it may not be a whole number of floats.
        profile.samples = in.ConsumeRandomLengthString(400);
        rows.profiles.push_back(profile);
    }
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const runs::RunRows rows = anyRows(in);
    std::string problem;
    // On refusal runFromRows leaves its reason in problem, which must then be non-empty.
    const std::optional<runs::StoredRun> run = runs::runFromRows(rows, problem);
    if (!run) {
        check(!problem.empty(), "a refusal says why");
    } else {
        check(!runs::runProblem(*run), "a run made of rows is sound");
        // A strict < between the two sides proves both that the rails differ and that left comes
        // first.
        check(run->rails.size() <= 2 &&
                  (run->rails.size() < 2 || run->rails[0].side < run->rails[1].side),
              "each rail once, left before right");
        for (const runs::StoredRail& rail : run->rails) {
            check(rail.sections.size() <= static_cast<std::size_t>(runs::kMostSectionsPerRail),
                  "a rail's sections are bounded");
        }
    }
    // Only a text that already reads is checked; it must read again after acceptanceText writes
    // it, with no claim that the values come back equal.
    if (const auto acceptance = runs::acceptanceOfText(rows.run.acceptance)) {
        check(runs::acceptanceOfText(runs::acceptanceText(*acceptance)).has_value(),
              "an acceptance text that reads reads again after it is written");
    }
    return 0;
}
