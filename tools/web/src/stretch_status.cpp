/*
 * Maps a stretch status to a short class word and a Chinese label, and builds a strip of 100 m
 * cells that covers fromM..toM for one rail side. Every cell starts as NoData. Each history
 * stretch whose start rounds to a cell index then sets that cell from the verdict of each of its
 * forecasts for the requested side, so the last matching forecast with a latest reading decides
 * the cell.
 */
#include "web/stretch_status.h"

#include <cmath>
#include <map>

#include "runs/stretch_verdict.h"

namespace sundrel::web {

const char* statusClass(StretchStatus status) {
    switch (status) {
        case StretchStatus::Passes:
            return "pass";
        case StretchStatus::DueSoon:
            return "soon";
        case StretchStatus::Fails:
            return "fail";
        case StretchStatus::NoData:
            // NoData falls through to the fallback after the switch, which also catches any value
            // outside the enumerators.
            break;
    }
    return "none";
}

const char* statusText(StretchStatus status) {
    switch (status) {
        case StretchStatus::Passes:
            return "合格";
        case StretchStatus::DueSoon:
            return "预计超限";
        case StretchStatus::Fails:
            return "不合格";
        case StretchStatus::NoData:
            break;
    }
    return "无数据";
}

std::vector<StatusCell> statusStrip(const runs::SectionHistory& history, recording::RailSide side,
                                    const runs::PlanSettings& settings, double fromM, double toM) {
    std::vector<StatusCell> strip;
    // The negated comparison also returns an empty strip when either bound is NaN.
    if (!(toM > fromM)) {
        return strip;
    }
    // The epsilon stops an exact multiple from gaining an extra cell through rounding: 0..300
    // gives 3 cells, and 0..250 also gives 3, the last one 200..250.
    const auto count = static_cast<std::size_t>(std::ceil((toM - fromM) / 100 - 1e-9));
    for (std::size_t k = 0; k < count; ++k) {
        const double from = fromM + 100.0 * static_cast<double>(k);
        // The last cell is clipped to toM.
        strip.push_back({from, std::min(from + 100, toM), StretchStatus::NoData});
    }
    const std::vector<std::optional<double>> days = runs::historyDays(history);
    for (const runs::HistoryStretch& stretch : history.stretches) {
        // A stretch goes into the cell nearest its start. With fromM 1000, a stretch at 1149
        // rounds 1.49 to index 1, and one at 1150 rounds 1.5 to index 2.
        const double index = std::round((stretch.fromM - fromM) / 100);
        if (index < 0 || index >= static_cast<double>(strip.size())) {
            continue;
        }
        for (const runs::StretchForecast& forecast : stretch.forecasts) {
            if (forecast.side != side) {
                continue;
            }
            const runs::StretchVerdict verdict =
                runs::stretchVerdict(history, stretch, forecast, days, settings);
            // A forecast without a latest reading leaves the cell as it was.
            if (verdict.latest == nullptr) {
                continue;
            }
            // Failing now outranks due soon, which outranks passing. A later forecast for the same
            // cell overwrites an earlier one.
            strip[static_cast<std::size_t>(index)].status = verdict.failsNow ? StretchStatus::Fails
                                                            : verdict.dueSoon
                                                                ? StretchStatus::DueSoon
                                                                : StretchStatus::Passes;
        }
    }
    return strip;
}

}  // namespace sundrel::web
