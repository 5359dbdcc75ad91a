// The race scene: create builds the world in its order, show starts it, hide and destroy take it down.
#include "race/race_scene.hpp"

#include <algorithm>
#include <memory>
#include <string>

#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/log.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"
#include "engine/widget/button.hpp"
#include "race/boss_battle.hpp"
#include "race/boss_walls.hpp"
#include "race/cards.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/module_load.hpp"
#include "race/pause_menu.hpp"
#include "race/pickups.hpp"
#include "race/sensor_rules.hpp"
#include "race/surface_friction.hpp"
#include "race/text_sensors.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

const std::string kGameScene = "game";

// The object may be recycled and serve several races, so its members outlive a race. What belongs
// to one race sits in `ctx_`; the other members are reset by create, `listenForShake` or
// `removeShake`, or expire with the display objects.
class GameScene : public engine::Scene {
  public:
    // The race this scene holds now: from the start of its create to the end of its destroy.
    RaceContext* race() const { return ctx_.get(); }

    void create(engine::SceneEvent&) override {
        // Every race starts from a fresh load, also when the scene object was only recycled.
        ctx_ = std::make_unique<RaceContext>();
        RaceContext& ctx = *ctx_;
        ctx.gameScene = this;
        Globals& g = globals();
        // Filled only when empty, so a catalogue that the launcher already set up through
        // `applyRaceSetup` is kept as it is.
        if (g.colorTable.empty()) setPaintCatalogues(g);
        if (g.letterTable.empty()) setRankAndLetterCatalogues(g);
        std::string error;
        if (!moduleLoad(ctx, &error)) {
            // Say so on screen and keep the way out: a shake still offers Restart and Main Menu.
            engine::log::error("race: " + error);
            failed_ = true;
            engine::TextDef def;
            def.text = "This level could not be loaded.\nShake for the menu.";
            def.font = shell::kDisplayFont;
            def.fontSize = 14;
            def.align = engine::TextAlign::Center;
            engine::display::newText(&view(), def, ctx.W / 2, ctx.H / 2)->name = "raceLoadError";
            listenForShake();
            return;
        }
        failed_ = false;
        // A recycled scene object still carries the true that `leave` set for the race before;
        // left up, it would make both menu buttons do nothing.
        leaving_ = false;
        ctx.portalSequence = 1;
        // The groups must exist first, because the steps below insert into `camera`, `hudGroup`
        // and `sceneView`.
        insertLayers(ctx);
        loadSounds(ctx);
        installZoom(ctx);
        buildHud(ctx);
        buildScenery(ctx);
        buildTerrain(ctx);
        buildObjectKinds(ctx, BuildStage::Course);  // finish, checkpoints, tutorial sensors
        buildFinishLapText(ctx);
        ctx.run(ctx.hooks.levelObjects);  // coins .. furniture (the kinds), bosses, enemies, text sensors
        buildGhostCar(ctx);
        buildHoloRivals(ctx);
        ctx.camera->insert(ctx.levelObjectsBack);
        ctx.camera->insert(ctx.loopObjects);
        ctx.hudGroup->insert(ctx.flipGroup);
        ctx.run(ctx.hooks.beforeCar);  // flip cycles, tutorial dialogs, booster cannons
        // The car's bodies, joints and `setSpeed` come from a timed build that ends with the
        // `carBuilt` hooks. An `afterWorld` hook therefore can't count on `bodyPhys` yet and has
        // to test it, as the frame listener in `setCarDownAfterGo` does.
        buildPlayerCar(ctx);
        ctx.run(ctx.hooks.afterWorld);
        ctx.sceneView->insert(ctx.pauseGroup);
        listenForShake();
    }

    void show(engine::SceneEvent& e) override {
        // With no world there are no layers to show and no hooks to run; just the loading screens
        // are lowered, so that the error text can be seen.
        if (!ctx_ || failed_) {
            if (e.phase == engine::ScenePhase::Did) shell::loadingScreen(0), shell::loadingScreenReg(0);
            return;
        }
        RaceContext& ctx = *ctx_;
        if (e.phase == engine::ScenePhase::Will) {
            ctx.run(ctx.hooks.showWill);
            return;
        }
        // The opening (preview, music, finish sign, title card or the tutorial's dialogs) is the "cards"
        // extension's, in the show hooks.
        shell::loadingScreen(0);
        shell::loadingScreenReg(0);
        showLayers(ctx);
        ctx.shown = true;
        startCameraFollow(ctx);
        ctx.run(ctx.hooks.showDid);
    }

