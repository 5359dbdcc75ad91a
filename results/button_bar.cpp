// The button bar (Garage, Menu or Continue, Try Again, the surge refill, Next Race, Challenge Friend) and
// the ways out of the results, "The Choice" among them.
#include <algorithm>

#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/native/alert.hpp"
#include "levels/level_library.hpp"
#include "results/results_scene.hpp"
#include "results/results_scene_class.hpp"

namespace qv::results::scene {

// Lays out a row of six buttons once, turns most taps into a flag in v_, and moves the player on
// from there. The Garage, Menu, Try Again and Next Race handlers just set their flag and call
// leaveResults, which tests the flags in a fixed order and puts the scene change on timers. The
// refill and challenge buttons have builders of their own, because they are replaced while the
// results stay up. When a race needs a control scheme first, theChoice stands between leaveResults
// and toRace.
void ResultsScene::activateButtons() {
    if (barBuilt_) return;
    barBuilt_ = true;
    Globals& g = globals();
    bar_ = engine::display::newGroup(&view());
    // Six equal slots span the width: at W_ = 480 a slot is 80 wide, so slot 0 centres on 40 and
    // slot 5 on 440. Buttons are bw - 4 = 76 wide, which leaves a gap of 4 between neighbours.
    // buildRefill and buildChallengeButton repeat this arithmetic for slots 3 and 5, so a change
    // here has to be made there too.
    const double bw = W_ / 6, y = H_ - 20;
    auto x = [&](int k) { return bw / 2 + k * bw; };
    // The garage is shut only after a won boss battle on level 18. Losing that battle, or driving
    // level 18 without the boss, leaves it open.
    const bool wonFinal = g.currentLevel == 18 && g.bossBattle && !g.bossBattleLost;
    ui::newColourButton(bar_.get(), {.id = kGarageButton,
                                     .label = "Garage",
                                     .x = x(0),
                                     .y = y,
                                     .width = bw - 4,
                                     .height = 34,
                                     .face = Color::rgb(0.15, 0.35, 0.8),
                                     .isEnabled = !wonFinal,
                                     .onRelease = tapped([this] {
                                         v_.garagePressed = 1;
                                         leaveResults();
                                     })});
    // creditsNext changes just the label; the handler is the same, and leaveResults looks at
    // creditsNext again to pick the destination.
    auto menu = ui::newColourButton(bar_.get(), {.id = kMenuButton,
                                                 .label = v_.creditsNext ? "Continue" : "Menu",
                                                 .x = x(1),
                                                 .y = y,
                                                 .width = bw - 4,
                                                 .height = 34,
                                                 .face = Color::rgb(0.75, 0.12, 0.12),
                                                 .onRelease = tapped([this] {
                                                     v_.menuPressed = 1;
                                                     leaveResults();
                                                 })});
    // A pending credits scene rules out a retry even when tryAgainState is 1.
    ui::newColourButton(bar_.get(), {.id = kTryAgainButton,
                                     .label = "Try Again",
                                     .x = x(2),
                                     .y = y,
                                     .width = bw - 4,
                                     .height = 34,
                                     .face = Color::rgb(0.8, 0.7, 0.1),
                                     .isEnabled = v_.tryAgainState == 1 && !v_.creditsNext,
                                     .onRelease = tapped([this] {
                                         v_.tryAgainPressed = 1;
                                         leaveResults();
                                     })});
    buildRefill();
    ui::newColourButton(bar_.get(), {.id = kNextRaceButton,
                                     .label = "Next Race",
                                     .x = x(4),
                                     .y = y,
                                     .width = bw - 4,
                                     .height = 34,
                                     .face = Color::rgb(0.8, 0.7, 0.1),
                                     .isEnabled = v_.nextRaceState == 2,
                                     .onRelease = tapped([this] {
                                         v_.nextRacePressed = 1;
                                         leaveResults();
                                     })});
    buildChallengeButton();
    // The surge counter above the bar's left end.
    const CarStats& car = g.carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    image(*bar_, "images/blankBox.png", 50, 22, 30, H_ - 52);
    image(*bar_, "images/nitroTank2.png", 10, 16, 18, H_ - 52);
    // surgeCount_ is first set here, after buildRefill has run, so the refill handler tests it
    // before use. A car without a stored fill shows "x0".
    surgeCount_ = text(*bar_, "x" + std::to_string(car.NITRO_FILL.value_or(0)), 9, 38, H_ - 52, kSurgeCount,
                       Color::rgb(0.2, 0.2, 0.25));
}

// Swaps the refill button for a new one, since label and enabled state are given at creation. It
// draws into bar_, so activateButtons must have made that group first.
void ResultsScene::buildRefill() {
    if (refill_) refill_->removeSelf();
    const auto offer = refillOffer(globals(), refilled_);
    const double bw = W_ / 6;
    refill_ = ui::newColourButton(bar_.get(),
                                  {.id = kRefillButton,
                                   .label = offer.label,
                                   .x = bw / 2 + 3 * bw,
                                   .y = H_ - 20,
                                   .width = bw - 4,
                                   .height = 34,
                                   .face = Color::rgb(0.1, 0.6, 0.2),
                                   .isEnabled = offer.live,
                                   .onRelease = tapped([this] {
                                       Globals& g = globals();
                                       // The offer is worked out again at the tap, so cost and
                                       // fill follow the state of that moment and not of the
                                       // moment the button was drawn. With 900 in CURRENCY and a
                                       // cost of 200, the balance, shownCurrency and the text all
                                       // end at 700.
                                       const auto o = refillOffer(g, refilled_);
                                       g.CURRENCY -= o.cost;
                                       v_.shownCurrency = g.CURRENCY;
                                       currencyText_->setText(std::to_string(g.CURRENCY));
                                       // Must be set before the rebuild below, because buildRefill
                                       // hands it to refillOffer.
                                       refilled_ = true;
                                       g.carTable(std::clamp(g.CAR_SELECTION, 1, 5)).NITRO_FILL = o.fillAfter;
                                       if (surgeCount_)
                                           surgeCount_->setText("x" + std::to_string(o.fillAfter));
                                       // Paid Rezur and the fill are kept at once, not only with a later
                                       // save.
                                       progressSync().saveProgress();
                                       v_.tapBusy = false;
                                       // The rebuild waits for a timer because buildRefill removes
                                       // the very button whose release handler is still running.
                                       timer(1, [this] { buildRefill(); });
                                   })});
}

// Runs from activateButtons and again from the OK button in resultPopup, so a connection lost or
// regained during a send shows in the button. The old button goes first, or two would share the
// slot.
void ResultsScene::buildChallengeButton() {
    Globals& g = globals();
    if (challenge_) challenge_->removeSelf();
    const double bw = W_ / 6;
    // A hard offline switch after a failed test counts too, so the button follows isOnline.
    const bool live = !g.bossBattle && isOnline(g);
    challenge_ = ui::newColourButton(bar_.get(), {.id = kChallengeButton,
                                                  .label = "Challenge\n   Friend",
                                                  .x = bw / 2 + 5 * bw,
                                                  .y = H_ - 20,
                                                  .width = bw - 4,
                                                  .height = 34,
                                                  .face = Color::rgb(0.15, 0.35, 0.8),
                                                  .isEnabled = live,
                                                  .onRelease = tapped([this] { openChallengePopup(); })});
}

void ResultsScene::leaveResults() {
    Globals& g = globals();
    if (v_.nextRacePressed == 1) {
        // Comes before the music stop and the loading screens, so a failure can return to results
        // that are still intact. The flag has to go back to 0 then: left at 1, a later tap on
        // Garage or Menu would run the next race setup again.
        if (auto error = setUpNextRace(g)) {
            // The screen stays as it was, every button usable.
            v_.nextRacePressed = 0;
            v_.tapBusy = false;
            engine::native::showAlert(error->title, error->text, {"OK"});
            return;
        }
    }
    // The stop fires at 100, ahead of the menu loop at 500 or 800; the other way round it would
    // silence the new music. The race and credits exits start no music here.
    timer(100, [] { engine::audio::stop(); });
    // Cleared before the branches because theChoice may now put up two more buttons that have to
    // respond.
    v_.tapBusy = false;
    if (v_.garagePressed == 1) {
        shell::loadingScreenReg(1);
        timer(800, [] { shell::loopMenuMusic(); });
        timer(1000, [] { shell::gotoFade("garage", 500); });
    } else if (v_.nextRacePressed == 1 || v_.tryAgainPressed == 1) {
        // With a choice to make, the loading screen is left to the pick handler, after the player
        // has answered; the direct route raises it at once.
        if (choiceApplies(g, g.currentLevel))
            theChoice();
        else {
            shell::loadingScreen(1);
            toRace();
        }
    } else {
        shell::loadingScreenReg(1);
        if (v_.creditsNext) {
            timer(1000, [] { shell::gotoFade("endCredits", 500); });
        } else {
            timer(500, [] { shell::loopMenuMusic(); });
            timer(1000, [] { shell::gotoFade("menu", 500); });
        }
    }
}

// Called straight from leaveResults or after a pick in theChoice. Both kinds of race go through
// the "restart" scene, and justRestarted is raised only for a retry, so a next race does not count
// as one.
void ResultsScene::toRace() {
    if (v_.tryAgainPressed == 1 && v_.nextRacePressed != 1) globals().justRestarted = true;
    timer(1000, [] { shell::gotoFade("restart", 500); });
}

void ResultsScene::theChoice() {
    auto group = popup("The Choice", 0.75 * W_, 0.65 * H_);
    text(*group, "Choose your preferred control scheme.", 10, W_ / 2, H_ / 2 - 0.05 * H_);
    std::weak_ptr<Group> weak = group;
    // Shared by both buttons, which differ only in the string they pass. The result of
    // chooseGravity is stored in playingOpp before toRace starts its timer, so it is in place when
    // the scene changes. No third button is added here, so the race waits for one of the two
    // answers.
    auto pick = [this, weak](const std::string& gravity) {
        const int level = globals().currentLevel;
        globals().playingOpp = LevelLibrary::shared({shell::shellState().W, shell::shellState().H})
                                   .chooseGravity(level, gravity);
        shell::loadingScreen(1, gravity);
        toRace();
        v_.tapBusy = false;
    };
    ui::newColourButton(group.get(), {.id = kChoiceNormalButton,
                                      .label = "Normal",
                                      .x = W_ / 2 - 0.15 * W_,
                                      .y = H_ / 2 + 0.15 * H_,
                                      .width = 100,
                                      .height = 30,
                                      .face = Color::rgb(0.1, 0.6, 0.2),
                                      .onRelease = tapped([pick] { pick("norm"); })});
    ui::newColourButton(group.get(), {.id = kChoiceZeroButton,
                                      .label = "Zero",
                                      .x = W_ / 2 + 0.15 * W_,
                                      .y = H_ / 2 + 0.15 * H_,
                                      .width = 100,
                                      .height = 30,
                                      .face = Color::rgb(0.75, 0.12, 0.12),
                                      .onRelease = tapped([pick] { pick("zero"); })});
}

}  // namespace qv::results::scene
