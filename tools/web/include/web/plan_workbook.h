#pragma once

#include <optional>
#include <string>

#include "runs/grinding_plan.h"

namespace sundrel::web {

// The plan as a workbook (.xlsx bytes) for /plan.xlsx; none while the
// program has no plan workbook: the plan page then shows its link
// disabled and /plan.xlsx answers 404. The one place that calls the
// report library's plan workbook writer once it exists.
std::optional<std::string> planWorkbookBytes(const runs::GrindingPlan& plan);

}  // namespace sundrel::web
