// The movement of a scrolling view: finger drags with rubber-banding, momentum with friction, bounce-back.
#pragma once

#include <deque>

#include "engine/display/geometry.hpp"

namespace engine::widget {

// Offsets are how far the content is scrolled: 0 shows its start, `max` its end.
struct ScrollAxis {
    bool enabled = true;
    double offset = 0;
    double max = 0;
    double velocity = 0;  // content units per ms, positive towards the end
};

class ScrollMotion {
  public:
    ScrollAxis x, y;
    bool bounce = true;
    double friction = 0.972;  // velocity kept per 1/60 s of momentum
    double maxVelocity = 4;   // content units per ms

    void beginDrag(Vec2 finger, double timeMs);
    void dragTo(Vec2 finger, double timeMs);
    // Lets go: momentum from the last 100 ms of movement.
    void endDrag(double timeMs);
    // One frame of momentum and bounce-back; false once everything has come to rest.
    bool step(double frameMs);
    void stop();
    // Sets both offsets at once, kept inside the limits.
    void jumpTo(double ox, double oy);
    bool atRest() const;
    // A limit hit during momentum since the last call: -1 start, +1 end, 0 none (per axis).
    int takeLimitX();
    int takeLimitY();

  private:
    struct Sample {
        Vec2 p;
        double t;
    };
    void dragAxis(ScrollAxis& a, double start, double delta);
    void stepAxis(ScrollAxis& a, double ms, int& limitHit);
    Vec2 start_{}, startOffset_{};
    std::deque<Sample> samples_;
    int limitX_ = 0, limitY_ = 0;
};

}  // namespace engine::widget
