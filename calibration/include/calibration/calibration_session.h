#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "calibration/calibration_links.h"
#include "calibration/calibration_reader.h"
#include "calibration/calibration_set.h"
#include "recording/raw_file_header.h"
#include "recording/sensor_frame.h"

namespace sundrel::calibration {

// What a reading is paired with: the side, sensor and distance of the last
// 确认.
struct CapturedTarget {
    recording::RailSide side = recording::RailSide::Left;
    int sensor = 1;  // 1..4
    double distanceMm = 0;
};

// One calibration: both boxes' ports in calibration mode, the readings of the
// sensor being calibrated, the line fitted through them and the pair 完成
// stores. The calibration panel drives it, the calibration page draws it.
// Used on one thread (the window thread), but for the deliveries of the
// links, which arrive on the ports' threads and must be handed to that
// thread before take() sees them.
class CalibrationSession {
public:
    explicit CalibrationSession(CalibrationLinks::Configure configure = {});

    // 连接 and 断开 (CalibrationLinks).
    CalibrationLinks::Outcome connect(const LinkTarget& left, const LinkTarget& right,
                                      CalibrationLinks::Delivery deliver);
    void disconnect(const CalibrationLinks::WaitDelivering& waitDelivering);
    bool isConnected() const { return links_.isConnected(); }

    // 确认 with the ribbon's side, sensor and distance: a target of another
    // side or sensor than the last 确认 starts a new set (never the first
    // 确认 after start-up); then a reading is asked of both boxes. True when
    // a new set was started.
    bool confirm(const CapturedTarget& target);

    // Arms the session for the answer to a request for `target` without
    // sending one (confirm() does both).
    void expectReading(const CapturedTarget& target);

    enum class Reading {
        None,   // no answer of the captured side in these bytes
        Added,  // a reading joined the set and the set was refitted
        Full,   // an answer came, but the set holds 255 readings already
    };
    // Bytes of a box (code 8): the captured side's one-frame answer to the
    // outstanding request becomes a reading of the captured sensor at the
    // captured distance.
    Reading take(const std::uint8_t* bytes, std::size_t count);

    // 移除: no reading, nothing; one reading, the readings go (the line in
    // force stays); more, the last goes and the set is refitted.
    void removeLast();

    // A new set (code 5): no readings, no line.
    void startNewSet() { set_.reset(); }

    // 完成: the pair of the captured side and sensor, or none when no line
    // is in force (slope exactly 0) or the sensor is not 1..4.
    struct StoredPair {
        recording::RailSide side;
        int sensor;  // 1..4
        recording::EddyCalibration line;
    };
    std::optional<StoredPair> finish() const;

    const CalibrationSet& readings() const { return set_; }
    const CapturedTarget& captured() const { return captured_; }

private:
    CalibrationLinks links_;
    CalibrationReader reader_;
    CalibrationSet set_;
    CapturedTarget captured_;
    std::optional<CapturedTarget> previous_;  // from the first 确认 on
};

}  // namespace sundrel::calibration
