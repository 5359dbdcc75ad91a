// The parts every popup of the level select is made of besides the UI kit's buttons, box and
// cover: titles, the level cells' texts and the marks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/ui/kit.hpp"
#include "engine/display/display.hpp"
#include "engine/widget/button.hpp"

namespace qv::select {

// A text in the display font, centred at (x, y).
std::shared_ptr<engine::Text> addText(engine::Group& parent, const std::string& text, double size, double x,
                                      double y, engine::Color colour = engine::Color::rgb(1, 1, 1),
                                      double wrap = 0);
// The popups' buttons (the UI kit's) keep their labels light grey, darker while pressed.
inline const engine::Color kLabel = engine::Color::grey(0.9);
inline const engine::Color kPressedLabel = engine::Color::grey(0.4);

// The ribbon (first place) or the green check (done) centred at (x, y); nothing for neither.
void addMark(engine::Group& parent, const std::string& id, bool first, bool done, double x, double y,
             double W);

// The texts of a level cell of the Practice and Developer grids, all on the button's face (width `bw`,
// height `bh`, centred at x, y): the number in large type, the caption "Record Time" and the time beneath.
// They are named `prefix` followed by "Number", "Caption" or "Time" and the level (as "practiceTime3").
void addCellTexts(engine::Group& parent, const std::string& prefix, int level, engine::Color numberColour,
                  const std::string& time, double x, double y, double bw, double bh);

using qv::ui::playTap;

}  // namespace qv::select
