// The Xtreme panel's texts and button, the two confirmation chains and the two resets they lead to.
#include <string>

#include "app/save/progress_sync.hpp"
#include "app/shell/overlays.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/time/timer.hpp"
#include "settings/game_settings.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settings {

namespace {

// Shows the Xtreme level and lets the player enter the next one or wipe the progress, each behind
// two confirmation dialogs in a row. openChain picks the texts by ResetKind; the first dialog's
// red button opens the second, and the red button there goes through runAction to the reset
// itself. Each reset changes the globals first, then redraws and saves, and afterAction closes the
// dialogs two seconds later. These steps share tapBusy_, which the dialogs' button handlers clear
// so that the guard of the next step lets them through.
struct ChainTexts {
    const char *title1, *text1, *red1, *green1, *title2, *text2, *red2, *green2;
    double width, size;
};

// The strings must keep the field order: title, text, red and green label, once per dialog. The
// closing 350 and 10 become textWidth and textSize in both.
const ChainTexts kXtremeChain{"Extreme Mode",
                              "********** There's no going Back **********\n\nReset all unlocks, levels "
                              "beat, and start over against faster "
                              "AIs.\n\n You keep only the Credits you currently have and your "
                              "Records!\n\nAre you sure you want to continue?",
                              "I'm Certain",
                              "Uh, No",
                              "Are you super certain?",
                              "********** There's no going Back **********\n\n\nThink hard before pressing "
                              "that red button.\n\n Are you Super "
                              "Certain???",
                              "Super Certain",
                              "Nevermind",
                              350,
                              10};

const ChainTexts kResetChain{
    "Reset All",
    "********** There's no going Back **********\n\nReset all unlocks, levels beat, and start over.\n\n You "
    "keep "
    "only the Credits you currently have and your Records!\n\nAre you sure you want to continue?",
    "I'm Sure",
    "No Cancel",
    "Are you super sure?",
    "********** There's no going Back **********\n\n\nThink hard before pressing that red button.\n\n Are "
    "you Super "
    "Sure???",
    "I'm Super Sure",
    "Nevermind",
    340,
    8};

constexpr const char* kDescriptionOn =
    "Xtreme Mode On\n\nYou can exit Xtreme Mode by using the Reset All Feature Below.";
constexpr const char* kDescriptionAvailable = "You may enter Xtreme mode whenever you think you are ready.";
constexpr const char* kDescriptionLocked =
    "Reach a Rank of 19 to unlock this mode for a more challenging experience.";

// A missing level counts as 0, which the texts and the button take as Xtreme off.
int xtremeLevel() {
    return globals().collectTable.extremeLevel.value_or(0);
}

}  // namespace

// Reads the globals anew, so call it after they change. A text whose weak reference has expired is
// skipped.
void GameSettings::refreshXtremeTexts(bool description) {
    const Globals& g = globals();
    if (auto t = levelText_.lock()) t->setText("Current Xtreme Level:  " + std::to_string(xtremeLevel()));
    if (!description) return;
    if (auto t = description_.lock()) {
        // A level above 0 wins over extremePermanent: at level 2 the On text shows whatever the
        // flag says. At level 0 a missing flag counts as false and gives the locked text.
        if (xtremeLevel() > 0)
            t->setText(kDescriptionOn);
        else if (g.collectTable.extremePermanent.value_or(false))
            t->setText(kDescriptionAvailable);
        else
            t->setText(kDescriptionLocked);
    }
}

// Art, label and handler all depend on the globals, so the old button is removed and a new one
// built after each reset.
void GameSettings::buildXtremeButton() {
    if (xtremeButton_) xtremeButton_->removeSelf();
    ui::PictureButtonDef def;
    def.id = names::kXtremeButton;
    def.x = panelX_;
    def.y = panelY_ + 0.32 * panelH_;
    def.width = panelW_ / 2;
    def.height = panelH_ / 4;
    def.fontSize = 9;
    if (xtremeEntryAllowed(globals())) {
        def.art = "yellowButton";
        // Names the level to be entered: at level 0 it reads "Enter Xtreme 1", the same sum that
        // enterXtreme passes on.
        def.label = "Enter Xtreme " + std::to_string(xtremeLevel() + 1);
        def.onRelease = [this] { openChain(ResetKind::EnterXtreme); };
    } else {
        def.art = def.overArt = "greyButton";
        def.label = xtremeLevel() == 0 ? "Xtreme Off" : "Xtreme On";
    }
    xtremeButton_ = newPictureButton(xtremeHolder_.get(), def);
}

