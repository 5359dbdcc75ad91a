// The boss fight's start: the car is stopped and carried into the arena, the door slams, the boss shows
// itself to its intro music, and the fight begins when the intro ends, the cut-scene kept off the clock.
#include <algorithm>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/physics/world.hpp"
#include "levels/level_facts.hpp"
#include "race/boss_battle.hpp"
#include "race/level_objects.hpp"
#include "race/sensor_rules.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace audio = engine::audio;
namespace phys = engine::physics;

engine::TransitionHandle move(RaceContext& ctx, const ObjPtr& o, double ms, std::optional<double> x,
                              std::optional<double> y, std::optional<double> rotation,
                              std::optional<double> alpha = {},
                              std::function<void(engine::DisplayObject&)> done = nullptr) {
    if (!o) return {};
    engine::TransitionDef d;
    d.props.x = x;
    d.props.y = y;
    d.props.rotation = rotation;
    d.props.alpha = alpha;
    d.time = ms;
    d.tag = "pause";
    d.onComplete = std::move(done);
    return ctx.tween(o, d);
}

struct Arena {
    double x, y, rotation;
    double frontDx, frontDy, backDx, backDy;  // the wheels' places from the body's
    double bossX, bossY;                      // where the boss shows itself
    double bossAwayX, bossAwayY;              // where it goes, unseen, when the fight starts
};

Arena arenaOf(const RaceContext& ctx, int level, const std::string& sensor) {
    const double f = ctx.frontWheelOffsetX, b = ctx.backWheelOffsetX;
    if (level == 9) return {-3790, -2070, 360, f, 0, b, 0, -3790, -2220, -4010, -2340};
    // Level 18: the car stands against the arena's side wall it came through, facing in.
    if (sensor == "soundSensor2") return {1133, -2924, 270, 0, -f, 0, -b, 841, -2924, 980, -2924};
    return {-1133, -2924, 90, 0, f, 0, b, -841, -2924, 980, -2924};
}

// Step 7: the world runs again, the door slams, the boss fades in to its intro.
void slamAndShowBoss(RaceContext& ctx, const Arena& a) {
    auto& world = phys::World::current();
    world.start();
    world.setTimeStep(0);
    stopCar(ctx);
    const Switches* o = ctx.kind<Switches>();
    const LevelLoad& L = *ctx.levelLoad;
    if (ctx.level == 9) {
        if (o && o->lockBlock && !L.lockBlockTable.empty())
            move(ctx, o->lockBlock, 10, L.lockBlockTable.front().lockRoomX,
                 L.lockBlockTable.front().lockRoomY, 0.0);
    } else if (o && o->lockBlock2 && L.lockBlockTable2 && !L.lockBlockTable2->empty()) {
        move(ctx, o->lockBlock2, 10, L.lockBlockTable2->front().lockRoomX,
             L.lockBlockTable2->front().lockRoomY, 0.0, 1.0);
    }
    audio::PlayDef slam;
    slam.channel = 29;
    ctx.doorSlamChannel = audio::play(ctx.doorSlamSound, slam);
    BossBattle* b = bossBattle();
    if (b && b->pig) {
        RaceContext* c = &ctx;
        move(ctx, b->pig, 10, a.bossX, a.bossY, 0.0, {}, [c](engine::DisplayObject& pig) {
            if (currentRace() != c) return;
            move(*c, pig.shared_from_this(), 1000, {}, {}, {}, 1.0);
        });
    }
    RaceContext* c = &ctx;
    audio::PlayDef intro;
    intro.channel = 1;
    intro.onComplete = [c, a](const audio::CompletionEvent&) {
        if (currentRace() != c) return;
        if (c->gameIsActive == RaceActivity::Over) return;
        audio::PlayDef squeal;
        squeal.channel = 24;
        c->pigSquealChannel = audio::play(c->sounds.pigSquealSound, squeal);
        audio::PlayDef fight;
        fight.channel = 1;
        fight.loops = -1;
        c->bossFightChannel = audio::play(c->bossFightSound, fight);
        BossBattle* bb = bossBattle();
        if (bb && bb->pig) move(*c, bb->pig, 10, a.bossAwayX, a.bossAwayY, 0.0, 0.0);
        c->inPortal = false;
        // The race clock skips the cut-scene.
        c->prevFrameTime = engine::Engine::current().clock().nowMs();
        c->firstFrame = false;
        c->gameIsActive = RaceActivity::Running;
        if (c->playPigSound) c->playPigSound();
        if (c->cyclePig)
            c->cyclePig();
        else if (bb && bb->cyclePig)
            bb->cyclePig();
        if (c->startEnemies) c->startEnemies();
    };
    c->bossIntroChannel = audio::play(c->bossIntroSound, intro);
    if (!c->bossIntroChannel && intro.onComplete)
        intro.onComplete(audio::CompletionEvent{});  // no intro: fight at once
}

}  // namespace

