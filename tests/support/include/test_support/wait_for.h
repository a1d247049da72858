#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace sundrel::testing {

// Polls until the condition holds, as a test waits for a worker or a box;
// false when `limit` passed first.
inline bool waitFor(const std::function<bool()>& condition,
                    std::chrono::seconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace sundrel::testing
