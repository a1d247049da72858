/*
 * For one line and band, collects the section values a RunLibrary holds over a distance range and
 * sorts them into consecutive stretches of kSectionLengthM. The stretches are laid out first. Then
 * each library value registers its run once, in order of first appearance, and is placed by the
 * midpoint of its start and end. Within a stretch only one value is kept per run and rail, holding
 * the largest peak-to-peak and window share seen.
 */
#include "runs/section_history.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "recording/record_sections.h"

namespace sundrel::runs {

SectionHistory sectionHistory(RunLibrary& library, const std::string& line, double fromM,
                              double toM, std::size_t band) {
    SectionHistory history;
    history.line = line;
    history.band = band;
    // The bounds may be given in either order.
    const double low = std::min(fromM, toM);
    const double high = std::max(fromM, toM);
    // There is at least one stretch even when low equals high; a range of 2.5 section lengths
    // gives 3 stretches, with the last cut short at high.
    const auto count = static_cast<std::size_t>(
        std::max(1.0, std::ceil((high - low) / recording::kSectionLengthM)));
    for (std::size_t k = 0; k < count; ++k) {
        const double from = low + recording::kSectionLengthM * static_cast<double>(k);
        history.stretches.push_back({from, std::min(high, from + recording::kSectionLengthM), {}});
    }
    std::map<std::int64_t, std::size_t> runIndex;
    for (const RunLibrary::SectionValue& value : library.sectionValues(line, low, high, band)) {
        // A run is registered before its midpoint is checked, so runs can list a run that has no
        // value in any stretch.
        auto [found, added] = runIndex.emplace(value.runId, history.runs.size());
        if (added) {
            history.runs.push_back({value.runId, value.startTime});
        }
        const double middle = (value.startM + value.endM) / 2;
        // Midpoints at high, or within 1e-9 above it, are still kept.
        if (middle < low || middle >= high + 1e-9) {
            continue;
        }
        // The clamp sends those midpoints, whose index would be count, into the last stretch.
        const auto k = std::min(
            count - 1, static_cast<std::size_t>((middle - low) / recording::kSectionLengthM));
        std::vector<HistoryValue>& values = history.stretches[k].values;
        const auto same = std::find_if(values.begin(), values.end(), [&](const HistoryValue& v) {
            return v.run == found->second && v.side == value.side;
        });
        // A repeat value for the same run and rail is merged: each field keeps its larger value,
        // and a missing share never replaces a present one.
        if (same != values.end()) {
            same->peakToPeakMm = std::max(same->peakToPeakMm, value.peakToPeakMm);
            if (value.windowSharePercent &&
                (!same->windowSharePercent ||
                 *value.windowSharePercent > *same->windowSharePercent)) {
                same->windowSharePercent = value.windowSharePercent;
            }
            continue;
        }
        values.push_back({found->second, value.side, value.peakToPeakMm, value.windowSharePercent});
    }
    return history;
}

}  // namespace sundrel::runs
