// The settings screen: volumes, "The Choice", the bottom boxes (Reset All, credits, tutorial), Back and
// the back key. The Xtreme panel and the carousel live in their own files.
#include "settings/game_settings.hpp"

#include <cmath>

#include "app/launch/race_setup.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/system_events.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/image_sheet.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/slider.hpp"
#include "engine/widget/switch.hpp"
#include "settings/settings_scenes.hpp"

namespace qv::settings {

namespace {

constexpr const char* kChoiceOn = "Ability to choose Gravity\n\nOn";
constexpr const char* kChoiceOff = "Ability to choose Gravity\n\nOff";

std::string percent(int v) {
    return std::to_string(v) + "%";
}

// Turns a stored volume of 0 to 1 into a whole percentage, with 50 when none is stored. Rounding
// matters: 0.29 * 100 comes out just under 29, and a plain cast would show 28.
int sliderValue(const std::optional<double>& volume) {
    return static_cast<int>(std::lround(std::clamp(volume.value_or(0.5), 0.0, 1.0) * 100));
}

// Five frames: 1 right end, 2 fill, 3 middle, 4 left end, 5 handle. Frames 2 and 3 are cut 15 units above
// the picture; only their part on the picture is drawn.
engine::ImageSheetPtr sliderSheet() {
    engine::SheetLayout layout;
    layout.sheetContentWidth = 962;
    layout.sheetContentHeight = 314;
    // Trims the part of a frame above the picture and shortens it by the same amount: y -15 with
    // height 279 becomes y 0 with height 264, while a frame at y 2 is unchanged.
    auto onPicture = [](double x, double y, double w, double h) {
        const double top = std::max(0.0, y);
        return engine::SheetFrame{x, top, w, h - (top - y)};
    };
    // The order is fixed by the frame numbers buildSliders puts in its skin, which count from 1.
    layout.frames = {onPicture(800, 2, 160, 279), onPicture(638, -15, 160, 279),
                     onPicture(476, -15, 160, 279), onPicture(314, 2, 160, 279), onPicture(2, 2, 310, 310)};
    return engine::ImageSheet::create("images/sliderSheet.png", layout);
}

}  // namespace

// Resets the route flags for this visit; rollCredits sets cameFromSettings again just before it
// leaves.
GameSettings::GameSettings() {
    engine::native::setNavigationBar("immersiveSticky");
    Globals& g = globals();
    g.cameFromSettings = false;
    g.cameFromMain = true;
}

// Gate for the taps: it refuses while another tap is being handled or the scene is on its way out,
// and sounds the tap only when it accepts. It leaves tapBusy_ set, so an action that stays on this
// screen must clear it when done.
bool GameSettings::beginPanelTap() {
    if (tapBusy_ || leaving_) return false;
    tapBusy_ = true;
    playTap();
    return true;
}

void GameSettings::create(engine::SceneEvent&) {
    tapBusy_ = false;
    leaving_ = false;
    coverUp_ = false;
    backgroundImage_ = engine::display::newImageRect(&view(), "images/newBgBlank.png", W(), H());
    backgroundImage_->x = W() / 2;
    backgroundImage_->y = H() / 2;

    // Not waited for: the answer only sets the online flags the saves read.
    runConnectionTest(ConnectionAlerts::Silent);

    // Later objects are drawn over earlier ones, so the background comes first and these follow
    // it.
    buildXtremePanel();
    buildBottomBoxes();
    buildSliders();
    newPictureButton(&view(), {.id = names::kBack,
                               .label = "Back",
                               .art = "yellowButton",
                               .x = 0.89 * W(),
                               .y = 0.89 * H(),
                               .width = 0.18 * W(),
                               .height = 0.084375 * W(),
                               .fontSize = 14,
                               .onRelease = [this] { back(); }});
    // The box appears only once gotAllFirst is stored as true; an unset value counts as false.
    if (globals().collectTable.gotAllFirst.value_or(false)) buildChoice();
    const double trackLeft = 0.4 * W();
    newPictureButton(&view(), {.id = names::kControlsSetup,
                               .label = "Controls Setup",
                               .art = "greenButton",
                               .x = trackLeft + 0.1 * W(),
                               .y = 0.575 * H(),
                               .width = 0.2 * W(),
                               .height = 0.055 * W() * 1.3,
                               .fontSize = 10,
                               .onRelease = [this] { openCarousel(); }});

    // The handler captures `this`, which is why destroy takes it away again.
    shell::setSceneCancelExit("gameSettings", [this] { backKey(); });
}

// Sets the panel's measures, then builds its parts from them. panelX_ and panelY_ are the centre:
// 0.02 W of margin plus half of 0.36 W puts panelX_ at 0.2 W. Compute them before anything that
// places itself by them.
void GameSettings::buildXtremePanel() {
    panelW_ = 0.36 * W();
    panelH_ = 0.6 * H();
    panelX_ = 0.02 * W() + panelW_ / 2;
    panelY_ = 0.02 * H() + panelH_ / 2;
    auto box = engine::display::newImageRect(&view(), "images/blankBox.png", panelW_, panelH_);
    box->x = panelX_;
    box->y = panelY_;
    box->setFillColor(0.35);
    newLabel(&view(), "Xtreme Mode", 14, panelX_, panelY_ - 0.42 * panelH_);
    // The button is rebuilt in place after a reset, beneath any dialog that is open.
    xtremeHolder_ = engine::display::newGroup(&view());
    buildXtremeButton();
    levelText_ =
        newLabel(&view(), "", 10, panelX_, panelY_ - 0.3 * panelH_, 0, {1, 1, 1, 1}, names::kXtremeLevelText);
    description_ = newLabel(&view(), "", 8, panelX_, panelY_ - 0.02 * panelH_, panelW_ - 16, {1, 1, 1, 1},
                            names::kXtremeDescription);
    // Both labels are created empty and filled here, so this call has to follow them.
    refreshXtremeTexts(true);
}

// Lays out three equal boxes from one table. A null action marks Reset All, which opens the
// confirmation chain instead of calling a method directly.
void GameSettings::buildBottomBoxes() {
    struct Box {
        const char *title, *text, *label, *art, *id;
        void (GameSettings::*action)();
    };
    const Box boxes[] = {
        {"Reset All", "Reset all game progress so far", "Reset All", "redButton", names::kResetAll, nullptr},
        {"Credits", "Roll the game credits", "Roll 'Em", "blueButton", names::kRollEm,
         &GameSettings::rollCredits},
        {"Tutorial", "Play Game Tutorial", "Play", "greenButton", names::kPlay, &GameSettings::playTutorial},
    };
    const double bw = 0.25 * W(), bh = 0.35 * H();
    // Centres fall at 0.14 W, 0.4025 W and 0.665 W, as the step is 1.05 box widths. The last box
    // ends at 0.79 W, just short of the Back button, whose left edge is at 0.8 W.
    double x = 0.015 * W() + bw / 2;
    const double y = H() - 0.02 * H() - bh / 2;
    for (const Box& b : boxes) {
        auto box = engine::display::newImageRect(&view(), "images/blankBox.png", bw, bh);
        box->x = x;
        box->y = y;
        box->setFillColor(0.35);
        newLabel(&view(), b.title, 12, x, y - 0.36 * bh);
        newLabel(&view(), b.text, 8, x, y - 0.08 * bh, bw - 12);
        // Copied out because `b` refers to a local array that is gone by the time the button is
        // released.
        auto action = b.action;
        newPictureButton(&view(), {.id = b.id,
                                   .label = b.label,
                                   .art = b.art,
                                   .x = x,
                                   .y = y + 0.27 * bh,
                                   .width = 0.6 * bw,
                                   .height = 0.3 * bh,
                                   .fontSize = 11,
                                   .onRelease = [this, action] {
                                       if (action)
                                           (this->*action)();
                                       else
                                           openChain(ResetKind::ResetAll);
                                   }});
        x += 1.05 * bw;
    }
}

// Builds both volume rows from the same code; the `music` flag picks the stored field and the
// channels a row controls. The slider works in whole percent, the stored volumes in 0 to 1.
void GameSettings::buildSliders() {
    auto sheet = sliderSheet();
    const double trackW = 0.46875 * W();
    const double trackX = 0.4 * W() + trackW / 2;
    struct Row {
        const char *title, *header, *slider, *number;
        double y;
        bool music;
    };
    // The handle is drawn 64 units high, so it reaches 32 above and below its row. Each header's title
    // stays above its own handle, and the rows stand far enough apart that the music handle ends above
    // the effects header and the effects handle above "Controls Setup".
    for (const Row& r :
         {Row{"Music Volume", names::kMusicHeader, names::kMusicSlider, names::kMusicNumber, 0.16 * H(),
              true},
          Row{"FX Volume", names::kFxHeader, names::kFxSlider, names::kFxNumber, 0.42 * H(), false}}) {
        auto header = engine::display::newImageRect(&view(), "images/boxHeader.png", 0.3 * W(), 26);
        header->x = trackX;
        header->y = r.y - 37;
        header->name = r.header;
        newLabel(&view(), r.title, 11, trackX, r.y - 37);
        auto track = engine::display::newImageRect(&view(), "images/sliderBack.png", trackW, 34);
        track->x = trackX;
        track->y = r.y;
        Globals& g = globals();
        // The label and the slider both start from this value, so they agree before the first
        // move.
        const int start = sliderValue(r.music ? g.collectTable.musicVolume : g.collectTable.FXVolume);
        auto numBox = engine::display::newImageRect(&view(), "images/numBox.png", 44, 28);
        numBox->x = trackX + trackW / 2 + 26;
        numBox->y = r.y;
        auto number = newLabel(&view(), percent(start), 10, numBox->x, r.y, 0, {1, 1, 1, 1}, r.number);
        engine::widget::SliderDef def;
        def.id = r.slider;
        def.x = trackX;
        def.y = r.y;
        def.length = trackW - 15;
        def.value = start;
        engine::widget::SliderSkin skin;
        skin.sheet = sheet;
        skin.rightFrame = 1;
        skin.fillFrame = 2;
        skin.middleFrame = 3;
        skin.leftFrame = 4;
        skin.handleFrame = 5;
        skin.frameWidth = 10;
        skin.frameHeight = 25;
        skin.handleWidth = skin.handleHeight = 64;
        def.skin = skin;
        // The listener holds the label weakly, so the slider does not keep it alive.
        std::weak_ptr<engine::Text> weak = number;
        const bool music = r.music;
        // Takes effect during the drag: at 37 the label reads 37%, and 0.37 is stored in
        // collectTable and sent to the audio channels. Nothing is saved here; back and backKey do
        // that through saveAndLeave.
        def.listener = [weak, music](const engine::widget::SliderEvent& e) {
            if (auto t = weak.lock()) t->setText(percent(e.value));
            const double v = e.value / 100.0;
            Globals& g = globals();
            if (music) {
                g.collectTable.musicVolume = v;
                engine::audio::setVolume(shell::kMusicChannel, static_cast<float>(v));
            } else {
                g.collectTable.FXVolume = v;
                // Effects may play on any channel from 2 up, so all of those are set and channel 1
                // is left alone.
                for (int ch = 2; ch <= engine::audio::kChannels; ++ch)
                    engine::audio::setVolume(ch, static_cast<float>(v));
            }
        };
        engine::widget::newSlider(&view(), def);
    }
}

void GameSettings::buildChoice() {
    const double x = 0.89 * W(), y = 0.7 * H();
    auto panel = engine::display::newImageRect(&view(), "images/blankBox.png", 0.2 * W(), 0.17 * H());
    panel->x = x;
    panel->y = y;
    panel->setFillColor(0.35);
    newLabel(&view(), "The Choice", 9, x, y - 0.062 * H());
    // An unset choice counts as off; the text and the checkbox both start from this one value so
    // that they match.
    const bool on = globals().collectTable.choiceChecked.value_or(false);
    auto text = newLabel(&view(), on ? kChoiceOn : kChoiceOff, 7, x + 0.025 * W(), y + 0.02 * H(), 0.14 * W(),
                         {1, 1, 1, 1}, names::kChoiceText);
    engine::widget::SwitchDef def;
    def.id = names::kChoiceBox;
    def.style = engine::widget::SwitchStyle::Checkbox;
    def.x = x - 0.065 * W();
    def.y = y + 0.02 * H();
    def.size = 18;
    def.initialSwitchState = on;
    std::weak_ptr<engine::Text> weak = text;
    // The stored choice and the text change together, so the wording follows the checkbox.
    def.onPress = [weak](const engine::widget::SwitchEvent& e) {
        globals().collectTable.choiceChecked = e.isOn;
        if (auto t = weak.lock()) t->setText(e.isOn ? kChoiceOn : kChoiceOff);
    };
    engine::widget::newSwitch(&view(), def);
}

void GameSettings::rollCredits() {
    if (!beginPanelTap()) return;
    // Set before the scene change so that the back key cannot start a second one during the fade.
    leaving_ = true;
    engine::audio::stop();
    // Marks the credits as opened from the settings, which creditsKind reports as kind 1. It must
    // be set before the credits scene is shown.
    globals().cameFromSettings = true;
    goTo("endCredits", "fade", 750);
}

// Writes the tutorial's race fields first, then covers the screen, frees this scene's music and
// goes to the game after a short delay.
void GameSettings::playTutorial() {
    if (!beginPanelTap()) return;
    Globals& g = globals();
    engine::audio::stop();
    launch::writeRaceFields({.kind = launch::RaceKind::Tutorial}, g);
    shell::loadingScreen(1);
    engine::audio::stop();
    // ownMusic_ is filled only on a return from the credits, when show started the menu music
    // itself. On other visits there is nothing here to dispose.
    if (ownMusic_) {
        engine::audio::dispose(ownMusic_);
        // The shell may hold the same sound; its reference is cleared so that it does not go on
        // using a disposed stream. The comparison has to come before ownMusic_ is emptied.
        if (shell::musicState().menuSound == ownMusic_) shell::musicState().menuSound = {};
        ownMusic_ = {};
    }
    // Clearing tapBusy_ does not let taps back in, since leaving_ is set next and beginPanelTap
    // tests both.
    tapBusy_ = false;
    leaving_ = true;
    sceneTimers_.push_back(
        performWithDelay(300, [](const engine::TimerEvent&) { shell::gotoFade("game", 2000); }));
}

// The common way out for Back and the back key. leaving_ goes up first, so a tap or key press
// during the save or the transition is refused.
void GameSettings::saveAndLeave(const std::string& effect, double ms) {
    leaving_ = true;
    // The local writes are done before the change; the backend's answer comes in the background.
    progressSync().saveProgress();
    goTo("menu", effect, ms);
}

void GameSettings::back() {
    if (!beginPanelTap()) return;
    saveAndLeave("slideRight", 500);
}

// The back key leaves as Back does, saved, so the change reaches the backend (or is marked as owed) and
// the next online sign-in never reads an older copy over it. A reset's "Please wait..." cover must not
// outlive the scene: its closing timer dies with it.
void GameSettings::backKey() {
    // Tests leaving_ but not tapBusy_, so the key still works while a dialog or a reset holds the
    // taps. That is also why it does not go through beginPanelTap.
    if (leaving_) return;
    if (closeTimer_) {
        engine::Timers::current().cancel(closeTimer_);
        closeTimer_ = {};
    }
    if (coverUp_) {
        shell::loadingScreenSimple(0);
        coverUp_ = false;
    }
    // Blocks panel taps for the rest of the scene's life, as beginPanelTap would have done, but
    // without the tap sound.
    tapBusy_ = true;
    saveAndLeave("fade", 400);
}

void GameSettings::show(engine::SceneEvent& e) {
    if (e.phase != engine::ScenePhase::Did) return;
    Globals& g = globals();
    // rollCredits stopped all audio, so on the way back the menu music must be started again. The
    // flag is cleared at once to keep a later show from restarting it.
    if (g.cameFromEndCredits) {
        g.cameFromEndCredits = false;
        shell::loopMenuMusic();
        shell::applyMusicVolume();
        // Remembered so that playTutorial can dispose of the stream this visit started.
        ownMusic_ = shell::musicState().menuSound;
    }
    startDrift(backgroundImage_, drift_);
    engine::composer::removeHidden(false);
}

// Cancels the scene's timers and the drift before letting go of the objects they work on, and
// takes down a cover that is still up. backKey clears coverUp_ when it removes the cover, so that
// is not done twice.
void GameSettings::destroy(engine::SceneEvent&) {
    for (auto& t : sceneTimers_) engine::Timers::current().cancel(t);
    sceneTimers_.clear();
    closeTimer_ = {};
    if (*drift_) engine::transition::cancel(*drift_);
    *drift_ = {};
    if (coverUp_) {
        shell::loadingScreenSimple(0);
        coverUp_ = false;
    }
    carousel_.reset();
    firstDialog_.reset();
    secondDialog_.reset();
    xtremeButton_.reset();
    xtremeHolder_.reset();
    surface_.reset();
    slides_ = {};
    backgroundImage_.reset();
    // The handler captured this scene and must not be called after it is gone.
    shell::setSceneCancelExit("gameSettings", nullptr);
}

// Ties scene names to their factories. The names must match the strings given to goTo, such as
// "endCredits" in rollCredits and "gameSettings" in leaveCredits, and have to be registered before
// those calls.
void registerSettingsScenes() {
    auto& scenes = engine::SceneManager::current();
    scenes.registerScene("gameSettings", makeGameSettings);
    scenes.registerScene("unlockables", makeUnlockables);
    scenes.registerScene("endCredits", makeEndCredits);
}

std::unique_ptr<engine::Scene> makeGameSettings() {
    return std::make_unique<GameSettings>();
}

}  // namespace qv::settings