void startBossFight(RaceContext& ctx, std::string sensor) {  // a copy: the sensor and its tag may go
    Globals& g = globals();
    if (!ctx.carReady || !isBossLevel(ctx.level)) return;
    auto& world = phys::World::current();
    // 1. The car is held.
    ctx.inPortal = true;
    stopCar(ctx);
    // 2. The cut-scene's and the fight's sounds.
    const float fx = volumeOf(g.collectTable.FXVolume), music = volumeOf(g.collectTable.musicVolume);
    ctx.doorSlamSound = audio::loadSound("sounds/doorSlam.ogg");
    audio::setVolume(29, fx);
    ctx.bossIntroSound =
        audio::loadSound(ctx.level == 9 ? "sounds/bossIntro-old2.ogg" : "sounds/bossIntro-old.ogg");
    ctx.bossFightSound = audio::loadStream("sounds/bossFight-old.ogg");
    audio::setVolume(1, music);
    keepForTheRace(ctx, {ctx.doorSlamSound, ctx.bossIntroSound, ctx.bossFightSound});
    if (ctx.level == 18) {
        // The second form's theme loops on channel 28, which no coin or effect uses.
        ctx.sounds.bossFightSound2 = audio::loadStream("sounds/bossFight2.ogg");
        ctx.bossFightSound2 = ctx.sounds.bossFightSound2;
        audio::setVolume(28, music);
        ctx.sounds.bossGrowSound = audio::loadSound("sounds/bossGrow.ogg");
        ctx.bossGrowSound = ctx.sounds.bossGrowSound;
        audio::setVolume(16, music);
    }
    // 3. Silence: the race music ends here.
    audio::stop();
    ctx.bgMusicChannel = ctx.sounds.bgMusicChannel = 0;
    if (ctx.level == 18) ctx.bgMusicChannel2 = ctx.sounds.bgMusicChannel2 = 0;
    // 4. The world stops; the race waits.
    world.pause();
    world.setTimeStep(-1);
    ctx.gameIsActive = RaceActivity::Held;
    if (Furniture* f = ctx.kind<Furniture>(); ctx.level == 18 && f) {
        ObjPtr& s = sensor == "soundSensor2" ? f->soundSensor2 : f->soundSensor;
        if (s) s->removeSelf(), s.reset();
    }
    const Arena a = arenaOf(ctx, ctx.level, sensor);
    RaceContext* c = &ctx;
    // 6. Carried into the arena over 1000 ms; on level 9 the door follows 1000 ms after the move began, on
    // level 18 1000 ms after the contact.
    auto carry = [c, a] {
        if (currentRace() != c) return;
        RaceContext& r = *c;
        move(r, r.bodyGroup, 1000, a.x, a.y, a.rotation);
        move(r, r.frontWheel, 1000, a.x + a.frontDx, a.y + a.frontDy, {});
        move(r, r.backWheel, 1000, a.x + a.backDx, a.y + a.backDy, {});
        if (r.level == 9)
            r.timer(1000, [c, a] {
                if (currentRace() == c) slamAndShowBoss(*c, a);
            });
    };
    if (ctx.level == 18)
        ctx.timer(1000, [c, a] {
            if (currentRace() == c) slamAndShowBoss(*c, a);
        });
    // 5. The body's turn into -360..360 first, one step every 10 ms.
    auto settle = std::make_shared<std::function<void()>>();
    *settle = [c, carry, w = std::weak_ptr<std::function<void()>>(settle)] {
        if (currentRace() != c) return;
        const double r = c->bodyGroup->rotation;
        if (r <= 360 && r >= -360) return carry();
        auto self = w.lock();
        c->timer(10, [c, self] {
            if (currentRace() != c || !self) return;
            double& rot = c->bodyGroup->rotation;
            rot += rot > 360 ? -360 : 360;
            (*self)();
        });
    };
    (*settle)();
}

}  // namespace qv::race
