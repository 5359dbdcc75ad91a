// The game's UI kit: every scene builds its buttons, labels, boxes and covers here, each from a small
// definition carried to the call site with designated initializers, as the engine's ButtonDef is.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/widget/button.hpp"

namespace qv::ui {

// The tap sound on the tap channel; its playback is kept in globals().tapChannel.
void playTap();

// A button of the game's pictures: "images/<art>.png", pressed "images/<art>Over.png" (or
// "images/<overArt>.png" when given; the same picture for art without a pressed face). Art held as a file
// path ("images/levelButton.png", as the level tables keep it) is used as it is, and so is its overArt
// (none: the same picture). The label is in the display font. The action runs on release over the button.
struct PictureButtonDef {
    std::string id{}, label{};
    std::string art = "yellowButton", overArt{};
    double x = 0, y = 0, width = 86, height = 40, fontSize = 12;
    engine::Color labelDefault = engine::Color::rgb(1, 1, 1), labelOver = engine::Color::rgb(0, 0, 0);
    std::function<void()> onRelease{};
};
engine::widget::ButtonPtr newPictureButton(engine::Group* parent, const PictureButtonDef& def);

// A button drawn as a rounded rect of `face` (pressed: 70 % of it) with a white label in the display font.
// A disabled one is drawn grey, faded, and lets touches through.
struct ColourButtonDef {
    std::string id{}, label{};
    double x = 0, y = 0, width = 100, height = 30, fontSize = 10;
    engine::Color face = engine::Color::rgb(0.1, 0.6, 0.2);
    bool isEnabled = true;
    std::function<void()> onRelease{};
};
engine::widget::ButtonPtr newColourButton(engine::Group* parent, const ColourButtonDef& def);

// The close cross "images/xButton.png" (pressed "images/xButtonOver.png"), a square of `size`.
struct CloseButtonDef {
    std::string id{};
    double x = 0, y = 0, size = 30;
    std::function<void()> onRelease{};
};
engine::widget::ButtonPtr newCloseButton(engine::Group* parent, const CloseButtonDef& def);

// A text in the display font centred on (x, y); `width` wraps it (0: one line per newline). A left-aligned
// text without a width is anchored at its left edge instead.
struct LabelDef {
    std::string text{};
    double x = 0, y = 0, size = 12, width = 0;
    engine::TextAlign align = engine::TextAlign::Center;
    engine::Color color = engine::Color::rgb(1, 1, 1);
    std::string name{};
};
std::shared_ptr<engine::Text> newLabel(engine::Group* parent, const LabelDef& def);

// The grey popup box "images/blankBox.png", centred on (x, y), tinted `tint`.
struct BoxDef {
    double x = 0, y = 0, width = 0, height = 0, tint = 0.6;
};
std::shared_ptr<engine::Image> newBox(engine::Group* parent, const BoxDef& def);

// A black rectangle over the whole content (`scale` times its size, so more than 1 reaches over the
// letterbox bars) at `alpha`, taking every touch and tap so nothing beneath reacts.
struct CoverDef {
    double alpha = 0.6, scale = 1;
    std::string name{};
};
std::shared_ptr<engine::Rect> newCover(engine::Group* parent, const CoverDef& def = {});

}  // namespace qv::ui
