// Builders of the account scenes.
#include "accounts/ui.hpp"

#include <algorithm>
#include <cctype>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/scene/scene_manager.hpp"

namespace qv::accounts {

// Works on its own by-value copy, so the caller's string keeps its case. Conversion goes byte by
// byte under the current C locale, so the length never changes and an empty string comes back
// empty.
std::string lowerCase(std::string text) {
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char above 127 can become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The size goes in at creation and the position is set afterwards, in the parent's coordinates.
std::shared_ptr<engine::DisplayObject> picture(engine::Group& parent, const std::string& path, double x,
                                               double y, double width, double height) {
    auto image = engine::display::newImageRect(&parent, path, width, height);
    image->x = x;
    image->y = y;
    return image;
}

std::shared_ptr<engine::Text> label(engine::Group& parent, const std::string& name, const std::string& text,
                                    double x, double y, double size, double wrapWidth, engine::Color color) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.width = wrapWidth;
    def.align = engine::TextAlign::Center;
    def.color = color;
    auto t = engine::display::newText(&parent, def, x, y);
    t->name = name;
    return t;
}

// Yellow is the fallback: a colour added to the enum without a branch here gets the yellow art
// with no error.
std::string art(ButtonColour colour) {
    return colour == ButtonColour::Green  ? "greenButton"
           : colour == ButtonColour::Red  ? "redButton"
           : colour == ButtonColour::Blue ? "blueButton"
                                          : "yellowButton";
}

// Sizes are shares of the shell's W and H: with H = 400 and heightShare 0.5 the box is 200 high,
// its title sits at y = -100 + 18 = -82 and its text at -12, both measured from the box's origin.
Popup popup(engine::Group& parent, const std::string& name, const std::string& title, const std::string& text,
            double widthShare, double heightShare, double textSize, double wrapWidth) {
    const auto& s = shell::shellState();
    Popup p;
    p.group = engine::display::newGroup(&parent);
    p.group->name = name;
    // The cover belongs to the outer group, not to the box, so moving or scaling the box leaves it
    // alone.
    ui::newCover(p.group.get(), {.alpha = 0.6, .scale = 1.2});
    p.width = widthShare * s.W;
    p.height = heightShare * s.H;
    // Placing the box's origin mid-screen lets its children use offsets from the centre, with
    // negative y towards the title.
    p.box = engine::display::newGroup(p.group.get());
    p.box->x = s.W / 2;
    p.box->y = s.H / 2;
    auto frame = picture(*p.box, "images/blankBox.png", 0, 0, p.width, p.height);
    frame->setFillColor(0.6);
    p.title = label(*p.box, name + "Title", title, 0, -p.height / 2 + 0.09 * p.height, 16);
    // A wrapWidth of zero or less selects 82% of the box width, so a box 300 wide wraps at 246.
    p.text = label(*p.box, name + "Text", text, 0, -0.06 * p.height, textSize,
                   wrapWidth > 0 ? wrapWidth : 0.82 * p.width);
    return p;
}

engine::native::TextFieldPtr field(engine::Group& parent, const std::string& id,
                                   const std::string& placeholder, double x, double y, double width,
                                   bool secure, engine::native::InputType type,
                                   std::function<void(const engine::native::UserInputEvent&)> listener) {
    engine::native::TextFieldDef def;
    def.id = id;
    def.x = x;
    def.y = y;
    def.width = width;
    def.height = 26;
    def.placeholder = placeholder;
    def.isSecure = secure;
    def.inputType = type;
    def.align = engine::TextAlign::Left;
    def.hasBackground = false;
    def.font = shell::kDisplayFont;
    def.textColor = engine::Color::grey(0.35);
    def.placeholderColor = engine::Color::grey(0.55);
    // The listener is moved into the definition, so the parameter must not be used after this.
    def.listener = std::move(listener);
    return engine::native::newTextField(&parent, def);
}

void gotoEffect(const std::string& scene, const std::string& effect, double ms) {
    engine::SceneOptions options;
    options.effect = effect;
    options.time = ms;
    engine::composer::gotoScene(scene, options);
}

// Locking holds a shared reference until removeSelf returns. An expired pointer or an object
// already marked removed is skipped, so callers need not track whether it still exists.
void removeIfThere(const std::weak_ptr<engine::DisplayObject>& object) {
    if (auto o = object.lock(); o && !o->isRemoved()) o->removeSelf();
}

}  // namespace qv::accounts
