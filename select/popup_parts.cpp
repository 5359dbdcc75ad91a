// The parts of the level select's popups.
#include "select/popup_parts.hpp"

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"

namespace qv::select {

using engine::Color;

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

}  // namespace qv::select
