#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace ZEL::Test {

/// Long enough for a sanitized build on a busy machine; a passing test never waits it out.
constexpr std::chrono::seconds kPatience{40};

/// Polls until the condition holds. False when patience runs out.
[[nodiscard]] inline bool WaitUntil(const std::function<bool()>& condition,
                                    std::chrono::milliseconds timeout = kPatience) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace ZEL::Test
