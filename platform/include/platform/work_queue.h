#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sundrel::platform {

// Worker threads that take posted jobs in the order they were posted, at a
// lower priority than the thread that posts (lowerThisThreadsPriority), so
// that the thread of the windows or of the connections comes first on a
// busy core. With one worker, jobs never run beside each other: the
// analysis workspace's engine and library connection need no lock. With
// several, as many run at once (the web view's pages).
class WorkQueue {
public:
    explicit WorkQueue(std::size_t workers = 1);
    // Runs the jobs in hand to their end (a store finishes or rolls back);
    // jobs not yet begun are dropped.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> job);
    // Jobs posted and not yet ended, those in hand included.
    std::size_t pending() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::size_t working_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> workers_;
};

}  // namespace sundrel::platform
