#include "assessment/window_statistic.h"

#include <algorithm>
#include <cmath>

namespace sundrel::assessment {

std::vector<WaveDepth> waveDepths(std::span<const double> signal, double hysteresisMm) {
    std::vector<std::size_t> extremes;
    const std::size_t n = signal.size();
    // Seeking: +1 the next peak, -1 the next valley, 0 either (at the start).
    int seeking = 0;
    std::size_t peak = 0;    // the highest sample since the last valley
    std::size_t valley = 0;  // the lowest since the last peak
    for (std::size_t i = 1; i < n; ++i) {
        const double value = signal[i];
        if (seeking >= 0 && value > signal[peak]) {
            peak = i;
        }
        if (seeking <= 0 && value < signal[valley]) {
            valley = i;
        }
        if (seeking >= 0 && signal[peak] - value > hysteresisMm) {
            extremes.push_back(peak);  // turned down from a peak
            seeking = -1;
            valley = i;
        } else if (seeking <= 0 && value - signal[valley] > hysteresisMm) {
            extremes.push_back(valley);  // turned up from a valley
            seeking = 1;
            peak = i;
        }
    }
    std::vector<WaveDepth> depths;
    depths.reserve(extremes.empty() ? 0 : extremes.size() - 1);
    for (std::size_t k = 1; k < extremes.size(); ++k) {
        const std::size_t a = extremes[k - 1];
        const std::size_t b = extremes[k];
        depths.push_back({(static_cast<double>(a) + static_cast<double>(b)) / 2,
                          std::abs(signal[b] - signal[a])});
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
            waves_ = waveDepths(signal, hysteresisMm);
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
    while (endWave_ < waves_.size() && waves_[endWave_].at <= to) {
        depthSum_ += waves_[endWave_++].depthMm;
    }
    while (firstWave_ < endWave_ && waves_[firstWave_].at < from) {
        depthSum_ -= waves_[firstWave_++].depthMm;
    }
    const std::size_t count = endWave_ - firstWave_;
    if (count == 0) {
        depthSum_ = 0;  // no rounding carried to the next waves
        return 0;
    }
    return static_cast<double>(depthSum_ / static_cast<long double>(count));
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
