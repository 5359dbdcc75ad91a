// The pause menu. Pausing stops the physics, the music and the tweens tagged "pause", "pigMove" and (on
// flip races) "counter"; timers and frame listeners run on and look at `gameIsActive` / `isPaused`.
#include "race/pause_menu.hpp"

#include <memory>
#include <string>

#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/device.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "race/driving.hpp"
#include "race/race_context.hpp"
#include "race/race_scene.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// One guard per opened menu: the first button that acts takes it, later releases are ignored.
struct MenuState {
    bool busy = false;
    double physicsStep = 0;
};
std::shared_ptr<MenuState> gMenu;
engine::ListenerId gSuspend = 0;

bool flipRace() {
    const Globals& g = globals();
    return g.mirrorLevel || g.invertLevel || g.currentMirror || g.currentInvert;
}

void playTap() {
    Globals& g = globals();
    engine::audio::PlayDef d;
    d.channel = shell::kTapChannel;
    g.tapChannel = engine::audio::play(g.tapSound, d);
}

std::shared_ptr<engine::Rect> addCover(engine::Group& parent, double W, double H, double scale) {
    auto cover = engine::display::newRect(&parent, W / 2, H / 2, W * scale, H * scale);
    cover->setFillColor(0, 0, 0);
    cover->alpha = 0.6;
    cover->isHitTestable = true;
    cover->addTouchListener([](const engine::TouchEvent&) { return true; });
    cover->addTapListener([](const engine::TapEvent&) { return true; });
    return cover;
}

void addPanel(engine::Group& parent, double x, double y, double w, double h) {
    auto box = engine::display::newImageRect(&parent, "images/blankBox.png", w, h);
    box->x = x;
    box->y = y;
    box->setFillColor(0.6);
}

void addTitle(engine::Group& parent, const std::string& text, double size, double x, double y,
              double wrap = 0) {
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = size;
    def.width = wrap;
    def.align = engine::TextAlign::Center;
    def.color = engine::Color::rgb(1, 1, 1);
    engine::display::newText(&parent, def, x, y);
}

// A menu button: acts on the finger lifted over it, once per menu.
void addButton(engine::Group& parent, const char* id, const char* label, const char* image,
               const char* pressed, double x, double y, double w, double h, double fontSize,
               std::function<void()> act) {
    engine::widget::ButtonDef d;
    d.id = id;
    d.x = x;
    d.y = y;
    d.width = w;
    d.height = h;
    d.defaultFile = image;
    d.overFile = pressed;
    d.label = label;
    d.font = shell::kDisplayFont;
    d.fontSize = fontSize;
    d.labelDefault = engine::Color::rgb(1, 1, 1);
    d.labelOver = engine::Color::rgb(0, 0, 0);
    std::weak_ptr<MenuState> menu = gMenu;
    d.onRelease = [menu, act](const engine::widget::ButtonEvent&) {
        auto m = menu.lock();
        if (!m || m != gMenu) return;
        act();
    };
    engine::widget::newButton(&parent, d);
}

void removePauseLayer(RaceContext& ctx) {
    if (ctx.pauseGroup) ctx.pauseGroup->removeSelf();
    ctx.pauseGroup.reset();
    globals().pauseGroup.reset();
}

// What Restart, both picks of "The Choice" and (without the controls' steps) Main Menu share.
void leaveRace(RaceContext& ctx, bool toMenu) {
    Globals& g = globals();
    g.firstFrame = false;
    g.gasPressed1 = g.brakePressed1 = 0;
    engine::audio::stop();
    playTap();
    ctx.sounds.bgMusicChannel = 0;
    g.bgMusicChannel = 0;
    if (!toMenu) ctx.sounds.bgMusicChannel2 = 0, g.bgMusicChannel2 = 0;
    g.gameIsActive = 3;
    removePauseLayer(ctx);
    if (ctx.hudGroup) ctx.hudGroup->removeSelf();
    Drive* d = currentDrive();
    if (!toMenu && d && d->gravity && d->gravityTouch) {
        d->gravity->removeTouchListener(d->gravityTouch);
        d->gravityTouch = 0;
    }
    for (ObjectRef* door : {&g.ballDoor, &g.ballDoor2}) {
        if (auto o = door->lock()) o->removeSelf();
        door->reset();
    }
    if (!toMenu && ctx.gravityMode == "zeroGravity" && d) {
        if (d->stick) d->stick->remove(), d->stick.reset();
        g.MyStick.reset();
        if (d->crossHair) d->crossHair->removeSelf(), d->crossHair.reset();
        if (d->joyStick) engine::runtime::removeEnterFrame(d->joyStick), d->joyStick = 0;
    }
    if (ctx.countDownText) ctx.countDownText->removeSelf(), ctx.countDownText.reset();
}

