// Text fields and text boxes drawn by us: typed text, placeholder, secure entry, keyboard type and userInput.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/native/utf8.hpp"

namespace engine {
class Rect;
class RoundedRect;
}  // namespace engine
namespace engine::widget {
class ClipGroup;
}

namespace engine::native {

class TextField;

// The keyboard the field asks for; on the desktop it limits what can be typed.
enum class InputType { Default, Email, Url, Number, Decimal, Phone };

struct UserInputEvent {
    // "began" (focus came), "editing" (the text changed), "submitted" (return in a single-line field),
    // "ended" (focus went to another field or the keyboard was dismissed).
    std::string phase;
    TextField* target = nullptr;
    std::string text;           // the whole text now
    std::string oldText;        // editing: the text before
    std::string newCharacters;  // editing: what was typed (empty for a deletion)
    int startPosition = 0;      // editing: where the change starts, in characters
    int numDeleted = 0;         // editing: characters removed
};

struct TextFieldDef {
    std::string id;
    double x = 0, y = 0;  // centre
    double width = 200, height = 30;
    std::string text;
    std::string placeholder;
    bool isSecure = false;  // shown as dots
    InputType inputType = InputType::Default;
    TextAlign align = TextAlign::Left;
    bool hasBackground = true;
    bool isEditable = true;
    std::string font;
    double fontSize = 0;  // 0: fits the height
    Color textColor = Color::rgb(0.1, 0.1, 0.1);
    Color placeholderColor = Color::rgb(0.55, 0.55, 0.55);
    std::function<void(const UserInputEvent&)> listener;
};

class TextField : public Group {
  public:
    static std::shared_ptr<TextField> create(const TextFieldDef& def, bool multiline = false);
    ~TextField() override;

    const std::string& text() const { return text_; }
    // Sets the text by code: no userInput event.
    void setText(const std::string& text);
    const std::string& placeholder() const { return def_.placeholder; }
    void setPlaceholder(const std::string& placeholder);
    bool isSecure() const { return def_.isSecure; }
    void setSecure(bool secure);
    InputType inputType() const { return def_.inputType; }
    void setInputType(InputType type) { def_.inputType = type; }
    void setTextColor(Color color);
    bool isMultiline() const { return multiline_; }
    bool isEditable() const { return def_.isEditable; }
    void setEditable(bool editable) { def_.isEditable = editable; }
    bool hasFocus() const;
    // What is drawn: the text, dots for secure entry, or the placeholder when empty.
    std::string shownText() const;

    // Keyboard input (the keyboard focus routes it here): typed characters (no line breaks: the keyboard
    // turns those into pressReturn), a deletion, the return key.
    void insertText(const std::string& utf8);
    void deleteBackward();
    void pressReturn();
    // Focus changes, sent by the keyboard focus.
    void focusGained();
    void focusLost();

    double width() const override { return def_.width; }
    double height() const override { return def_.height; }
    const char* kind() const override { return multiline_ ? "textBox" : "textField"; }
    void describe(std::ostream& out) const override;

  protected:
    TextField(const TextFieldDef& def, bool multiline) : def_(def), multiline_(multiline) {}
    void onRemoved() override;

  private:
    void build();
    void refresh();
    void send(UserInputEvent e);
    void sendPhase(const char* phase);
    bool onTouch(const TouchEvent& e);
    TextFieldDef def_;
    bool multiline_;
    std::string text_;
    std::shared_ptr<RoundedRect> background_;
    std::shared_ptr<widget::ClipGroup> clip_;
    std::shared_ptr<Text> shown_;
    std::shared_ptr<Rect> caret_;
    bool tracking_ = false;
};

using TextFieldPtr = std::shared_ptr<TextField>;

TextFieldPtr newTextField(Group* parent, const TextFieldDef& def);
// A text box: several lines, wrapped at its width; return starts a new line.
TextFieldPtr newTextBox(Group* parent, const TextFieldDef& def);

}  // namespace engine::native
