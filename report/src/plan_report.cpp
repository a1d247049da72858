/*
 * Lays out a grinding plan both as PDF pages and as a workbook: a settings line, the job table
 * with failing states marked, and the per-line totals. Both outputs share planTable,
 * planTotalsTable and planSettingsText. The failing cells come from failingStates, which counts
 * planTable's header as row 0.
 */
#include "report/plan_report.h"

#include <algorithm>

#include "assessment/growth_forecast.h"
#include "core/number_text.h"
#include "core/ui_text.h"
#include "platform/xlsx_tables.h"
#include "report/plan_tables.h"
#include "report/report_pages.h"

namespace sundrel::report {
namespace {

constexpr std::size_t kStateColumn = 9;  // planTable's 状态

// The jobs' rows that fail now, as (row, column) of their state cell.
std::vector<std::pair<std::size_t, std::size_t>> failingStates(const runs::GrindingPlan& plan) {
    std::vector<std::pair<std::size_t, std::size_t>> cells;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        if (plan.jobs[i].failsNow) {
            cells.emplace_back(i + 1, kStateColumn);
        }
    }
    return cells;
}

void compose(ReportPages& pages, const runs::GrindingPlan& plan) {
    static const QFont title = reportFont(150, true);
    static const QFont body = reportFont(90);
    static const QFont small = reportFont(80);
    placeText(pages, core::uiText("钢轨打磨计划"), title, 10);
    placeText(pages, QString::fromStdString(planSettingsText(plan)), body, 8);
    if (plan.jobs.empty()) {
        placeText(pages, core::uiText("没有已超限或预计超限的区段。"), body, 8);
    } else {
        const auto failing = failingStates(plan);
        // Each cell asked about is looked up with a linear search through the failing list.
        const auto isFailing = [&](std::size_t r, std::size_t c) {
            return std::find(failing.begin(), failing.end(), std::pair{r, c}) != failing.end();
        };
        placeTable(pages, fittedTable(pages, planTable(plan), isFailing, small), small);
    }
    // Leaves a gap of 8 between the job table and the totals.
    pages.place(8, 0);
    placeText(pages, core::uiText("各线路合计"), reportFont(100, true), 4);
    // The totals table never carries a failing mark.
    placeTable(
        pages,
        fittedTable(
            pages, planTotalsTable(plan), [](std::size_t, std::size_t) { return false; }, small),
        small);
}

}  // namespace

// The horizon and all three lengths print as whole numbers, after the plan's start day.
std::string planSettingsText(const runs::GrindingPlan& plan) {
    const runs::PlanSettings& s = plan.settings;
    return assessment::dateOfDay(s.today) + " 起 " + core::fixedText(s.horizonDays, 0) +
           " 天内预计超限；间隔小于 " + core::fixedText(s.joinGapM, 0) + " m 合为一项，作业至少 " +
           core::fixedText(s.shortestJobM, 0) + " m";
}

std::optional<std::string> planWorkbook(const runs::GrindingPlan& plan) {
    platform::XlsxTableSheet jobs{"打磨计划", planTable(plan), {0}, failingStates(plan)};
    // The settings line is inserted above the table as a new first row. This moves the table
    // header to row 1, makes both rows headers, and moves each failing cell down one row.
    jobs.rows.insert(jobs.rows.begin(), {planSettingsText(plan)});
    jobs.headerRows = {0, 1};
    for (auto& cell : jobs.failing) {
        ++cell.first;
    }
    const platform::XlsxTableSheet totals{"线路合计", planTotalsTable(plan), {0}, {}};
    return platform::tablesWorkbook({jobs, totals});
}

// The plan goes on landscape pages, titled and named with its plan day.
bool writePlanPdf(const runs::GrindingPlan& plan, const std::string& path, std::string& error) {
    const QString name = core::uiText("打磨计划 ") +
                         QString::fromStdString(assessment::dateOfDay(plan.settings.today));
    return writePdfPages(
        name, name, [&](ReportPages& pages) { compose(pages, plan); }, path, error,
        QPageLayout::Landscape);
}

}  // namespace sundrel::report
