/*
 * Splits the indices into runs of consecutive indices joined by sameBatch and lets `jobs` threads
 * pull whole runs from a shared atomic counter. Each thread stores its strings in a mutex-guarded
 * vector of optionals. The calling thread waits on each slot in index order, empties it and emits
 * it.
 */
#include "file_jobs.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestova::cli {

void runInOrder(std::size_t count, std::size_t jobs,
                const std::function<bool(std::size_t index)>& sameBatch,
                const std::function<std::string(std::size_t worker, std::size_t index)>& work,
                const std::function<void(std::size_t index, const std::string& output)>& emit) {
    // The upper bound is at least 1, so clamp never gets hi below lo: count 3 with jobs 8 gives 3
    // threads, and count 0 gives 1.
    jobs = std::clamp<std::size_t>(jobs, 1, std::max<std::size_t>(count, 1));
    if (jobs == 1) {
        for (std::size_t i = 0; i < count; ++i) {
            emit(i, work(0, i));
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
    // With sameBatch true only at 2 and count 4, the starts are 0, 1, 3 and then the sentinel 4,
    // giving 3 batches: [0], [1, 2] and [3].
    const std::size_t batches = batchStarts.size() - 1;
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable doneOne;
    std::vector<std::optional<std::string>> outputs(count);
    std::vector<std::jthread> workers;
    for (std::size_t w = 0; w < jobs; ++w) {
        workers.emplace_back([&, w] {
            for (std::size_t b = next++; b < batches; b = next++) {
                for (std::size_t i = batchStarts[b]; i < batchStarts[b + 1]; ++i) {
                    std::string output = work(w, i);
                    // Storing and notifying under the lock means the waiter's predicate check
                    // cannot miss a wakeup.
                    const std::lock_guard lock(mutex);
                    outputs[i] = std::move(output);
                    doneOne.notify_one();
                }
            }
        });
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::string output;
        {
            std::unique_lock lock(mutex);
            doneOne.wait(lock, [&] { return outputs[i].has_value(); });
            output = std::move(*outputs[i]);
            outputs[i].reset();
        }
        emit(i, output);
    }
}

}  // namespace kestova::cli
