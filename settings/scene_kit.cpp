/*
 * Gives the scenes their common pieces: content size, scene changes, labels, a dimmed box dialog
 * with its close cross, and a background drift. Positions are worked out from W() and H(), so a
 * dialog built here is centred on the content area. newBoxDialog comes first and returns the box
 * size, which addCloseCross then needs to find the corner. The drift has no loop or timer of its
 * own: each finished transition starts the opposite one, and the shared slot is what lets a scene
 * cancel it.
 */
#include "settings/scene_kit.hpp"

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/transition.hpp"

namespace qv::settings {

double W() {
    return shell::shellState().W;
}
double H() {
    return shell::shellState().H;
}

void goTo(const std::string& scene, const std::string& effect, double ms) {
    engine::SceneOptions options;
    options.effect = effect;
    options.time = ms;
    engine::composer::gotoScene(scene, options);
}

std::shared_ptr<engine::Text> newLabel(engine::Group* parent, const std::string& text, double size, double x,
                                       double y, double width, engine::Color color, const std::string& name) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.width = width;
    def.align = engine::TextAlign::Center;
    def.color = color;
    auto t = engine::display::newText(parent, def, x, y);
    // The alpha of `color` is applied here too, so a see-through label needs no further call.
    t->setFillColor(color.r, color.g, color.b, color.a);
    if (!name.empty()) t->name = name;
    return t;
}

BoxDialog newBoxDialog(engine::Group* parent, const BoxDialogDef& def) {
    BoxDialog d;
    d.group = engine::display::newGroup(parent);
    d.group->name = def.name;
    d.boxWidth = def.width;
    d.boxHeight = def.height;
    // The cover goes into the group first, so the box and texts added after it are drawn above it.
    newCover(d.group.get(), {.alpha = 0.6});
    d.box = engine::display::newImageRect(d.group.get(), "images/blankBox.png", def.width, def.height);
    d.box->x = W() / 2;
    d.box->y = H() / 2;
    d.box->setFillColor(0.6);
    // Offsets are fractions of the box height: with a height of 200, a titleY of -0.42 puts the
    // title 84 above the centre.
    d.title = newLabel(d.group.get(), def.title, def.titleSize, W() / 2, H() / 2 + def.titleY * def.height);
    d.text = newLabel(d.group.get(), def.text, def.textSize, W() / 2, H() / 2 + def.textY * def.height,
                      def.textWidth);
    return d;
}

engine::widget::ButtonPtr addCloseCross(const BoxDialog& d, const std::string& id, double size,
                                        std::function<void()> onRelease) {
    // The cross is centred a quarter of its size inside the corner: at size 40 that is 10 in from
    // both edges, so it overhangs the box by 10.
    return ui::newCloseButton(d.group.get(), {.id = id,
                                              .x = W() / 2 + d.boxWidth / 2 - size / 4,
                                              .y = H() / 2 - d.boxHeight / 2 + size / 4,
                                              .size = size,
                                              .onRelease = std::move(onRelease)});
}

namespace {

void driftLeg(const std::weak_ptr<engine::DisplayObject>& weak,
              std::shared_ptr<engine::TransitionHandle> slot, bool out) {
    // The weak pointer keeps the drift from holding the object alive; once it is gone or removed,
    // the chain ends here.
    auto object = weak.lock();
    if (!object || object->isRemoved()) return;
    engine::TransitionDef def;
    def.time = 10000;
    // Position is relative to where the object stands, while scale is absolute, so repeated legs
    // cannot make the scale grow.
    def.props.x = object->x + (out ? 5 : -5);
    def.props.y = object->y + (out ? -5 : 5);
    def.props.xScale = def.props.yScale = out ? 1.05 : 1.0;
    // The next leg gets the same slot and overwrites the finished handle, so cancelling through
    // the slot reaches the leg now running.
    def.onComplete = [weak, slot, out](engine::DisplayObject&) { driftLeg(weak, slot, !out); };
    *slot = engine::transition::to(object, def);
}

}  // namespace

void startDrift(const std::shared_ptr<engine::DisplayObject>& object,
                std::shared_ptr<engine::TransitionHandle> slot) {
    driftLeg(object, std::move(slot), true);
}

}  // namespace qv::settings
