// The pause menu. Pausing stops the physics, the music and the tweens tagged "pause", "pigMove" and (on
// flip races) "counter"; timers and frame listeners run on and look at `gameIsActive` / `isPaused`.
#include "race/pause_menu.hpp"

#include <memory>
#include <string>

#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/ui/kit.hpp"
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
    // The world's time step as it was at the pause, filled in by pauseGame and written back by
    // resumeGame.
    double physicsStep = 0;
};

}  // namespace

// This race's pause menu (`RaceContext::pauseMenu`): the menu up now and the suspend listener.
struct PauseMenuState {
    // The one lasting strong reference to the menu's state. Replacing or resetting it makes the
    // weak pointers in that menu's buttons expire, which is what disarms them.
    std::shared_ptr<MenuState> open;
    // 0 means no listener is registered.
    engine::ListenerId suspend = 0;
    // Can run more than once, since the id is zeroed after removal. That matters because the hide
    // hook, the destroy hook and the destructor all come here.
    void forget() {
        if (suspend) engine::runtime::removeSystem(suspend);
        suspend = 0;
        open.reset();
    }
    // The listener holds a raw pointer to the race, so it must not outlive this state.
    ~PauseMenuState() { forget(); }
};

namespace {

// Null both before the pause state exists and when no menu has been opened. The pointer is
// borrowed: it ends when `open` is replaced or reset.
MenuState* openMenu(RaceContext& ctx) {
    return ctx.pauseMenu ? ctx.pauseMenu->open.get() : nullptr;
}

// Asked at the pause and again at the resume. The answer has to be the same both times, or the
// "counter" tween and its sound would be held and never released.
bool flipRace(const RaceContext& ctx) {
    const Globals& g = globals();
    return g.mirrorLevel || g.invertLevel || ctx.currentMirror || ctx.currentInvert;
}

// The two headings leave `wrap` at 0; the longer sentence of "The Choice" passes 330 as its text
// width.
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

// A menu button's action: it runs only while its own menu is the one up, so a tap left over from a menu
// already closed does nothing (the race holds only the menu up now, so a closed one is gone).
std::function<void()> forThisMenu(RaceContext& ctx, std::function<void()> act) {
    // `ctx.pauseMenu->open` must be set before the buttons are made, because the weak pointer is
    // taken here and not at the tap. The locked `m` keeps the state alive until `act` returns,
    // even if the action drops the menu.
    return [menu = std::weak_ptr<MenuState>(ctx.pauseMenu->open), act = std::move(act)] {
        auto m = menu.lock();
        if (!m) return;
        act();
    };
}

// Harmless when no layer is up. The reset also matters to showTheChoice, which takes a null
// `pauseGroup` as "no menu to build on".
void removePauseLayer(RaceContext& ctx) {
    if (ctx.pauseGroup) ctx.pauseGroup->removeSelf();
    ctx.pauseGroup.reset();
}

// What Restart, both picks of "The Choice" and (without the controls' steps) Main Menu share.
void leaveRace(RaceContext& ctx, bool toMenu) {
    ctx.firstFrame = false;
    ctx.gasPressed1 = ctx.brakePressed1 = 0;
    // The tap sound follows the stop; played before it, the tap would be silenced with the rest.
    engine::audio::stop();
    ui::playTap();
    // A channel of 0 reads as "none": the pause and resume loops skip it, so they leave a stopped
    // channel alone.
    ctx.sounds.bgMusicChannel = 0;
    ctx.bgMusicChannel = 0;
    if (!toMenu) ctx.sounds.bgMusicChannel2 = 0, ctx.bgMusicChannel2 = 0;
    // pauseGame acts only on a running race, so from here a suspend or another pause request
    // during the wait for the next scene opens no new menu.
    ctx.gameIsActive = RaceActivity::Over;
    removePauseLayer(ctx);
    if (ctx.hudGroup) ctx.hudGroup->removeSelf();
    // May be null, so each use below tests it first.
    Drive* d = currentDrive();
    if (!toMenu && d && d->gravity && d->gravityTouch) {
        // Zeroing the id records that the listener is gone, so it is not removed a second time.
        d->gravity->removeTouchListener(d->gravityTouch);
        d->gravityTouch = 0;
    }
    // The doors are weak references: one that is already destroyed fails to lock and is skipped,
    // and the reference is cleared in both cases.
    for (ObjectRef* door : {&ctx.ballDoor, &ctx.ballDoor2}) {
        if (auto o = door->lock()) o->removeSelf();
        door->reset();
    }
    // Zero gravity has its own controls: the stick, the crosshair and the frame listener that
    // serves them. Each is tested first, so a partly built set is taken down too.
    if (!toMenu && ctx.gravityMode == "zeroGravity" && d) {
        if (d->stick) d->stick->remove(), d->stick.reset();
        ctx.MyStick.reset();
        if (d->crossHair) d->crossHair->removeSelf(), d->crossHair.reset();
        if (d->joyStick) engine::runtime::removeEnterFrame(d->joyStick), d->joyStick = 0;
    }
    if (ctx.countDownText) ctx.countDownText->removeSelf(), ctx.countDownText.reset();
}

// Runs on a timer and not on a "pause" tween, because timers keep going while the race is held and
// that tween would wait forever. The name is copied into a string that the callback owns.
void goLater(RaceContext& ctx, const char* scene) {
    std::string name = scene;
    ctx.timer(2500, [name] { shell::gotoFade(name, 1500); });
}

// Takes the menu's guard before anything else, so a second tap on either button finds `busy` set
// and returns.
void choose(RaceContext& ctx, bool zero) {
    MenuState* menu = openMenu(ctx);
    if (!menu || menu->busy) return;
    menu->busy = true;
    leaveRace(ctx, false);
    Globals& g = globals();
    // Decides which variant the restarted race plays. Gates::build, for one, reads `playingOpp` to
    // choose whether to place gravity gates.
    g.playingOpp = LevelLibrary::shared({ctx.W, ctx.H}).chooseGravity(ctx.level, zero ? "zero" : "norm");
    shell::loadingScreen(1, std::string(zero ? "zero" : "norm"));
    goLater(ctx, "restart");
}

// Opened by restartGame inside the same pause layer, so it shares the pause menu's MenuState and
// goes away with that layer.
void showTheChoice(RaceContext& ctx) {
    if (!ctx.pauseGroup) return;
    const double W = ctx.W, H = ctx.H;
    auto group = engine::display::newGroup(ctx.pauseGroup.get());
    group->name = kChoiceGroup;
    ui::newCover(group.get());
    // Sizes are shares of the screen. The panel spans 0.125 W to 0.875 W, and the buttons are
    // centred at 0.3125 W and 0.6875 W, 0.234 W wide each, which leaves 0.141 W between them.
    // Button heights also come from W, so the art keeps its shape on any screen.
    const double pw = 0.75 * W, ph = 0.65 * H;
    ui::newBox(group.get(), {.x = W / 2, .y = H / 2, .width = pw, .height = ph});
    addTitle(*group, "The Choice", 16, W / 2, H / 2 - ph / 2 + 0.08 * H);
    addTitle(*group, "Choose your preferred control scheme.", 10, W / 2, H / 2 - 0.06 * H, 330);
    RaceContext* c = &ctx;
    const double y = H / 2 + ph / 4;
    ui::newPictureButton(group.get(), {.id = kChoiceNormalButton,
                                       .label = "Normal",
                                       .art = "greenButton",
                                       .x = W / 2 - pw / 4,
                                       .y = y,
                                       .width = 0.234 * W,
                                       .height = 0.078125 * W,
                                       .fontSize = 12,
                                       .onRelease = forThisMenu(ctx, [c] { choose(*c, false); })});
    ui::newPictureButton(group.get(), {.id = kChoiceZeroButton,
                                       .label = "Zero",
                                       .art = "redButton",
                                       .x = W / 2 + pw / 4,
                                       .y = y,
                                       .width = 0.234 * W,
                                       .height = 0.078125 * W,
                                       .fontSize = 12,
                                       .onRelease = forThisMenu(ctx, [c] { choose(*c, true); })});
    // restartGame set `busy` before coming here. Without this release, choose would return at once
    // and both buttons would be dead.
    if (MenuState* menu = openMenu(ctx)) menu->busy = false;
}

// Gives the hooks a plain function to hold, and copes with a race whose pause state was never
// made.
void forget(RaceContext& ctx) {
    if (ctx.pauseMenu) ctx.pauseMenu->forget();
}

}  // namespace

