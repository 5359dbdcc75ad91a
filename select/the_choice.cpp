// "The Choice" of gravity before a race.
#include "select/the_choice.hpp"

#include "app/shell/shell_state.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "select/popup_parts.hpp"

namespace qv::select {

// Decides whether a race needs a gravity choice, shows the popup that asks for it and stores the
// answer. A tap on either button runs one shared handler, which closes the popup, writes the
// choice through applyTheChoice and only then calls the caller's `picked`, so the callback already
// sees the new state in the globals.
bool theChoiceApplies(const Globals& g) {
    // A flag that was never set counts as false, so a fresh save is not asked.
    return g.collectTable.gotAllFirst.value_or(false) && g.collectTable.choiceChecked.value_or(false) &&
           !isBossLevel(g.currentLevel);
}

void applyTheChoice(Globals& g, const std::string& gravity) {
    const auto& s = shell::shellState();
    // Any text other than "zero" is taken as "norm".
    g.playingOpp =
        LevelLibrary::shared({s.W, s.H}).chooseGravity(g.currentLevel, gravity == "zero" ? "zero" : "norm");
}

engine::GroupPtr showTheChoice(engine::Group& parent, bool& busy,
                               std::function<void(const std::string&)> picked) {
    const auto& s = shell::shellState();
    const double W = s.W, H = s.H;
    auto group = engine::display::newGroup(&parent);
    group->name = kTheChoiceName;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    qv::ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = 0.75 * W, .height = 0.65 * H});
    addText(*group, "The Choice", 20, W / 2, 0.25 * H);
    addText(*group, "Choose your preferred control scheme.", 12, W / 2, 0.42 * H, engine::Color::rgb(1, 1, 1),
            0.6 * W);
    // The buttons live in the group and keep this handler, so a strong pointer here would make the
    // group own itself and never be freed.
    std::weak_ptr<engine::Group> weak = group;
    auto pick = [weak, &busy, picked](const std::string& gravity) {
        if (busy) return;
        // Set before anything else happens, so a second tap arriving during the pick is dropped by
        // the check above.
        busy = true;
        qv::ui::playTap();
        if (auto g = weak.lock()) g->removeSelf();
        applyTheChoice(globals(), gravity);
        // An empty callback is allowed; the choice is stored all the same.
        if (picked) picked(gravity);
        busy = false;
    };
    // The two buttons sit 0.13 W either side of the centre and are 0.2 W wide, which leaves a gap
    // of 0.06 W between them.
    qv::ui::newPictureButton(group.get(), {.id = kChoiceNormal,
                                           .label = "Normal",
                                           .art = "greenButton",
                                           .x = 0.37 * W,
                                           .y = 0.65 * H,
                                           .width = 0.2 * W,
                                           .height = 0.0625 * W,
                                           .fontSize = 10,
                                           .labelDefault = kLabel,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [pick] { pick("norm"); }});
    qv::ui::newPictureButton(group.get(), {.id = kChoiceZero,
                                           .label = "Zero",
                                           .art = "redButton",
                                           .x = 0.63 * W,
                                           .y = 0.65 * H,
                                           .width = 0.2 * W,
                                           .height = 0.0625 * W,
                                           .fontSize = 10,
                                           .labelDefault = kLabel,
                                           .labelOver = kPressedLabel,
                                           .onRelease = [pick] { pick("zero"); }});
    return group;
}

}  // namespace qv::select