    // Works in the will phase alone and leaves the context standing, since destroy still needs it.
    // Race timers are not cancelled here; they run on until destroy.
    void hide(engine::SceneEvent& e) override {
        if (e.phase != engine::ScenePhase::Will || !ctx_) return;
        RaceContext& ctx = *ctx_;
        ctx.run(ctx.hooks.hide);
        Globals& g = globals();
        // Tweens stop before their targets are removed below. The list is then emptied, so
        // destroy, which walks the same list, does not cancel these handles twice.
        for (auto h : ctx.gameTransitions) engine::transition::cancel(h);
        ctx.gameTransitions.clear();
        for (auto id : ctx.frameListeners) engine::runtime::removeEnterFrame(id);
        ctx.frameListeners.clear();
        auto& s = shell::shellState();
        // Zero means that no listener is registered.
        if (s.myTimer != 0) engine::runtime::removeEnterFrame(s.myTimer);
        s.myTimer = 0;
        g.activateSuperColor = false;
        // The list is typed as `ObjPtr` so that groups, texts and a sprite can share one loop.
        // After `leave` the HUD group has already been removed once, and it is removed again here.
        for (const ObjPtr& o :
             std::initializer_list<ObjPtr>{ctx.hudGroup, ctx.lapText, ctx.finishLapText, ctx.body3})
            if (o) o->removeSelf();
        // What the rule files keep in the shared table: the battle's enemies, the switch and portal sprites.
        if (auto* enemies = ctx.kind<BossEnemies>()) enemies->enemyTable.clear();
        // The context holds the switch and the portals by weak reference, so each is locked first
        // and skipped when its object is already gone.
        if (auto sw = ctx.secretSwitch.lock()) sw->removeSelf();
        ctx.secretSwitch.reset();
        for (auto* list : {&ctx.portalsIn, &ctx.portalsOut})
            for (auto& r : *list)
                if (auto p = r.lock()) p->removeSelf();
        removeShake();
    }

    // Also runs for a race whose load failed, where sounds and groups may be unset; that is why
    // the loops below test each one. The shake listener goes first, even without a context,
    // because it captures this scene.
    void destroy(engine::SceneEvent&) override {
        removeShake();
        if (!ctx_) return;
        RaceContext& ctx = *ctx_;
        ctx.run(ctx.hooks.destroy);
        Globals& g = globals();
        for (auto h : ctx.gameTimers) engine::timer::cancel(h);
        for (auto h : ctx.gameTransitions) engine::transition::cancel(h);
        ctx.gameTimers.clear();
        ctx.gameTransitions.clear();
        // Frame listeners may hold a bare pointer to the context, as the one in
        // `setCarDownAfterGo` does, so none may remain registered when the context is freed at the
        // end.
        for (auto id : ctx.frameListeners) engine::runtime::removeEnterFrame(id);
        // `all()` gives pointers to the handles, so each field itself is emptied after disposal
        // and no stale handle is left behind.
        for (auto* h : ctx.sounds.all())
            if (*h) engine::audio::dispose(*h), *h = {};
        ctx.portalsIn.clear();
        ctx.portalsOut.clear();
        ctx.secretSwitch.reset();
        ctx.ballDoor2.reset();
        ctx.holo1RaceTable1 = ctx.holo1RaceTable2 = ctx.holo2RaceTable1 = ctx.holo2RaceTable2 = Json();
        ctx.holo3RaceTable1 = ctx.holo3RaceTable2 = Json();
        g.holo1Time.reset();
        g.holo2Time.reset();
        g.holo3Time.reset();
        // Inner groups come before the ones that hold them: `flipGroup` before `hudGroup`,
        // `loopObjects` before `camera`, and `sceneView` last.
        for (const GroupPtr& gr : {ctx.levelObjectsMiddle,
                                   ctx.loopObjects,
                                   ctx.flipGroup,
                                   ctx.holo1Group,
                                   ctx.holo2Group,
                                   ctx.holo3Group,
                                   ctx.pauseGroup,
                                   ctx.finishImageGroup,
                                   ctx.timersGroup,
                                   ctx.ground2Group,
                                   ctx.groundGroup,
                                   ctx.levelBlockGroundGroup,
                                   ctx.levelBlockCeilingGroup,
                                   ctx.midground3Group,
                                   ctx.midground2Group,
                                   ctx.midgroundGroup,
                                   ctx.backgroundGroup,
                                   ctx.hudGroup,
                                   ctx.camera,
                                   ctx.sceneView})
            if (gr) gr->removeSelf();
        ctx.startEnemies = ctx.directPig = ctx.delayContact = ctx.pigDestroyed = nullptr;
        ctx.affectCoinsFunction = ctx.affectCoinsFunction2 = nullptr;
        ctx.battleLostFinish = ctx.coinsAtZero = ctx.deleteGoldBall = ctx.deleteGoldBall2 =
            ctx.teleportToStart = nullptr;
        ctx.dropCoinFunction = nullptr;
        // This must stay last, since `ctx` above is a reference into it. From here on `race()` and
        // `currentRace()` give null.
        ctx_.reset();
    }

  private:
    // Drops an earlier listener first, so the scene has at most one and a single shake can't open
    // two menus.
    void listenForShake() {
        removeShake();
        shakeListener_ = engine::runtime::addAccelerometer([this](const engine::AccelerometerEvent& e) {
            if (!e.isShake) return;
            if (ctx_ && !failed_ && ctx_->pauseGame)
                ctx_->pauseGame(*ctx_);
            else
                openPause();
        });
    }

