#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kestova::cli {

// Runs work(worker, i) for i = 0 .. count - 1 on `jobs` threads, each index
// once, and hands each one's output to emit(i, output) on the calling
// thread in index order, as soon as it and every one before it are done:
// the output reads as a run on one thread would, while the work runs at
// once. Consecutive indices for which sameBatch(i) holds go to the worker
// of index i - 1 (files of one length to the engine that prepared for it).
// `jobs` of 1 runs everything on the calling thread.
void runInOrder(std::size_t count, std::size_t jobs,
                const std::function<bool(std::size_t index)>& sameBatch,
                const std::function<std::string(std::size_t worker, std::size_t index)>& work,
                const std::function<void(std::size_t index, const std::string& output)>& emit);

}  // namespace kestova::cli
