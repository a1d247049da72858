#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "calibration/calibration_fit.h"

namespace sundrel::calibration {

// The readings of one sensor's calibration and the line in force for it.
// A change of the readings refits; the last successful fit stays in force
// until the next one or a reset, so that 完成 can still store it after the
// readings were removed down to one.
class CalibrationSet {
public:
    // False (nothing added) when the set holds kMostCalibrationPoints already.
    bool add(const CalibrationPoint& point);
    void removeLast();
    // Removes the readings and the drawn line; the last fit stays in force.
    void clearReadings();
    // A new set: no readings, no fit.
    void reset();
    // Fits the readings; a fit, when there is one, becomes the line in force.
    // None (the line in force unchanged) for fewer than two readings or
    // readings at one word.
    std::optional<LineFit> refit();

    const std::vector<CalibrationPoint>& readings() const { return readings_; }
    bool isFull() const { return readings_.size() >= kMostCalibrationPoints; }
    // The line in force; slope and intercept 0 when there is none.
    const std::optional<LineFit>& fit() const { return fit_; }
    double slope() const { return fit_ ? fit_->slope : 0; }
    double intercept() const { return fit_ ? fit_->intercept : 0; }
    // The line in force at the words of the readings it was fitted to, as
    // the page draws it; empty after a reset or once the readings were cleared.
    const std::vector<CalibrationPoint>& fittedLine() const { return fittedLine_; }

private:
    std::vector<CalibrationPoint> readings_;
    std::optional<LineFit> fit_;
    std::vector<CalibrationPoint> fittedLine_;
};

}  // namespace sundrel::calibration
