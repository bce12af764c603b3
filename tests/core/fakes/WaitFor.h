#pragma once
// Polls a condition every 2 ms until it holds or the time-out passes.

#include <chrono>
#include <functional>
#include <thread>

namespace jx::test {

inline bool waitFor(const std::function<bool()> &pred, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return pred();
}

} // namespace jx::test
