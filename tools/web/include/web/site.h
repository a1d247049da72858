#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "runs/grinding_plan.h"
#include "runs/library_location.h"
#include "web/http_response.h"
#include "web/page_cache.h"
#include "web/request_reader.h"

namespace sundrel::runs {
class RunLibrary;
}

namespace sundrel::web {

// What the web view serves and how it judges: the library and the plan's
// settings (limits, allowed share, horizon; `today` is taken per request).
struct SiteSettings {
    runs::LibraryLocation location;
    runs::PlanSettings plan;
    std::optional<double> today;  // days since 1970-01-01; none: the day of each request
};

// The pages over the run library: routes a request to its page and answers
// it. Safe to call from any number of threads at once: each thread reads
// the library through its own read-only connection (a RunLibrary is used
// from one thread), pages are cached per library state, and run reports
// are made one at a time.
class Site {
public:
    explicit Site(SiteSettings settings);
    ~Site();
    Site(const Site&) = delete;
    Site& operator=(const Site&) = delete;

    HttpResponse answer(const HttpRequest& request);

    const SiteSettings& settings() const { return settings_; }

private:
    HttpResponse route(const std::string& path, const std::map<std::string, std::string>& query,
                       runs::RunLibrary& library);
    // This thread's connection to the library, opened read-only when
    // first asked for; null, with the reason, when it cannot be opened.
    runs::RunLibrary* threadLibrary(std::string& error);
    // The plan of the library in `state`, made when the state is new.
    std::shared_ptr<const runs::GrindingPlan> sharedPlan(const std::string& state,
                                                         runs::RunLibrary& library,
                                                         const runs::PlanSettings& settings);

    SiteSettings settings_;
    std::uint64_t serial_ = 0;  // tells this site's connections from another's
    PageCache cache_;
    std::mutex reportMutex_;  // a run's report is made by one thread at a time
    std::mutex planMutex_;    // guards planState_ and plan_
    std::string planState_;
    std::shared_ptr<const runs::GrindingPlan> plan_;
};

// Days since 1970-01-01 now (UTC).
double todayDays();

}  // namespace sundrel::web
