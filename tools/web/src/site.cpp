/*
 * Answers HTTP requests for the web site. Site::answer parses the target, serves the stylesheet,
 * gets the thread's read-only run library and routes to a page handler or an on-demand run report.
 * Refusals and thrown errors become error pages: ParameterError gives 400, PageFailure 503 and any
 * other exception 500. route caches successful page responses under a state made of the library's
 * change stamp and the day, plus a key of the path and query. It reuses the grinding plan through
 * sharedPlan while that state matches. Run reports are made one at a time under reportMutex_ and
 * are not cached.
 */
#include "web/site.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "runs/run_library.h"
#include "web/page_frame.h"
#include "web/request_target.h"
#include "web/run_outputs.h"
#include "web/site_pages.h"

namespace sundrel::web {
namespace {

// Gives each Site its own serial, which keys the thread-local libraries so different sites never
// share a connection.
std::atomic<std::uint64_t> nextSiteSerial{1};

// Each thread's read-only connections, one per site.
thread_local std::map<std::uint64_t, std::unique_ptr<runs::RunLibrary>> threadLibraries;

void logLine(const std::string& text) {
    std::fprintf(stderr, "sundrel-web: %s\n", text.c_str());
}

// "/runs/12/report.pdf": the run and the output; none for another path.
std::optional<std::pair<std::string, RunOutput>> runOutputPath(const std::string& path) {
    // Checks only the prefix and the file name. The run part, e.g. "12" from
    // "/runs/12/report.pdf", is returned as text for idParameter to validate. A deeper path such
    // as "/runs/12/x/report.pdf" leaves "x/report.pdf" as the file name and is refused.
    static const std::string kPrefix = "/runs/";
    if (path.rfind(kPrefix, 0) != 0) {
        return std::nullopt;
    }
    const auto slash = path.find('/', kPrefix.size());
    if (slash == std::string::npos) {
        return std::nullopt;
    }
    const std::string file = path.substr(slash + 1);
    if (file != "report.pdf" && file != "report.xlsx") {
        return std::nullopt;
    }
    return std::pair{path.substr(kPrefix.size(), slash - kPrefix.size()),
                     file == "report.pdf" ? RunOutput::Pdf : RunOutput::Workbook};
}

HttpResponse runOutputResponse(runs::RunLibrary& library, std::int64_t id, RunOutput output) {
    RunOutputResult result = makeRunOutput(library, id, output);
    if (!result.made) {
        logLine("run " + std::to_string(id) + ": " + result.detail);
        // A missing run gives 404 and any other refusal gives 409. The refusal text is shown to
        // the user, while the detail only goes to the log.
        return errorPage(result.noSuchRun ? 404 : 409, result.refusal);
    }
    HttpResponse response;
    const bool pdf = output == RunOutput::Pdf;
    response.contentType =
        pdf ? "application/pdf"
            : "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
    response.body = std::move(result.bytes);
    // The PDF is sent inline and the workbook as an attachment, both named run-<id>.
    response.headers.emplace_back("Content-Disposition",
                                  std::string(pdf ? "inline" : "attachment") + "; filename=\"run-" +
                                      std::to_string(id) + (pdf ? ".pdf\"" : ".xlsx\""));
    return response;
}

}  // namespace

// Returns fractional days since the system clock's epoch, e.g. noon on the epoch's first day is
// 0.5.
double todayDays() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(now).count() / 86400.0;
}

Site::Site(SiteSettings settings) : settings_(std::move(settings)), serial_(nextSiteSerial++) {}

Site::~Site() = default;

// Each thread opens its own connection the first time it serves this site and then keeps it. A
// failed open leaves null in the map, so the thread's next request tries again.
runs::RunLibrary* Site::threadLibrary(std::string& error) {
    std::unique_ptr<runs::RunLibrary>& library = threadLibraries[serial_];
    if (!library) {
        library = runs::RunLibrary::openReadOnly(settings_.location, error);
    }
    return library.get();
}

