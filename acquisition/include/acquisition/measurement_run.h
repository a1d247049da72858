#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "acquisition/acquisition_channel.h"
#include "acquisition/channel_host.h"
#include "acquisition/measurement_rules.h"
#include "acquisition/run_headers.h"
#include "recording/status_code.h"

namespace sundrel::acquisition {

// Why a run was refused before any port was opened, any file created or any
// command sent.
struct RunRefusal {
    enum class Reason {
        PulsesPerFrame,  // nCollectionCommand outside 1..255
        SameFile,        // both rails would go into one file
        FileExists,      // a recording of that name is on the disk already
    };
    Reason reason = Reason::FileExists;
    std::string path;                 // SameFile, FileExists: the file
    std::int32_t pulsesPerFrame = 0;  // PulsesPerFrame: the value refused

    // What the operator is told, naming the file or the value (UTF-8).
    std::string text() const;
};

// The checks a run's headers must pass before anything is opened.
std::optional<RunRefusal> checkRunStart(const RunHeaders& headers);

// One measurement run of both rails: the left channel, then the right one,
// the left rail recording alone when the right one cannot start; the left
// rail's progress is what the position follows; the stop ends both and
// judges whether the run may re-measure the distance per frame. The windows
// and sundrel-record drive it alike.
class MeasurementRun {
public:
    // `host` receives both channels' batches, progress and faults.
    explicit MeasurementRun(ChannelHost& host);
    MeasurementRun(const MeasurementRun&) = delete;
    MeasurementRun& operator=(const MeasurementRun&) = delete;

    struct StartOutcome {
        std::optional<RunRefusal> refusal;  // set: nothing was opened
        recording::StatusCode left = recording::StatusCode::Success;
        recording::StatusCode right =
            recording::StatusCode::Success;  // not Success: the left rail records alone
        bool started() const { return !refusal && left == recording::StatusCode::Success; }
    };
    // Starts a run of `setup` at `startTime` (14 digits, naming the files
    // unless the setup names them) on the two devices, with the distance per
    // frame and calibration in force. A start while a run is active does
    // nothing.
    StartOutcome start(const RunSetup& setup, std::string_view startTime,
                       const recording::EncoderCalibration& calibration,
                       const std::string& leftDevice, const std::string& rightDevice);

    void pause();
    void resume();

    struct StopOutcome {
        recording::StatusCode left = recording::StatusCode::Success;
        recording::StatusCode right = recording::StatusCode::Success;
        EncoderRemeasurement encoder;
    };
    // Ends the run with the end km-post the operator typed in both trailers;
    // `metresPerFrame` is the distance per frame in force, which the outcome
    // may replace. Only a typed end position measures it again: without one
    // each trailer holds the position its rail's frames reach, and the
    // distance per frame stays.
    StopOutcome stop(std::optional<double> typedEndM, double metresPerFrame);

    // The km-post position the left rail's frames reach, metres.
    double reachedPosition(double metresPerFrame) const;
    // "%d+%d" of the position `deliveredBytes` of the left rail reach (its
    // progress, code 6).
    std::string positionText(std::uint32_t deliveredBytes, double metresPerFrame) const;

    bool isActive() const { return active_; }
    bool isPaused() const { return paused_; }
    bool rightStarted() const { return rightStarted_; }
    double startPosition() const { return startPositionM_; }
    bool forward() const { return forward_; }
    // The headers of the run last started (both zero before).
    const RunHeaders& headers() const { return headers_; }
    const AcquisitionChannel& left() const { return left_; }
    const AcquisitionChannel& right() const { return right_; }

private:
    AcquisitionChannel left_;
    AcquisitionChannel right_;
    RunHeaders headers_{};
    bool active_ = false;
    bool paused_ = false;
    bool rightStarted_ = false;
    double startPositionM_ = 0;
    bool forward_ = true;
};

}  // namespace sundrel::acquisition
