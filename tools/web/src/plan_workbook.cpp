#include "web/plan_workbook.h"

namespace sundrel::web {

// Written into a temporary file by the report library's plan workbook
// writer and read back, once there is one; until then the plan is served
// as CSV only.
std::optional<std::string> planWorkbookBytes(const runs::GrindingPlan&) {
    return std::nullopt;
}

}  // namespace sundrel::web
