// The client answers through the main loop's queue: the tests run it until the answer is in.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "engine/core/main_queue.hpp"

namespace nubixtest {

// False when `done` is still false after 20 s.
inline bool drainUntil(const std::function<bool()>& done) {
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        engine::MainQueue::instance().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace nubixtest
