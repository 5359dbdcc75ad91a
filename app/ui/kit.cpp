/*
 * Turns small definition structs into engine widgets and display objects under a given parent
 * group, filling in the shared font, picture paths and colours. The button builders all end in the
 * engine's newButton, the close button by way of the picture button, and they wrap a plain
 * callback so that callers need not handle the engine's event type. The cover reads the content
 * size from the shell state when it is built.
 */
#include "app/ui/kit.hpp"

#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"

namespace qv::ui {

void playTap() {
    Globals& g = globals();
    // Without a loaded tap sound nothing plays and tapChannel keeps its earlier value.
    if (g.tapSound) g.tapChannel = engine::audio::play(g.tapSound, {.channel = shell::kTapChannel});
}

engine::widget::ButtonPtr newPictureButton(engine::Group* parent, const PictureButtonDef& b) {
    engine::widget::ButtonDef def;
    def.id = b.id;
    def.x = b.x;
    def.y = b.y;
    def.width = b.width;
    def.height = b.height;
    // A slash marks the art as a path. "yellowButton" has none, so it becomes
    // "images/yellowButton.png" and "images/yellowButtonOver.png". Empty art sets neither file.
    if (b.art.find('/') != std::string::npos) {
        def.defaultFile = b.art;
        def.overFile = b.overArt.empty() ? b.art : b.overArt;
    } else if (!b.art.empty()) {
        def.defaultFile = "images/" + b.art + ".png";
        def.overFile = "images/" + (b.overArt.empty() ? b.art + "Over" : b.overArt) + ".png";
    }
    def.label = b.label;
    def.font = shell::kDisplayFont;
    def.fontSize = b.fontSize;
    def.labelDefault = b.labelDefault;
    def.labelOver = b.labelOver;
    // The lambda holds its own copy of the callback because `b` may be gone before the button is
    // released. An empty callback is not wrapped, since calling it would throw.
    if (b.onRelease) def.onRelease = [fn = b.onRelease](const engine::widget::ButtonEvent&) { fn(); };
    return engine::widget::newButton(parent, def);
}

engine::widget::ButtonPtr newColourButton(engine::Group* parent, const ColourButtonDef& b) {
    engine::widget::ButtonDef def;
    def.id = b.id;
    def.label = b.label;
    def.x = b.x;
    def.y = b.y;
    def.width = b.width;
    def.height = b.height;
    def.font = shell::kDisplayFont;
    def.fontSize = b.fontSize;
    const engine::Color grey = engine::Color::rgb(0.45, 0.45, 0.45), f = b.face;
    def.fillDefault = b.isEnabled ? f : grey;
    // The default face (0.1, 0.6, 0.2) is pressed as (0.07, 0.42, 0.14).
    def.fillOver = b.isEnabled ? engine::Color::rgb(f.r * 0.7, f.g * 0.7, f.b * 0.7) : grey;
    def.isEnabled = b.isEnabled;
    if (b.isEnabled && b.onRelease)
        def.onRelease = [fn = b.onRelease](const engine::widget::ButtonEvent&) { fn(); };
    return engine::widget::newButton(parent, def);
}

engine::widget::ButtonPtr newCloseButton(engine::Group* parent, const CloseButtonDef& c) {
    return newPictureButton(parent, {.id = c.id,
                                     .art = "xButton",
                                     .x = c.x,
                                     .y = c.y,
                                     .width = c.size,
                                     .height = c.size,
                                     .fontSize = 10,
                                     .onRelease = c.onRelease});
}

std::shared_ptr<engine::Text> newLabel(engine::Group* parent, const LabelDef& l) {
    engine::TextDef def;
    def.text = l.text;
    def.font = shell::kDisplayFont;
    def.fontSize = l.size;
    def.width = l.width;
    def.align = l.align;
    def.color = l.color;
    auto t = engine::display::newText(parent, def, l.x, l.y);
    // Alignment only arranges lines within the text's own width, so a single line needs its anchor
    // moved for x to be its left edge.
    if (l.align == engine::TextAlign::Left && l.width == 0) t->anchorX = 0;
    if (!l.name.empty()) t->name = l.name;
    return t;
}

std::shared_ptr<engine::Image> newBox(engine::Group* parent, const BoxDef& b) {
    auto box = engine::display::newImageRect(parent, "images/blankBox.png", b.width, b.height);
    box->x = b.x;
    box->y = b.y;
    box->setFillColor(b.tint);
    return box;
}

std::shared_ptr<engine::Rect> newCover(engine::Group* parent, const CoverDef& c) {
    const auto& s = shell::shellState();
    // Centring makes `scale` grow all sides evenly: a width of 480 at scale 1.5 becomes 720,
    // reaching 120 past each side.
    auto r = engine::display::newRect(parent, s.W / 2, s.H / 2, s.W * c.scale, s.H * c.scale);
    r->setFillColor(0, 0, 0, 1);
    r->alpha = c.alpha;
    r->isHitTestable = true;
    // Touches and taps arrive as separate events, so both need a listener that reports them as
    // handled.
    r->addTouchListener([](const engine::TouchEvent&) { return true; });
    r->addTapListener([](const engine::TapEvent&) { return true; });
    if (!c.name.empty()) r->name = c.name;
    return r;
}

}  // namespace qv::ui
