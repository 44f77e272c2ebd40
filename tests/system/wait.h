#pragma once
// Waiting for a condition with a time limit: the journeys wait for a window, a row or a file, never for a time.

#include <chrono>
#include <thread>

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(50);

template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
}
