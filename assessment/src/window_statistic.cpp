#include "assessment/window_statistic.h"

#include <algorithm>
#include <cmath>

namespace sundrel::assessment {

WaveScanner::WaveScanner(std::span<const double> signal, double hysteresisMm)
    : signal_(signal), hysteresisMm_(hysteresisMm) {
    if (!signal.empty()) {
        peakValue_ = valleyValue_ = signal[0];
    }
    hasLast_ = nextExtreme(last_);
}

bool WaveScanner::nextExtreme(std::size_t& extreme) {
    const std::size_t n = signal_.size();
    const double h = hysteresisMm_;
    // Each state has its own loop: a record is millions of samples.
    if (seeking_ == 0) {
        for (; i_ < n; ++i_) {
            const double value = signal_[i_];
            if (value > peakValue_) {
                peak_ = i_;
                peakValue_ = value;
            }
            if (value < valleyValue_) {
                valley_ = i_;
                valleyValue_ = value;
            }
            // As at any other turn below: a peak is tried first.
            if (peakValue_ - value > h) {
                seeking_ = 1;  // turned down from a peak
                break;
            }
            if (value - valleyValue_ > h) {
                seeking_ = -1;  // turned up from a valley
                break;
            }
        }
    } else if (seeking_ > 0) {
        for (; i_ < n; ++i_) {
            const double value = signal_[i_];
            if (value > peakValue_) {
                peak_ = i_;
                peakValue_ = value;
            }
            if (peakValue_ - value > h) {
                break;
            }
        }
    } else {
        for (; i_ < n; ++i_) {
            const double value = signal_[i_];
            if (value < valleyValue_) {
                valley_ = i_;
                valleyValue_ = value;
            }
            if (value - valleyValue_ > h) {
                break;
            }
        }
    }
    if (i_ >= n) {
        return false;
    }
    // The sample at i_ turned back from the extreme sought: the next
    // extreme of the other kind is followed from it.
    const double value = signal_[i_];
    if (seeking_ > 0) {
        extreme = peak_;
        valley_ = i_;
        valleyValue_ = value;
    } else {
        extreme = valley_;
        peak_ = i_;
        peakValue_ = value;
    }
    seeking_ = -seeking_;
    ++i_;
    return true;
}

bool WaveScanner::next(WaveDepth& wave) {
    std::size_t extreme = 0;
    if (!hasLast_ || !nextExtreme(extreme)) {
        return false;
    }
    wave = {(static_cast<double>(last_) + static_cast<double>(extreme)) / 2,
            std::abs(signal_[extreme] - signal_[last_])};
    last_ = extreme;
    return true;
}

std::vector<WaveDepth> waveDepths(std::span<const double> signal, double hysteresisMm) {
    std::vector<WaveDepth> depths;
    WaveScanner scanner(signal, hysteresisMm);
    for (WaveDepth wave; scanner.next(wave);) {
        depths.push_back(wave);
    }
    return depths;
}

WindowStatisticReader::WindowStatisticReader(WindowStatistic statistic,
                                             std::span<const double> signal, std::size_t halfWidth,
                                             double hysteresisMm)
    : statistic_(statistic), signal_(signal), halfWidth_(halfWidth) {
    switch (statistic) {
        case WindowStatistic::Range:
            range_.emplace(signal, halfWidth);
            break;
        case WindowStatistic::MeanValleyDepth:
            scanner_.emplace(signal, hysteresisMm);
            hasNextWave_ = scanner_->next(nextWave_);
            break;
        case WindowStatistic::Rms:
            break;
    }
}

double WindowStatisticReader::operator()(std::size_t i) {
    switch (statistic_) {
        case WindowStatistic::Range:
            return (*range_)(i);
        case WindowStatistic::MeanValleyDepth:
            return meanDepth(i);
        case WindowStatistic::Rms:
            return rms(i);
    }
    return 0;
}

double WindowStatisticReader::meanDepth(std::size_t i) {
    const double from = static_cast<double>(i) - static_cast<double>(halfWidth_);
    const double to = static_cast<double>(i) + static_cast<double>(halfWidth_);
    // Before any wave came the mean is 0, as mean_ starts.
    bool changed = false;
    while (hasNextWave_ && nextWave_.at <= to) {
        depthSum_ += nextWave_.depthMm;
        waves_.push_back(nextWave_);
        hasNextWave_ = scanner_->next(nextWave_);
        changed = true;
    }
    while (!waves_.empty() && waves_.front().at < from) {
        depthSum_ -= waves_.front().depthMm;
        waves_.pop_front();
        changed = true;
    }
    // The same waves give the same mean: the division is made only when a
    // wave came or went, which on long waves is seldom.
    if (!changed) {
        return mean_;
    }
    const std::size_t count = waves_.size();
    if (count == 0) {
        depthSum_ = 0;  // no rounding carried to the next waves
        mean_ = 0;
    } else {
        mean_ = static_cast<double>(depthSum_ / static_cast<long double>(count));
    }
    return mean_;
}

double WindowStatisticReader::rms(std::size_t i) {
    const std::size_t first = i > halfWidth_ ? i - halfWidth_ : 0;
    const std::size_t end = std::min(signal_.size(), i + halfWidth_ + 1);
    if (first >= end_ || first_ == end_) {
        // A window that does not meet the last one (a jump ahead) is
        // summed afresh.
        first_ = end_ = first;
        squareSum_ = 0;
    }
    for (; end_ < end; ++end_) {
        squareSum_ += static_cast<long double>(signal_[end_]) * signal_[end_];
    }
    for (; first_ < first; ++first_) {
        squareSum_ -= static_cast<long double>(signal_[first_]) * signal_[first_];
    }
    const long double mean = squareSum_ / static_cast<long double>(end - first);
    return mean > 0 ? static_cast<double>(std::sqrt(mean)) : 0;
}

std::vector<double> windowStatistic(WindowStatistic statistic, std::span<const double> signal,
                                    std::size_t halfWidth, double hysteresisMm) {
    WindowStatisticReader reader(statistic, signal, halfWidth, hysteresisMm);
    std::vector<double> values(signal.size());
    for (std::size_t i = 0; i < signal.size(); ++i) {
        values[i] = reader(i);
    }
    return values;
}

}  // namespace sundrel::assessment
