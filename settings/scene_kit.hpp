// Small builders the settings, trophy room and credits scenes share: content size, texts, the box dialog
// and the endless background drift. Buttons, covers and the tap sound come from the UI kit (app/ui).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/state/handles.hpp"
#include "app/ui/kit.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/shapes.hpp"
#include "engine/display/text.hpp"
#include "engine/widget/button.hpp"

namespace qv::settings {

using ui::newCover;
using ui::newPictureButton;
using ui::playTap;

double W();
double H();

// A scene change with that effect over `ms`.
void goTo(const std::string& scene, const std::string& effect, double ms);

// White text in the display font, centred on (x, y); `width` wraps it (0: one line per newline).
std::shared_ptr<engine::Text> newLabel(engine::Group* parent, const std::string& text, double size, double x,
                                       double y, double width = 0, engine::Color color = {1, 1, 1, 1},
                                       const std::string& name = {});

// The in-scene popup form: cover at 0.6, the grey box "images/blankBox.png" in the middle, its title near
// the top and a centred text above the middle. Buttons and the close cross are added by the caller.
struct BoxDialog {
    engine::GroupPtr group;
    std::shared_ptr<engine::Image> box;
    std::shared_ptr<engine::Text> title, text;
    double boxWidth = 0, boxHeight = 0;
};
struct BoxDialogDef {
    std::string name, title, text;
    double width = 0, height = 0;  // box size
    double titleSize = 16, textSize = 10, textWidth = 330;
    double titleY = -0.42, textY = -0.12;  // centres, in box heights from the box's centre
};
BoxDialog newBoxDialog(engine::Group* parent, const BoxDialogDef& def);
// The close cross "images/xButton.png" at the box's upper right corner.
engine::widget::ButtonPtr addCloseCross(const BoxDialog& dialog, const std::string& id, double size,
                                        std::function<void()> onRelease);

// Drifts `object` for as long as it lives: over 10 s 5 units right, 5 up and to scale 1.05, then back over
// the next 10 s, and so on, each leg from where the object stands. `slot` holds the running leg's handle.
void startDrift(const std::shared_ptr<engine::DisplayObject>& object,
                std::shared_ptr<engine::TransitionHandle> slot);

}  // namespace qv::settings
