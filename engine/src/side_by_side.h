#pragma once

#include <exception>
#include <thread>
#include <utility>

namespace kestova {

// Runs `first` on a thread of its own and `second` on the caller's, and
// returns when both are done: two independent halves of a stage on two
// cores. What either throws is thrown here, after both have ended, so that
// no failure on the second thread ends the host's process.
template <typename First, typename Second>
void sideBySide(First&& first, Second&& second) {
    std::exception_ptr firstFailure;
    std::thread other([&] {
        try {
            first();
        } catch (...) {
            firstFailure = std::current_exception();
        }
    });
    try {
        second();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (firstFailure) {
        std::rethrow_exception(firstFailure);
    }
}

}  // namespace kestova