// Ignored unless the race is running, outside a portal and in a scene. As the pause itself sets
// the activity to Held, a second request while the menu is up changes nothing, and the saved time
// step is not overwritten.
void pauseGame(RaceContext& ctx) {
    if (ctx.gameIsActive != RaceActivity::Running || ctx.inPortal || !ctx.gameScene) return;
    const double W = ctx.W, H = ctx.H;
    // Normally made by installPauseMenu's extension; made here when it is absent, so the lines
    // below can rely on it.
    if (!ctx.pauseMenu) ctx.pauseMenu = std::make_shared<PauseMenuState>();
    // A new state for each menu: dropping the last one disarms its buttons, and the new one starts
    // with `busy` false.
    ctx.pauseMenu->open = std::make_shared<MenuState>();
    // A fresh layer above the world and the HUD, made at each pause.
    removePauseLayer(ctx);
    ctx.pauseGroup = engine::display::newGroup(&ctx.gameScene->view());
    ctx.pauseGroup->name = "pauseGroup";
    auto& world = engine::physics::World::current();
    // Read before the world is paused, so it is the running race's step.
    ctx.pauseMenu->open->physicsStep = world.timeStep();
    world.pause();
    ctx.isPaused = true;
    ctx.gameIsActive = RaceActivity::Held;
    // Channels of 0 or below hold no music and are skipped.
    for (int ch : {ctx.sounds.bgMusicChannel, ctx.sounds.bgMusicChannel2})
        if (ch > 0) engine::audio::pause(ch);
    if (flipRace(ctx)) {
        if (ctx.counterSoundChannel > 0) engine::audio::pause(ctx.counterSoundChannel);
        engine::transition::pause(std::string("counter"));
    }
    engine::transition::pause(std::string("pause"));
    engine::transition::pause(std::string("pigMove"));

    auto menu = engine::display::newGroup(ctx.pauseGroup.get());
    menu->name = kPauseMenu;
    ui::newCover(menu.get(), {.scale = 1.2});
    // The buttons sit 0.3 pw apart, and with pw = 0.6 W that is 0.18 W: centres at 0.32 W, 0.5 W
    // and 0.68 W. At 0.13 W wide each, 0.05 W stays free between neighbours.
    const double pw = 0.6 * W, ph = 0.5 * H;
    ui::newBox(menu.get(), {.x = W / 2, .y = H / 2, .width = pw, .height = ph});
    addTitle(*menu, "Pause Menu", 16, W / 2, H / 2 - 0.08 * H);
    RaceContext* c = &ctx;
    const double y = H / 2 + ph / 4, bw = 0.13 * W, bh = 0.05625 * W;
    ui::newPictureButton(menu.get(), {.id = kRestartButton,
                                      .label = "Restart",
                                      .art = "redButton",
                                      .x = W / 2 - 0.3 * pw,
                                      .y = y,
                                      .width = bw,
                                      .height = bh,
                                      .fontSize = 9,
                                      .onRelease = forThisMenu(ctx, [c] { restartGame(*c); })});
    ui::newPictureButton(menu.get(), {.id = kMenuButton,
                                      .label = "Main Menu",
                                      .art = "yellowButton",
                                      .x = W / 2,
                                      .y = y,
                                      .width = bw,
                                      .height = bh,
                                      .fontSize = 9,
                                      .onRelease = forThisMenu(ctx, [c] { quitToMenu(*c); })});
    ui::newPictureButton(menu.get(), {.id = kResumeButton,
                                      .label = "Resume",
                                      .art = "greenButton",
                                      .x = W / 2 + 0.3 * pw,
                                      .y = y,
                                      .width = bw,
                                      .height = bh,
                                      .fontSize = 9,
                                      .onRelease = forThisMenu(ctx, [c] { resumeGame(*c); })});
}

