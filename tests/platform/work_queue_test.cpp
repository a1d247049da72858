/*
 * Tests WorkQueue. By default one worker runs jobs in post order, a count gives that many workers,
 * destruction waits for jobs in hand and drops queued ones, and a job that throws does not stop
 * the queue. Gate holds jobs inside their workers until the test has seen enough of them arrive
 * and opens it. Each wait is capped at ten seconds, so a broken queue fails instead of hanging.
 */
#include "platform/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace sundrel::platform {
namespace {

using namespace std::chrono_literals;

// A gate jobs wait at until the test opens it, or until enough have come.
class Gate {
public:
    // Notifies before waiting so that waitForArrivals sees the arrival; the wait releases the
    // lock, which lets further jobs arrive and open() run.
    void arrive() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, 10s, [this] { return open_; });
    }
    bool waitForArrivals(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return arrived_ >= count; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

TEST(WorkQueue, OneWorkerRunsTheJobsInTheOrderPostedOneAtATime) {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    {
        WorkQueue queue;
        for (int i = 0; i < 50; ++i) {
            queue.post([&, i] {
                mostAtOnce = std::max(mostAtOnce.load(), ++running);
                {
                    const std::lock_guard lock(mutex);
                    order.push_back(i);
                }
                --running;
            });
        }
        // pending() counts jobs in hand as well as queued ones (four while three run, in the next
        // test), so zero means the last job has finished.
        while (queue.pending() > 0) {
            std::this_thread::sleep_for(1ms);
        }
    }
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
    }
    EXPECT_EQ(mostAtOnce.load(), 1);
}

// Three workers hold three jobs at once: a slow job holds one worker, not
// the others.
TEST(WorkQueue, SeveralWorkersRunAsManyJobsAtOnce) {
    Gate gate;
    WorkQueue queue(3);
    for (int i = 0; i < 4; ++i) {
        queue.post([&] { gate.arrive(); });
    }
    EXPECT_TRUE(gate.waitForArrivals(3));
    EXPECT_EQ(queue.pending(), 4u) << "three in hand, one waiting";
    gate.open();
    EXPECT_TRUE(gate.waitForArrivals(4));
}

// Going away waits for the jobs in hand (a store finishes) and drops those
// not begun, with what they hold.
TEST(WorkQueue, GoingAwayFinishesTheJobsInHandAndDropsTheRest) {
    Gate gate;
    std::atomic<int> finished{0};
    auto queue = std::make_unique<WorkQueue>(2);
    for (int i = 0; i < 2; ++i) {
        queue->post([&] {
            gate.arrive();
            ++finished;
        });
    }
    ASSERT_TRUE(gate.waitForArrivals(2));
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    // This job holds the only reference to held, so watched expires only if the queue destroys the
    // job without running it.
    queue->post([&finished, held = std::move(held)] { ++finished; });
    // The gate opens 50 ms later, while reset() is already waiting for the two jobs in hand;
    // finished staying at 2 shows that the third job never ran.
    std::thread opener([&] {
        std::this_thread::sleep_for(50ms);
        gate.open();
    });
    queue.reset();
    opener.join();
    EXPECT_EQ(finished.load(), 2);
    EXPECT_TRUE(watched.expired()) << "the dropped job let go of what it held";
}

TEST(WorkQueue, AJobThatThrowsEndsNeitherTheQueueNorItsCount) {
    std::atomic<int> ran{0};
    WorkQueue queue;
    queue.post([] { throw std::runtime_error("no"); });
    queue.post([&] { ++ran; });
    for (int i = 0; i < 10000 && queue.pending() > 0; ++i) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(queue.pending(), 0u);
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace sundrel::platform
