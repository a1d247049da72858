#pragma once

#include <cstddef>
#include <future>
#include <vector>

namespace sundrel::analysis {

// Runs work(i) for every rail i < count at once: the first on the calling
// thread, each other on a thread of its own. Returns once all are done; an
// exception of another rail's work comes out of the call.
template <typename Work>
void forEachRailAtOnce(std::size_t count, const Work& work) {
    std::vector<std::future<void>> others;
    for (std::size_t i = 1; i < count; ++i) {
        others.push_back(std::async(std::launch::async, [&work, i] { work(i); }));
    }
    if (count > 0) {
        work(0);
    }
    for (std::future<void>& other : others) {
        other.get();
    }
}

}  // namespace sundrel::analysis