// Undoes pauseGame's steps. `busy` is never released here: the used state stays in `open` until
// the next pause or `forget`, so a late tap on any of this menu's buttons is ignored.
void resumeGame(RaceContext& ctx) {
    MenuState* menu = openMenu(ctx);
    if (!menu || menu->busy) return;
    menu->busy = true;
    ctx.firstFrame = false;
    if (ctx.isPaused) {
        auto& world = engine::physics::World::current();
        // The step goes back before the world resumes, so the first step after the pause already
        // uses it.
        world.setTimeStep(menu->physicsStep);
        world.resume();
        ctx.isPaused = false;
    }
    ui::playTap();
    engine::native::setNavigationBar("immersiveSticky");  // the menu's taps may have let the bars in
    // The stopped time never reaches the clock, and the obstacles take the next frame as an ordinary one.
    if (Drive* d = currentDrive())
        d->resumeRace();
    else
        ctx.gameIsActive = RaceActivity::Running;
    // Mirrors the pause: the same channels and the same tags. A tag added to one side must be
    // added to the other, or its tweens stay held.
    for (int ch : {ctx.sounds.bgMusicChannel, ctx.sounds.bgMusicChannel2})
        if (ch > 0) engine::audio::resume(ch);
    if (flipRace(ctx)) {
        if (ctx.counterSoundChannel > 0) engine::audio::resume(ctx.counterSoundChannel);
        engine::transition::resume(std::string("counter"));
    }
    engine::transition::resume(std::string("pause"));
    engine::transition::resume(std::string("pigMove"));
    removePauseLayer(ctx);
    // Called last, once the "pigMove" tweens run again, and only in a boss fight that has begun
    // and has a callback set.
    if (ctx.bossFightStarted && ctx.cyclePig) ctx.cyclePig();
}

