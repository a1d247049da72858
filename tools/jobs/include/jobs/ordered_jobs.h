#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace sundrel::jobs {

// A sameBatch for runInOrder that puts two consecutive indices with equal
// nonzero keys together (the rails of a pair, of one length), never more:
// a survey of files that all have one length still spreads over every
// worker. true at i when index i joins the batch of index i - 1.
inline std::vector<bool> pairsOfEqualKeys(std::span<const std::uintmax_t> keys) {
    std::vector<bool> joins(keys.size(), false);
    for (std::size_t i = 1; i < keys.size(); ++i) {
        joins[i] = keys[i] != 0 && keys[i] == keys[i - 1] && !joins[i - 1];
    }
    return joins;
}

// Runs work(worker, i) for i = 0 .. count - 1 on `jobs` threads, each index
// once, and hands each result to deliver(i, result) on the calling thread in
// index order, as soon as it and every one before it are done: what the
// tool prints reads as a run on one thread would, while the work runs at
// once. Consecutive indices for which sameBatch(i) holds go to the worker
// of index i - 1 (files of one length to the engine that prepared for it).
// `jobs` of 1 runs everything on the calling thread.
template <typename Result>
void runInOrder(std::size_t count, std::size_t jobs,
                const std::function<bool(std::size_t index)>& sameBatch,
                const std::function<Result(std::size_t worker, std::size_t index)>& work,
                const std::function<void(std::size_t index, Result& result)>& deliver) {
    jobs = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
    if (jobs == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result result = work(0, i);
            deliver(i, result);
        }
        return;
    }
    std::vector<std::size_t> batchStarts;
    for (std::size_t i = 0; i < count; ++i) {
        if (i == 0 || !sameBatch(i)) {
            batchStarts.push_back(i);
        }
    }
    batchStarts.push_back(count);
    const std::size_t batches = batchStarts.size() - 1;

    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable doneOne;
    std::vector<std::optional<Result>> results(count);
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < jobs; ++w) {
        workers.emplace_back([&, w] {
            for (std::size_t b = next++; b < batches; b = next++) {
                for (std::size_t i = batchStarts[b]; i < batchStarts[b + 1]; ++i) {
                    Result result = work(w, i);
                    const std::lock_guard lock(mutex);
                    results[i].emplace(std::move(result));
                    doneOne.notify_one();
                }
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::optional<Result> result;
        {
            std::unique_lock lock(mutex);
            doneOne.wait(lock, [&] { return results[i].has_value(); });
            result.swap(results[i]);
        }
        deliver(i, *result);
    }
}

}  // namespace sundrel::jobs
