#include "sensor_inversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "band_filter.h"
#include "engine_constants.h"
#include "profile_reconstruction.h"
#include "raw_file_reader.h"
#include "spike_filter.h"
#include "synth/recording_synth.h"
#include "test_support/scratch_folder.h"

namespace kestova {
namespace {

using sundrel::synth::Corrugation;
using sundrel::synth::RecordingPlan;

constexpr double kTwoPi = 6.283185307179586;

// Roughness at the ISO 3095 limit (dB re 1 µm per one-third octave: -1.1 at
// 50 mm rising 2 dB a band to 17.1 at 400 mm, held there to 3 m), from
// 42 mm (what 20 mm sampling resolves) up: eight waves of random length and
// phase per band.
std::vector<Corrugation> isoRoughness(std::uint64_t seed) {
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::vector<Corrugation> waves;
    for (int band = 16; band <= 35; ++band) {  // centres 10^(band/10) mm: 40 .. 3160 mm
        const double centre = std::pow(10.0, band / 10.0);
        const double levelDb = std::min(17.1, -1.1 + 2.0 * (band - 17));
        const double rmsMm = 1e-3 * std::pow(10.0, levelDb / 20);
        constexpr int kWaves = 8;
        for (int w = 0; w < kWaves; ++w) {
            const double wavelength =
                centre * std::pow(10.0, (unit(random) - 0.5) / 10.0);  // within the band
            if (wavelength < 42) {
                continue;
            }
            Corrugation wave;
            wave.wavelengthMm = wavelength;
            wave.amplitudeMm = rmsMm * std::sqrt(2.0 / kWaves);
            wave.phase = kTwoPi * unit(random);
            waves.push_back(wave);
        }
    }
    return waves;
}

struct Recorded {
    std::vector<double> chord;
    std::vector<double> s3MinusS2;
    std::vector<double> s4MinusS2;
    std::vector<double> truth;  // the surface under the chord's reference, each frame
};

// The left rail of a plan, as the engine reads it, and the surface it ran over.
Recorded record(const RecordingPlan& plan, const std::string& folder) {
    const auto pair = sundrel::synth::writeRecordingPair(plan, folder);
    RawFileFacts facts;
    EXPECT_EQ(checkRawFile(pair.leftPath, facts), KESTOVA_OK);
    Recorded recorded;
    loadSamples(pair.leftPath, facts, recorded.chord, &recorded.s3MinusS2, &recorded.s4MinusS2);
    const sundrel::synth::SurfaceModel surface(plan.left, plan.seed * 2 + 1);
    for (std::size_t j = 0; j < recorded.chord.size(); ++j) {
        recorded.truth.push_back(surface.heightMm(static_cast<double>(j) * plan.metresPerFrame));
    }
    return recorded;
}

std::array<std::vector<double>, 4> bandsOf(std::vector<double> profile) {
    double mean = 0;
    for (const double v : profile) {
        mean += v / static_cast<double>(profile.size());
    }
    for (double& v : profile) {
        v -= mean;
    }
    BandFilterBank bank = makeBandFilterBank();
    std::array<std::vector<double>, 4> bands;
    std::array<std::span<double>, 4> outputs;
    for (std::size_t b = 0; b < 4; ++b) {
        bands[b].resize(profile.size());
        outputs[b] = bands[b];
    }
    bank.apply(profile, outputs);
    return bands;
}

// The worst RMS difference (µm) over the whole 100 m sections of a band.
double worstSectionErrorUm(const std::vector<double>& band, const std::vector<double>& truth) {
    constexpr std::size_t kSection = 5000;
    double worst = 0;
    for (std::size_t from = 0; from + kSection <= band.size(); from += kSection) {
        double sum = 0;
        for (std::size_t j = from; j < from + kSection; ++j) {
            sum += (band[j] - truth[j]) * (band[j] - truth[j]);
        }
        worst = std::max(worst, 1000 * std::sqrt(sum / kSection));
    }
    return worst;
}

struct BandErrors {
    std::array<double, 2> fourSensor;
    std::array<double, 2> threeSensorNoise;
    std::array<double, 2> threeSensor;
    InversionOutcome outcome;
};

// ISO-level roughness on a trolley with 3# at -300 mm, bouncing and
// pitching, its sensors counting `countMm`: the worst 100 m band error of
// each inversion against the truth through the same kernels.
BandErrors bandErrors(double countMm, std::uint64_t seed, int spikes = 0) {
    sundrel::testing::ScratchFolder scratch;
    RecordingPlan plan;
    plan.lengthM = 500;
    plan.startTime = "20260101000000";
    plan.sensor3OffsetMm = -300;
    plan.left.corrugations = isoRoughness(seed);
    plan.left.spikes = spikes;
    plan.bounceMm = 0.05;
    plan.pitchMradian = 0.2;
    for (auto& sensor : plan.calibration) {
        sensor.slope = countMm;
    }
    Recorded recorded = record(plan, scratch.path().string());
    const auto truth = bandsOf(recorded.truth);
    const std::vector<double> asRead =
        recorded.chord;  // the four-sensor inversion cleans it itself
    removeSpikes(recorded.chord);

    BandErrors errors;
    const auto measure = [&](const std::vector<double>& profile, std::array<double, 2>& into) {
        const auto bands = bandsOf(profile);
        for (std::size_t b = 0; b < 2; ++b) {
            into[b] = worstSectionErrorUm(bands[b], truth[b]);
        }
    };
    std::vector<double> profile = recorded.chord;
    reconstructProfile(profile);
    measure(profile, errors.threeSensor);
    SensorInversion inversion(recorded.chord.size());
    profile = recorded.chord;
    inversion.applyThreeSensor(profile);
    measure(profile, errors.threeSensorNoise);
    profile = asRead;
    errors.outcome =
        inversion.applyFourSensor(profile, recorded.s3MinusS2, recorded.s4MinusS2, std::nullopt);
    measure(profile, errors.fourSensor);
    return errors;
}

// At the sensors' finest count the inversion alone is measured: four sensors
// bring ISO-level roughness back through the bands to a fraction of a
// micrometre; at a coarse count of 2 µm they stay better than the chord of
// three.
TEST(SensorInversion, IsoRoughnessComesBackThroughTheBandsFromFourSensors) {
    for (const double countMm : {0.0001, 0.002}) {
        const BandErrors errors = bandErrors(countMm, 7);
        ASSERT_EQ(errors.outcome.used, InversionKind::FourSensor) << countMm;
        EXPECT_TRUE(errors.outcome.offsetMeasured);
        EXPECT_NEAR(*errors.outcome.sensor3OffsetMm, -300, 0.3) << countMm;
        if (countMm < 0.001) {
            EXPECT_LE(errors.fourSensor[0], 0.3);
            EXPECT_LE(errors.fourSensor[1], 0.5);
        }
        for (std::size_t b = 0; b < 2; ++b) {
            EXPECT_LT(errors.fourSensor[b], errors.threeSensor[b]) << countMm << " band " << b;
            EXPECT_LT(errors.threeSensorNoise[b], errors.threeSensor[b])
                << countMm << " band " << b;
        }
    }
}

// Glitches of 0.5 mm on any sensor, 3# included, are taken out of both
// chords before they are combined: the bands stay within a few tenths of a
// micrometre of the truth.
TEST(SensorInversion, GlitchesOfAnySensorLeaveNoRinging) {
    const BandErrors errors = bandErrors(0.0001, 7, 40);
    ASSERT_EQ(errors.outcome.used, InversionKind::FourSensor);
    EXPECT_NEAR(*errors.outcome.sensor3OffsetMm, -300, 0.3);
    EXPECT_LE(errors.fourSensor[0], 0.5);
    EXPECT_LE(errors.fourSensor[1], 0.5);
}

// A recording of a rail with roughness, bounce and pitch on a trolley whose
// 3# sits at `offsetMm`.
RecordingPlan roughRail(double offsetMm, double lengthM = 300) {
    RecordingPlan plan;
    plan.lengthM = lengthM;
    plan.startTime = "20260101000000";
    plan.sensor3OffsetMm = offsetMm;
    plan.left.corrugations = isoRoughness(11);
    plan.bounceMm = 0.05;
    plan.pitchMradian = 0.2;
    return plan;
}

TEST(SensorInversion, WhereThreeSitsIsMeasuredFromTheRecordingWhereverItSits) {
    sundrel::testing::ScratchFolder scratch;
    for (const double offset : {-600.0, -300.0, -60.0, 50.0, 87.5}) {
        const Recorded recorded = record(roughRail(offset), scratch.path().string());
        const OffsetMeasurement measured =
            measureSensor3Offset(recorded.chord, recorded.s3MinusS2, recorded.s4MinusS2);
        ASSERT_TRUE(measured.offsetMm)
            << offset << " failed " << static_cast<int>(measured.failure);
        EXPECT_NEAR(*measured.offsetMm, offset, 0.3);
        EXPECT_LT(measured.spreadMm, kOffsetAgreementMm);
    }
}

TEST(SensorInversion, WithoutAPlaceForThreeTheThreeSensorsInvertAndSaySo) {
    sundrel::testing::ScratchFolder scratch;
    struct Case {
        const char* what;
        RecordingPlan plan;
        std::optional<double> given;
        FallbackReason reason;
    };
    RecordingPlan sine;
    sine.lengthM = 300;
    sine.startTime = "20260101000000";
    sine.sensor3OffsetMm = -300;
    sine.left.corrugations = {{78.7, 0.05}};
    RecordingPlan dead = roughRail(-300);
    dead.calibration[2].slope = 0;  // 3# reads nothing
    RecordingPlan moved = roughRail(-300);
    const Case cases[] = {
        {"a single wave repeats every wavelength", sine, std::nullopt, FallbackReason::Ambiguous},
        {"3# reads nothing", dead, std::nullopt, FallbackReason::Inconsistent},
        {"3# is not where it was said to be", moved, -250.0, FallbackReason::GivenDoesNotFit},
        {"too short to measure", roughRail(-300, 60), std::nullopt, FallbackReason::TooShort},
    };
    for (const Case& c : cases) {
        Recorded recorded = record(c.plan, scratch.path().string());
        SensorInversion inversion(recorded.chord.size());
        const InversionOutcome outcome = inversion.applyFourSensor(
            recorded.chord, recorded.s3MinusS2, recorded.s4MinusS2, c.given);
        EXPECT_EQ(outcome.used, InversionKind::ThreeSensorNoise) << c.what;
        EXPECT_EQ(outcome.fallback, c.reason) << c.what;
        EXPECT_FALSE(outcome.sensor3OffsetMm) << c.what;
    }
}

// Least-squares amplitude of a sine of `wavelengthMm` over the middle of a
// profile (20 mm per sample).
double amplitudeOf(const std::vector<double>& profile, double wavelengthMm) {
    const double k = kTwoPi * 20 / wavelengthMm;
    double cc = 0, ss = 0, sc = 0, yc = 0, ys = 0;
    for (std::size_t j = profile.size() / 8; j < profile.size() - profile.size() / 8; ++j) {
        const double c = std::cos(k * static_cast<double>(j));
        const double s = std::sin(k * static_cast<double>(j));
        cc += c * c;
        ss += s * s;
        sc += s * c;
        yc += profile[j] * c;
        ys += profile[j] * s;
    }
    const double det = cc * ss - sc * sc;
    return std::hypot((yc * ss - ys * sc) / det, (ys * cc - yc * sc) / det);
}

// Every wavelength from 42 mm to 2 m comes back at its size, the three gaps
// of the chord of 1# 2# 4# included, with 3# where the trolley has it.
TEST(SensorInversion, SinesFrom42MillimetresTo2MetresComeBackAtTheirSize) {
    sundrel::testing::ScratchFolder scratch;
    for (const double wavelength : {42.0, 46.1, 47.2, 48.1, 60.0, 78.7, 82.0, 90.0, 110.7, 118.0,
                                    150.0, 250.0, 500.0, 1000.0, 1500.0, 2000.0}) {
        RecordingPlan plan;
        plan.lengthM = 300;
        plan.startTime = "20260101000000";
        plan.sensor3OffsetMm = -300;
        plan.left.corrugations = {{wavelength, 0.05}};
        plan.bounceMm = 0.05;
        Recorded recorded = record(plan, scratch.path().string());
        SensorInversion inversion(recorded.chord.size());
        const InversionOutcome outcome = inversion.applyFourSensor(
            recorded.chord, recorded.s3MinusS2, recorded.s4MinusS2, -300.0);
        ASSERT_EQ(outcome.used, InversionKind::FourSensor)
            << wavelength << " misfit " << outcome.misfit;
        EXPECT_NEAR(amplitudeOf(recorded.chord, wavelength) / 0.05, 1.0, 0.03) << wavelength;
    }
}

// Without 3#, the chord of three recovers its two shallower gaps (79 and
// 118 mm, seen at 13 and 17 %) as far as the noise allows.
TEST(SensorInversion, TheChordOfThreeRecoversItsShallowGapsAtTheNoisesFloor) {
    sundrel::testing::ScratchFolder scratch;
    for (const double wavelength : {78.7, 118.0}) {
        RecordingPlan plan;
        plan.lengthM = 300;
        plan.startTime = "20260101000000";
        plan.left.corrugations = {{wavelength, 0.05}};
        Recorded recorded = record(plan, scratch.path().string());
        SensorInversion inversion(recorded.chord.size());
        EXPECT_EQ(inversion.applyThreeSensor(recorded.chord).used, InversionKind::ThreeSensorNoise);
        EXPECT_NEAR(amplitudeOf(recorded.chord, wavelength) / 0.05, 1.0, 0.03) << wavelength;
    }
}

}  // namespace
}  // namespace kestova
