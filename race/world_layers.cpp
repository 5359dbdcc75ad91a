// Race layers, audio channels and music, the camera zoom and the scenery layers.
#include <map>

#include "app/shell/shell_state.hpp"
#include "engine/core/log.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "levels/level_facts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// Prepares the stage of a race: the tree of display groups, the sounds with their channel volumes,
// the zoom and the scenery images. The build functions work on groups and records that the context
// already holds, and insertLayers adds the one new group, `sceneView`, which the closures stored
// by installZoom later tween. Scaling is applied to whole scenery groups, so it also covers what
// is placed inside them. The level-5 turn and the level-6 golem keep going by starting their next
// step from the completion callback of the last one.
double fxVolume(const Globals& g) {
    return volumeOf(g.collectTable.FXVolume);
}
double musicVolume(const Globals& g) {
    return volumeOf(g.collectTable.musicVolume);
}

// The flag decides whether a tile's own alpha counts: with `withAlpha` false an alpha in the table
// is ignored, and with it true a tile without one keeps the image's default.
void sceneryImages(engine::Group& group, const std::vector<ImageTile>& tiles, bool withAlpha) {
    for (const auto& t : tiles) {
        auto img = engine::display::newImageRect(&group, t.image, t.width, t.height);
        img->x = t.x;
        img->y = t.y;
        if (withAlpha && t.alpha) img->alpha = *t.alpha;
    }
}

// Sets the scale rather than multiplying it, so a later call for the same group replaces the
// earlier one. The two factors are separate because level 16 needs 0.7 by 0.9.
void scale(engine::Group& group, double sx, double sy) {
    group.xScale = sx;
    group.yScale = sy;
}

// The level-5 background turns for ever: each 5000 ms turn starts the next from 0.
void spinBackground(RaceContext& ctx) {
    auto bg = ctx.backgroundGroup;
    // The tween's goal is the absolute angle 360, so without this reset the second turn would run
    // from 360 to 360 and the background would stand still.
    bg->rotation = 0;
    engine::TransitionDef d;
    d.props.rotation = 360;
    d.time = 5000;
    // The tag puts the turn among the tweens that a paused race holds in place.
    d.tag = "pause";
    // The callback keeps a plain pointer, so the context has to outlive the tween.
    RaceContext* c = &ctx;
    d.onComplete = [c](engine::DisplayObject&) { spinBackground(*c); };
    ctx.tween(bg, d);
}

// The level-6 golem: a walk of d pixels lasts 3 d ms; when one ends while the race is not running (or is
// paused) it waits and looks again a moment later, then walks on.
void golemWalk(RaceContext& ctx, const SpritePtr& golem) {
    // The callbacks hold their own copy of the golem pointer, so a step can still arrive after the
    // sprite has left the display. Returning here starts neither timer nor tween, which ends the
    // chain.
    if (golem->isRemoved()) return;
    RaceContext* c = &ctx;
    if (c->gameIsActive != RaceActivity::Running || c->isPaused) {
        // Waiting is a poll: every 500 ms the same function tests the state again, and no new
        // direction or distance is drawn until the race runs.
        ctx.timer(500, [c, golem] { golemWalk(*c, golem); });
        return;
    }
    const int dir = shell::randomInt(1, 2);
    // The distance is a whole number of thousands. A draw of 2 gives 2000 pixels in 6000 ms, so
    // the speed is the same for short and long walks.
    const double d = 1000.0 * shell::randomInt(1, 4);
    // The sign of the scale mirrors the sprite, so that it faces the other way when it walks left.
    golem->xScale = dir == 1 ? 1 : -1;
    engine::TransitionDef t;
    t.props.x = golem->x + (dir == 1 ? d : -d);
    t.time = 3 * d;
    t.tag = "pause";
    t.onComplete = [c, golem](engine::DisplayObject&) { golemWalk(*c, golem); };
    ctx.tween(golem, t);
}