void goLater(RaceContext& ctx, const char* scene) {
    std::string name = scene;
    ctx.timer(2500, [name] { shell::gotoFade(name, 1500); });
}

void choose(RaceContext& ctx, bool zero) {
    if (!gMenu || gMenu->busy) return;
    gMenu->busy = true;
    leaveRace(ctx, false);
    Globals& g = globals();
    g.playingOpp = LevelLibrary::shared({ctx.W, ctx.H}).chooseGravity(ctx.level, zero ? "zero" : "norm");
    shell::loadingScreen(1, std::string(zero ? "zero" : "norm"));
    goLater(ctx, "restart");
}

void showTheChoice(RaceContext& ctx) {
    if (!ctx.pauseGroup) return;
    const double W = ctx.W, H = ctx.H;
    auto group = engine::display::newGroup(ctx.pauseGroup.get());
    group->name = kChoiceGroup;
    addCover(*group, W, H, 1);
    const double pw = 0.75 * W, ph = 0.65 * H;
    addPanel(*group, W / 2, H / 2, pw, ph);
    addTitle(*group, "The Choice", 16, W / 2, H / 2 - ph / 2 + 0.08 * H);
    addTitle(*group, "Choose your preferred control scheme.", 10, W / 2, H / 2 - 0.06 * H, 330);
    RaceContext* c = &ctx;
    const double y = H / 2 + ph / 4;
    addButton(*group, kChoiceNormalButton, "Normal", "images/greenButton.png", "images/greenButtonOver.png",
              W / 2 - pw / 4, y, 0.234 * W, 0.078125 * W, 12, [c] { choose(*c, false); });
    addButton(*group, kChoiceZeroButton, "Zero", "images/redButton.png", "images/redButtonOver.png",
              W / 2 + pw / 4, y, 0.234 * W, 0.078125 * W, 12, [c] { choose(*c, true); });
    gMenu->busy = false;
}

void forget(RaceContext&) {
    if (gSuspend) engine::runtime::removeSystem(gSuspend);
    gSuspend = 0;
    gMenu.reset();
}

}  // namespace

void pauseGame(RaceContext& ctx) {
    Globals& g = globals();
    if (g.gameIsActive != 1 || g.inPortal || !ctx.gameScene) return;
    const double W = ctx.W, H = ctx.H;
    gMenu = std::make_shared<MenuState>();
    // A fresh layer above the world and the HUD, made at each pause.
    removePauseLayer(ctx);
    ctx.pauseGroup = engine::display::newGroup(&ctx.gameScene->view());
    ctx.pauseGroup->name = "pauseGroup";
    g.pauseGroup = ctx.pauseGroup;
    auto& world = engine::physics::World::current();
    gMenu->physicsStep = world.timeStep();
    world.pause();
    g.isPaused = true;
    g.gameIsActive = 0;
    for (int ch : {ctx.sounds.bgMusicChannel, ctx.sounds.bgMusicChannel2})
        if (ch > 0) engine::audio::pause(ch);
    if (flipRace()) {
        if (g.counterSoundChannel > 0) engine::audio::pause(g.counterSoundChannel);
        engine::transition::pause(std::string("counter"));
    }
    engine::transition::pause(std::string("pause"));
    engine::transition::pause(std::string("pigMove"));

    auto menu = engine::display::newGroup(ctx.pauseGroup.get());
    menu->name = kPauseMenu;
    addCover(*menu, W, H, 1.2);
    const double pw = 0.6 * W, ph = 0.5 * H;
    addPanel(*menu, W / 2, H / 2, pw, ph);
    addTitle(*menu, "Pause Menu", 16, W / 2, H / 2 - 0.08 * H);
    RaceContext* c = &ctx;
    const double y = H / 2 + ph / 4, bw = 0.13 * W, bh = 0.05625 * W;
    addButton(*menu, kRestartButton, "Restart", "images/redButton.png", "images/redButtonOver.png",
              W / 2 - 0.3 * pw, y, bw, bh, 9, [c] { restartGame(*c); });
    addButton(*menu, kMenuButton, "Main Menu", "images/yellowButton.png", "images/yellowButtonOver.png",
              W / 2, y, bw, bh, 9, [c] { quitToMenu(*c); });
    addButton(*menu, kResumeButton, "Resume", "images/greenButton.png", "images/greenButtonOver.png",
              W / 2 + 0.3 * pw, y, bw, bh, 9, [c] { resumeGame(*c); });
}

