// Builders the menu's screen and popups share: texts and rank badges. Buttons, boxes, covers and the tap
// sound are the UI kit's (app/ui/kit.hpp).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ui/kit.hpp"
#include "engine/display/group.hpp"
#include "engine/display/text.hpp"
#include "engine/widget/button.hpp"

namespace qv::menu::ui {

std::shared_ptr<engine::Text> text(engine::Group& parent, const std::string& s, double x, double y,
                                   double size, engine::TextAlign align = engine::TextAlign::Center,
                                   double width = 0);
void setColor(engine::DisplayObject& o, double r, double g, double b);

// The labelled menu buttons' size: 0.234 by 0.0781875 of the content width.
double menuButtonWidth();
double menuButtonHeight();

// A rank badge: entry 20 of rankTable when xtreme > 0, else entry `rank`; the rank number at its lower
// right and the Xtreme level in its middle.
void rankBadge(engine::Group& parent, int rank, int xtreme, double x, double y, double height);

// The wall clock the game reads (seconds since the epoch; tests set it).
double nowSeconds();

}  // namespace qv::menu::ui
