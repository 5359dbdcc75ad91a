// The fixed frame order.
#include "engine/core/loop.hpp"

#include "engine/core/main_queue.hpp"

namespace engine {

// Holds one step per phase, replaced when set again, and runs the phases in enum order with each
// step before its hooks.
void Loop::setStep(FramePhase phase, Step step) {
    steps_[static_cast<std::size_t>(phase)] = std::move(step);
}

void Loop::frame() {
    // Ticking first gives every phase the same new time.
    clock_.tick();
    const double ms = Clock::kFrameMs;
    auto& hooks = FrameHooks::instance();
    for (std::size_t i = 0; i < kPhases; ++i) {
        auto phase = static_cast<FramePhase>(i);
        // Skips the Render hooks as well as the step.
        if (phase == FramePhase::Render && !rendering_) continue;
        if (phase == FramePhase::Async) MainQueue::instance().drain();
        if (steps_[i]) steps_[i](ms);
        hooks.run(phase, ms);
    }
}

}  // namespace engine
