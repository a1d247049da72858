#pragma once

#include <optional>
#include <string>

#include "runs/grinding_plan.h"

namespace sundrel::report {

// What the plan was made with: the day it counts from, the horizon, how
// stretches merge into jobs, e.g. "2026-12-13 起 180 天内预计超限；间隔小于
// 50 m 合为一项，作业至少 100 m".
std::string planSettingsText(const runs::GrindingPlan& plan);

// The plan as a workbook: the jobs (打磨计划, the failing ones' state
// marked) and the totals per line (线路合计). None when it cannot be packed.
std::optional<std::string> planWorkbook(const runs::GrindingPlan& plan);

// The plan as printed landscape A4 pages: its settings, the jobs and the
// totals. False, said in `error` (UTF-8), when it cannot be written. Needs a
// QGuiApplication.
bool writePlanPdf(const runs::GrindingPlan& plan, const std::string& path, std::string& error);

}  // namespace sundrel::report