void GameSettings::openChain(ResetKind kind) {
    if (!beginPanelTap()) return;
    const ChainTexts& c = kind == ResetKind::EnterXtreme ? kXtremeChain : kResetChain;
    const double bw = 0.65 * W(), bh = 0.5 * H();
    // Copied into openSecond, so it is still used after openChain has returned. Holding `c` by
    // reference is possible because it names one of the two constants above, not a local; the
    // sizes are copied.
    auto dialog = [this, &c, bw, bh](const char* name, const char* title, const char* text, const char* red,
                                     const char* green, bool redLeft, std::function<void()> onRed,
                                     std::function<void()> onGreen) {
        BoxDialog d = newBoxDialog(&view(), {.name = name,
                                             .title = title,
                                             .text = text,
                                             .width = bw,
                                             .height = bh,
                                             .titleSize = 16,
                                             .textSize = c.size,
                                             .textWidth = c.width});
        // Both dialogs can be on screen together, so their parts need different names. The
        // comparison is by content, not by pointer.
        const bool first = std::string(name) == names::kFirstDialog;
        d.text->name = first ? names::kDialogText : names::kDialogText2;
        // With bw = 0.65 W and bh = 0.5 H, the buttons come to x = 0.37 W and 0.63 W, at y = 0.67
        // H.
        const double left = W() / 2 - 0.2 * bw, right = W() / 2 + 0.2 * bw, y = H() / 2 + 0.34 * bh;
        newPictureButton(d.group.get(), {.id = first ? names::kDialogRed : names::kDialogRed2,
                                         .label = red,
                                         .art = "redButton",
                                         .x = redLeft ? left : right,
                                         .y = y,
                                         .width = 0.3 * bw,
                                         .height = 0.16 * bh,
                                         .fontSize = 10,
                                         .onRelease = onRed});
        newPictureButton(d.group.get(), {.id = first ? names::kDialogGreen : names::kDialogGreen2,
                                         .label = green,
                                         .art = "greenButton",
                                         .x = redLeft ? right : left,
                                         .y = y,
                                         .width = 0.3 * bw,
                                         .height = 0.16 * bh,
                                         .fontSize = 10,
                                         .onRelease = onGreen});
        // The cross gets the green button's handler, so closing counts as cancelling.
        addCloseCross(d, first ? names::kDialogClose : names::kDialogClose2, 0.145 * H(), onGreen);
        return d;
    };
    // The second dialog lies over the first; a cancel in it closes both.
    auto openSecond = [this, kind, c, dialog] {
        playTap();
        tapBusy_ = false;
        // redLeft is false here but true for the first dialog: red and green change sides, so a
        // quick second tap on the same spot meets green.
        BoxDialog d = dialog(
            names::kSecondDialog, c.title2, c.text2, c.red2, c.green2, false,
            [this, kind] {
                playTap();
                // Must come before runAction, since both resets return at once while tapBusy_ is
                // set.
                tapBusy_ = false;
                shell::loadingScreenSimple(1);
                coverUp_ = true;
                runAction(kind);
            },
            [this] {
                playTap();
                tapBusy_ = false;
                closeDialogs();
            });
        secondDialog_ = d.group;
        secondText_ = d.text;
    };
    BoxDialog first =
        dialog(names::kFirstDialog, c.title1, c.text1, c.red1, c.green1, true, openSecond, [this] {
            playTap();
            tapBusy_ = false;
            closeDialogs();
        });
    firstDialog_ = first.group;
}

void GameSettings::closeDialogs() {
    // The second dialog goes first, as it lies on top. Empty pointers are passed over, so this
    // works with two dialogs open, one or none.
    for (auto* d : {&secondDialog_, &firstDialog_}) {
        if (*d) (*d)->removeSelf();
        d->reset();
    }
}

void GameSettings::runAction(ResetKind kind) {
    if (kind == ResetKind::EnterXtreme)
        enterXtreme();
    else
        resetAllProgress();
}

void GameSettings::resetAllProgress() {
    if (tapBusy_) return;
    tapBusy_ = true;
    playTap();
    if (secondDialog_) newCover(secondDialog_.get(), {.alpha = 0.1});
    applyReset(globals(), ResetKind::ResetAll);
    refreshXtremeTexts(true);
    buildXtremeButton();
    progressSync().saveProgress();
    if (auto t = secondText_.lock()) t->setText("All Data Reset");
    afterAction();
}

void GameSettings::enterXtreme() {
    if (tapBusy_) return;
    tapBusy_ = true;
    playTap();
    if (secondDialog_) newCover(secondDialog_.get(), {.alpha = 0.1});
    // The new level is worked out before the reset touches the globals: from level 2 it passes 3.
    applyReset(globals(), ResetKind::EnterXtreme, xtremeLevel() + 1);
    progressSync().saveProgress();
    if (auto t = secondText_.lock()) t->setText("All Data Reset\n\nAI Difficulty Increased");
    // The description keeps its text until the scene is built again.
    refreshXtremeTexts(false);
    buildXtremeButton();
    afterAction();
}

void GameSettings::afterAction() {
    // Leaves the outcome text up for 2000 ms, then frees the taps and undoes the loading screen
    // and coverUp_ that the red button set.
    closeTimer_ = performWithDelay(2000, [this](const engine::TimerEvent&) {
        closeTimer_ = {};
        tapBusy_ = false;
        closeDialogs();
        shell::loadingScreenSimple(0);
        coverUp_ = false;
    });
    sceneTimers_.push_back(closeTimer_);
}

}  // namespace qv::settings
