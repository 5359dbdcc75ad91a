// The emitter clock: a weak list of emitters, advanced once per frame in creation order.
#include "engine/fx/emitter_clock.hpp"

#include <algorithm>

#include "engine/core/frame_hooks.hpp"
#include "engine/fx/emitter.hpp"

namespace engine {

EmitterClock& EmitterClock::instance() {
    static EmitterClock clock;
    return clock;
}

EmitterClock::EmitterClock() {
    FrameHooks::instance().add(FramePhase::Transitions, [this](double ms) { tick(ms); });
}

void EmitterClock::watch(const std::shared_ptr<Emitter>& emitter) {
    emitters_.push_back(emitter);
}

std::uint32_t EmitterClock::nextSeed() {
    emitters_.erase(std::remove_if(emitters_.begin(), emitters_.end(),
                                   [](const std::weak_ptr<Emitter>& w) { return w.expired(); }),
                    emitters_.end());
    if (emitters_.empty()) made_ = 0;
    std::uint32_t seed = 0x9e3779b9u ^ (++made_ * 0x85ebca6bu);
    return seed ? seed : 1;  // xorshift never leaves 0
}

void EmitterClock::tick(double frameMs) {
    // Index loop: an emitter made while ticking (nothing does so today) would only join the end.
    for (std::size_t i = 0; i < emitters_.size(); ++i)
        if (auto e = emitters_[i].lock(); e && !e->isRemoved() && e->state() != Emitter::State::Paused)
            e->advance(frameMs);
    emitters_.erase(std::remove_if(emitters_.begin(), emitters_.end(),
                                   [](const std::weak_ptr<Emitter>& w) {
                                       auto e = w.lock();
                                       return !e || e->isRemoved();
                                   }),
                    emitters_.end());
}

}  // namespace engine
