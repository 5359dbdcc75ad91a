// Buttons: faces for both states, label colours, focus while pressed and the hand-over to scrolling views.
#include "engine/widget/button.hpp"

#include <cmath>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/stage.hpp"
#include "engine/widget/scroller.hpp"
#include "engine/widget/theme.hpp"

namespace engine::widget {

// Builds a button from child objects (a face, perhaps a pressed image and a label) and turns
// touches on it into phases for the handlers. The children exist only once build() has run, which
// create() does before it hands the button out. A press takes the stage focus and sets tracking_;
// moves and releases count only while that flag is set. onTouch() updates the look through
// showPressed() and then reports through send(). Colours are read from def_ at each change of
// look, so the colour setters store them there and call showPressed() again.
ButtonPtr Button::create(const ButtonDef& def) {
    ButtonPtr b(new Button(def));
    b->name = def.id;
    b->x = def.x;
    b->y = def.y;
    b->build();
    // The listener is held by the button itself, so it captures a plain pointer; a shared one
    // would keep the button alive through its own listener.
    Button* raw = b.get();
    b->addTouchListener([raw](const TouchEvent& e) { return raw->onTouch(e); });
    return b;
}

ButtonPtr newButton(Group* parent, const ButtonDef& def) {
    return display::place(parent, Button::create(def));
}

void Button::build() {
    const double w = def_.width, h = def_.height;
    if (!def_.defaultFile.empty()) {
        face_ = Image::create(def_.defaultFile, w, h);
        insert(face_);
        if (!def_.overFile.empty()) {
            overFace_ = Image::create(def_.overFile, w, h);
            overFace_->isVisible = false;
            insert(overFace_);
        }
    } else {
        std::shared_ptr<DisplayObject> shape;
        if (def_.shape == ButtonShape::Circle)
            shape = Circle::create(def_.radius > 0 ? def_.radius : std::min(w, h) / 2);
        else if (def_.shape == ButtonShape::Rect)
            shape = Rect::create(w, h);
        else
            shape = RoundedRect::create(w, h, def_.cornerRadius);
        shape->strokeWidth = def_.strokeWidth;
        face_ = shape;
        insert(face_);
    }
    // With the default font size of 14 even an empty label gets a text object, which setLabel()
    // can fill later. With no text object, setLabel() only stores the string and label() stays
    // empty.
    if (!def_.label.empty() || def_.fontSize > 0) {
        TextDef t;
        t.text = def_.label;
        t.font = def_.font;
        t.fontSize = def_.fontSize;
        t.align = def_.labelAlign;
        labelText_ = Text::create(t);
        if (def_.labelAlign == TextAlign::Left) {
            labelText_->anchorX = 0;
            // The face is centred on the origin, so its left edge is at -w / 2: a width of 124 and
            // an offset of 10 put the text at x = -52.
            labelText_->x = -w / 2 + def_.labelXOffset;
        } else if (def_.labelAlign == TextAlign::Right) {
            labelText_->anchorX = 1;
            labelText_->x = w / 2 + def_.labelXOffset;
        } else {
            labelText_->x = def_.labelXOffset;
        }
        labelText_->y = def_.labelYOffset;
        insert(labelText_);
    }
    showPressed(false);
    // Must follow the inserts, because it sets the alpha of the children present at that moment.
    setEnabled(enabled_);
}

const std::string& Button::label() const {
    // Returned by reference, so it has to outlive the call.
    static const std::string none;
    return labelText_ ? labelText_->text() : none;
}

void Button::setLabel(const std::string& text) {
    def_.label = text;
    if (labelText_) labelText_->setText(text);
}

void Button::setEnabled(bool enabled) {
    enabled_ = enabled;
    if (!enabled && pressed_) showPressed(false);
    // From here onTouch() turns down the rest of a touch in progress.
    if (!enabled) tracking_ = false;
    double a = enabled ? 1.0 : theme::kDisabledAlpha;
    for (const auto& c : children()) c->alpha = a;
}

void Button::setFillColor(Color normal, Color over) {
    def_.fillDefault = normal;
    def_.fillOver = over;
    showPressed(pressed_);
}

void Button::setLabelColor(Color normal, Color over) {
    def_.labelDefault = normal;
    def_.labelOver = over;
    showPressed(pressed_);
}

void Button::showPressed(bool pressed) {
    pressed_ = pressed;
    // An image face with no pressed image takes neither branch, so only its label colour shows the
    // press.
    if (overFace_) {
        face_->isVisible = !pressed;
        overFace_->isVisible = pressed;
    } else if (def_.defaultFile.empty()) {
        face_->fill = Paint::solid(pressed ? def_.fillOver : def_.fillDefault);
        face_->strokeColor = pressed ? def_.strokeOver : def_.strokeDefault;
    }
    if (labelText_) labelText_->fill = Paint::solid(pressed ? def_.labelOver : def_.labelDefault);
}

void Button::send(const char* phase, const TouchEvent& e,
                  const std::function<void(const ButtonEvent&)>& extra) {
    ButtonEvent be{phase, this, e.x, e.y};
    auto keep = self();  // a handler may remove the button
    if (extra) extra(be);
    // The phase's own handler runs first; if it removed the button, the general one is skipped.
    if (def_.onEvent && !isRemoved()) def_.onEvent(be);
}

bool Button::onTouch(const TouchEvent& e) {
    if (!enabled_ && !tracking_) return false;
    Vec2 local = contentToLocal({e.x, e.y});
    // Local coordinates start at the centre and the edges count as inside: a width of 124 accepts
    // x from -62 to 62. The round test is for drawn circles only; an image button is tested as a
    // box whatever its shape.
    bool inside = def_.shape == ButtonShape::Circle && def_.defaultFile.empty()
                      ? std::hypot(local.x, local.y) <=
                            (def_.radius > 0 ? def_.radius : std::min(def_.width, def_.height) / 2)
                      : std::fabs(local.x) <= def_.width / 2 && std::fabs(local.y) <= def_.height / 2;
    switch (e.phase) {
        case TouchPhase::Began:
            tracking_ = true;
            Stage::current().setFocus(this, e.id);
            showPressed(true);
            send("began", e, def_.onPress);
            return true;
        case TouchPhase::Moved: {
            if (!tracking_) return false;
            double dx = e.x - e.xStart, dy = e.y - e.yStart;
            Scroller* scroller = Scroller::enclosing(*this);
            // A drag beyond the slop in a direction the enclosing view scrolls ends the press and
            // gives the touch to that view. Shorter drags, or those across its direction, stay
            // with the button.
            if (scroller && std::hypot(dx, dy) > theme::kDragSlop && scroller->scrollsAlong(dx, dy)) {
                tracking_ = false;
                showPressed(false);
                send("cancelled", e, nullptr);
                scroller->takeFocus(e);
                return true;
            }
            // Sliding off shows the default look and sliding back shows the pressed one, as
            // tracking goes on outside the button.
            showPressed(inside);
            send("moved", e, nullptr);
            return true;
        }
        case TouchPhase::Ended:
        case TouchPhase::Cancelled: {
            if (!tracking_) return false;
            tracking_ = false;
            showPressed(false);
            if (e.phase == TouchPhase::Ended && inside)
                send("ended", e, def_.onRelease);
            else
                send("cancelled", e, nullptr);
            return true;
        }
    }
    return false;
}

void Button::describe(std::ostream& out) const {
    out << " label=\"" << label() << "\"";
    if (!enabled_) out << " disabled";
    if (pressed_) out << " pressed";
}

}  // namespace engine::widget
