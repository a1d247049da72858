#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sundrel::analysis {

// One worker thread that runs jobs one after another, in the order they
// were posted: the analysis workspace's long work (the engine, the
// judgement, the store) never runs beside itself, so the engine and the
// library connection it keeps need no lock.
class WorkQueue {
public:
    WorkQueue();
    // Runs the job in hand to its end (a store finishes or rolls back);
    // jobs not yet begun are dropped.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> job);
    // Jobs posted and not yet ended, the one in hand included.
    std::size_t pending() const;

private:
    void run();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool working_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace sundrel::analysis
