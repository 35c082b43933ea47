// Polls until a condition holds, within a bound: the live tests wait on real-time threads.
#pragma once

#include <chrono>
#include <thread>

namespace tovik::test {

using Clock = std::chrono::steady_clock;

inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// True if the condition held before the bound passed.
template <typename Condition>
bool waitFor(Condition condition, double boundSeconds) {
    const auto start = Clock::now();
    while (!condition()) {
        if (secondsSince(start) > boundSeconds) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace tovik::test
