/*
 * Builds the 线路总览 page: for each line in the library, one coloured strip per rail and judged band,
 * each cell linking to its stretch's page, then a kilometre scale under the strips. Each band's
 * history is forecast against its limit before statusStrip judges the cells, and the legend's
 * classes are the ones the cells carry.
 */
#include <cmath>

#include "analysis/analysis_rules.h"
#include "report/assessment_tables.h"
#include "runs/section_history.h"
#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/site_pages.h"
#include "web/stretch_status.h"

namespace sundrel::web {
namespace {

// Strips are drawn left rail first, then right.
constexpr recording::RailSide kRails[] = {recording::RailSide::Left, recording::RailSide::Right};

std::string legendHtml() {
    std::string html = "<div class=\"legend\">";
    for (const StretchStatus status : {StretchStatus::Passes, StretchStatus::Fails,
                                       StretchStatus::DueSoon, StretchStatus::NoData}) {
        html += std::string("<span class=\"") + statusClass(status) + "\">" + statusText(status) +
                "</span>";
    }
    return html + "</div>\n";
}

// The line's km posts under its strips, placed along fromM..toM.
std::string scaleHtml(const chainage::ChainageTable& posts, double fromM, double toM) {
    std::string html = "<div class=\"scale\" aria-hidden=\"true\">";
    const int first = posts.postAt(fromM).km;
    const int last = posts.postAt(toM).km;
    // Aims at about ten marks, e.g. km 3 to km 27 gives step (24 / 10) + 1 = 3, marking km 3, 6, 9
    // and so on.
    const int step = std::max(1, (last - first) / 10 + 1);
    for (int km = first; km <= last + 1; km += step) {
        const double at = posts.lineMetres({km, 0});
        // Posts outside fromM..toM are skipped, with a micrometre of slack for rounding.
        if (at < fromM - 1e-6 || at > toM + 1e-6) {
            continue;
        }
        // The offset is a percentage of the strip's length, matching the strip, which stretches
        // with the page.
        const double percent = 100 * (at - fromM) / (toM - fromM);
        html += "<span style=\"left:" + metresText(percent) + "%\">" +
                htmlEscaped(posts.postText(at).substr(0, posts.postText(at).find('+'))) + "</span>";
    }
    return html + "</div>\n";
}

std::string stripHtml(const std::string& line, std::size_t band, recording::RailSide side,
                      const std::vector<StatusCell>& cells, const chainage::ChainageTable& posts) {
    // The data-rail and data-band attributes name the strip for the page's script and styles.
    std::string html = "<div class=\"row\"><span class=\"label\">" +
                       std::string(report::railName(side)) + " " + analysis::bandName(band) +
                       "</span><div class=\"strip\" data-rail=\"" +
                       (side == recording::RailSide::Left ? "left" : "right") + "\" data-band=\"" +
                       std::to_string(band) + "\">";
    for (const StatusCell& cell : cells) {
        // Each cell is an empty link; its title gives the stretch's two post texts and its status,
        // escaped as attribute text.
        html += std::string("<a class=\"c ") + statusClass(cell.status) + "\" href=\"" +
                stretchLink(line, cell.fromM, band) + "\" title=\"" +
                htmlEscaped(posts.postText(cell.fromM) + "→" + posts.postText(cell.toM) + " " +
                            statusText(cell.status)) +
                "\"></a>";
    }
    return html + "</div></div>\n";
}

std::string lineHtml(const PageRequest& request, const std::string& line, double fromM,
                     double toM) {
    std::string rows;
    chainage::ChainageTable posts;
    // Four bands, 0 to 3, as bandParameter accepts.
    for (std::size_t band = 0; band < 4; ++band) {
        const double limit = request.plan.limitMm[band];
        // Written as !(limit > 0) so a NaN limit is skipped as well as zero or a negative one.
        if (!(limit > 0)) {
            continue;  // a band without a limit is not judged
        }
        std::string error;
        auto history = runs::sectionHistory(request.library, line, fromM, toM, band, error);
        if (!history) {
            throw PageFailure(error);
        }
        // The forecast must run before statusStrip so cells due to fail within the horizon can be
        // told from ones that pass.
        runs::forecastHistory(*history, limit);
        // The chainage of the last judged band is used for the heading and the scale; if no band
        // has a limit, no rows are drawn and a default table is used.
        posts = history->chainage;
        for (const recording::RailSide side : kRails) {
            rows += stripHtml(line, band, side,
                              statusStrip(*history, side, request.plan, fromM, toM), posts);
        }
    }
    return "<section class=\"line\"><h2>" + htmlEscaped(line) + "</h2>\n<p class=\"note\">" +
           htmlEscaped(posts.postText(fromM) + " — " + posts.postText(toM)) +
           " · <a href=\"/runs?line=" + urlEncoded(line) + "\">运行记录</a></p>\n" + rows +
           scaleHtml(posts, fromM, toM) + "</section>\n";
}

}  // namespace

// Takes no query parameters, so any parameter gets a ParameterError; lines appear sorted by name.
HttpResponse overviewPage(const PageRequest& request) {
    onlyParameters(request.query, {});
    const auto lines = lineExtents(request.library);
    std::string body =
        "<h1>线路总览</h1>\n<p class=\"note\">每 100 米区段按最新一次测量的验收判定着色；"
        "预计超限：按增长趋势将在 " +
        metresText(request.plan.horizonDays) + " 天内超限。点击区段查看其历史。</p>\n" +
        legendHtml();
    if (lines.empty()) {
        body += "<p class=\"message\">运行库中还没有运行。</p>\n";
    }
    for (const auto& [line, extent] : lines) {
        body += lineHtml(request, line, extent.first, extent.second);
    }
    HttpResponse response;
    response.body = pageHtml("线路总览", "overview", body);
    return response;
}

}  // namespace sundrel::web
