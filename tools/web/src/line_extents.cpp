/*
 * Reads each line's extent from the run library and formats the positions and stretch links the
 * pages share.
 */
#include <algorithm>
#include <cstdio>

#include "web/html_text.h"
#include "web/site_pages.h"

namespace sundrel::web {

std::map<std::string, std::pair<double, double>> lineExtents(runs::RunLibrary& library) {
    std::string error;
    const std::vector<runs::RunLibrary::RunSummary> runs = library.runs({}, &error);
    // Failure is known only by a non-empty error text, which becomes a PageFailure.
    if (!error.empty()) {
        throw PageFailure(error);
    }
    std::map<std::string, std::pair<double, double>> extents;
    for (const runs::RunLibrary::RunSummary& run : runs) {
        const double low = std::min(run.startM, run.endM);
        const double high = std::max(run.startM, run.endM);
        auto [at, added] = extents.emplace(run.line, std::pair{low, high});
        if (!added) {
            at->second.first = std::min(at->second.first, low);
            at->second.second = std::max(at->second.second, high);
        }
    }
    return extents;
}

// Names come in the map's key order, so sorted.
std::vector<std::string> lineNames(const std::map<std::string, std::pair<double, double>>& lines) {
    std::vector<std::string> names;
    for (const auto& [name, extent] : lines) {
        names.push_back(name);
    }
    return names;
}

// Three decimals with trailing zeros and a trailing point removed, e.g. 1250.500 becomes "1250.5",
// 100.000 becomes "100", and -0.000 becomes "-0" and then "0".
std::string metresText(double metres) {
    char text[40];
    std::snprintf(text, sizeof text, "%.3f", metres);
    std::string shown(text);
    while (shown.back() == '0') {
        shown.pop_back();
    }
    if (shown.back() == '.') {
        shown.pop_back();
    }
    return shown == "-0" ? "0" : shown;
}

std::string stretchLink(const std::string& line, double fromM, std::size_t band) {
    // The separators are written as "&amp;" because the link goes into an HTML href attribute; the
    // line name is URL-encoded.
    return "/stretch?line=" + urlEncoded(line) + "&amp;from=" + metresText(fromM) +
           "&amp;band=" + std::to_string(band);
}

}  // namespace sundrel::web
