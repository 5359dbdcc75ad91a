// The parts every popup of the level select is made of: the dimmed cover, the grey box, titles, the
// game's buttons, the close button and the marks.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/display.hpp"
#include "engine/widget/button.hpp"

namespace qv::select {

// A full-screen black rectangle at 60 % that swallows every touch and tap.
std::shared_ptr<engine::Rect> addCover(engine::Group& parent);
// "images/blankBox.png" at the given size, centred at (x, y), tinted grey 0.6.
std::shared_ptr<engine::Image> addBox(engine::Group& parent, double x, double y, double w, double h);
// A text in the display font, centred at (x, y).
std::shared_ptr<engine::Text> addText(engine::Group& parent, const std::string& text, double size, double x,
                                      double y, engine::Color colour = engine::Color::rgb(1, 1, 1),
                                      double wrap = 0);
// A button of the game's pictures; `release` runs on release over it.
engine::widget::ButtonPtr addButton(engine::Group& parent, const std::string& id, const std::string& label,
                                    const std::string& image, const std::string& pressed, double x, double y,
                                    double w, double h, double fontSize, std::function<void()> release);
// The close button (a square of `side`) centred at (x, y).
engine::widget::ButtonPtr addCloseButton(engine::Group& parent, const std::string& id, double x, double y,
                                         double side, std::function<void()> release);
// The ribbon (first place) or the green check (done) centred at (x, y); nothing for neither.
void addMark(engine::Group& parent, const std::string& id, bool first, bool done, double x, double y,
             double W);

// The texts of a level cell of the Practice and Developer grids, all on the button's face (width `bw`,
// height `bh`, centred at x, y): the number in large type, the caption "Record Time" and the time beneath.
// They are named `prefix` followed by "Number", "Caption" or "Time" and the level (as "practiceTime3").
void addCellTexts(engine::Group& parent, const std::string& prefix, int level, engine::Color numberColour,
                  const std::string& time, double x, double y, double bw, double bh);

// Plays the tap sound on channel 32 (its handle in `tapChannel`).
void playTap();

}  // namespace qv::select
