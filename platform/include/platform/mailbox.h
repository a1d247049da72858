#pragma once

#include <deque>
#include <mutex>
#include <utility>

namespace sundrel::platform {

// Items handed from worker threads to the one thread that owns the box,
// under a lock of ours (the thread checker sees it, where it cannot see the
// locks of an uninstrumented event queue). The putter wakes the owner when
// put() says the box was empty; the owner takes everything at once, in the
// order put.
template <class T>
class Mailbox {
public:
    // True when the box was empty: the owner must be woken to take it.
    bool put(T item) {
        const std::lock_guard lock(mutex_);
        items_.push_back(std::move(item));
        return items_.size() == 1;
    }

    std::deque<T> takeAll() {
        std::deque<T> taken;
        const std::lock_guard lock(mutex_);
        taken.swap(items_);
        return taken;
    }

private:
    std::mutex mutex_;
    std::deque<T> items_;
};

}  // namespace sundrel::platform
