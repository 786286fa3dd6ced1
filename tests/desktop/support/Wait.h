#pragma once
// Waiting on a real desktop: always for a condition, never for a time. The
// deadline only bounds a wait that would otherwise hang; it is generous
// because the machine running the tests is shared and often loaded, so a
// test must never depend on how quickly something happens.
#include <chrono>
#include <functional>
#include <thread>

namespace Desktop {

// How long any single wait may take before the test gives up on it.
inline constexpr std::chrono::seconds kDeadline{90};

// Checks `done` until it holds (true) or the deadline has passed (false). The
// checks start close together and spread out, so a quick answer is seen
// quickly and a slow one costs little.
inline bool WaitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds deadline = kDeadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    auto pause = std::chrono::milliseconds(5);
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return done();
        std::this_thread::sleep_for(pause);
        if (pause < std::chrono::milliseconds(100)) pause *= 2;
    }
}

} // namespace Desktop
