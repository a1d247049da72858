#include "calibration/calibration_set.h"

namespace sundrel::calibration {

bool CalibrationSet::add(const CalibrationPoint& point) {
    if (isFull()) {
        return false;
    }
    readings_.push_back(point);
    return true;
}

void CalibrationSet::removeLast() {
    if (!readings_.empty()) {
        readings_.pop_back();
    }
}

void CalibrationSet::clearReadings() {
    readings_.clear();
}

void CalibrationSet::reset() {
    readings_.clear();
    fit_.reset();
}

std::optional<LineFit> CalibrationSet::refit() {
    std::optional<LineFit> fit = fitLine(readings_);
    if (fit) {
        fit_ = fit;
    }
    return fit;
}

}  // namespace sundrel::calibration
