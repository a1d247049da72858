/*
 * Tests Mailbox. Its put returns true only when it lands in an empty box, which tells the putter
 * that the owner must be woken, and its takeAll hands over every queued item in put order and
 * leaves the box empty. The second test runs that contract from four threads, with a condition
 * variable and a wake counter standing for the owner's wake-up.
 */
#include "platform/mailbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace sundrel::platform {
namespace {

TEST(Mailbox, OnlyThePutIntoAnEmptyBoxWakesTheOwnerWhoTakesAllInOrder) {
    Mailbox<int> box;
    EXPECT_TRUE(box.put(1));
    EXPECT_FALSE(box.put(2));
    EXPECT_FALSE(box.put(3));
    EXPECT_EQ(box.takeAll(), (std::deque<int>{1, 2, 3}));
    EXPECT_TRUE(box.takeAll().empty());
    EXPECT_TRUE(box.put(4)) << "emptied by the owner, the box needs a wake again";
}

// Four threads put while the owner sleeps until woken: every item arrives,
// each thread's in its order, and no item waits in the box unwoken.
TEST(Mailbox, NoItemIsLeftBehindWhileThreadsPutAtOnce) {
    Mailbox<std::pair<int, int>> box;
    std::mutex mutex;
    std::condition_variable woken;
    int wakes = 0;
    std::vector<std::thread> putters;
    constexpr int kThreads = 4;
    constexpr int kEach = 2000;
    for (int t = 0; t < kThreads; ++t) {
        putters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Only a put into an empty box notifies; if items were left without a wake, the
                // 10-second wait below would fail.
                if (box.put({t, i})) {
                    const std::lock_guard lock(mutex);
                    ++wakes;
                    woken.notify_one();
                }
            }
        });
    }
    std::vector<int> next(kThreads, 0);
    int received = 0;
    while (received < kThreads * kEach) {
        {
            std::unique_lock lock(mutex);
            ASSERT_TRUE(woken.wait_for(lock, std::chrono::seconds(10), [&] { return wakes > 0; }))
                << "items put but no wake: " << received << " received";
            --wakes;
        }
        for (const auto& [t, i] : box.takeAll()) {
            // Each thread's own counter must advance 0, 1, 2 and so on, which proves per-thread
            // order.
            EXPECT_EQ(i, next[static_cast<std::size_t>(t)]++);
            ++received;
        }
    }
    for (std::thread& putter : putters) {
        putter.join();
    }
    EXPECT_EQ(received, kThreads * kEach);
}

}  // namespace
}  // namespace sundrel::platform
