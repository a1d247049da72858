/*
 * Keeps the readings, the last successful fit and the line drawn from it. refit() is the only
 * place that sets fit_ and fittedLine_, and reset() the only one that clears fit_.
 */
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
    fittedLine_.clear();
}

void CalibrationSet::reset() {
    clearReadings();
    fit_.reset();
}

std::optional<LineFit> CalibrationSet::refit() {
    // A failed fit leaves fit_ and fittedLine_ as they were.
    std::optional<LineFit> fit = fitLine(readings_);
    if (fit) {
        fit_ = fit;
        fittedLine_.clear();
        for (std::size_t i = 0; i < readings_.size(); ++i) {
            // Pairs each reading's word with fitted[i], the line's distance at that reading.
            fittedLine_.push_back({readings_[i].word, fit->fitted[i]});
        }
    }
    return fit;
}

}  // namespace sundrel::calibration
