/*
 * Synthesises a left and right raw recording from a RecordingPlan and writes both to a folder.
 * SurfaceModel sums sine components (the plan's corrugations over their ranges, plus seeded random
 * roughness) into a rail height at any track position. RailFrameSource turns that height, with
 * bounce, pitch, odometer slip and sparse spikes, into four calibrated sensor words and a frame
 * per index. synthesiseFrames puts optional junk bytes before the frames. writeRecordingPair names
 * the two files from one start time and writes a header, the stream and an optional trailer header
 * into each.
 */
#include "synth/recording_synth.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <random>
#include <stdexcept>

#include "recording/raw_file_header.h"
#include "recording/raw_file_naming.h"
#include "recording/raw_file_writer.h"
#include "recording/sensor_frame.h"

namespace sundrel::synth {
namespace {

using recording::RailSide;
using recording::RawFileHeader;
using recording::StatusCode;

constexpr double kTwoPi = 2 * std::numbers::pi;
// Each roughness sine gets amplitude roughnessMm·sqrt(2/96), so each has variance roughnessMm²/96
// and the 96 together have an RMS of exactly roughnessMm.
constexpr int kRoughnessComponents = 96;
// Distance of each sensor's face from the rail at rest, mm; within range of
// the default calibration.
constexpr std::array<double, 4> kStandoffMm = {3.0, 3.1, 3.2, 3.3};

// Local time through POSIX localtime_r, formatted by recording::timestampText; used only when the
// plan gives no start time.
std::string nowText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return recording::timestampText(local);
}

// Calibration slots 0..3 always go to leftEddy and 4..7 to rightEddy, whatever the side, so both
// files carry all eight pairs.
RawFileHeader makeHeader(const RecordingPlan& plan, int side, const std::string& startTime,
                         const std::string& fileName, const std::string& folder) {
    recording::RunDescription run;
    run.line = {side == 1 ? 3 : 4, 115200, 'N', 8, 1, 85, 1200, side};
    run.fileName = fileName;
    run.folder = folder;
    run.startTime = startTime;
    run.lineName = plan.lineName;
    run.department = plan.department;
    run.staffName = plan.staffName;
    run.forward = plan.forward;
    run.positionM = plan.startPositionM;
    RawFileHeader header = recording::makeRunHeader(run);
    header.dEncoder = plan.metresPerFrame;
    for (std::size_t k = 0; k < 4; ++k) {
        header.leftEddy[k] = {plan.calibration[k].slope, plan.calibration[k].intercept};
        header.rightEddy[k] = {plan.calibration[4 + k].slope, plan.calibration[4 + k].intercept};
    }
    return header;
}

// The header is taken by value so the trailer's changes touch only this copy. Each write runs only
// if the earlier one succeeded, and any failure throws naming the path.
void writeFile(const std::string& path, RawFileHeader header,
               const std::vector<std::uint8_t>& stream, const RecordingPlan& plan) {
    recording::RawFileWriter writer;
    bool ok = writer.open(path, "wb+") == StatusCode::Success &&
              writer.writeBlock(&header, sizeof header) == StatusCode::Success &&
              writer.writeBlock(stream.data(), stream.size()) == StatusCode::Success;
    if (ok && plan.withTrailer) {
        header.dataByteCount = static_cast<std::uint32_t>(stream.size());
        // Example: forward, start 1000 m, length 500 m, scale 1.02 gives a trailer position of
        // 1510 m, unless typedEndM overrides it.
        const double recorded = plan.lengthM * plan.recordedLengthScale;
        header.position = plan.typedEndM.value_or(plan.forward ? plan.startPositionM + recorded
                                                               : plan.startPositionM - recorded);
        ok = writer.writeBlock(&header, sizeof header) == StatusCode::Success;
    }
    if (!ok) {
        throw std::runtime_error("cannot write " + path);
    }
}

}  // namespace

std::array<SensorCalibration, 8> RecordingPlan::defaultCalibration() {
    std::array<SensorCalibration, 8> pairs{};
    for (std::size_t k = 0; k < pairs.size(); ++k) {
        pairs[k] = {0.0001 + 0.000002 * static_cast<double>(k), 0.1 * static_cast<double>(k % 4)};
    }
    return pairs;
}

