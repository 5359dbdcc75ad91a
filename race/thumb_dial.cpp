// The analog stick.
#include "race/thumb_dial.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.hpp"
#include "engine/display/stage.hpp"

namespace qv::race {

namespace {
// Turns a drag on the thumb disc into an angle and a deflection, and those into a rotation and a
// force on a body. press takes the touch focus and must come first, since move and release do
// nothing without it. move updates the aim through aimFrom, and release starts a timer that
// repeats snapStep until the disc is back at the centre. boost only reads the resulting aim, so it
// can be called at any point of a drag or snap-back.
constexpr double kPi = 3.14159265358979323846;
double rad(double d) {
    return d * kPi / 180;
}
}  // namespace

// fmod keeps the sign of its input, hence the added turn: -90 becomes 270, and 450 becomes 90.
double foldDegrees(double d) {
    if (d >= 0 && d <= 360) return d;
    const double r = std::fmod(d, 360.0);
    return r < 0 ? r + 360 : r;
}

engine::Vec2 diamond(double t, double k) {
    // A body turned past a full turn is folded into the range the rule is defined on, so the push keeps
    // |x| + |y| = 90 k whatever the count of turns.
    t = foldDegrees(t);
    // With k = 1, 30 degrees gives (30, -60). Neighbouring branches agree where they meet: at 90
    // degrees both give (90, 0), so the push does not jump between quarters.
    if (t <= 90) return {k * t, -k * (90 - t)};
    if (t <= 180) return {k * (180 - t), k * (t - 90)};
    if (t <= 270) return {-k * (t - 180), k * (270 - t)};
    return {-k * (360 - t), -k * (t - 270)};
}

std::shared_ptr<ThumbDial> ThumbDial::create(engine::Group* parent, const StickParams& p) {
    // The constructor is private, so std::make_shared cannot reach it.
    std::shared_ptr<ThumbDial> s(new ThumbDial());
    s->self_ = s;
    s->group_ = engine::display::newGroup(parent);
    s->group_->x = p.x;
    s->group_->y = p.y;
    s->group_->name = "MyStick";
    // The ring's radius is also the divisor in aimFrom, so it must be above zero.
    s->maxDist_ = p.borderSize;
    // Zero or a negative speed falls back to 0.7. The value multiplies the distance at each step,
    // so it must be below 1 for the disc to reach the centre.
    s->snapBack_ = p.snapBackSpeed > 0 ? p.snapBackSpeed : 0.7;
    auto c = [](double v) { return std::clamp(v, 0.0, 1.0); };
    s->border_ = engine::display::newCircle(s->group_.get(), 0, 0, p.borderSize);
    s->border_->strokeWidth = 2;
    s->border_->setFillColor(c(p.R), c(p.G), c(p.B), 0);
    s->border_->setStrokeColor(c(p.R), c(p.G), c(p.B), 0);
    s->thumb_ = engine::display::newCircle(s->group_.get(), 0, 0, p.thumbSize);
    s->thumb_->strokeWidth = 3;
    s->thumb_->setFillColor(c(p.R), c(p.G), c(p.B), 1);
    s->thumb_->setStrokeColor(c(p.R), c(p.G), c(p.B), 1);
    s->thumb_->alpha = 0.2;
    s->thumb_->name = "stickThumb";
    s->thumb_->isHitTestable = true;
    // The dial owns the disc and the disc holds this listener; a strong pointer here would keep
    // the dial alive for good.
    std::weak_ptr<ThumbDial> weak = s;
    s->thumb_->addTouchListener([weak](const engine::TouchEvent& e) {
        auto me = weak.lock();
        if (!me) return true;
        switch (e.phase) {
            case engine::TouchPhase::Began:
                me->press(e.x, e.y, e.id);
                break;
            case engine::TouchPhase::Moved:
                me->move(e.x, e.y);
                break;
            // Any phase other than Began and Moved ends the drag, so a cancelled touch also
            // springs back.
            default:
                me->release();
                break;
        }
        return true;
    });
    return s;
}

ThumbDial::~ThumbDial() {
    if (timer_) engine::timer::cancel(timer_);
}

void ThumbDial::remove() {
    if (timer_) engine::timer::cancel(timer_);
    timer_ = {};
    if (isFocus_ && engine::Engine::exists())
        engine::Engine::current().stage().setFocus(nullptr, focusFinger_);
    isFocus_ = false;
    if (group_) group_->removeSelf();
    // With the disc gone, press, move and snapStep return early, so a late call after removal does
    // nothing.
    border_.reset();
    thumb_.reset();
}

int ThumbDial::getAngle() const {
    return static_cast<int>(std::ceil(angle_));
}

void ThumbDial::aimFrom(double dx, double dy) {
    distance_ = std::min(std::sqrt(dx * dx + dy * dy), maxDist_);
    // With its arguments swapped, atan2 measures from straight down, and subtracting from 180 puts
    // zero at the top: (0, -10) gives 0 and (10, 0) gives 90. The centre (0, 0) gives 180, which
    // is why snapStep restores the angle.
    angle_ = 180 - std::atan2(dx, dy) * 180 / kPi;
    percent_ = distance_ / maxDist_;
}

void ThumbDial::press(double x, double y, int finger) {
    if (!group_ || !thumb_) return;
    // A snap-back still running would pull the disc out from under the finger.
    if (timer_) engine::timer::cancel(timer_), timer_ = {};
    if (engine::Engine::exists()) engine::Engine::current().stage().setFocus(thumb_.get(), finger);
    focusFinger_ = finger;
    isFocus_ = true;
    const engine::Vec2 local = group_->contentToLocal({x, y});
    // Keeps the gap between finger and disc centre so that the disc does not jump on the first
    // move, even when caught halfway back.
    x0_ = local.x - thumb_->x;
    y0_ = local.y - thumb_->y;
}

void ThumbDial::move(double x, double y) {
    if (!isFocus_ || !group_ || !thumb_) return;
    const engine::Vec2 local = group_->contentToLocal({x, y});
    aimFrom(local.x - x0_, local.y - y0_);
    // The clamped distance holds the disc on the ring: a drag of (120, 0) with a radius of 80 puts
    // it at (80, 0), with deflection 1.
    thumb_->x = distance_ * std::sin(rad(angle_));
    thumb_->y = -distance_ * std::cos(rad(angle_));
}

void ThumbDial::release() {
    if (!isFocus_) return;
    x0_ = y0_ = 0;
    isFocus_ = false;
    if (engine::Engine::exists()) engine::Engine::current().stage().setFocus(nullptr, focusFinger_);
    std::weak_ptr<ThumbDial> weak = self_;
    // The timer holds the dial weakly, and snapStep cancels it on arrival.
    timer_ = engine::timer::performWithDelay(
        33,
        [weak](const engine::TimerEvent&) {
            if (auto me = weak.lock()) me->snapStep();
        },
        0);
}

void ThumbDial::snapStep() {
    if (!thumb_) return;
    // From 80 at 0.7 the distance goes 56, 39.2 and so on, falling below 0.5 at the fifteenth
    // step, about half a second after release. The deflection shrinks with it.
    const double r = std::min(distance_, maxDist_) * snapBack_;
    thumb_->x = r * std::sin(rad(angle_));
    thumb_->y = -r * std::cos(rad(angle_));
    const double keepAngle = angle_;
    aimFrom(thumb_->x, thumb_->y);
    if (r == 0) angle_ = keepAngle;
    // The last half unit is skipped, as repeated scaling would take many more steps to reach zero.
    // The last aim is kept.
    if (distance_ < 0.5) {
        distance_ = percent_ = 0;
        angle_ = keepAngle;
        thumb_->x = thumb_->y = 0;
        if (timer_) engine::timer::cancel(timer_);
        timer_ = {};
    }
}

void ThumbDial::boost(engine::physics::Body* body, double fx, double fy, bool active, double power,
                      engine::DisplayObject* arrow, const StickView& v) const {
    if (!body || v.gameIsActive == RaceActivity::Over) return;
    auto* obj = body->object();
    if (active) {
        // As diamond spans 90 k, the two force components add up to 20 times the power in size,
        // however far the stick is pushed.
        const double k = 0.111111111111111 * 2 * power;
        engine::Vec2 d;
        if (percent_ > 0) {
            const double a = angle_;
            if (v.mirror) {
                if (obj) obj->rotation = -a;
                if (arrow) arrow->rotation = a;
                // Flipping x matches the body's negated rotation: an aim of 90 turns the body to
                // -90 and pushes it left.
                d = diamond(a, k), d.x = -d.x;
            } else if (v.invert) {
                if (obj) obj->rotation = 180 - a;
                if (arrow) arrow->rotation = a;
                // Here up and down swap: an aim of 0 turns the body to 180 and pushes it down.
                d = diamond(a, k), d.y = -d.y;
            } else if (v.rotationLevel) {
                // An aim of 30 in a view rotated by 90 gives -60, folded to 300. The arrow is not
                // turned in this case.
                double r = a - v.rotation;
                if (r < 0) r += 360;
                if (r > 360) r -= 360;
                if (obj) obj->rotation = r;
                d = diamond(r, k);
            } else {
                if (obj) obj->rotation = a;
                if (arrow) arrow->rotation = a;
                d = diamond(a, k);
            }
        } else {
            // At rest the push follows the body's own rotation, which already includes any
            // mirroring or inversion from the last aim, so no component is flipped here.
            d = diamond(obj ? obj->rotation : body->angle(), k);
        }
        fx = d.x, fy = d.y;
    }
    // A held race still lets the stick turn the body, but no force is applied. Without active, the
    // caller's fx and fy are used as given.
    if (v.gameIsActive == RaceActivity::Running) {
        const engine::Vec2 at = body->position();
        body->applyForce(fx, fy, at.x, at.y);
    }
}

}  // namespace qv::race
