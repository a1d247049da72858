/*
 * Shows the history of the stretch from the "from" metre mark to 100 further for one of four
 * bands. The page has band tabs, a chart of past measurements with a forecast, and a table of each
 * measured value linked to its run. stretchPage reads the line, from and band parameters, asks
 * sectionHistory for the stretch and has forecastHistory work with the band's limit from the plan
 * settings. It then draws the history through the report library's chart into an SVG.
 */
#include "analysis/analysis_rules.h"
#include "core/number_text.h"
#include "report/assessment_tables.h"
#include "report/history_chart.h"
#include "runs/section_history.h"
#include "web/chart_svg.h"
#include "web/html_text.h"
#include "web/page_frame.h"
#include "web/site_pages.h"
#include "widgets/chart_model.h"

namespace sundrel::web {
namespace {

// Makes one link for each band from 0 to 3 and marks the shown one active. A band whose plan limit
// is not above zero gets the 不评判 label.
std::string bandTabs(const PageRequest& request, const std::string& line, double fromM,
                     std::size_t shown) {
    std::string html = "<div class=\"tabs\">";
    for (std::size_t band = 0; band < 4; ++band) {
        html += "<a href=\"" + stretchLink(line, fromM, band) + "\"" +
                (band == shown ? " class=\"active\"" : "") + ">" + analysis::bandName(band) +
                (request.plan.limitMm[band] > 0 ? "" : "（不评判）") + "</a>";
    }
    return html + "</div>\n";
}

std::string valuesTable(const runs::SectionHistory& history, const runs::HistoryStretch& stretch,
                        const std::string& line) {
    std::string html =
        "<div class=\"scroll\"><table class=\"values\"><thead><tr><th>测量时间</th><th>钢轨</th>"
        "<th>最大窗口值(mm)</th><th>超限比例(%)</th><th>运行</th></tr></thead><tbody>\n";
    for (const runs::HistoryValue& v : stretch.values) {
        // v.run indexes history.runs, so each value links to its run's row on the runs page
        // through "#run-N" and to that run's PDF report.
        const runs::HistoryRun& run = history.runs[v.run];
        const std::string id = std::to_string(run.id);
        // A value without a window share shows 未评判 in place of a number.
        html += "<tr><td>" + htmlEscaped(analysis::startTimeText(run.startTime, 14)) + "</td><td>" +
                report::railName(v.side) + "</td><td>" + core::fixedText(v.peakToPeakMm, 3) +
                "</td><td>" +
                (v.windowSharePercent ? core::fixedText(*v.windowSharePercent, 1) : "未评判") +
                "</td><td><a href=\"/runs?line=" + urlEncoded(line) + "#run-" + id + "\">运行 " +
                id + "</a> · <a href=\"/runs/" + id + "/report.pdf\">PDF</a></td></tr>\n";
    }
    return html + "</tbody></table></div>\n";
}

}  // namespace

HttpResponse stretchPage(const PageRequest& request) {
    onlyParameters(request.query, {"line", "from", "band"});
    const auto lines = lineExtents(request.library);
    const std::string line = lineParameter(request.query, "line", lineNames(lines));
    const double fromM = metresParameter(request.query, "from");
    const std::size_t band = bandParameter(request.query, "band", 0);
    std::string error;
    // Any error from sectionHistory fails the page through PageFailure.
    auto history = runs::sectionHistory(request.library, line, fromM, fromM + 100, band, error);
    if (!history) {
        throw PageFailure(error);
    }
    // Forecasting uses the plan settings' limit for the chosen band.
    runs::forecastHistory(*history, request.plan.limitMm[band]);
    const chainage::ChainageTable& posts = history->chainage;
    const std::string place = posts.postText(fromM) + " — " + posts.postText(fromM + 100);
    std::string body = "<h1>区段 " + htmlEscaped(place) + "</h1>\n<p class=\"note\">" +
                       htmlEscaped(line) + " · <a href=\"/runs?line=" + urlEncoded(line) +
                       "\">该线路的运行</a> · <a href=\"/\">线路总览</a></p>\n" +
                       bandTabs(request, line, fromM, band);
    // Only the first stretch returned is shown. When there is none, the band has no data here and
    // a message replaces the chart and table.
    const runs::HistoryStretch* stretch =
        history->stretches.empty() ? nullptr : &history->stretches.front();
    if (stretch == nullptr) {
        body += "<p class=\"message\">该区段在此波段没有测量数据。</p>\n";
    } else {
        widgets::ChartModel chart;
        // The history chart is built on the model and the stretch drawn into it before chartSvg
        // renders the model at 900 by 420.
        const report::HistoryChart drawn = report::buildHistoryChart(chart);
        report::showHistoryStretch(drawn, *history, stretch);
        const QString title = QString::fromStdString("区段历史趋势 " + place);
        body += "<div class=\"chart\" data-limit-mm=\"" + metresText(history->limitMm) + "\">" +
                chartSvg(chart, QSize(900, 420), title).toStdString() + "</div>\n";
        const QString forecast = report::historyForecastText(*history, *stretch);
        // A limit of zero or below is shown as 无, and the forecast sentence is added only when the
        // forecast text is not empty.
        body += "<p class=\"forecast\">验收限值 " +
                (history->limitMm > 0 ? core::fixedText(history->limitMm, 3) + " mm" : "无") +
                (forecast.isEmpty() ? "" : "；" + htmlEscaped(forecast.toStdString())) + "</p>\n";
        body += valuesTable(*history, *stretch, line);
    }
    HttpResponse response;
    response.body = pageHtml("区段 " + place, "", body);
    return response;
}

}  // namespace sundrel::web
