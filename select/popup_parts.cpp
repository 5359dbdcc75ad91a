// The parts of the level select's popups.
#include "select/popup_parts.hpp"

#include "app/shell/music.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"

namespace qv::select {

using engine::Color;

std::shared_ptr<engine::Rect> addCover(engine::Group& parent) {
    const auto& s = shell::shellState();
    auto cover = engine::display::newRect(&parent, s.W / 2, s.H / 2, s.W * 1.5, s.H * 1.5);
    cover->setFillColor(0, 0, 0);
    cover->alpha = 0.6;
    cover->isHitTestable = true;
    cover->addTouchListener([](const engine::TouchEvent&) { return true; });
    cover->addTapListener([](const engine::TapEvent&) { return true; });
    return cover;
}

std::shared_ptr<engine::Image> addBox(engine::Group& parent, double x, double y, double w, double h) {
    auto box = engine::display::newImageRect(&parent, "images/blankBox.png", w, h);
    box->x = x;
    box->y = y;
    box->setFillColor(0.6);
    return box;
}

std::shared_ptr<engine::Text> addText(engine::Group& parent, const std::string& text, double size, double x,
                                      double y, Color colour, double wrap) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.width = wrap;
    def.align = engine::TextAlign::Center;
    def.color = colour;
    return engine::display::newText(&parent, def, x, y);
}

engine::widget::ButtonPtr addButton(engine::Group& parent, const std::string& id, const std::string& label,
                                    const std::string& image, const std::string& pressed, double x, double y,
                                    double w, double h, double fontSize, std::function<void()> release) {
    engine::widget::ButtonDef d;
    d.id = id;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.defaultFile = image;
    d.overFile = pressed;
    d.label = label;
    d.font = shell::kDisplayFont;
    d.fontSize = fontSize;
    d.labelDefault = Color::grey(0.9);
    d.labelOver = Color::grey(0.4);
    if (release) d.onRelease = [release](const engine::widget::ButtonEvent&) { release(); };
    return engine::widget::newButton(&parent, d);
}

engine::widget::ButtonPtr addCloseButton(engine::Group& parent, const std::string& id, double x, double y,
                                         double side, std::function<void()> release) {
    return addButton(parent, id, "", "images/xButton.png", "images/xButtonOver.png", x, y, side, side, 10,
                     std::move(release));
}

void addMark(engine::Group& parent, const std::string& id, bool first, bool done, double x, double y,
             double W) {
    if (first) {
        auto r = engine::display::newImageRect(&parent, "images/ribbon1.png", 0.039 * W, 0.046 * W);
        r->x = x;
        r->y = y;
        r->name = "ribbon_" + id;
    } else if (done) {
        auto t = addText(parent, "\xE2\x9C\x93", 25, x, y, Color::rgb(0, 1, 0));
        t->name = "check_" + id;
    }
}

void addCellTexts(engine::Group& parent, const std::string& prefix, int level, Color numberColour,
                  const std::string& time, double x, double y, double bw, double bh) {
    // The picture's lower tenth is its shadow, so the texts share the face above it; each text is kept
    // narrower than the face, so the caption never runs over the button's rim.
    const double faceTop = y - 0.45 * bh, faceBottom = y + 0.36 * bh, faceWidth = 0.86 * bw;
    const auto fitWidth = [faceWidth](engine::Text& t) {
        if (t.width() > faceWidth) t.xScale = t.yScale = faceWidth / t.width();
    };
    const double span = faceBottom - faceTop;
    auto number = addText(parent, std::to_string(level), 20, x, faceTop + 0.26 * span, numberColour);
    fitWidth(*number);
    number->name = prefix + "Number" + std::to_string(level);
    auto caption = addText(parent, "Record Time", 6, x, faceTop + 0.66 * span, Color::grey(0.3));
    fitWidth(*caption);
    caption->name = prefix + "Caption" + std::to_string(level);
    auto shown = addText(parent, time, 8, x, faceTop + 0.86 * span, Color::grey(0.25));
    fitWidth(*shown);
    shown->name = prefix + "Time" + std::to_string(level);
}

void playTap() {
    Globals& g = globals();
    engine::audio::PlayDef d;
    d.channel = shell::kTapChannel;
    g.tapChannel = engine::audio::play(g.tapSound, d);
}

}  // namespace qv::select
