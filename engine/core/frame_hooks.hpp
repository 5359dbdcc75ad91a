// Lets engine concerns (physics, audio, network) run at their fixed point of the frame without the loop
// knowing them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// The fixed order of one frame; the loop runs each phase's hooks in registration order.
enum class FramePhase {
    Input,        // 1. touch, tap, key, accelerometer, system, resize
    Timers,       // 2. due timers
    Async,        // 3. completed async work (MainQueue is drained here, before these hooks)
    EnterFrame,   // 4. enterFrame listeners
    Transitions,  // 5. transitions and sprite animation
    Physics,      // 6. physics step, collision events, deferred body changes
    Sync,         // 7a. dynamic bodies move their display objects
    Render,       // 7b. drawing (skipped headless unless a screenshot is asked)
    Audio,        //     after the frame: channel bookkeeping and completion callbacks
};

class FrameHooks {
  public:
    using Hook = std::function<void(double frameMs)>;
    using Id = std::uint64_t;

    Id add(FramePhase phase, Hook hook) {
        Id id = ++nextId_;
        hooks_.push_back({id, phase, std::move(hook), true});
        return id;
    }

    // Safe from inside a hook: the entry is only marked and swept after the run.
    void remove(Id id) {
        for (auto& h : hooks_)
            if (h.id == id) h.alive = false;
    }

    void run(FramePhase phase, double frameMs) {
        ++depth_;
        for (std::size_t i = 0; i < hooks_.size(); ++i) {
            if (hooks_[i].phase != phase || !hooks_[i].alive) continue;
            Hook fn = hooks_[i].fn;  // a copy: the vector may grow while it runs
            fn(frameMs);
        }
        if (--depth_ == 0)
            hooks_.erase(
                std::remove_if(hooks_.begin(), hooks_.end(), [](const Entry& e) { return !e.alive; }),
                hooks_.end());
    }

    static FrameHooks& instance() {
        static FrameHooks hooks;
        return hooks;
    }

  private:
    struct Entry {
        Id id;
        FramePhase phase;
        Hook fn;
        bool alive;
    };
    std::vector<Entry> hooks_;
    Id nextId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
