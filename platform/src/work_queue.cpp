#include "platform/work_queue.h"

#include <algorithm>
#include <utility>

#include "platform/thread_priority.h"

namespace sundrel::platform {

WorkQueue::WorkQueue(std::size_t workers) {
    workers = std::max<std::size_t>(workers, 1);
    workers_.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        workers_.emplace_back([this] { run(); });
    }
}

WorkQueue::~WorkQueue() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    for (std::thread& worker : workers_) {
        worker.join();
    }
}

void WorkQueue::post(std::function<void()> job) {
    {
        const std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

std::size_t WorkQueue::pending() const {
    const std::lock_guard lock(mutex_);
    return jobs_.size() + working_;
}

void WorkQueue::run() {
    lowerThisThreadsPriority();
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        ++working_;
        lock.unlock();
        try {
            job();
        } catch (...) {
            // Every job says its own failures; one that escapes must not
            // end the program or the queue.
        }
        job = nullptr;  // what it holds goes before the job counts as ended
        lock.lock();
        --working_;
    }
}

}  // namespace sundrel::platform
