// The keyboard focus: at most one text field takes typing; in a window it reads SDL's text input.
#pragma once

#include <string>

namespace engine::native {

class TextField;

// Gives `field` the keyboard (null dismisses it): the old field gets "ended", the new one "began".
void setKeyboardFocus(TextField* field);
TextField* keyboardFocus();

// Typing into the focused field; false when no field has the focus. "\n" submits a single-line field.
bool typeText(const std::string& utf8);
bool pressBackspace();
bool pressReturn();

// A removed field lets go of the focus without an event.
void dropFocusOf(const TextField* field);
// A field being removed while it has the keyboard ends its editing first ("ended" with its text), so
// what was typed is never lost.
void endEditingOf(TextField* field);
// A field being destroyed stops the window's text input if it had it (the engine may already be gone).
void releaseTextInput(const TextField* field);

}  // namespace engine::native