void restartGame(RaceContext& ctx) {
    MenuState* menu = openMenu(ctx);
    if (!menu || menu->busy) return;
    menu->busy = true;
    Globals& g = globals();
    const auto& t = g.collectTable;
    // Both flags are optional and count as false when unset. A player with `gotAllFirst` true but
    // `choiceChecked` unset restarts directly, and boss levels never offer the choice.
    if (t.gotAllFirst.value_or(false) && t.choiceChecked.value_or(false) && !isBossLevel(ctx.level)) {
        showTheChoice(ctx);
        return;
    }
    leaveRace(ctx, false);
    shell::loadingScreen(1);
    // Set before the scene change is scheduled, so it is in place when the "restart" scene opens.
    g.justRestarted = true;
    goLater(ctx, "restart");
}

// Takes the guard like the other actions, then clears the challenge. Passing true to leaveRace
// keeps the gravity touch listener and the zero-gravity controls, which the restart path removes.
void quitToMenu(RaceContext& ctx) {
    MenuState* menu = openMenu(ctx);
    if (!menu || menu->busy) return;
    menu->busy = true;
    Globals& g = globals();
    g.challengeData = ChallengeData{};
    leaveRace(ctx, true);
    g.cameFromMain = false;
    goLater(ctx, "menu");
}

// Registers the menu as a race extension. `pauseMenu` is created first because the afterWorld hook
// dereferences it without a test.
void installPauseMenu() {
    addRaceExtension("pauseMenu", [](RaceContext& c) {
        c.pauseMenu = std::make_shared<PauseMenuState>();
        c.pauseGame = [](RaceContext& r) { pauseGame(r); };
        c.hooks.afterWorld.push_back([](RaceContext& r) {
            RaceContext* rp = &r;
            PauseMenuState& p = *r.pauseMenu;
            // If the hook runs again for the same race, the earlier listener goes first; otherwise
            // one suspend would call pauseGame twice.
            if (p.suspend) engine::runtime::removeSystem(p.suspend);
            // A minimised window still runs frames: a suspend pauses as a shake does, so the time away
            // is never raced.
            p.suspend = engine::runtime::addSystem([rp](const engine::SystemEvent& e) {
                // The race must still be the current one, so a suspend during another race does
                // not pause this one.
                if (e.type == engine::SystemEventType::ApplicationSuspend && currentRace() == rp)
                    pauseGame(*rp);
            });
        });
        // Hooked to both hide and destroy, so the listener goes as soon as the scene is hidden,
        // and also when the race is destroyed without a hide.
        c.hooks.hide.push_back(forget);
        c.hooks.destroy.push_back(forget);
    });
}

}  // namespace qv::race