void buildGolem(RaceContext& ctx) {
    engine::SheetLayout layout;
    // Nine frames of 339 by 300 fill the sheet as three columns and three rows: 3 * 339 = 1017 and
    // 3 * 300 = 900. A new sheet needs all these numbers changed together.
    layout.width = 339;
    layout.height = 300;
    layout.numFrames = 9;
    layout.sheetContentWidth = 1017;
    layout.sheetContentHeight = 900;
    auto sheet = engine::display::newImageSheet("images/iceGolemSprite.png", layout);
    engine::SpriteSequence walk;
    walk.name = "walk";
    walk.start = 1;
    walk.count = 9;
    walk.time = 400;
    walk.loopCount = 0;
    auto golem = engine::display::newSprite(ctx.midgroundGroup.get(), sheet, {walk});
    golem->name = "iceGolem";
    golem->x = 1400;
    golem->y = 1540;
    golem->setSequence("walk");
    golem->play();
    engine::TransitionDef t;
    // The first walk is fixed, 1400 pixels to the left in 25 seconds, and starts without looking
    // at the race state. Only when it ends does golemWalk take over with its random walks and its
    // waiting.
    t.props.x = 0;
    t.time = 25000;
    t.tag = "pause";
    RaceContext* c = &ctx;
    t.onComplete = [c, golem](engine::DisplayObject&) { golemWalk(*c, golem); };
    ctx.tween(golem, t);
}

}  // namespace

// Parents the groups under the scene's view. The order of the list is the drawing order, from the
// background at the back to `bodyGroup` in front, so moving an entry changes what covers what.
// `camera` is itself a child of `sceneView` and therefore follows each zoom.
void insertLayers(RaceContext& ctx) {
    engine::Group& view = ctx.gameScene->view();
    ctx.sceneView = engine::display::newGroup(&view);
    ctx.sceneView->name = "sceneView";
    for (const GroupPtr& gr :
         {ctx.backgroundGroup, ctx.midgroundGroup, ctx.midground2Group, ctx.midground3Group,
          ctx.finishImageGroup, ctx.ground2Group, ctx.carGroup, ctx.levelObjectsMiddle, ctx.groundGroup,
          ctx.camera, ctx.levelObjectsBack, ctx.loopObjects, ctx.bodyGroup})
        ctx.sceneView->insert(gr);
    // The HUD sits beside the moving view, above it, so zooms and flips leave it alone.
    view.insert(ctx.hudGroup);
    // Naming is independent of parenting: the wheels, the ghost car, the three holo groups, the
    // flip and pause groups and the front objects get a name here but are not inserted by this
    // function.
    ctx.camera->name = "camera";
    ctx.hudGroup->name = "hudGroup";
    ctx.carGroup->name = "carGroup";
    ctx.bodyGroup->name = "bodyGroup";
    ctx.backWheel->name = "backWheel";
    ctx.frontWheel->name = "frontWheel";
    ctx.groundGroup->name = "groundGroup";
    ctx.ghostCarGroup->name = "ghostCarGroup";
    ctx.holo1Group->name = "holo1Group";
    ctx.holo2Group->name = "holo2Group";
    ctx.holo3Group->name = "holo3Group";
    ctx.flipGroup->name = "flipGroup";
    ctx.pauseGroup->name = "pauseGroup";
    ctx.loopObjects->name = "loopObjects";
    ctx.levelObjectsBack->name = "levelObjectsBack";
    ctx.levelObjectsFront->name = "levelObjectsFront";
    ctx.levelObjectsMiddle->name = "levelObjectsMiddle";
    ctx.finishImageGroup->name = "finishImageGroup";
}

// The special tracks need a boss race that is not a developer race; otherwise the level's own
// music plays, even on levels 9 and 18.
std::string raceMusicFile(const Globals& g, int level, const LevelLoad& layout) {
    if (g.bossLevel && !g.developerRace) {
        if (level == 9) return "sounds/uprising1.ogg";
        if (level == 18) return "sounds/LookHeavens123.ogg";
        static const char* gp[] = {"sounds/grandPrix1.ogg", "sounds/grandPrix2.ogg", "sounds/grandPrix3.ogg",
                                   "sounds/grandPrix4.ogg"};
        // The leg counts from 1 and must lie in 1 to 4: leg 3 reads index 2, grandPrix3. Levels 9
        // and 18 have to be answered before this line.
        return gp[legOfCup(level) - 1];
    }
    return layout.bgSound;
}

namespace {

// The effects every race loads stay decoded in the audio engine, so that a race's load shares the samples
// instead of decoding the file again.
engine::audio::SoundHandle loadEffect(const std::string& path) {
    return engine::audio::loadKeptSound(path);
}

}  // namespace

