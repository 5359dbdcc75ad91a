// The analog stick of zero gravity: a thumb disc dragged inside a ring reports a direction (degrees
// clockwise from straight up) and a deflection 0-1, springs back when let go, and turns and pushes a body
// by the race's view rules.
#pragma once

#include <memory>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/physics/body.hpp"
#include "engine/time/timer.hpp"
#include "race/race_state.hpp"

namespace qv::race {

// The diamond vector: an angle turned piecewise-linearly into (x, y) with |x| + |y| = 90 k; 0 points up,
// 90 right, 180 down, 270 left. Angles outside 0-360 are folded in first.
engine::Vec2 diamond(double degrees, double k);
// Folds any angle into 0-360 (360 stays 360, -360 gives 0).
double foldDegrees(double degrees);

struct StickParams {
    double x = 0, y = 0;
    double thumbSize = 40, borderSize = 80;
    double snapBackSpeed = 0.7;
    double R = 1, G = 1, B = 1;
};

// The views `boost` reads from the race.
struct StickView {
    RaceActivity gameIsActive = RaceActivity::Held;
    bool mirror = false, invert = false, rotationLevel = false;
    double rotation = 0;  // the view's rotation on rotation levels
};

class ThumbDial {
  public:
    static std::shared_ptr<ThumbDial> create(engine::Group* parent, const StickParams& p);
    ~ThumbDial();

    void remove();  // cancels the snap-back, drops the disc and ring
    double getPercent() const { return percent_; }
    int getAngle() const;  // the ceiling of the angle
    double angle() const { return angle_; }
    double distance() const { return distance_; }
    engine::Group* group() const { return group_.get(); }
    engine::GroupPtr groupPtr() const { return group_; }
    engine::Circle* thumb() const { return thumb_.get(); }

    // Turns and pushes `body`: with `active`, the aim comes from the stick (displaced) or the body's own
    // rotation (at rest); the force goes on only while the race runs (gameIsActive 1). `arrow` may be null.
    void boost(engine::physics::Body* body, double fx, double fy, bool active, double power,
               engine::DisplayObject* arrow, const StickView& view) const;

    // The drag rules, also for tests: points are content coordinates.
    void press(double x, double y, int finger);
    void move(double x, double y);
    void release();
    void snapStep();

  private:
    ThumbDial() = default;
    void aimFrom(double dx, double dy);

    engine::GroupPtr group_;
    std::shared_ptr<engine::Circle> border_, thumb_;
    double maxDist_ = 80, snapBack_ = 0.7;
    double distance_ = 0, angle_ = 0, percent_ = 0;
    double x0_ = 0, y0_ = 0;
    bool isFocus_ = false;
    int focusFinger_ = 0;
    engine::TimerHandle timer_;
    std::weak_ptr<ThumbDial> self_;
};

}  // namespace qv::race