// A corrugation's wavelength in mm becomes radians per metre: 50 mm gives 2π·1000/50 ≈ 125.7.
// Roughness components apply at every position (±infinity range).
SurfaceModel::SurfaceModel(const RailSurface& surface, std::uint64_t seed) {
    for (const Corrugation& c : surface.corrugations) {
        components_.push_back(
            {kTwoPi * 1000.0 / c.wavelengthMm, c.amplitudeMm, c.phase, c.fromM, c.toM});
    }
    if (surface.roughnessMm > 0) {
        std::mt19937_64 random(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        // Log-uniform wavelengths; equal shares of the variance.
        const double amplitude = surface.roughnessMm * std::sqrt(2.0 / kRoughnessComponents);
        for (int i = 0; i < kRoughnessComponents; ++i) {
            // Log-uniform between 0.03 m (draw 0) and 5 m (draw 1).
            const double wavelengthM = 0.03 * std::pow(5.0 / 0.03, unit(random));
            components_.push_back({kTwoPi / wavelengthM, amplitude, kTwoPi * unit(random),
                                   -std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::infinity()});
        }
    }
}

// A component's range is half-open, fromM ≤ metres < toM, so adjoining corrugations never overlap
// at the joint.
double SurfaceModel::heightMm(double metres) const {
    double height = 0;
    for (const Component& c : components_) {
        if (metres >= c.fromM && metres < c.toM) {
            height += c.amplitude * std::sin(c.wavenumber * metres + c.phase);
        }
    }
    return height;
}

// Inverts distance = counts·slope + intercept and rounds. Example: 3.0 mm with slope 0.0001 and
// intercept 0 gives 30000; results outside 0..65535 are clamped.
std::uint16_t sensorWord(double distanceMm, const SensorCalibration& calibration) {
    const double counts = std::round((distanceMm - calibration.intercept) / calibration.slope);
    return static_cast<std::uint16_t>(std::clamp(counts, 0.0, 65535.0));
}

RailFrameSource::RailFrameSource(const RecordingPlan& plan, RailSide side)
    : side_(side),
      metresPerFrame_(plan.metresPerFrame),
      bounceMm_(plan.bounceMm),
      pitchMradian_(plan.pitchMradian),
      slipFromM_(plan.slipFromM),
      slipScale_(plan.slipScale),
      trackOffsetM_(plan.trackOffsetM),
      offsetsMm_{kChordSensorOffsetsMm[0], kChordSensorOffsetsMm[1], plan.sensor3OffsetMm,
                 kChordSensorOffsetsMm[2]},
      spikeHeightMm_((side == RailSide::Left ? plan.left : plan.right).spikeHeightMm),
      surface_(side == RailSide::Left ? plan.left : plan.right,
               plan.seed * 2 + static_cast<std::uint64_t>(side)) {
    // The negated comparisons also reject NaN.
    if (!(plan.metresPerFrame > 0) || !(plan.lengthM >= 0)) {
        throw std::invalid_argument("length and distance per frame must be positive");
    }
    const std::size_t calibrationBase = side == RailSide::Left ? 0 : 4;
    for (std::size_t k = 0; k < 4; ++k) {
        calibration_[k] = plan.calibration[calibrationBase + k];
    }
    const RailSurface& rail = side == RailSide::Left ? plan.left : plan.right;
    // The recording's frame count. Spike positions are drawn within one such period and repeat
    // with it in words().
    spikePeriod_ = static_cast<std::size_t>(std::llround(plan.lengthM / plan.metresPerFrame));
    if (spikePeriod_ == 0 || rail.spikes <= 0) {
        return;
    }
    // Frames first, then one sensor per spiked frame in frame order: the
    // draws recordings have always used.
    std::mt19937_64 random(plan.seed * 7 + static_cast<std::uint64_t>(side));
    // Draws that land on the same frame collapse below, so fewer spikes than rail.spikes can
    // result. The sorted order is what the lower_bound in words() relies on.
    std::uniform_int_distribution<std::size_t> pick(0, spikePeriod_ - 1);
    std::vector<std::size_t> at;
    for (int s = 0; s < rail.spikes; ++s) {
        at.push_back(pick(random));
    }
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    std::uniform_int_distribution<int> pickSensor(0, 3);
    for (const std::size_t i : at) {
        spikes_.emplace_back(i, static_cast<std::size_t>(pickSensor(random)));
    }
}

// Past slipFromM, counted distance grows by slipScale per metre. Example: counted 10 m, slip from
// 5 m, scale 1.1 gives 5 + 5.5 = 10.5 m, plus trackOffsetM.
double RailFrameSource::trackPositionM(std::size_t i) const {
    const double counted = static_cast<double>(i) * metresPerFrame_;
    const double slipped =
        counted < slipFromM_ ? counted : slipFromM_ + (counted - slipFromM_) * slipScale_;
    return trackOffsetM_ + slipped;
}

recording::SensorWords RailFrameSource::words(std::size_t i) const {
    const double x = trackPositionM(i);
    // Bounce repeats every 1.7 m and pitch every 2.3 m. Pitch in mrad times 1e-3 is radians, and
    // times the sensor's offset in mm it is a height in mm.
    const double bounce = bounceMm_ * std::sin(kTwoPi * x / 1.7);
    const double pitch = pitchMradian_ * 1e-3 * std::sin(kTwoPi * x / 2.3 + 0.4);
    recording::SensorWords words{};
    for (std::size_t k = 0; k < 4; ++k) {
        const double offsetM = offsetsMm_[k] / 1000.0;
        const double displacement =
            kStandoffMm[k] + surface_.heightMm(x + offsetM) + bounce + pitch * offsetsMm_[k];
        words[k] = sensorWord(displacement, calibration_[k]);
    }
    if (spikePeriod_ > 0 && !spikes_.empty()) {
        const std::size_t inPeriod = i % spikePeriod_;
        const auto spike = std::lower_bound(spikes_.begin(), spikes_.end(),
                                            std::pair<std::size_t, std::size_t>{inPeriod, 0});
        if (spike != spikes_.end() && spike->first == inPeriod) {
            const std::size_t k = spike->second;
            // The clamped word is read back as a distance, raised by the spike height and encoded
            // again, so the spike sits on the quantised reading.
            const double reading = words[k] * calibration_[k].slope + calibration_[k].intercept;
            words[k] = sensorWord(reading + spikeHeightMm_, calibration_[k]);
        }
    }
    return words;
}

std::array<std::uint8_t, recording::kFrameSize> RailFrameSource::frame(std::size_t i) const {
    // The frame counter is the index's low byte, so it wraps every 256 frames.
    return recording::makeFrame(side_, words(i), static_cast<std::uint8_t>(i));
}

// Side 1 is the left rail and any other value the right. The frame count is rounded the same way
// as spikePeriod_.
std::vector<std::uint8_t> synthesiseFrames(const RecordingPlan& plan, int side) {
    const RailFrameSource source(plan, side == 1 ? RailSide::Left : RailSide::Right);
    const auto frameCount =
        static_cast<std::size_t>(std::llround(plan.lengthM / plan.metresPerFrame));
    std::vector<std::uint8_t> stream;
    stream.reserve(plan.junkBytes + frameCount * recording::kFrameSize);
    // Junk bytes cycle 0x00, 0x11, … 0x66 every 7 bytes ahead of the first frame.
    for (std::size_t j = 0; j < plan.junkBytes; ++j) {
        stream.push_back(static_cast<std::uint8_t>(0x11 * (j % 7)));
    }
    for (std::size_t i = 0; i < frameCount; ++i) {
        const auto frame = source.frame(i);
        stream.insert(stream.end(), frame.begin(), frame.end());
    }
    return stream;
}

RecordingPair writeRecordingPair(const RecordingPlan& plan, const std::string& folder) {
    const std::string startTime = plan.startTime.empty() ? nowText() : plan.startTime;
    // The directory error is dropped on purpose: a folder that cannot be created makes the file
    // open fail, and writeFile throws.
    std::error_code ignored;  // a folder that cannot be made fails at the write
    std::filesystem::create_directories(folder, ignored);
    const recording::RawFileNames names = recording::makeRawFileNames(startTime, "", "");
    RecordingPair pair;
    pair.leftPath = recording::rawFilePath(folder, names.left);
    pair.rightPath = recording::rawFilePath(folder, names.right);
    // The left stream is kept to count frames afterwards; the right one is only written. Both
    // sides use the same length and step, so their counts match.
    const auto leftStream = synthesiseFrames(plan, 1);
    writeFile(pair.leftPath, makeHeader(plan, 1, startTime, names.left, folder), leftStream, plan);
    writeFile(pair.rightPath, makeHeader(plan, 2, startTime, names.right, folder),
              synthesiseFrames(plan, 2), plan);
    pair.frames = (leftStream.size() - plan.junkBytes) / recording::kFrameSize;
    return pair;
}

}  // namespace sundrel::synth
