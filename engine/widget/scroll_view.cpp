// Scroll view: drags and throws of its content inside a clipped viewport, and programmatic scrolling.
#include "engine/widget/scroll_view.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/widget/scroll_parts.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {

// Scrolls content by finger, by momentum and by program, with all three writing the offsets in
// motion_. Touches arrive through onTouch(), or takeFocus() when a control hands one over; letting
// go of a drag starts a ticker that calls tick() each frame, and scrollToOffset() jumps or runs a
// tween. Each new source first cancels the tween and stops the ticker, so two never move the
// offsets together. updateLimits() has to run before the limits are read, and apply() after a
// change, since it carries the offsets over to the content and bar.
ScrollViewPtr ScrollView::create(const ScrollViewDef& def) {
    ScrollViewPtr v(new ScrollView(def));
    v->name = def.id;
    v->x = def.x;
    v->y = def.y;
    v->build();
    ScrollView* raw = v.get();
    v->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return v;
}

ScrollViewPtr newScrollView(Group* parent, const ScrollViewDef& def) {
    return display::place(parent, ScrollView::create(def));
}

void ScrollView::build() {
    ScrollLayers layers =
        insertScrollLayers(*this, def_.width, def_.height, def_.hideBackground, def_.backgroundColor);
    background_ = layers.background;
    viewport_ = layers.viewport;
    content_ = layers.content;
    bar_ = RoundedRect::create(3, 10, 1.5);
    insertScrollBar(*this, bar_);
    motion_.friction = def_.friction;
    motion_.bounce = def_.isBounceEnabled;
    lockedX_ = lockedY_ = def_.isLocked;
    updateLimits();
    apply();
}

// Momentum ends with the view's removal; tick() checks isRemoved() as well, in case a frame still
// arrives.
void ScrollView::onRemoved() {
    ticker_.stop();
    Group::onRemoved();
}

void ScrollView::insertContent(const DisplayObjectPtr& object) {
    content_->insert(object);
    updateLimits();
    apply();
}

// An explicit scroll size wins over the content's own extent, which is measured from (0, 0) to its
// right and bottom edges. Content reaching down to 500 with paddings of 10 and 10 in a view 200
// high gives a max of 320; content that fits gives 0. The offsets are left alone, so a caller that
// may shrink a limit must bring them back inside itself.
void ScrollView::updateLimits() {
    Bounds b = content_->localBounds();
    double extentW = def_.scrollWidth > 0 ? def_.scrollWidth : std::max(0.0, b.xMax);
    double extentH = def_.scrollHeight > 0 ? def_.scrollHeight : std::max(0.0, b.yMax);
    motion_.x.max = std::max(0.0, extentW + def_.leftPadding + def_.rightPadding - def_.width);
    motion_.y.max = std::max(0.0, extentH + def_.topPadding + def_.bottomPadding - def_.height);
    motion_.x.enabled = !def_.horizontalScrollDisabled && !lockedX_;
    motion_.y.enabled = !def_.verticalScrollDisabled && !lockedY_;
}

// Offsets grow towards the end, so they are subtracted: scrolling by 50 moves the content up or
// left by 50. One bar serves both axes, and the vertical one has precedence when both can scroll.
void ScrollView::apply() {
    content_->x = def_.leftPadding - motion_.x.offset;
    content_->y = def_.topPadding - motion_.y.offset;
    bool vertical = motion_.y.enabled && motion_.y.max > 0;
    bool horizontal = motion_.x.enabled && motion_.x.max > 0;
    bar_->isVisible = !def_.hideScrollBar && isMoving() && (vertical || horizontal);
    // Past this point the chosen axis has a max above 0, which barSpan() needs for its division.
    if (!bar_->isVisible) return;
    const double w = def_.width, h = def_.height;
    if (vertical) {
        BarSpan bar = barSpan(h, motion_.y.max, motion_.y.offset);
        bar_->setWidth(3);
        bar_->setHeight(bar.length);
        bar_->x = w / 2 - 2;
        bar_->y = -h / 2 + bar.start;
    } else {
        BarSpan bar = barSpan(w, motion_.x.max, motion_.x.offset);
        bar_->setWidth(bar.length);
        bar_->setHeight(3);
        // The bar hangs from its right edge, so its length is added. With a width of 200, a start
        // of 60 and a length of 80, x is 40 and the bar covers -40 to 40.
        bar_->x = -w / 2 + bar.start + bar.length;
        bar_->y = h / 2 - 5;
    }
}

// With one axis enabled, the movement must be at least as large along it as across it. A view that
// scrolls vertically accepts (3, 10) and refuses (10, 3); with both axes off nothing is accepted
// and no drag starts from a touch on the view.
bool ScrollView::scrollsAlong(double dx, double dy) const {
    bool h = motion_.x.enabled, v = motion_.y.enabled;
    if (h && v) return true;
    if (h) return std::fabs(dx) >= std::fabs(dy);
    if (v) return std::fabs(dy) >= std::fabs(dx);
    return false;
}

void ScrollView::emit(const char* phase, int limitX, int limitY) {
    if (!def_.listener || isRemoved()) return;
    ScrollEvent e = scrollEvent(phase, this, limitX, limitY);
    // Holds the view alive through the call, even if the listener drops the last other reference
    // to it.
    auto keep = self();
    def_.listener(e);
}

void ScrollView::takeFocus(const TouchEvent& e) {
    if (tween_) transition::cancel(tween_);
    ticker_.stop();
    updateLimits();
    Stage::current().setFocus(this, e.id);
    // The control has already decided that this is a drag, so the slop test in onTouch() is
    // skipped.
    tracking_ = dragging_ = true;
    // Starting from where the finger went down makes the movement before the hand-over count as
    // part of the drag.
    motion_.beginDrag({e.xStart, e.yStart}, e.time);
    motion_.dragTo({e.x, e.y}, e.time);
    apply();
    emit("began");
}

