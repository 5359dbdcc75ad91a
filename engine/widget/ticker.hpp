// A per-frame callback at the transitions phase that a widget holds only while it animates.
#pragma once

#include <functional>
#include <utility>

#include "engine/core/frame_hooks.hpp"

namespace engine::widget {

class Ticker {
  public:
    Ticker() = default;
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;
    ~Ticker() { stop(); }

    // `fn` gets the frame's length in ms. Callers capture a weak pointer: the widget may go during the frame.
    void start(std::function<void(double)> fn) {
        stop();
        id_ = FrameHooks::instance().add(FramePhase::Transitions, std::move(fn));
    }
    void stop() {
        if (id_) FrameHooks::instance().remove(id_);
        id_ = 0;
    }
    bool running() const { return id_ != 0; }

  private:
    FrameHooks::Id id_ = 0;
};

}  // namespace engine::widget
