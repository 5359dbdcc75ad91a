// Moves every live emitter on at the frame's transitions phase.
#pragma once

#include <memory>
#include <vector>

namespace engine {

class Emitter;

class EmitterClock {
public:
    static EmitterClock& instance();
    // Emitters join when made and drop out once removed or freed.
    void watch(const std::shared_ptr<Emitter>& emitter);
    void tick(double frameMs);
    std::size_t watched() const { return emitters_.size(); }

private:
    EmitterClock();
    std::vector<std::weak_ptr<Emitter>> emitters_;
};

}  // namespace engine