    void removeShake() {
        // Zero stands for no listener, which lets create, hide and destroy call this in any order
        // and more than once.
        if (shakeListener_) engine::runtime::removeAccelerometer(shakeListener_);
        shakeListener_ = 0;
    }

    // Stand-in for the pause menu until the rules bring the real one: Restart and Main Menu.
    void openPause() {
        // A second shake while the menu is up is ignored, and the check below also refuses it once
        // `leave` has marked the race as over.
        if (!ctx_ || ctx_->pauseOpen) return;
        RaceContext& ctx = *ctx_;
        if (ctx.gameIsActive == RaceActivity::Over || ctx.inPortal) return;
        ctx.pauseOpen = true;
        auto menu = engine::display::newGroup(&view());
        menu->name = kPauseMenu;
        auto cover = engine::display::newRect(menu.get(), ctx.W / 2, ctx.H / 2, ctx.W, ctx.H);
        cover->setFillColor(0, 0, 0, 0.6);
        // The cover fills the screen and reports each touch as handled, so that touches beside the
        // buttons stay with the menu.
        cover->isHitTestable = true;
        cover->addTouchListener([](const engine::TouchEvent&) { return true; });
        auto button = [&](const char* id, const char* label, double y, std::function<void()> fn) {
            engine::widget::ButtonDef def;
            def.id = id;
            def.label = label;
            def.x = ctx.W / 2;
            def.y = y;
            def.width = 160;
            def.font = shell::kDisplayFont;
            // `fn` is captured by value because the parameter is gone by the time the button is
            // released.
            def.onRelease = [fn](const engine::widget::ButtonEvent&) { fn(); };
            engine::widget::newButton(menu.get(), def);
        };
        pauseMenu_ = menu;
        // The heights are shares of the content height: at 320 the buttons sit at 128 and 192.
        button(kRestartButton, "Restart", 0.4 * ctx.H, [this] { leave(true); });
        button(kMenuButton, "Main Menu", 0.6 * ctx.H, [this] { leave(false); });
    }

    // Ends the race once; later presses return at the flag. It only marks the race as over, clears
    // the screen and sets the shared table for the next scene, while the teardown itself is left
    // to hide and destroy.
    void leave(bool restart) {
        if (!ctx_ || leaving_) return;
        leaving_ = true;
        RaceContext& ctx = *ctx_;
        Globals& g = globals();
        ctx.gameIsActive = RaceActivity::Over;
        if (ctx.hudGroup) ctx.hudGroup->removeSelf();
        if (ctx.pauseGroup) ctx.pauseGroup->removeSelf();
        if (auto m = pauseMenu_.lock()) m->removeSelf();
        if (restart) {
            g.justRestarted = true;
            shell::loadingScreen(1);
        } else {
            // On the way to the menu the challenge is wiped, so that its opponent and style don't
            // carry over to the next race. A restart skips this and keeps them.
            g.cameFromMain = false;
            auto& c = g.challengeData;
            c.activeChallenge.reset();
            c.challengeType.clear();
            c.challengeTime.reset();
            c.challenger.reset();
            c.challengerId.reset();
            c.challengerPushId.reset();
            c.challengeTable = 0;
            c.backup.reset();
            c.raceStyle.reset();
        }
        // The scene change waits 2.5 seconds on a race timer, so it is dropped if the scene is
        // destroyed sooner. The callback captures only the flag and touches neither scene nor
        // context.
        ctx.timer(2500, [restart] {
            if (restart)
                shell::gotoFade("restart", 1500);
            else
                shell::gotoFade("menu", 400);
        });
    }

    std::unique_ptr<RaceContext> ctx_;
    bool failed_ = false;
    bool leaving_ = false;
    engine::ListenerId shakeListener_ = 0;
    // Weak, because the display tree owns the menu; `leave` then finds nothing when the menu was
    // never opened or is gone.
    std::weak_ptr<engine::DisplayObject> pauseMenu_;
};

}  // namespace

// Null when the scene isn't loaded or holds no race. A race whose load failed still counts, so a
// caller can't take its world as built.
RaceContext* currentRace() {
    // The scene owns its race, so there is no second record of which race runs that could go stale.
    auto* scene = dynamic_cast<GameScene*>(engine::SceneManager::current().scene(kGameScene));
    return scene ? scene->race() : nullptr;
}

RaceActivity currentActivity() {
    const RaceContext* c = currentRace();
    return c ? c->gameIsActive : RaceActivity::Held;
}

// Hook lists run in the order in which hooks were added, so the order of these installers can
// decide which rule acts first. They come before the registration so that the first race already
// finds them.
void registerRaceScene() {
    installDriving();
    installCards();
    registerLevelObjects();
    installBossBattle();
    installTextSensors();
    installBossWalls();
    installPauseMenu();
    installPickups();
    installSurfaceFriction();
    installSensorRules();
    engine::SceneManager::current().registerScene(kGameScene, [] { return std::make_unique<GameScene>(); });
}

}  // namespace qv::race
