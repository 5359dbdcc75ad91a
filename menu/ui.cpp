// The menu's shared builders.
#include "menu/ui.hpp"

#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"

namespace qv::menu::ui {

// Places texts and rank badges for the menu and derives button sizes from the content width. Every
// text here goes through one builder, which fixes the font, and a badge inserts its picture first
// so that its numbers lie over it. Nothing is kept between calls: the width and the rank table are
// read from the shared state each time.
std::shared_ptr<engine::Text> text(engine::Group& parent, const std::string& s, double x, double y,
                                   double size, engine::TextAlign align, double width) {
    engine::TextDef def;
    def.text = s;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.align = align;
    def.width = width;
    auto t = engine::display::newText(&parent, def, x, y);
    // With a wrap width the anchor stays as newText left it.
    if (align == engine::TextAlign::Left && width == 0) t->anchorX = 0;
    return t;
}

void setColor(engine::DisplayObject& o, double r, double g, double b) {
    o.setFillColor(r, g, b);
}

double menuButtonWidth() {
    return 0.234 * shell::shellState().W;
}
double menuButtonHeight() {
    return 0.0781875 * shell::shellState().W;
}

void rankBadge(engine::Group& parent, int rank, int xtreme, double x, double y, double height) {
    const auto& table = globals().rankTable;
    // The clamp keeps entry - 1 at 0 or more. A table shorter than the entry falls back to a file
    // name, so 7 gives images/ranks/rank7.png.
    rank = std::clamp(rank, 1, 20);
    const int entry = xtreme > 0 ? 20 : rank;
    const std::string file = entry <= static_cast<int>(table.size())
                                 ? table[entry - 1]
                                 : "images/ranks/rank" + std::to_string(entry) + ".png";
    const double w = height * 0.94;
    auto img = engine::display::newImageRect(&parent, file, w, height);
    img->x = x;
    img->y = y;
    text(parent, std::to_string(rank), x + w * 0.35, y + height * 0.3, std::max(6.0, height * 0.28));
    if (xtreme > 0) text(parent, std::to_string(xtreme), x, y, std::max(7.0, height * 0.35));
}

double nowSeconds() {
    return engine::Engine::current().clock().osTime();
}

}  // namespace qv::menu::ui
