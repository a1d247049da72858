/*
 * Ties the links, the reader and the set together. confirm() records the target, arms the reader
 * and sends the request. take() turns the reader's answer into a point of the captured sensor and
 * refits. removeLast() and finish() edit the set and read its line.
 */
#include "calibration/calibration_session.h"

namespace sundrel::calibration {

CalibrationSession::CalibrationSession(CalibrationLinks::Configure configure)
    : links_(std::move(configure)) {}

CalibrationLinks::Outcome CalibrationSession::connect(const LinkTarget& left,
                                                      const LinkTarget& right,
                                                      CalibrationLinks::Delivery deliver) {
    return links_.connect(left, right, std::move(deliver));
}

void CalibrationSession::disconnect(const CalibrationLinks::WaitDelivering& waitDelivering) {
    links_.disconnect(waitDelivering);
}

bool CalibrationSession::confirm(const CapturedTarget& target) {
    // previous_ is empty until the first confirm, so that one never starts a set; left sensor 2
    // followed by left sensor 3, for example, does start one.
    const bool newSet =
        previous_ && (previous_->side != target.side || previous_->sensor != target.sensor);
    if (newSet) {
        startNewSet();
    }
    previous_ = target;
    expectReading(target);
    links_.requestReading();
    return newSet;
}

void CalibrationSession::expectReading(const CapturedTarget& target) {
    captured_ = target;
    reader_.expectAnswer();
}

CalibrationSession::Reading CalibrationSession::take(const std::uint8_t* bytes, std::size_t count) {
    // captured_.side decides whose answer counts; the reader has cleared its wait by the time
    // words is returned.
    const std::optional<recording::SensorWords> words = reader_.add(bytes, count, captured_.side);
    if (!words) {
        return Reading::None;
    }
    // The answer is used up here, so a full set reports Full rather than dropping the answer
    // silently.
    if (set_.isFull()) {
        return Reading::Full;
    }
    if (captured_.sensor >= 1 && captured_.sensor <= 4) {
        // Sensor n takes word n-1; sensor 3, for example, pairs word index 2 with the captured
        // distance.
        set_.add({static_cast<double>((*words)[static_cast<std::size_t>(captured_.sensor - 1)]),
                  captured_.distanceMm});
    }
    set_.refit();
    return Reading::Added;
}

void CalibrationSession::removeLast() {
    const std::size_t count = set_.readings().size();
    // clearReadings keeps the fit in force, so 完成 can still store the line after one reading is
    // removed.
    if (count == 1) {
        set_.clearReadings();
    } else if (count > 1) {
        set_.removeLast();
        set_.refit();
    }
}

std::optional<CalibrationSession::StoredPair> CalibrationSession::finish() const {
    // A slope of exactly 0 counts as no line in force, which includes a set that was never fitted.
    if (set_.slope() == 0 || captured_.sensor < 1 || captured_.sensor > 4) {
        return std::nullopt;
    }
    return StoredPair{captured_.side, captured_.sensor, {set_.slope(), set_.intercept()}};
}

}  // namespace sundrel::calibration
