#pragma once

#include <string>

#include "report/assessment_tables.h"
#include "runs/grinding_plan.h"

namespace sundrel::report {

// The plan's jobs in the order to grind: rank, line, km range (the line's
// posts and metres), length, rails, bands, when (已超限 or the date it is
// forecast to fail), severity and the runs it rests on.
TextTable planTable(const runs::GrindingPlan& plan);
// Per line: its jobs and their length.
TextTable planTotalsTable(const runs::GrindingPlan& plan);
// The plan as one JSON document: its settings, jobs (with their stretches)
// and totals.
std::string planJson(const runs::GrindingPlan& plan);

}  // namespace sundrel::report
