// What the account scenes share (buttons, covers and the tap sound are the UI kit's): the popup form, text
// fields and a life token that drops answers arriving after a scene has gone.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/kit.hpp"
#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/native/text_field.hpp"
#include "engine/widget/button.hpp"

namespace qv::accounts {

using ui::playTap;

std::string lowerCase(std::string text);

// A picture fitted to a box, centred at (x, y).
std::shared_ptr<engine::DisplayObject> picture(engine::Group& parent, const std::string& path, double x,
                                               double y, double width, double height);

std::shared_ptr<engine::Text> label(engine::Group& parent, const std::string& name, const std::string& text,
                                    double x, double y, double size, double wrapWidth = 0,
                                    engine::Color color = engine::Color{1, 1, 1, 1});

enum class ButtonColour { Green, Red, Blue, Yellow };
// The colour's button art for the kit ("greenButton").
std::string art(ButtonColour colour);
// The account scenes' buttons darken their label only a little while pressed.
inline const engine::Color kPressedLabel = engine::Color::grey(0.85);

// The in-scene popup form: a black cover at 60 % that swallows every touch and tap, the box
// "images/blankBox.png" tinted grey, a white title near the top and a white centred text. Buttons and
// fields go into `box` (coordinates relative to the box's centre).
struct Popup {
    engine::GroupPtr group;  // the whole popup; remove it to close
    engine::GroupPtr box;
    std::shared_ptr<engine::Text> title, text;
    double width = 0, height = 0;
};
// The text wraps at `wrapWidth` units, 0 for 82 % of the box's width.
Popup popup(engine::Group& parent, const std::string& name, const std::string& title, const std::string& text,
            double widthShare, double heightShare, double textSize = 11, double wrapWidth = 0);

// A native field in the game's look: left-aligned, no background, grey text in the display font.
engine::native::TextFieldPtr field(engine::Group& parent, const std::string& id,
                                   const std::string& placeholder, double x, double y, double width,
                                   bool secure, engine::native::InputType type,
                                   std::function<void(const engine::native::UserInputEvent&)> listener);

// A scene change with a named effect.
void gotoEffect(const std::string& scene, const std::string& effect, double ms);

// Removes an object that may already have gone.
void removeIfThere(const std::weak_ptr<engine::DisplayObject>& object);

// A callback guarded by a life token: it does nothing once the token's owner has gone.
using Life = std::shared_ptr<int>;
inline Life newLife() {
    return std::make_shared<int>(0);
}

}  // namespace qv::accounts
