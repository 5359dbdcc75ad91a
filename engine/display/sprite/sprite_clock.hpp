// Moves every playing sprite on at the frame's transitions phase.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/frame_hooks.hpp"

namespace engine {

class Sprite;

class SpriteClock {
  public:
    static SpriteClock& instance();
    // Called when a sprite starts playing; it is dropped again once it stops or goes away.
    void watch(const std::shared_ptr<Sprite>& sprite);
    void tick(double frameMs);
    std::size_t watched() const { return sprites_.size(); }

  private:
    SpriteClock();
    std::vector<std::weak_ptr<Sprite>> sprites_;
};

}  // namespace engine
