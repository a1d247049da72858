#include "side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace kestova {
namespace {

// Both halves run, on two threads, and whichever fails, the failure reaches
// the caller after both have ended instead of ending the process.
TEST(SideBySide, BothHalvesRunAndAFailureOfEitherReachesTheCaller) {
    std::atomic<std::thread::id> firstOn;
    std::atomic<int> done{0};
    sideBySide(
        [&] {
            firstOn = std::this_thread::get_id();
            ++done;
        },
        [&] { ++done; });
    EXPECT_EQ(done, 2);
    EXPECT_NE(firstOn.load(), std::this_thread::get_id());

    for (const bool firstFails : {true, false}) {
        std::atomic<int> finished{0};
        const auto fail = [] { throw std::runtime_error("no memory"); };
        const auto work = [&] { ++finished; };
        if (firstFails) {
            EXPECT_THROW(sideBySide(fail, work), std::runtime_error);
        } else {
            EXPECT_THROW(sideBySide(work, fail), std::runtime_error);
        }
        EXPECT_EQ(finished, 1) << "the other half ran to its end";
    }
}

}  // namespace
}  // namespace kestova
