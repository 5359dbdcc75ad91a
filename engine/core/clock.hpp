// The virtual clock: time moves only when the loop runs a frame, so the same inputs give the same frames.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
  public:
    static constexpr double kFramesPerSecond = 60.0;
    static constexpr double kFrameMs = 1000.0 / kFramesPerSecond;

    // Milliseconds since the engine started (the game's "system time"); constant within one frame.
    double nowMs() const { return static_cast<double>(frame_) * kFrameMs; }
    std::uint64_t frameCount() const { return frame_; }

    // Wall-clock seconds since the epoch as the game sees it ("os time"): a base fixed at start plus virtual
    // time.
    double osTime() const { return osBase_ + nowMs() / 1000.0; }
    void setOsTimeBase(double secondsSinceEpoch) { osBase_ = secondsSinceEpoch - nowMs() / 1000.0; }

    void tick() { ++frame_; }

  private:
    std::uint64_t frame_ = 0;
    double osBase_ = 0;
};

}  // namespace engine
