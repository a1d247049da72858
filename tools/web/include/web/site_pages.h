#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runs/grinding_plan.h"
#include "runs/run_library.h"
#include "web/http_response.h"
#include "web/page_parameters.h"

namespace sundrel::web {

// What a page is made from: this thread's library, the plan's settings
// with today's day, and the request's parameters. A page throws
// ParameterError for a parameter it refuses (answered with 400) and
// PageFailure when the library cannot be read (503).
struct PageRequest {
    runs::RunLibrary& library;
    const runs::PlanSettings& plan;
    const Query& query;
    // The grinding plan of the library as it is, made once per library
    // state for the plan's page and its CSV alike.
    std::function<std::shared_ptr<const runs::GrindingPlan>()> grindingPlan;
};

class PageFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;  // the reason, for the log only
};

// Each line's km range over its runs (line metres, low to high), by name.
std::map<std::string, std::pair<double, double>> lineExtents(runs::RunLibrary& library);
std::vector<std::string> lineNames(const std::map<std::string, std::pair<double, double>>& lines);

HttpResponse overviewPage(const PageRequest& request);  // /
HttpResponse stretchPage(const PageRequest& request);   // /stretch?line=&from=&band=
HttpResponse runsPage(const PageRequest& request);      // /runs?line=&page=
HttpResponse planPage(const PageRequest& request);      // /plan
HttpResponse planCsv(const PageRequest& request);       // /plan.csv
HttpResponse planXlsx(const PageRequest& request);      // /plan.xlsx

// "/stretch?line=..&from=..&band=..": the link to a stretch's page.
std::string stretchLink(const std::string& line, double fromM, std::size_t band);
// A position as the links carry it: metres with at most 3 decimals.
std::string metresText(double metres);

}  // namespace sundrel::web
