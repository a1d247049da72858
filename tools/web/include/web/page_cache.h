#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "web/http_response.h"

namespace sundrel::web {

// Pages kept for the library state they were made from (its change stamp
// and the day): a page over 1 000 runs is made once per change of the
// library, not once per request. A new state drops every page of the old.
// Safe to use from any thread.
class PageCache {
public:
    static constexpr std::size_t kMostPages = 256;

    // The page kept for `key` under `state`; null when there is none.
    std::shared_ptr<const HttpResponse> find(const std::string& state, const std::string& key);
    void keep(const std::string& state, const std::string& key, HttpResponse response);

private:
    std::mutex mutex_;
    std::string state_;
    std::map<std::string, std::shared_ptr<const HttpResponse>> pages_;
};

}  // namespace sundrel::web