bool ScrollView::onTouch(const TouchEvent& e) {
    switch (e.phase) {
        case TouchPhase::Began:
            // A finger landing on the view halts a throw or an eased scroll where it is. No drag
            // begins until the finger has moved past the slop.
            if (tween_) transition::cancel(tween_);
            ticker_.stop();
            motion_.stop();
            updateLimits();
            Stage::current().setFocus(this, e.id);
            tracking_ = true;
            dragging_ = false;
            emit("began");
            return true;
        case TouchPhase::Moved:
            if (!tracking_) return false;
            // The distance is taken from the touch's start, so slow movement adds up over several
            // events until it passes the slop.
            if (!dragging_ && std::hypot(e.x - e.xStart, e.y - e.yStart) > theme::kDragSlop &&
                scrollsAlong(e.x - e.xStart, e.y - e.yStart)) {
                dragging_ = true;
                motion_.beginDrag({e.xStart, e.yStart}, e.time);
            }
            if (dragging_) {
                motion_.dragTo({e.x, e.y}, e.time);
                apply();
            }
            // Sent for every tracked movement, including those too small to have started a drag.
            emit("moved");
            return true;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!tracking_) return false;
            tracking_ = false;
            if (dragging_) {
                motion_.endDrag(e.time);
                // Cleared before startMomentum(), whose apply() shows the bar while isMoving() is
                // true and would otherwise still see a drag.
                dragging_ = false;
                startMomentum();
            }
            emit("ended");
            return true;
    }
    return false;
}

// When nothing is left to move, the ticker stays off and no "stopped" event follows. The weak
// reference lets the view be destroyed while the ticker still holds its callback.
void ScrollView::startMomentum() {
    apply();
    if (motion_.atRest()) return;
    std::weak_ptr<DisplayObject> weak = self();
    ticker_.start([weak](double ms) {
        if (auto s = weak.lock()) static_cast<ScrollView*>(s.get())->tick(ms);
    });
}

void ScrollView::tick(double ms) {
    if (isRemoved()) {
        ticker_.stop();
        return;
    }
    bool moving = motion_.step(ms);
    int lx = motion_.takeLimitX(), ly = motion_.takeLimitY();
    // The new position is applied before any event, so a listener sees the content where this
    // frame put it.
    apply();
    if (lx || ly) emit("moved", lx, ly);
    if (!moving) {
        ticker_.stop();
        apply();
        emit("stopped");
    }
}

// Targets outside the limits are clamped: with a max of 320, a request for 500 ends at 320. A time
// of 0 or less finishes before the call returns, onComplete included.
void ScrollView::scrollToOffset(double ox, double oy, double timeMs, std::function<void()> onComplete) {
    if (tween_) transition::cancel(tween_);
    ticker_.stop();
    updateLimits();
    double tx = std::clamp(ox, 0.0, motion_.x.max), ty = std::clamp(oy, 0.0, motion_.y.max);
    if (timeMs <= 0) {
        motion_.jumpTo(tx, ty);
        apply();
        if (onComplete) onComplete();
        return;
    }
    motion_.stop();
    ScrollView* raw = this;
    tween_ = easeOffsets(
        self(), {motion_.x.offset, motion_.y.offset}, {tx, ty}, timeMs,
        [raw](const std::vector<double>& v) {
            raw->motion_.x.offset = v[0];
            raw->motion_.y.offset = v[1];
            raw->apply();
        },
        [raw, onComplete] {
            // Cleared before onComplete, which may start another scroll and store its own handle
            // here.
            raw->tween_ = {};
            raw->apply();
            if (onComplete) onComplete();
        });
}

// An unknown edge keeps the current offsets as the target, and onComplete still runs.
void ScrollView::scrollTo(const std::string& edge, double timeMs, std::function<void()> onComplete) {
    updateLimits();
    double ox = motion_.x.offset, oy = motion_.y.offset;
    if (edge == "top")
        oy = 0;
    else if (edge == "bottom")
        oy = motion_.y.max;
    else if (edge == "left")
        ox = 0;
    else if (edge == "right")
        ox = motion_.x.max;
    scrollToOffset(ox, oy, timeMs, std::move(onComplete));
}

void ScrollView::setScrollWidth(double w) {
    def_.scrollWidth = w;
    updateLimits();
    // Jumping to its own offsets pulls the view back inside a limit that has shrunk: an offset of
    // 300 becomes 120 when the max drops to 120.
    motion_.jumpTo(motion_.x.offset, motion_.y.offset);
    apply();
}

void ScrollView::setScrollHeight(double h) {
    def_.scrollHeight = h;
    updateLimits();
    motion_.jumpTo(motion_.x.offset, motion_.y.offset);
    apply();
}

// An empty axis changes both locks, and an unrecognised name changes neither. Locks act through
// the enabled flags, which scrollToOffset() does not consult, so a locked view can still be
// scrolled by program.
void ScrollView::setIsLocked(bool locked, const std::string& axis) {
    if (axis.empty() || axis == "horizontal") lockedX_ = locked;
    if (axis.empty() || axis == "vertical") lockedY_ = locked;
    updateLimits();
}

}  // namespace engine::widget

namespace engine::widget {

// A drag in progress has precedence over the wheel. A disabled axis keeps its offset, and
// scrollToOffset() clamps the sum.
void ScrollView::scrollBy(double dx, double dy) {
    if (dragging_) return;
    Vec2 at = contentOffset();
    scrollToOffset(motion_.x.enabled ? at.x + dx : at.x, motion_.y.enabled ? at.y + dy : at.y, 0);
}

}  // namespace engine::widget
