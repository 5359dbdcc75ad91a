// The frame: runs each phase in the fixed order, the engine's own step first, then the registered hooks.
#pragma once

#include <array>
#include <functional>

#include "engine/core/clock.hpp"
#include "engine/core/frame_hooks.hpp"

namespace engine {

class Loop {
  public:
    using Step = std::function<void(double frameMs)>;

    explicit Loop(Clock& clock) : clock_(clock) {}

    // The engine's own work in a phase (input dispatch, timers, transitions, render); runs before the hooks.
    void setStep(FramePhase phase, Step step);

    // One frame of 1/60 s: advances the clock, then runs Input .. Audio. MainQueue is drained at the Async
    // phase.
    void frame();

    // Render runs only when this is on (a window) or for one frame when asked (a headless screenshot).
    void setRendering(bool on) { rendering_ = on; }
    bool rendering() const { return rendering_; }

    Clock& clock() { return clock_; }

  private:
    static constexpr std::size_t kPhases = static_cast<std::size_t>(FramePhase::Audio) + 1;
    Clock& clock_;
    std::array<Step, kPhases> steps_{};
    bool rendering_ = false;
};

}  // namespace engine
