#include "jobs/ordered_jobs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <future>
#include <vector>

namespace sundrel::jobs {
namespace {

TEST(PairsOfEqualKeys, JoinsTwoEqualKeysAtATime) {
    struct Case {
        std::vector<std::uintmax_t> keys;
        std::vector<bool> joins;
    };
    const Case cases[] = {
        {{}, {}},
        {{7}, {false}},
        {{7, 7}, {false, true}},
        {{7, 7, 7, 7, 7}, {false, true, false, true, false}},  // one length, many pairs
        {{7, 8, 8, 7}, {false, false, true, false}},
        {{0, 0}, {false, false}},  // a file whose size is unknown pairs with nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(pairsOfEqualKeys(c.keys), c.joins) << c.keys.size() << " keys";
    }
}

// Every result arrives once, in index order, on the calling thread, and the
// two indices of a batch run on one worker.
TEST(RunInOrder, DeliversInOrderAndKeepsBatchesOnOneWorker) {
    const std::vector<std::uintmax_t> keys = {5, 5, 6, 6, 6, 9, 9, 9, 9, 1};
    const std::vector<bool> joins = pairsOfEqualKeys(keys);
    std::vector<std::size_t> workerOf(keys.size(), 99);
    std::vector<std::size_t> delivered;
    runInOrder<std::size_t>(
        keys.size(), 3, [&](std::size_t i) { return joins[i]; },
        [&](std::size_t worker, std::size_t i) {
            workerOf[i] = worker;
            return i * 10;
        },
        [&](std::size_t i, std::size_t& result) {
            EXPECT_EQ(result, i * 10);
            delivered.push_back(i);
        });
    std::vector<std::size_t> expected(keys.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(delivered, expected);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (joins[i]) {
            EXPECT_EQ(workerOf[i], workerOf[i - 1]) << i;
        }
    }
}

// Files of one length are worked on at once: the first pair's work waits
// for the second pair's to begin, which only another worker can do.
TEST(RunInOrder, SpreadsFilesOfOneLengthOverTheWorkers) {
    const std::vector<std::uintmax_t> keys(8, 6'000'000);
    const std::vector<bool> joins = pairsOfEqualKeys(keys);
    std::promise<void> secondPairBegun;
    std::future<void> begun = secondPairBegun.get_future();
    bool together = false;
    runInOrder<int>(
        keys.size(), 2, [&](std::size_t i) { return joins[i]; },
        [&](std::size_t, std::size_t i) {
            if (i == 0) {
                together = begun.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
            } else if (i == 2) {
                secondPairBegun.set_value();
            }
            return 0;
        },
        [](std::size_t, int&) {});
    EXPECT_TRUE(together);
}

}  // namespace
}  // namespace sundrel::jobs
