// Switch looks and touches: a sliding knob, a ticked box, a dotted ring; radio siblings exclude each other.
#include "engine/widget/switch.hpp"

#include <cmath>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {
namespace {
// Builds a switch from track, knob or mark shapes and turns touches into state changes and events.
// build() makes the shapes for the chosen style, then showState() paints on_ onto them. A press
// runs through onTouch() to setState(), which stores on_, turns radio siblings off and calls
// showState(); send() then reports the phase. The state flips on the press, so a release or a
// cancel reports it without changing it again.
constexpr double kSlideMs = 200;
}

SwitchPtr Switch::create(const SwitchDef& def) {
    SwitchPtr s(new Switch(def));
    s->name = def.id;
    s->x = def.x;
    s->y = def.y;
    s->build();
    Switch* raw = s.get();
    // The listener holds a raw pointer because it belongs to the switch itself; a shared pointer
    // here would keep the switch alive for good.
    s->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return s;
}

SwitchPtr newSwitch(Group* parent, const SwitchDef& def) {
    return display::place(parent, Switch::create(def));
}

void Switch::build() {
    if (def_.style == SwitchStyle::OnOff) {
        h_ = def_.size > 0 ? def_.size : 28;
        w_ = h_ * 2.1;
        track_ = RoundedRect::create(w_, h_, h_ / 2);
        track_->strokeWidth = 1;
        track_->strokeColor = theme::kStroke;
        insert(track_);
        // The radius leaves a gap of 3 units to the track's edge: a height of 28 gives a track
        // 58.8 wide and a knob of radius 11.
        knob_ = Circle::create(h_ / 2 - 3);
        knob_->fill = Paint::solid(theme::kLabel);
        insert(knob_);
    } else {
        w_ = h_ = def_.size > 0 ? def_.size : 26;
        bool box = def_.style == SwitchStyle::Checkbox;
        if (box) {
            track_ = RoundedRect::create(w_, h_, 4);
        } else {
            track_ = RoundedRect::create(w_, h_, w_ / 2);
        }
        track_->fill = Paint::solid(theme::kFace);
        track_->strokeWidth = 2;
        track_->strokeColor = theme::kStroke;
        insert(track_);
        if (box) {
            auto tick = Line::create({-w_ * 0.28, 0}, {-w_ * 0.06, h_ * 0.22});
            tick->points.push_back({w_ * 0.58, -h_ * 0.26});  // relative to the first point
            tick->strokeWidth = 3;
            tick->strokeColor = theme::kAccent;
            mark_ = tick;
        } else {
            auto dot = Circle::create(w_ * 0.26);
            dot->fill = Paint::solid(theme::kAccent);
            mark_ = dot;
        }
        insert(mark_);
    }
    // The shapes must exist by now: showState() writes to the track and to the knob or mark, and
    // setEnabled() sets the alpha on the children inserted above.
    showState(false, nullptr);
    setEnabled(enabled_);
}

void Switch::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Dropping the touch here makes onTouch() ignore its later phases, so a switch disabled under
    // a finger sends no "ended" or "cancelled".
    if (!enabled) tracking_ = false;
    for (const auto& c : children()) c->alpha = enabled ? 1.0 : theme::kDisabledAlpha;
}

void Switch::showState(bool animated, std::function<void()> onComplete) {
    if (def_.style != SwitchStyle::OnOff) {
        mark_->isVisible = on_;
        track_->strokeColor = on_ ? theme::kAccent : theme::kStroke;
        if (onComplete) onComplete();
        return;
    }
    track_->fill = Paint::solid(on_ ? theme::kAccent : theme::kTrack);
    // The knob's centre stops half a height from the track's end: 58.8 by 28 gives 15.4 when on
    // and -15.4 when off.
    double target = on_ ? w_ / 2 - h_ / 2 : -w_ / 2 + h_ / 2;
    transition::cancel(knob_.get());
    if (!animated) {
        knob_->x = target;
        animating_ = false;
        if (onComplete) onComplete();
        return;
    }
    animating_ = true;
    TransitionDef t;
    t.props.x = target;
    t.time = kSlideMs;
    t.easing = easing::outQuad;
    Switch* raw = this;
    t.onComplete = [raw, onComplete](DisplayObject&) {
        raw->animating_ = false;
        if (onComplete) onComplete();
    };
    t.onCancel = [raw](DisplayObject&) { raw->animating_ = false; };
    transition::to(knob_, std::move(t));
}

void Switch::setState(bool on, bool animated, std::function<void()> onComplete) {
    on_ = on;
    if (on && def_.style == SwitchStyle::Radio && parent()) {
        for (const auto& sibling : parent()->children()) {
            auto* other = dynamic_cast<Switch*>(sibling.get());
            // The nested call passes false and so skips this loop, which keeps the recursion one
            // level deep. Siblings change their look but send no event.
            if (other && other != this && other->def_.style == SwitchStyle::Radio && other->on_)
                other->setState(false);
        }
    }
    showState(animated && def_.style == SwitchStyle::OnOff, std::move(onComplete));
}

void Switch::send(const char* phase, const std::function<void(const SwitchEvent&)>& extra) {
    SwitchEvent e{phase, this, on_};
    // A callback may drop the last outside reference to the switch, so one is held until both have
    // run. The removal check comes after `extra` because that callback may remove it.
    auto keep = self();
    if (extra) extra(e);
    if (def_.onEvent && !isRemoved()) def_.onEvent(e);
}

bool Switch::onTouch(const TouchEvent& e) {
    if (!enabled_ && !tracking_) return false;
    Vec2 local = contentToLocal({e.x, e.y});
    // The hit area reaches 4 units past the track: a 58.8 by 28 switch accepts x up to 33.4 and y
    // up to 18 from its centre.
    bool inside = std::fabs(local.x) <= w_ / 2 + 4 && std::fabs(local.y) <= h_ / 2 + 4;
    switch (e.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            Stage::current().setFocus(this, e.id);
            // The press flips it, so onPress already sees the new state. A radio button that is on stays
            // on: one of the group is always chosen.
            if (def_.style == SwitchStyle::Radio)
                setState(true);
            else
                setState(!on_, true);
            send("began", def_.onPress);
            return true;
        case TouchPhase::Moved:
            return tracking_;
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!tracking_) return false;
            tracking_ = false;
            if (e.phase == TouchPhase::Ended && inside) {
                send("ended", def_.onRelease);
            } else {
                send("cancelled", nullptr);
            }
            return true;
    }
    return false;
}

void Switch::describe(std::ostream& out) const {
    out << (on_ ? " on" : " off");
}

}  // namespace engine::widget
