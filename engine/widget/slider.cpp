// Slider: the track is laid out along x (turned for a vertical slider); touches anywhere on it move the
// handle.
#include "engine/widget/slider.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/sprite/sheet_image.hpp"
#include "engine/display/stage.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {

// Turns a finger's position on a track into a whole value from 0 to 100 and draws that value as a
// handle and a fill. All layout happens in the track's own x, from -length / 2 to length / 2,
// whichever way the track is turned. A touch is converted to that space, valueAt() makes it a
// value, place() moves the pieces and send() tells the listener; setValue() stops after place().
// The length is corrected before construction because valueAt() divides by it.
SliderPtr Slider::create(const SliderDef& def) {
    SliderDef checked = def;
    if (!(checked.length > 1)) checked.length = 1;  // a zero or NaN length has no positions to map
    SliderPtr s(new Slider(checked));
    s->name = def.id;
    s->x = def.x;
    s->y = def.y;
    s->value_ = std::clamp(def.value, 0, 100);  // the length is checked above
    s->build();
    Slider* raw = s.get();
    s->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return s;
}

SliderPtr newSlider(Group* parent, const SliderDef& def) {
    return display::place(parent, Slider::create(def));
}

void Slider::build() {
    const double len = def_.length;
    track_ = Group::create();
    // The quarter turn brings the 100 end to the top, so the rest of the code can ignore the
    // orientation.
    track_->rotation = vertical() ? -90 : 0;
    insert(track_);
    if (def_.skin && def_.skin->sheet) {
        const SliderSkin& k = *def_.skin;
        thickness_ = std::max(k.frameHeight, k.handleHeight);
        auto piece = [&](int frame, double w, double h, double anchorX, double px) {
            auto img = SheetImage::create(k.sheet, frame, w, h);
            img->anchorX = anchorX;
            img->x = px;
            track_->insert(img);
            return img;
        };
        // A length of 200 with ends 10 wide leaves a middle of 180 starting at -90. On a track
        // shorter than its two ends the width stops at 0.
        piece(k.middleFrame, std::max(0.0, len - 2 * k.frameWidth), k.frameHeight, 0,
              -len / 2 + k.frameWidth);
        piece(k.leftFrame, k.frameWidth, k.frameHeight, 0, -len / 2);
        piece(k.rightFrame, k.frameWidth, k.frameHeight, 1, len / 2);
        // The fill starts after the left end piece, which is why place() measures its width from
        // fill_->x and not from the track's end.
        fill_ = piece(k.fillFrame, 1, k.frameHeight, 0, -len / 2 + k.frameWidth);
        handle_ = piece(k.handleFrame, k.handleWidth, k.handleHeight, 0.5, 0);
    } else {
        thickness_ = 24;
        auto back = RoundedRect::create(len, 6, 3);
        back->fill = Paint::solid(theme::kTrack);
        track_->insert(back);
        auto fill = RoundedRect::create(1, 6, 3);
        fill->fill = Paint::solid(theme::kAccent);
        fill->anchorX = 0;
        fill->x = -len / 2;
        track_->insert(fill);
        fill_ = fill;
        auto handle = Circle::create(11);
        handle->fill = Paint::solid(theme::kLabel);
        handle->strokeWidth = 1;
        handle->strokeColor = theme::kStroke;
        track_->insert(handle);
        handle_ = handle;
    }
    // Touches a little beside the thin track still catch it.
    auto catcher = Rect::create(len + thickness_, thickness_ + 8);
    // The themed slider of length 200 gets a catcher of 224 by 32, whose extra length takes in the
    // half of the handle that overhangs at 0 and 100.
    catcher->fill = Paint::none();
    track_->insert(0, catcher);
    place();
    setEnabled(enabled_);
}

// At value 75 on a length of 200 the handle sits at 50, and a fill starting at -100 is 150 wide.
// Near 0 a skinned handle can lie left of the fill's start; the width then becomes 0 and the fill
// is hidden, while setWidth() still receives a positive number.
void Slider::place() {
    const double len = def_.length;
    double pos = -len / 2 + len * value_ / 100.0;
    handle_->x = pos;
    double start = fill_->x;
    double w = std::max(0.0, pos - start);
    fill_->setWidth(std::max(w, 0.01));
    fill_->isVisible = w > 0.5;
}

void Slider::setValue(int value) {
    value_ = std::clamp(value, 0, 100);
    place();
}

// Disabling during a drag also ends the tracking, so the rest of that touch is refused and sends
// no "ended".
void Slider::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled) tracking_ = false;
    track_->alpha = enabled ? 1.0 : theme::kDisabledAlpha;
}

// The reverse of valueAt(): on a length of 200, value 25 is x = -50 on the track, then converted
// to content coordinates.
Vec2 Slider::pointFor(int value) const {
    const double len = def_.length;
    return track_->localToContent({-len / 2 + len * std::clamp(value, 0, 100) / 100.0, 0});
}

// On a length of 200, x = 25.6 is a share of 0.628 and rounds to 63. Points beyond either end give
// 0 or 100.
int Slider::valueAt(Vec2 local) const {
    double share = (local.x + def_.length / 2) / def_.length;
    return static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 100));
}

void Slider::send(const char* phase) {
    if (!def_.listener) return;
    // Keeps the slider alive if the listener lets go of it during the call.
    auto keep = self();
    def_.listener(SliderEvent{phase, this, value_});
}

bool Slider::onTouch(const TouchEvent& e) {
    if (!enabled_ && !tracking_) return false;
    Vec2 local = track_->contentToLocal({e.x, e.y});
    switch (e.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            Stage::current().setFocus(this, e.id);
            // The value jumps to the finger at once, and "began" already carries it.
            value_ = valueAt(local);
            place();
            send("began");
            return true;
        case TouchPhase::Moved: {
            if (!tracking_) return false;
            int v = valueAt(local);
            // At length 200 a step is 2 units wide; movement within one step is consumed without
            // an event.
            if (v != value_) {
                value_ = v;
                place();
                send("moved");
            }
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled:
            if (!tracking_) return false;
            tracking_ = false;
            // Reports the last value set; the position of the closing event is not read.
            send("ended");
            return true;
    }
    return false;
}

void Slider::describe(std::ostream& out) const {
    out << " value=" << value_;
}

}  // namespace engine::widget
