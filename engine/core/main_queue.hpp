// Hands work finished on worker threads back to the game loop, which runs it at a fixed point of the frame.
#pragma once

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace engine {

class MainQueue {
  public:
    // Safe from any thread.
    void post(std::function<void()> fn) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(fn));
    }

    // Loop thread only. Work posted while draining waits for the next drain, so one frame stays bounded.
    void drain() {
        std::vector<std::function<void()>> ready;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ready.swap(pending_);
        }
        for (auto& fn : ready) fn();
    }

    bool empty() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_.empty();
    }

    // The queue the loop drains; workers post here.
    static MainQueue& instance() {
        static MainQueue q;
        return q;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> pending_;
};

}  // namespace engine
