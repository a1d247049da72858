#include "analysis/workspace/work_queue.h"

#include <utility>

#include "platform/thread_priority.h"

namespace sundrel::analysis {

WorkQueue::WorkQueue() : worker_([this] { run(); }) {}

WorkQueue::~WorkQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    worker_.join();
}

void WorkQueue::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_all();
}

std::size_t WorkQueue::pending() const {
    const std::lock_guard lock(mutex_);
    return jobs_.size() + (working_ ? 1 : 0);
}

void WorkQueue::run() {
    // The window thread comes first when both want a core: the worker (and
    // the threads it starts) analyse beside it without freezing it.
    platform::lowerThisThreadsPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        working_ = true;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // Every job says its own failures; one that escapes must not
            // end the program or the queue.
        }
        lock.lock();
        working_ = false;
    }
}

}  // namespace sundrel::analysis
