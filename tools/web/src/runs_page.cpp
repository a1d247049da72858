/*
 * Renders the paged list of runs for one line, newest first, kRunsPerPage to a page. runsPage
 * validates the line and page parameters, fetches the run summaries for the line and reverses
 * them. It then builds one row per run on the page with runRow, which loads the full run and asks
 * correctionCell for its chainage corrections. Library errors are thrown as PageFailure, and an
 * oversized page number as ParameterError.
 */
#include <algorithm>

#include "analysis/analysis_rules.h"
#include "chainage/run_correction.h"
#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/site_pages.h"

namespace sundrel::web {
namespace {

constexpr std::size_t kRunsPerPage = 50;

// Shows the correction in force, then how many were recorded and inForce->by when set. A dash
// means none was ever recorded, and 已撤销 means the one in force does not correct. Both lookups must
// succeed first, so a library error fails the page even for a run without corrections.
std::string correctionCell(runs::RunLibrary& library, const std::string& identity) {
    std::string error;
    const auto all = library.corrections(identity, error);
    if (!all) {
        throw PageFailure(error);
    }
    const auto inForce = library.correction(identity, error);
    if (!inForce) {
        throw PageFailure(error);
    }
    if (all->empty()) {
        return "—";
    }
    std::string cell = inForce->corrects() ? chainage::correctionSummary(*inForce) : "已撤销";
    cell += "（" + std::to_string(all->size()) + " 次";
    if (!inForce->by.empty()) {
        cell += "，" + inForce->by;
    }
    // The whole cell is escaped once at the end, the summary and inForce->by included.
    return htmlEscaped(cell + "）");
}

std::string runRow(runs::RunLibrary& library, const runs::RunLibrary::RunSummary& summary) {
    std::string error;
    // Each row loads its run again, so a full page makes one load per row.
    const auto run = library.load(summary.id, false, &error);
    if (!run) {
        // A listed run that no longer loads fails the whole page; when load gives no error text,
        // it is reported as "run vanished".
        throw PageFailure(error.empty() ? "run vanished" : error);
    }
    const std::string id = std::to_string(summary.id);
    const std::string crew =
        run->department.empty() ? run->staff : run->department + " " + run->staff;
    // The row id "run-N" is the anchor that stretch pages link to with "#run-N".
    return "<tr id=\"run-" + id + "\"><td>" + id + "</td><td>" +
           htmlEscaped(analysis::startTimeText(run->startTime, 14)) + "</td><td>" +
           htmlEscaped(run->chainage.postText(run->startM) + " — " +
                       run->chainage.postText(run->endM)) +
           "</td><td>" + (run->forward ? "前进" : "后退") + "</td><td>" + htmlEscaped(crew) +
           "</td><td>" + correctionCell(library, summary.identity) +
           "</td><td class=\"downloads\"><a href=\"/runs/" + id +
           "/report.pdf\">PDF 报告</a><a href=\"/runs/" + id +
           "/report.xlsx\">Excel 报表</a></td></tr>\n";
}

// A missing page parameter means page 1. Otherwise the value is parsed by idParameter, and
// anything above 100000 is refused through ParameterError.
std::size_t pageParameter(const Query& query) {
    const auto found = query.find("page");
    if (found == query.end()) {
        return 1;
    }
    const std::int64_t page = idParameter(found->second);
    if (page > 100000) {
        throw ParameterError("页码过大");
    }
    return static_cast<std::size_t>(page);
}

}  // namespace

HttpResponse runsPage(const PageRequest& request) {
    onlyParameters(request.query, {"line", "page"});
    const auto lines = lineExtents(request.library);
    const std::string line = lineParameter(request.query, "line", lineNames(lines));
    const std::size_t page = pageParameter(request.query);
    std::string error;
    std::vector<runs::RunLibrary::RunSummary> all = request.library.runs(line, &error);
    if (!error.empty()) {
        throw PageFailure(error);
    }
    // Reversed so the newest runs come first, as the page note says.
    std::reverse(all.begin(), all.end());  // the newest first
    // Gives the page count rounded up and never below 1. For example, 101 runs give (101 + 49) /
    // 50 = 3 pages, and 0 runs give 1 page.
    const std::size_t pages =
        std::max<std::size_t>(1, (all.size() + kRunsPerPage - 1) / kRunsPerPage);
    // A page past the end is clamped to all.size() and shows an empty table. For example, page 4
    // of 101 runs starts at min(101, 150) = 101.
    const std::size_t first = std::min(all.size(), (page - 1) * kRunsPerPage);
    const std::size_t last = std::min(all.size(), first + kRunsPerPage);
    std::string rows;
    for (std::size_t i = first; i < last; ++i) {
        rows += runRow(request.library, all[i]);
    }
    std::string body = "<h1>运行 · " + htmlEscaped(line) + "</h1>\n<p class=\"note\">共 " +
                       std::to_string(all.size()) +
                       " 次运行，最新的在前。报告在点击时由记录文件生成。</p>\n"
                       "<div class=\"scroll\"><table class=\"runs\"><thead><tr><th>编号</th>"
                       "<th>测量时间</th><th>里程范围</th><th>方向</th><th>作业人员</th>"
                       "<th>里程校正</th><th>报告</th></tr></thead><tbody>\n" +
                       rows + "</tbody></table></div>\n";
    if (pages > 1) {
        body += "<p class=\"tabs\">";
        for (std::size_t p = 1; p <= pages; ++p) {
            // The line name is URL-encoded for the link, and the '&' is written as &amp; inside
            // the attribute.
            body += "<a href=\"/runs?line=" + urlEncoded(line) + "&amp;page=" + std::to_string(p) +
                    "\"" + (p == page ? " class=\"active\"" : "") + ">" + std::to_string(p) +
                    "</a>";
        }
        body += "</p>\n";
    }
    HttpResponse response;
    response.body = pageHtml("运行 " + line, "", body);
    return response;
}

}  // namespace sundrel::web