// Returns the cached plan when the state matches, and otherwise builds a new plan outside the lock
// so other threads are not held up. Two threads that miss at once may both build, and the later
// store wins.
std::shared_ptr<const runs::GrindingPlan> Site::sharedPlan(const std::string& state,
                                                           runs::RunLibrary& library,
                                                           const runs::PlanSettings& settings) {
    {
        const std::lock_guard lock(planMutex_);
        if (plan_ && planState_ == state) {
            return plan_;
        }
    }
    std::string error;
    auto plan = runs::makeGrindingPlan(library, settings, error);
    if (!plan) {
        throw PageFailure(error);
    }
    // Made shared and const so pages still holding an older plan keep it alive after plan_ is
    // replaced.
    auto made = std::make_shared<const runs::GrindingPlan>(std::move(*plan));
    const std::lock_guard lock(planMutex_);
    planState_ = state;
    plan_ = made;
    return made;
}

HttpResponse Site::answer(const HttpRequest& request) {
    TargetRefusal refusal;
    const auto target = parseTarget(request.target, refusal);
    if (!target) {
        return errorPage(refusal.status,
                         refusal.status == 404 ? "没有这个页面。" : "请求的地址无效。");
    }
    // The stylesheet is served before the library is opened, so it loads even when the library
    // cannot be read.
    if (target->path == "/site.css") {
        HttpResponse css;
        css.contentType = "text/css; charset=utf-8";
        css.body = siteCss();
        return css;
    }
    std::string error;
    runs::RunLibrary* library = threadLibrary(error);
    if (library == nullptr) {
        logLine(error);
        return errorPage(503, "运行库暂时无法读取，请稍后再试。");
    }
    try {
        return route(target->path, target->query, *library);
    } catch (const ParameterError& refused) {
        return errorPage(400, refused.what());
    } catch (const PageFailure& failure) {
        logLine(failure.what());
        return errorPage(503, "运行库暂时无法读取，请稍后再试。");
    } catch (const std::exception& failure) {
        logLine(std::string("page failed: ") + failure.what());
        return errorPage(500, "页面生成失败。");
    }
}

HttpResponse Site::route(const std::string& path, const std::map<std::string, std::string>& query,
                         runs::RunLibrary& library) {
    // Uses settings_.today when it is set, which fixes the day; otherwise it uses the clock.
    runs::PlanSettings plan = settings_.plan;
    plan.today = settings_.today.value_or(todayDays());
    using Page = HttpResponse (*)(const PageRequest&);
    static const std::map<std::string, Page> kPages = {
        {"/", overviewPage}, {"/stretch", stretchPage}, {"/runs", runsPage},
        {"/plan", planPage}, {"/plan.csv", planCsv},    {"/plan.xlsx", planXlsx}};
    if (const auto page = kPages.find(path); page != kPages.end()) {
        std::string error;
        const auto stamp = library.changeStamp(error);
        if (!stamp) {
            throw PageFailure(error);
        }
        // The same library state and day give the same page.
        const std::string state = *stamp + "|" + std::to_string(std::floor(plan.today));
        // The plan is built or reused only when a page calls grindingPlan, so pages that never ask
        // for it do not pay for it.
        const PageRequest request{library, plan, query,
                                  [&] { return sharedPlan(state, library, plan); }};
        // Appends the parameters in the map's sorted order, so the same parameters in any URL
        // order share one entry, e.g. "/runs\nline=A\npage=2".
        std::string key = path;
        for (const auto& [name, value] : query) {
            key += "\n" + name + "=" + value;
        }
        if (const auto kept = cache_.find(state, key)) {
            return *kept;
        }
        HttpResponse response = page->second(request);
        // Only 200 responses are kept; every other response is built again on each request.
        if (response.status == 200) {
            cache_.keep(state, key, response);
        }
        return response;
    }
    if (const auto output = runOutputPath(path)) {
        onlyParameters(query, {});
        const std::int64_t id = idParameter(output->first);
        // Report generation is serialised across all threads serving this site.
        const std::lock_guard oneAtATime(reportMutex_);
        return runOutputResponse(library, id, output->second);
    }
    return errorPage(404, "没有这个页面。");
}

}  // namespace sundrel::web
