/*
 * Gathers one line's section values over a position range from the run library into fixed-length
 * stretches, and forecasts each stretch's growth per rail side. sectionHistory fetches the values
 * and the chainage table, makes one stretch of kSectionLengthM for every index from the first to
 * the last one occupied, and lists each run once in order of first appearance. For each stretch it
 * keeps, per run and side, the largest peak-to-peak and window share. forecastHistory works on
 * that result, dating each run by its start time and fitting only the runs judged by the same
 * statistic as the latest one.
 */
#include "runs/section_history.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "recording/record_sections.h"
#include "runs/run_rows.h"

namespace sundrel::runs {
namespace {

// Formats with the same ten significant digits as run_rows' messages.
std::string shown(double metres) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", metres);
    return text;
}

}  // namespace

// The ends may come in either order. Errors from the library calls are left in error and give
// nullopt.
std::optional<SectionHistory> sectionHistory(RunLibrary& library, const std::string& line,
                                             double fromM, double toM, std::size_t band,
                                             std::string& error) {
    if (!isPlausiblePosition(fromM) || !isPlausiblePosition(toM)) {
        error =
            "公里标范围（" + shown(fromM) + " → " + shown(toM) + " m）不是有限的数或超出 ±10000 km";
        return std::nullopt;
    }
    const double low = std::min(fromM, toM);
    const double high = std::max(fromM, toM);
    std::optional<std::vector<RunLibrary::SectionValue>> values =
        library.sectionValues(line, low, high, band, error);
    if (!values) {
        return std::nullopt;
    }
    SectionHistory history;
    history.line = line;
    const auto table = library.chainage(line, error);
    if (!table) {
        return std::nullopt;
    }
    history.chainage = *table;
    history.band = band;
    // The stretch of each value, counted from `low`: the positions are
    // checked (within ±10 000 km), so the index fits whatever they are.
    const double lastStretch =
        std::max(0.0, std::ceil((high - low) / recording::kSectionLengthM) - 1);
    // A value belongs to the stretch of its midpoint. Midpoints below low, or at or above high
    // plus 1e-9, are dropped. A midpoint exactly at high would floor to lastStretch + 1, so it is
    // clamped.
    const auto stretchOf = [&](const RunLibrary::SectionValue& value) -> std::optional<double> {
        const double middle = (value.startM + value.endM) / 2;
        if (middle < low || middle >= high + 1e-9) {
            return std::nullopt;
        }
        return std::min(lastStretch, std::floor((middle - low) / recording::kSectionLengthM));
    };
    // These start values leave last below first when no value falls in range, so no stretch is
    // made.
    double first = lastStretch;
    double last = -1;
    for (const RunLibrary::SectionValue& value : *values) {
        if (const std::optional<double> k = stretchOf(value)) {
            first = std::min(first, *k);
            last = std::max(last, *k);
        }
    }
    // Every index between first and last gets a stretch, even one with no values, and k − first is
    // its place in history.stretches.
    for (double k = first; k <= last; ++k) {
        const double from = low + recording::kSectionLengthM * k;
        history.stretches.push_back(
            {from, std::min(high, from + recording::kSectionLengthM), {}, {}});
    }
    std::map<std::int64_t, std::size_t> runIndex;
    for (const RunLibrary::SectionValue& value : *values) {
        // Every run is listed, including runs whose values all fall outside the stretches.
        auto [found, added] = runIndex.emplace(value.runId, history.runs.size());
        if (added) {
            history.runs.push_back({value.runId, value.startTime, value.statistic});
        }
        const std::optional<double> k = stretchOf(value);
        if (!k) {
            continue;
        }
        std::vector<HistoryValue>& stretch =
            history.stretches[static_cast<std::size_t>(*k - first)].values;
        // A copy: clang does not let a lambda capture a structured binding.
        const std::size_t run = found->second;
        const auto same = std::find_if(stretch.begin(), stretch.end(), [&](const HistoryValue& v) {
            return v.run == run && v.side == value.side;
        });
        // Several sections of one run and side in the same stretch merge into the largest
        // peak-to-peak and the largest share; a present share replaces an absent one.
        if (same != stretch.end()) {
            same->peakToPeakMm = std::max(same->peakToPeakMm, value.peakToPeakMm);
            if (value.windowSharePercent &&
                (!same->windowSharePercent ||
                 *value.windowSharePercent > *same->windowSharePercent)) {
                same->windowSharePercent = value.windowSharePercent;
            }
            continue;
        }
        stretch.push_back({run, value.side, value.peakToPeakMm, value.windowSharePercent});
    }
    return history;
}

// Rebuilds every stretch's forecasts on each call. Runs whose start time yields no day are left
// out.
void forecastHistory(SectionHistory& history, double limitMm) {
    history.limitMm = limitMm;
    std::vector<std::optional<double>> days;
    for (const HistoryRun& run : history.runs) {
        days.push_back(assessment::dayOfTime(run.startTime.c_str(), run.startTime.size()));
    }
    for (HistoryStretch& stretch : history.stretches) {
        stretch.forecasts.clear();
        for (const auto side : {recording::RailSide::Left, recording::RailSide::Right}) {
            struct Point {
                assessment::GrowthPoint point;
                assessment::WindowStatistic statistic;
            };
            std::vector<Point> measured;
            for (const HistoryValue& v : stretch.values) {
                if (v.side == side && v.run < days.size() && days[v.run]) {
                    measured.push_back(
                        {{*days[v.run], v.peakToPeakMm}, history.runs[v.run].statistic});
                }
            }
            if (measured.empty()) {
                continue;
            }
            // The stable sort keeps rows of the same day in their order, so measured.back() is the
            // last one listed on the latest day.
            std::stable_sort(measured.begin(), measured.end(), [](const auto& a, const auto& b) {
                return a.point.day < b.point.day;
            });
            // A mean valley depth is not a window range: only the runs judged
            // as the latest was are one series.
            std::vector<assessment::GrowthPoint> points;
            for (const Point& p : measured) {
                if (p.statistic == measured.back().statistic) {
                    points.push_back(p.point);
                }
            }
            // A side gets a forecast only if it has at least one dated value in this stretch.
            stretch.forecasts.push_back({side, assessment::forecastGrowth(points, limitMm)});
        }
    }
}

}  // namespace sundrel::runs
