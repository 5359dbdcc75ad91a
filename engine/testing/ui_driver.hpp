// Harness drivers for the widgets and native UI: typing into fields, reading and answering alerts, sliders.
#pragma once

#include <string>
#include <vector>

#include "engine/native/alert.hpp"
#include "engine/testing/harness.hpp"

namespace engine::testing::ui {

// Taps the field of that name (through hit testing, so a cover in front stops it); true when it then has
// the keyboard.
bool focusField(Harness& h, const std::string& name);
// Types into the field that has the keyboard; "\n" is the return key. False when no field has it.
bool type(Harness& h, const std::string& text);
// focusField, then type.
bool typeInto(Harness& h, const std::string& name, const std::string& text);
bool backspace(Harness& h, int count = 1);
// The return key: "submitted" in a single-line field.
bool submit(Harness& h);
// Takes the keyboard away: the focused field gets "ended".
void dismissKeyboard(Harness& h);
// The name of the field with the keyboard; empty when none.
std::string focusedField(Harness& h);
// The text of a field by name (its real text, also for secure entry); empty when there is no such field.
std::string fieldText(Harness& h, const std::string& name);

// The open alerts, front-most first.
std::vector<native::AlertInfo> alerts(Harness& h);
bool hasAlert(Harness& h, const std::string& title);
// Taps button `index` (from 1) of the front-most alert on screen, then runs one frame so its listener has
// run. False when no alert is open or it has no such button.
bool answerAlert(Harness& h, int index);
// The same by the button's label.
bool answerAlert(Harness& h, const std::string& buttonLabel);

// Drags the slider of that name from its handle to `value` (0..100); false when there is no such slider.
bool dragSlider(Harness& h, const std::string& name, int value, int steps = 5);

}  // namespace engine::testing::ui
