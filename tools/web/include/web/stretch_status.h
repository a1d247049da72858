#pragma once

#include <string>
#include <vector>

#include "recording/sensor_frame.h"
#include "runs/grinding_plan.h"
#include "runs/section_history.h"

namespace sundrel::web {

// How the overview colours a 100 m stretch of one rail and band, by the
// plan's judgement (runs::stretchVerdict).
enum class StretchStatus {
    NoData,   // no run measured it
    Passes,   // 合格
    DueSoon,  // passes now, forecast to fail within the plan's horizon
    Fails,    // 不合格: the latest run fails its acceptance
};

// The class name a status is drawn with in the page's CSS, and its words.
const char* statusClass(StretchStatus status);
const char* statusText(StretchStatus status);

// One cell of a strip: a stretch fromM..toM (line metres) and its status.
struct StatusCell {
    double fromM = 0;
    double toM = 0;
    StretchStatus status = StretchStatus::NoData;
};

// The strip of one rail along fromM..toM in 100 m stretches counted from
// fromM (as sectionHistory counts them): every stretch the history holds
// judged by the plan's settings, the others without data. `history` has
// been forecast (forecastHistory) with the band's limit.
std::vector<StatusCell> statusStrip(const runs::SectionHistory& history, recording::RailSide side,
                                    const runs::PlanSettings& settings, double fromM, double toM);

}  // namespace sundrel::web
