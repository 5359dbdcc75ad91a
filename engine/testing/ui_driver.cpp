// The UI drivers: real touches through hit testing where a player would touch, keyboard calls for typing.
#include "engine/testing/ui_driver.hpp"

#include <algorithm>

#include "engine/display/group.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/native/text_field.hpp"
#include "engine/widget/slider.hpp"

namespace engine::testing::ui {

// Drives text fields, alerts and sliders by name. Focusing a field, pressing an alert button and
// dragging a slider go through the harness as touches, while typing, backspace and return call the
// native keyboard directly and act on whichever field has the focus. That is why typeInto focuses
// first and types only if this worked. Both forms of answerAlert end in the one that takes an
// index.
bool focusField(Harness& h, const std::string& name) {
    auto* field = dynamic_cast<native::TextField*>(h.find(name));
    if (!field) return false;
    h.tap(name);
    return native::keyboardFocus() == field;
}

bool type(Harness&, const std::string& text) {
    return native::typeText(text);
}

bool typeInto(Harness& h, const std::string& name, const std::string& text) {
    return focusField(h, name) && native::typeText(text);
}

// Stops at the first press that fails. A count of 0 or less presses nothing and returns true.
bool backspace(Harness&, int count) {
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) ok = native::pressBackspace();
    return ok;
}

bool submit(Harness&) {
    return native::pressReturn();
}

void dismissKeyboard(Harness&) {
    native::setKeyboardFocus(nullptr);
}

std::string focusedField(Harness&) {
    native::TextField* f = native::keyboardFocus();
    return f ? f->name : std::string();
}

std::string fieldText(Harness& h, const std::string& name) {
    auto* field = dynamic_cast<native::TextField*>(h.find(name));
    return field ? field->text() : std::string();
}

std::vector<native::AlertInfo> alerts(Harness&) {
    return native::openAlerts();
}

bool hasAlert(Harness&, const std::string& title) {
    auto open = native::openAlerts();
    return std::any_of(open.begin(), open.end(),
                       [&](const native::AlertInfo& a) { return a.title == title; });
}

bool answerAlert(Harness& h, int index) {
    auto open = native::openAlerts();
    // openAlerts lists the front-most alert first, so front() is the one whose buttons limit the
    // index: with two buttons, 1 and 2 pass.
    if (open.empty() || index < 1 || index > static_cast<int>(open.front().buttons.size())) return false;
    // The front-most alert's buttons are the front-most of their names.
    native::bringAlertsToFront();
    if (!h.tap("alertButton" + std::to_string(index))) return false;
    h.frames(1);
    return true;
}

bool answerAlert(Harness& h, const std::string& buttonLabel) {
    auto open = native::openAlerts();
    if (open.empty()) return false;
    const auto& buttons = open.front().buttons;
    auto it = std::find(buttons.begin(), buttons.end(), buttonLabel);
    if (it == buttons.end()) return false;
    // The search position counts from 0 and the button index from 1, so the second label becomes
    // 2. If two buttons share a label, the first is taken.
    return answerAlert(h, static_cast<int>(it - buttons.begin()) + 1);
}

bool dragSlider(Harness& h, const std::string& name, int value, int steps) {
    auto* slider = dynamic_cast<widget::Slider*>(h.find(name));
    if (!slider) return false;
    // The drag starts at the point for the present value, which is where the handle is.
    h.drag(slider->pointFor(slider->value()), slider->pointFor(value), steps);
    return true;
}

}  // namespace engine::testing::ui
