// Drag, momentum and bounce maths of the scrolling views, in content units and frame time.
#include "engine/widget/scroll_motion.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/clock.hpp"

namespace engine::widget {
namespace {
// Turns finger positions into scroll offsets, then carries on after release with momentum and a
// spring back to the limits. A drag runs through beginDrag(), dragTo() and endDrag(), which leaves
// a velocity for step() to use up frame by frame. Offsets rest between 0 and each axis's max.
constexpr double kRubber = 0.5;       // how much of a drag past a limit moves the content
constexpr double kSpringKeep = 0.78;  // share of the distance to the limit left after a frame of bounce-back
constexpr double kOvershootKeep = 0.45;  // velocity kept per frame once momentum runs past a limit
constexpr double kRestVelocity = 0.005;
constexpr double kSampleWindowMs = 100;
}  // namespace

void ScrollMotion::beginDrag(Vec2 finger, double timeMs) {
    x.velocity = y.velocity = 0;
    start_ = finger;
    startOffset_ = {x.offset, y.offset};
    samples_.clear();
    samples_.push_back({finger, timeMs});
}

void ScrollMotion::dragAxis(ScrollAxis& a, double start, double delta) {
    if (!a.enabled) return;
    // Measured from where the drag began, so the rubber factor is not applied twice. The offset
    // runs against the finger: from 0, a finger moving +40 gives -40, halved to -20 when bouncing.
    double raw = start - delta;
    if (raw < 0)
        raw = bounce ? raw * kRubber : 0;
    else if (raw > a.max)
        raw = bounce ? a.max + (raw - a.max) * kRubber : a.max;
    a.offset = raw;
}

void ScrollMotion::dragTo(Vec2 finger, double timeMs) {
    dragAxis(x, startOffset_.x, finger.x - start_.x);
    dragAxis(y, startOffset_.y, finger.y - start_.y);
    samples_.push_back({finger, timeMs});
    while (samples_.size() > 2 && timeMs - samples_.front().t > kSampleWindowMs) samples_.pop_front();
}

void ScrollMotion::endDrag(double timeMs) {
    x.velocity = y.velocity = 0;
    if (samples_.size() < 2) return;
    const Sample& first = samples_.front();
    const Sample& last = samples_.back();
    double dt = last.t - first.t;
    // A finger that rested before lifting throws nothing.
    if (dt <= 0 || timeMs - last.t > kSampleWindowMs) return;
    auto clampV = [this](double v) { return std::clamp(v, -maxVelocity, maxVelocity); };
    // In units per ms: a finger moving -50 in 80 ms gives 0.625.
    if (x.enabled) x.velocity = clampV(-(last.p.x - first.p.x) / dt);
    if (y.enabled) y.velocity = clampV(-(last.p.y - first.p.y) / dt);
    samples_.clear();
}

void ScrollMotion::stepAxis(ScrollAxis& a, double ms, int& limitHit) {
    if (!a.enabled) return;
    // Scales the per-frame factors to the time passed, so two frames' worth keeps 0.78 squared of
    // the distance.
    double frames = ms / Clock::kFrameMs;
    bool outside = a.offset < 0 || a.offset > a.max;
    if (a.velocity != 0) {
        double before = a.offset;
        a.offset += a.velocity * ms;
        a.velocity *= std::pow(outside ? kOvershootKeep : friction, frames);
        if (std::fabs(a.velocity) < kRestVelocity) a.velocity = 0;
        // Only the step that crosses a limit reports it. This comes before the clamp below, which
        // would hide the crossing.
        if (before >= 0 && a.offset < 0) limitHit = -1;
        if (before <= a.max && a.offset > a.max) limitHit = 1;
        if (!bounce && (a.offset < 0 || a.offset > a.max)) {
            a.offset = std::clamp(a.offset, 0.0, a.max);
            a.velocity = 0;
        }
        return;
    }
    // The spring starts once momentum is spent. With a max of 300, an offset of 320 becomes 315.6
    // after one frame; under half a unit it snaps, as the decay alone would never arrive.
    if (outside) {
        double target = a.offset < 0 ? 0 : a.max;
        double left = (a.offset - target) * std::pow(kSpringKeep, frames);
        a.offset = std::fabs(left) < 0.5 ? target : target + left;
    }
}

bool ScrollMotion::step(double frameMs) {
    int hx = 0, hy = 0;
    stepAxis(x, frameMs, hx);
    stepAxis(y, frameMs, hy);
    // A hit is kept until takeLimitX() or takeLimitY() reads and clears it, even if later steps
    // report none.
    if (hx) limitX_ = hx;
    if (hy) limitY_ = hy;
    return !atRest();
}

void ScrollMotion::stop() {
    x.velocity = y.velocity = 0;
}

void ScrollMotion::jumpTo(double ox, double oy) {
    stop();
    x.offset = std::clamp(ox, 0.0, x.max);
    y.offset = std::clamp(oy, 0.0, y.max);
}

bool ScrollMotion::atRest() const {
    auto rest = [](const ScrollAxis& a) { return a.velocity == 0 && a.offset >= 0 && a.offset <= a.max; };
    return rest(x) && rest(y);
}

int ScrollMotion::takeLimitX() {
    return std::exchange(limitX_, 0);
}
int ScrollMotion::takeLimitY() {
    return std::exchange(limitY_, 0);
}

}  // namespace engine::widget