// Needs `levelLoad` and `carRecord` in place, since the music and the two engine sounds are read
// from them. Music, jingles and some longer cues are opened as streams, while the other effects go
// through loadEffect and are shared between races.
void loadSounds(RaceContext& ctx) {
    namespace audio = engine::audio;
    Globals& g = globals();
    audio::reserveChannels(32);
    auto& s = ctx.sounds;
    s.bgSound = audio::loadStream(raceMusicFile(g, ctx.level, *ctx.levelLoad));
    s.raceFinishedSound = audio::loadStream("sounds/raceFinished.ogg");
    s.raceFinishedSoundLoss = audio::loadStream("sounds/raceFinishedLoss.ogg");
    s.raceWinJingle = audio::loadStream("sounds/winJingle.ogg");
    s.raceLoseJingle = audio::loadStream("sounds/loseJingle.ogg");
    s.gravityUpSound = loadEffect("sounds/gravityOn.ogg");
    s.gravityDownSound = loadEffect("sounds/gravityOff.ogg");
    s.jumpSound = loadEffect("sounds/swoosh.ogg");
    s.engineStartSound = loadEffect(ctx.carRecord->carAccelSound);
    s.zeroGBoostSound = loadEffect("sounds/zeroGBoost.ogg");
    s.engineStopSound = loadEffect(ctx.carRecord->carDecelSound);
    s.tileCollectSound = loadEffect("sounds/coin.ogg");
    s.secretSound = loadEffect("sounds/secretSound2.ogg");
    s.portalInSound = loadEffect("sounds/portalIn.ogg");
    s.portalOutSound = loadEffect("sounds/portalOut.ogg");
    s.boostCanonSound = loadEffect("sounds/boostCanon.ogg");
    s.nitroBoostSound = loadEffect("sounds/nitroBoost.ogg");
    s.timerSound = loadEffect("sounds/timerSound.ogg");
    s.countGoSound = loadEffect("sounds/go.ogg");
    s.count1Sound = loadEffect("sounds/one.ogg");
    s.correctAnswerSound = audio::loadStream("sounds/correctAnswer.ogg");
    s.wrongAnswerSound = audio::loadStream("sounds/wrongAnswer.ogg");
    s.wipeoutStartSound = audio::loadStream("sounds/wipeoutStart.ogg");
    s.count2Sound = loadEffect("sounds/two.ogg");
    s.lapComplete = audio::loadStream("sounds/lapComplete.ogg");
    s.count3Sound = loadEffect("sounds/three.ogg");
    s.itemCollectSound = loadEffect("sounds/itemCollect.ogg");
    s.silverArrowSound = loadEffect("sounds/silverArrowSound.ogg");
    s.typeSound = loadEffect("sounds/typeSound.ogg");
    s.counterSound = loadEffect("sounds/counter.ogg");
    s.gravSensorIn = loadEffect("sounds/gravSensorIn.ogg");
    s.gravSensorOut = loadEffect("sounds/gravSensorOut.ogg");
    const float music = static_cast<float>(musicVolume(g)), fx = static_cast<float>(fxVolume(g));
    // Channels 1, 2, 8 and 9 follow the music setting and the rest of 3 to 27 the effects setting.
    // Channels 28 to 32 get no volume here. A sound played on a channel of the wrong set would
    // obey the wrong setting.
    for (int ch : {1, 2, 8, 9}) audio::setVolume(ch, music);
    for (int ch = 3; ch <= 27; ++ch)
        if (ch != 8 && ch != 9) audio::setVolume(ch, fx);
}

// The first matching case wins, so mirror goes before invert. A negative scale draws back from the
// origin, which is why the mirrored x lies near the right edge: with W 1280 it is 1090 and the
// view reaches left to 194, while the plain pose starts at 180.
ViewPose zoomOutPose(const RaceContext& ctx) {
    const Globals& g = globals();
    const double W = ctx.W, H = ctx.H;
    if (ctx.currentMirror) return {0.8515625 * W, 0.152778 * H, -0.7, 0.7, 1000};
    if (ctx.currentInvert) return {0.15625 * W, 0.847222 * H, 0.7, -0.7, 1000};
    // Position stays unset, so only the scale is tweened and the place of the rotating view is not
    // disturbed.
    if (g.rotationLevel) return {std::nullopt, std::nullopt, 0.7, 0.7, 1000};
    // Half size with a quarter of the screen free on each side, which centres the view exactly.
    if (ctx.level == 18 && ctx.bossMode) return {0.25 * W, 0.25 * H, 0.5, 0.5, 1000};
    return {0.140625 * W, 0.152778 * H, 0.7, 0.7, 1000};
}

