/*
 * Keeps made pages for reuse under one mutex, keyed by page and tagged with a state text, so that
 * a change of state drops every page made before it.
 */
#include "web/page_cache.h"

namespace sundrel::web {

// A state other than the kept one misses without clearing; only keep replaces the state.
std::shared_ptr<const HttpResponse> PageCache::find(const std::string& state,
                                                    const std::string& key) {
    const std::lock_guard lock(mutex_);
    if (state != state_) {
        return nullptr;
    }
    const auto found = pages_.find(key);
    return found == pages_.end() ? nullptr : found->second;
}

void PageCache::keep(const std::string& state, const std::string& key, HttpResponse response) {
    const std::lock_guard lock(mutex_);
    if (state != state_) {
        state_ = state;
        pages_.clear();
    }
    // When full, one entry (the container's first) is removed to make room, not necessarily the
    // oldest.
    if (pages_.size() >= kMostPages) {
        pages_.erase(pages_.begin());
    }
    // Pages are shared as const, so a page found by one worker stays valid even if a later keep
    // removes it.
    pages_[key] = std::make_shared<const HttpResponse>(std::move(response));
}

}  // namespace sundrel::web
