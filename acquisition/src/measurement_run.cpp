/*
 * Checks and drives a two-rail measurement run. checkRunStart refuses a bad start before any
 * channel opens. MeasurementRun then starts the left channel, which alone reports progress, then
 * the right one, and keeps the start position and direction from the left header. pause and resume
 * act on both channels only when the state actually changes. stop closes both channels, judges the
 * run's soundness and re-measures metres per frame from the typed end position.
 */
#include "acquisition/measurement_run.h"

#include <filesystem>
#include <system_error>

#include "recording/raw_file_naming.h"
#include "recording/sensor_frame.h"

namespace sundrel::acquisition {

std::string RunRefusal::text() const {
    switch (reason) {
        case Reason::PulsesPerFrame:
            return "每帧脉冲数（nCollectionCommand=" + std::to_string(pulsesPerFrame) +
                   "）不在1到255之间，采集未开始！请重新设置车轮直径和编码器的脉冲个数。";
        case Reason::SameFile:
            return "左右两侧的数据文件相同：" + path + "，采集未开始！请为两侧输入不同的文件名。";
        case Reason::FileExists:
            return "数据文件已存在：" + path + "，采集未开始！已有的记录不会被覆盖，请更换文件名。";
    }
    return {};
}

// Checks run in this order: pulses per frame within 1..kMostPulsesPerFrame, then distinct files,
// then neither file present. Files count as the same if their text matches or they are one file on
// disk; the error_code overload returns false rather than throwing.
std::optional<RunRefusal> checkRunStart(const RunHeaders& headers) {
    const std::int32_t pulses = headers.left.line.nCollectionCommand;
    if (pulses < 1 || pulses > recording::kMostPulsesPerFrame) {
        return RunRefusal{RunRefusal::Reason::PulsesPerFrame, {}, pulses};
    }
    const std::string left = recording::headerFilePath(headers.left);
    const std::string right = recording::headerFilePath(headers.right);
    std::error_code error;
    const bool same = left == right || std::filesystem::equivalent(left, right, error);
    if (same) {
        return RunRefusal{RunRefusal::Reason::SameFile, left, 0};
    }
    for (const std::string& path : {left, right}) {
        // A dangling link or a file we may not read counts as taken too.
        if (std::filesystem::symlink_status(path, error).type() !=
            std::filesystem::file_type::not_found) {
            return RunRefusal{RunRefusal::Reason::FileExists, path, 0};
        }
    }
    return std::nullopt;
}

MeasurementRun::MeasurementRun(ChannelHost& host) : left_(host), right_(host) {}

MeasurementRun::StartOutcome MeasurementRun::start(const RunSetup& setup,
                                                   std::string_view startTime,
                                                   const recording::EncoderCalibration& calibration,
                                                   const std::string& leftDevice,
                                                   const std::string& rightDevice) {
    StartOutcome outcome;
    // A second start while running returns an empty outcome and changes nothing.
    if (active_) {
        return outcome;
    }
    RunHeaders headers = makeRunHeaders(setup, startTime);
    recording::setEncoderCalibration(headers.left, calibration);
    recording::setEncoderCalibration(headers.right, calibration);
    outcome.refusal = checkRunStart(headers);
    if (outcome.refusal) {
        return outcome;
    }
    // If the left channel fails, the run stays inactive and the right channel is never started. A
    // right-channel failure only clears rightStarted_, and the run goes on.
    outcome.left = left_.startChannel(headers.left, leftDevice);
    if (outcome.left != recording::StatusCode::Success) {
        return outcome;
    }
    left_.setReportProgress(true);
    outcome.right = right_.startChannel(headers.right, rightDevice);
    right_.setReportProgress(false);
    rightStarted_ = outcome.right == recording::StatusCode::Success;
    headers_ = headers;
    active_ = true;
    paused_ = false;
    // Positions for the whole run are counted from the left header's start and direction.
    startPositionM_ = headers.left.position;
    forward_ = headers.left.forward != 0;
    return outcome;
}

void MeasurementRun::pause() {
    if (!active_ || paused_) {
        return;
    }
    left_.pause();
    right_.pause();
    paused_ = true;
}

void MeasurementRun::resume() {
    if (!active_ || !paused_) {
        return;
    }
    left_.resume();
    right_.resume();
    paused_ = false;
}

std::string MeasurementRun::positionText(std::uint32_t deliveredBytes,
                                         double metresPerFrame) const {
    return runningPositionText(deliveredBytes, metresPerFrame, startPositionM_, forward_);
}

double MeasurementRun::reachedPosition(double metresPerFrame) const {
    return reachedPositionM(left_.dataByteCount(), metresPerFrame, startPositionM_, forward_);
}

MeasurementRun::StopOutcome MeasurementRun::stop(std::optional<double> typedEndM,
                                                 double metresPerFrame) {
    StopOutcome outcome;
    if (!active_) {
        return outcome;
    }
    // Both channels are stopped, even when the right one never started.
    outcome.left = left_.stopChannel(typedEndM);
    outcome.right = right_.stopChannel(typedEndM);
    active_ = false;
    paused_ = false;
    // A right channel that did not start keeps the flags of its last run.
    const RunSoundness soundness{left_.deviceLost() || (rightStarted_ && right_.deviceLost()),
                                 left_.writeFailed() || (rightStarted_ && right_.writeFailed())};
    // Without a typed end there is nothing to measure against, so metres per frame stays
    // unchanged.
    if (!typedEndM) {
        outcome.encoder.current = metresPerFrame;
        outcome.encoder.verdict = EncoderRemeasurement::Verdict::NotTyped;
        return outcome;
    }
    // The left record's byte count stands for the length of the run.
    outcome.encoder = remeasureMetresPerFrame(soundness, startPositionM_, *typedEndM,
                                              left_.record().dataByteCount, metresPerFrame);
    return outcome;
}

}  // namespace sundrel::acquisition