std::optional<ViewPose> zoomInPose(const RaceContext& ctx) {
    // Without a pose `zoomInSmall` does nothing, so a boss level keeps the view it has.
    if (isBossLevel(ctx.level)) return std::nullopt;
    const Globals& g = globals();
    // At scale -1 the picture runs from x = W back to 0 and fills the screen; an origin of 0 would
    // put it off the left side. The inverted case does the same with H.
    if (ctx.currentMirror) return ViewPose{ctx.W, 0.0, -1, 1, 1000};
    if (ctx.currentInvert) return ViewPose{0.0, ctx.H, 1, -1, 1500};
    if (g.rotationLevel) return ViewPose{std::nullopt, std::nullopt, 1, 1, 1000};
    return ViewPose{0.0, 0.0, 1, 1, 1000};
}

void installZoom(RaceContext& ctx) {
    RaceContext* c = &ctx;
    // Each closure works out its pose when it is called, not when it is installed, so a mirror or
    // invert change during the race is picked up by the next zoom.
    auto apply = [c](const ViewPose& p) {
        engine::TransitionDef d;
        d.props.x = p.x;
        d.props.y = p.y;
        d.props.xScale = p.xScale;
        d.props.yScale = p.yScale;
        d.time = p.time;
        c->tween(c->sceneView, d);
    };
    ctx.zoomOutSmall = [c, apply] { apply(zoomOutPose(*c)); };
    ctx.zoomInSmall = [c, apply] {
        if (auto p = zoomInPose(*c)) apply(*p);
    };
}

void buildScenery(RaceContext& ctx) {
    const LevelLoad& L = *ctx.levelLoad;
    // The background and the third midground pass false, so alpha values in those two tables have
    // no effect.
    sceneryImages(*ctx.backgroundGroup, L.bgTable, false);
    sceneryImages(*ctx.midgroundGroup, L.mgTable, true);
    sceneryImages(*ctx.midground2Group, L.mg2Table, true);
    sceneryImages(*ctx.midground3Group, L.mg3Table, false);
    const int n = ctx.level;
    static const std::map<int, double> bg{{3, 0.5}, {10, 0.5}, {12, 0.5}, {5, 0.7},
                                          {6, 0.6}, {14, 0.6}, {18, 0.9}};
    static const std::map<int, double> mg{{10, 0.2}, {3, 0.6},  {6, 0.6}, {7, 0.6},
                                          {14, 0.6}, {15, 0.6}, {16, 0.5}};
    static const std::map<int, double> mg2{{3, 0.5}, {6, 0.6}, {7, 0.6}, {10, 0.6}, {14, 0.6}, {15, 0.6}};
    static const std::map<int, double> mg3{{3, 0.5}, {14, 0.5}, {7, 0.6}, {6, 0.4}, {15, 0.3}, {16, 0.85}};
    // A level missing from a table leaves that group's scale as it was.
    if (auto it = bg.find(n); it != bg.end()) scale(*ctx.backgroundGroup, it->second, it->second);
    if (auto it = mg.find(n); it != mg.end()) scale(*ctx.midgroundGroup, it->second, it->second);
    if (auto it = mg2.find(n); it != mg2.end()) scale(*ctx.midground2Group, it->second, it->second);
    // Level 16 is not in `mg2` because that table holds one factor for both axes.
    if (n == 16) scale(*ctx.midground2Group, 0.7, 0.9);
    if (auto it = mg3.find(n); it != mg3.end()) scale(*ctx.midground3Group, it->second, it->second);
    if (n == 5) spinBackground(ctx);
    // On level 6 the midground is scaled by 0.6 and the golem is its child, so the start x of 1400
    // lies at 840 in the parent's units and a 1000-pixel walk covers 600.
    if (n == 6) buildGolem(ctx);
}

}  // namespace qv::race
