// SDL events caught as SDL queues them (on whatever thread pushes them) and applied at the frame's input
// phase: the keyboard's text input and the mouse wheel both work this way.
#pragma once

#include <SDL.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/core/frame_hooks.hpp"

namespace engine {

template <class Item>
class SdlEventQueue {
  public:
    // From the event watch: the watch may run on another thread.
    void push(Item item) {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.push_back(std::move(item));
    }
    // What came in since the last call, oldest first.
    std::vector<Item> take() {
        std::vector<Item> now;
        std::lock_guard<std::mutex> lock(mutex_);
        now.swap(pending_);
        return now;
    }
    bool watching() const { return watching_; }
    // Adds `watch` and runs `apply` at each frame's input phase; false (and nothing done) where SDL's video
    // is down, as there is no window to send events.
    bool start(SDL_EventFilter watch, std::function<void(double)> apply) {
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
        SDL_AddEventWatch(watch, nullptr);
        hook_ = FrameHooks::instance().add(FramePhase::Input, std::move(apply));
        watching_ = true;
        return true;
    }
    // Removes `watch` and the frame hook; what was not applied yet is dropped.
    void stop(SDL_EventFilter watch) {
        SDL_DelEventWatch(watch, nullptr);
        FrameHooks::instance().remove(hook_);
        hook_ = 0;
        watching_ = false;
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.clear();
    }

  private:
    std::mutex mutex_;
    std::vector<Item> pending_;
    bool watching_ = false;
    FrameHooks::Id hook_ = 0;
};

}  // namespace engine
