/*
 * Serves the grinding plan three ways: as an HTML page, as a CSV download and as an Excel workbook
 * download. Each handler first refuses every query parameter by passing onlyParameters an empty
 * list. It then takes the plan from request.grindingPlan() and turns it into tables through the
 * report library's planTable and planTotalsTable. tableHtml is the one HTML table builder, shared
 * by the plan table and the per-line totals.
 */
#include "report/plan_report.h"
#include "report/plan_tables.h"
#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/site_pages.h"

namespace sundrel::web {
namespace {

// Row 0 becomes the header and the rest become the body. For example, a table of three rows yields
// one thead row of th cells and two tbody rows of td cells.
std::string tableHtml(const report::TextTable& table, const char* name) {
    std::string html = std::string("<div class=\"scroll\"><table class=\"") + name + "\">";
    for (std::size_t r = 0; r < table.size(); ++r) {
        html += r == 0 ? "<thead><tr>" : "<tr>";
        for (const std::string& cell : table[r]) {
            // Every cell is escaped before it is inserted, so text from the plan is written as
            // text rather than markup.
            html += (r == 0 ? "<th>" : "<td>") + htmlEscaped(cell) + (r == 0 ? "</th>" : "</td>");
        }
        html += r == 0 ? "</tr></thead><tbody>\n" : "</tr>\n";
    }
    return html + "</tbody></table></div>\n";
}

}  // namespace

HttpResponse planPage(const PageRequest& request) {
    onlyParameters(request.query, {});
    // The shared pointer is held in a local so the plan outlives the reference used while the body
    // is built.
    const auto shared = request.grindingPlan();
    const runs::GrindingPlan& plan = *shared;
    std::string body =
        "<h1>打磨计划</h1>\n<p class=\"note\">当前不合格的区段按严重程度在前，其后为预计在 " +
        metresText(request.plan.horizonDays) +
        " 天内超限的区段（按日期）。</p>\n<p class=\"downloads\"><a href=\"/plan.csv\" "
        "download>下载 CSV</a><a href=\"/plan.xlsx\" download>下载 Excel</a></p>\n<p "
        "class=\"note\">" +
        htmlEscaped(report::planSettingsText(plan)) + "</p>\n";
    // With no jobs, neither the plan table nor the totals table is shown, only a message.
    if (plan.jobs.empty()) {
        body += "<p class=\"message\">没有需要打磨的区段。</p>\n";
    } else {
        body += tableHtml(report::planTable(plan), "plan");
        body += "<h2>各线路合计</h2>\n" + tableHtml(report::planTotalsTable(plan), "totals");
    }
    HttpResponse response;
    response.body = pageHtml("打磨计划", "plan", body);
    return response;
}

HttpResponse planCsv(const PageRequest& request) {
    onlyParameters(request.query, {});
    HttpResponse response;
    response.contentType = "text/csv; charset=utf-8";
    // The CSV holds the same rows as the page's main table, without the per-line totals.
    response.body = report::csvText(report::planTable(*request.grindingPlan()));
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"plan.csv\"");
    return response;
}

HttpResponse planXlsx(const PageRequest& request) {
    onlyParameters(request.query, {});
    const auto bytes = report::planWorkbook(*request.grindingPlan());
    // planWorkbook gives nothing when the workbook cannot be made, and that becomes a 500 page
    // rather than an empty download.
    if (!bytes) {
        return errorPage(500, "打磨计划的工作簿无法生成。");
    }
    HttpResponse response;
    response.contentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    response.body = *bytes;
    response.headers.emplace_back("Content-Disposition", "attachment; filename=\"plan.xlsx\"");
    return response;
}

}  // namespace sundrel::web
