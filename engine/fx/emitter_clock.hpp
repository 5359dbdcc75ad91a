// Moves every live emitter on at the frame's transitions phase.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Emitter;

class EmitterClock {
  public:
    static EmitterClock& instance();
    // Emitters join when made and drop out once removed or freed.
    void watch(const std::shared_ptr<Emitter>& emitter);
    // The random seed of a new emitter. The count starts over whenever no emitter is alive, so a scene
    // played again (or a test run again) gets the same particles.
    std::uint32_t nextSeed();
    void tick(double frameMs);
    std::size_t watched() const { return emitters_.size(); }

  private:
    EmitterClock();
    std::vector<std::weak_ptr<Emitter>> emitters_;
    std::uint32_t made_ = 0;
};

}  // namespace engine
