// Push buttons: a default face, two images (default and pressed) or a shape, with a label and press phases.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/display/text.hpp"

namespace engine {
class Rect;
}

namespace engine::widget {

class Button;

struct ButtonEvent {
    // "began", "moved", "ended" (released over the button) or "cancelled" (released elsewhere or handed
    // to a scrolling view).
    std::string phase;
    Button* target = nullptr;
    double x = 0, y = 0;
};

enum class ButtonShape { RoundedRect, Rect, Circle };

struct ButtonDef {
    std::string id;       // the button's name (the harness taps it by this)
    double x = 0, y = 0;  // centre, in the parent's coordinates
    double width = 124, height = 40;
    // Images: default and pressed ("over"); with none the button is drawn as `shape`.
    std::string defaultFile, overFile;
    ButtonShape shape = ButtonShape::RoundedRect;
    double cornerRadius = 6;
    double radius = 0;  // circles; 0 = half the smaller side
    Color fillDefault = Color::rgb(0.20, 0.21, 0.24), fillOver = Color::rgb(0.36, 0.38, 0.43);
    Color strokeDefault = Color::rgb(0.48, 0.50, 0.56), strokeOver = Color::rgb(0.48, 0.50, 0.56);
    double strokeWidth = 1;
    std::string label;
    std::string font;
    double fontSize = 14;
    Color labelDefault = Color::rgb(0.95, 0.95, 0.95), labelOver = Color::rgb(0.72, 0.72, 0.72);
    double labelXOffset = 0, labelYOffset = 0;
    TextAlign labelAlign = TextAlign::Center;
    bool isEnabled = true;
    std::function<void(const ButtonEvent&)> onPress;    // finger down
    std::function<void(const ButtonEvent&)> onRelease;  // finger up over the button
    std::function<void(const ButtonEvent&)> onEvent;    // every phase
};

class Button : public Group {
  public:
    static std::shared_ptr<Button> create(const ButtonDef& def);

    const std::string& label() const;
    void setLabel(const std::string& text);
    bool isEnabled() const { return enabled_; }
    // A disabled button is drawn faded and ignores touches (they pass to what lies below).
    void setEnabled(bool enabled);
    bool isPressed() const { return pressed_; }
    // Fill colours of a shape button, default and pressed.
    void setFillColor(Color normal, Color over);
    void setLabelColor(Color normal, Color over);

    double width() const override { return def_.width; }
    double height() const override { return def_.height; }
    const char* kind() const override { return "button"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit Button(const ButtonDef& def) : def_(def), enabled_(def.isEnabled) {}

  private:
    void build();
    bool onTouch(const TouchEvent& e);
    void showPressed(bool pressed);
    void send(const char* phase, const TouchEvent& e, const std::function<void(const ButtonEvent&)>& extra);
    ButtonDef def_;
    bool enabled_;
    bool pressed_ = false;   // the finger is down on it
    bool tracking_ = false;  // a touch began here and is still going
    DisplayObjectPtr face_, overFace_;
    std::shared_ptr<Text> labelText_;
};

using ButtonPtr = std::shared_ptr<Button>;

// Makes a button into `parent` (the stage layer when null).
ButtonPtr newButton(Group* parent, const ButtonDef& def);

}  // namespace engine::widget
