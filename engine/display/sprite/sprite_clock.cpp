// The sprite clock: a weak list of playing sprites, advanced once per frame in creation order.
#include "engine/display/sprite/sprite_clock.hpp"

#include <algorithm>

#include "engine/display/sprite/sprite.hpp"

namespace engine {

SpriteClock& SpriteClock::instance() {
    static SpriteClock clock;
    return clock;
}

SpriteClock::SpriteClock() {
    FrameHooks::instance().add(FramePhase::Transitions, [this](double ms) { tick(ms); });
}

void SpriteClock::watch(const std::shared_ptr<Sprite>& sprite) {
    for (const auto& w : sprites_)
        if (w.lock() == sprite) return;
    sprites_.push_back(sprite);
}

void SpriteClock::tick(double frameMs) {
    // A copy: listeners may start other sprites, which join from the next frame.
    std::vector<std::weak_ptr<Sprite>> now = sprites_;
    for (const auto& w : now)
        if (auto s = w.lock()) s->advance(frameMs);
    sprites_.erase(std::remove_if(sprites_.begin(), sprites_.end(),
                                  [](const std::weak_ptr<Sprite>& w) {
                                      auto s = w.lock();
                                      return !s || !s->isPlaying() || s->isRemoved();
                                  }),
                   sprites_.end());
}

}  // namespace engine