void resumeGame(RaceContext& ctx) {
    if (!gMenu || gMenu->busy) return;
    gMenu->busy = true;
    Globals& g = globals();
    g.firstFrame = false;
    if (g.isPaused) {
        auto& world = engine::physics::World::current();
        world.setTimeStep(gMenu->physicsStep);
        world.resume();
        g.isPaused = false;
    }
    playTap();
    engine::native::setNavigationBar("immersiveSticky");  // the menu's taps may have let the bars in
    // The stopped time never reaches the clock, and the obstacles take the next frame as an ordinary one.
    if (Drive* d = currentDrive())
        d->resumeRace();
    else
        g.gameIsActive = 1;
    for (int ch : {ctx.sounds.bgMusicChannel, ctx.sounds.bgMusicChannel2})
        if (ch > 0) engine::audio::resume(ch);
    if (flipRace()) {
        if (g.counterSoundChannel > 0) engine::audio::resume(g.counterSoundChannel);
        engine::transition::resume(std::string("counter"));
    }
    engine::transition::resume(std::string("pause"));
    engine::transition::resume(std::string("pigMove"));
    removePauseLayer(ctx);
    if (g.bossFightStarted && ctx.cyclePig) ctx.cyclePig();
}

void restartGame(RaceContext& ctx) {
    if (!gMenu || gMenu->busy) return;
    gMenu->busy = true;
    Globals& g = globals();
    const auto& t = g.collectTable;
    if (t.gotAllFirst.value_or(false) && t.choiceChecked.value_or(false) && !isBossLevel(ctx.level)) {
        showTheChoice(ctx);
        return;
    }
    leaveRace(ctx, false);
    shell::loadingScreen(1);
    g.justRestarted = true;
    goLater(ctx, "restart");
}

void quitToMenu(RaceContext& ctx) {
    if (!gMenu || gMenu->busy) return;
    gMenu->busy = true;
    Globals& g = globals();
    g.challengeData = ChallengeData{};
    leaveRace(ctx, true);
    g.cameFromMain = false;
    goLater(ctx, "menu");
}

void installPauseMenu() {
    addRaceExtension("pauseMenu", [](RaceContext& c) {
        c.pauseGame = [](RaceContext& r) { pauseGame(r); };
        c.hooks.afterWorld.push_back([](RaceContext& r) {
            RaceContext* rp = &r;
            if (gSuspend) engine::runtime::removeSystem(gSuspend);
            // A minimised window still runs frames: a suspend pauses as a shake does, so the time away
            // is never raced.
            gSuspend = engine::runtime::addSystem([rp](const engine::SystemEvent& e) {
                if (e.type == engine::SystemEventType::ApplicationSuspend && currentRace() == rp)
                    pauseGame(*rp);
            });
        });
        c.hooks.hide.push_back(forget);
        c.hooks.destroy.push_back(forget);
    });
}

}  // namespace qv::race
