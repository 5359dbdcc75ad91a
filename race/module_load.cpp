// The race's module load, run at the start of every race's create so that no race inherits another's state
// (also when the menu only recycled the scene).
#include "race/module_load.hpp"

#include <algorithm>
#include <array>

#include "app/shell/shell_state.hpp"
#include "app/state/xtreme.hpp"
#include "engine/core/log.hpp"
#include "engine/native/device.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"

namespace qv::race {

namespace {

// The shared table's part of a race: its result and the flags the next scenes read. The race's own
// working state starts fresh on its context (`RaceState`).
void resetRaceFields(RaceContext& ctx, Globals& g) {
    g.nitrosUsed = 0;
    g.cameFromTutorial = false;
    g.coinsCollected = 0;
    g.tileFound = false;
    g.bossBattleFirst = true;
    g.bossBattleLost = false;
    g.bossBattleWon = false;
    g.holo1Time.reset();
    g.holo2Time.reset();
    g.holo3Time.reset();
    g.activateSuperColor = false;
    ctx.currentMirror = g.mirrorLevel ? 1 : 0;
    ctx.currentInvert = g.invertLevel ? 1 : 0;
}

// The race's copy of a stat record: every missing stat takes the car's default, looks held to range.
CarStats raceStats(const CarStats& stored, int car) {
    CarStats c = stored;
    const CarStats d = defaultCarTable(car);
    auto fill = [](auto& v, const auto& def) {
        if (!v) v = def;
    };
    fill(c.TOP_SPEED, d.TOP_SPEED);
    fill(c.JUMP_POWER, d.JUMP_POWER);
    fill(c.WHEEL_STICKY, d.WHEEL_STICKY);
    fill(c.CAR_WEIGHT, d.CAR_WEIGHT);
    fill(c.ACCEL_RATE, d.ACCEL_RATE);
    fill(c.NITRO_TANK, d.NITRO_TANK);
    fill(c.NITRO_FILL, d.NITRO_FILL);
    c.NITRO_FILL = std::clamp(*c.NITRO_FILL, 0, 6);
    c.CAR_COLOR = lookIndex(c.CAR_COLOR, kColorCount, "CAR_COLOR");
    c.WHEEL = lookIndex(c.WHEEL, kWheelCount, "WHEEL");
    c.DECAL = lookIndex(c.DECAL, kDecalCount, "DECAL");
    return c;
}

GroupPtr makeGroup() {
    return engine::Group::create();
}

}  // namespace

int lookIndex(std::optional<int> value, int count, const char* what) {
    if (value && *value >= 1 && *value <= count) return *value;
    if (value)
        engine::log::warn(std::string("race: ") + what + " " + std::to_string(*value) + " is out of 1-" +
                          std::to_string(count) + "; using 1");
    return 1;
}

std::optional<double> raceXtremeFactor(std::optional<int> extremeLevel, int tier) {
    if (!extremeLevel || *extremeLevel < 1) return 1.0;
    if (tier < 1 || tier > 3) return std::nullopt;
    return xtremeFactor(*extremeLevel, static_cast<XtremeCircuit>(tier));
}

int raceTier(const Globals& g) {
    if (g.redHolo || g.ghostBossLevel == 1) return 1;
    if (g.blueHolo || g.ghostBossLevel == 2) return 2;
    if (g.whiteHolo || g.ghostBossLevel == 3) return 3;
    return 0;
}

bool moduleLoad(RaceContext& ctx, std::string* error) {
    Globals& g = globals();
    const auto& s = shell::shellState();
    ctx.W = s.W;
    ctx.H = s.H;
    const int n = std::clamp(g.currentLevel, 1, kLevelCount);
    if (n != g.currentLevel)
        engine::log::warn("race: level " + std::to_string(g.currentLevel) +
                          " is out of range; racing level 1");
    ctx.level = n;
    ctx.bossMode = isBossLevel(n) && g.bossLevel && !g.developerRace;
    ctx.battleShortcuts = g.battleShortcuts;
    // 1. the system bars stay hidden while racing, until the player swipes them in
    engine::native::setNavigationBar("immersiveSticky");

    // 2. physics: time-based steps, 8 velocity and 16 position iterations
    auto& world = engine::physics::World::current();
    world.start();
    world.setTimeStep(0);
    world.setIterations(8, 16);

    // 3. level data
    auto& lib = LevelLibrary::shared({s.W, s.H});
    auto shape = lib.level(n);
    auto layout = lib.levelLoad(n);
    if (!shape || !layout) {
        const auto& e = shape ? layout.error : shape.error;
        if (error) *error = e ? e->text() : "level " + std::to_string(n) + " cannot be loaded";
        return false;
    }
    ctx.levelPhysics = shape->physicsData(1);
    ctx.levelLoad = layout.value;
    const LevelLoad& L = *ctx.levelLoad;

    // 4. reset
    resetRaceFields(ctx, g);

    // 5. Xtreme factor
    if (!g.developerRace && !g.soloLevel) {
        if (auto f = raceXtremeFactor(g.collectTable.extremeLevel, raceTier(g)))
            g.collectTable.extremeMode = *f;
    } else {
        g.collectTable.extremeMode = 1.0;
    }
    if (!g.collectTable.extremeMode) g.collectTable.extremeMode = 1.0;

    // 6. patches that decide the gravity
    std::string gravity = lib.chosenGravity(n);
    if (isBossLevel(n)) gravity = ctx.bossMode ? "zero" : "norm";
    if ((n == 7 || n == 14 || n == 15) && g.playingOpp) gravity = "norm";

    // 7. gravity mode
    if (gravity == "zero") {
        ctx.gravityMode = "zeroGravity";
        world.setGravity(0, 0);
        ctx.cameFromNorm = false;
        ctx.cameFromZero = true;
    } else {
        ctx.gravityMode = "norm";
        world.setGravity(0, 15);
        ctx.cameFromNorm = true;
        ctx.cameFromZero = false;
    }

    // 8. the other patches
    ctx.startCoordX = n == 5 ? -1200 : L.startCoord.x;
    ctx.startCoordY = n == 5 ? -1600 : L.startCoord.y;
    ctx.stopLightType = isBossLevel(n) ? "round" : L.stopLightType;
    ctx.numLaps = L.numLaps;
    ctx.carScale = L.carScale == -1 ? -1 : 1;

    // 9. car records and the race's stat record
    const int carNo = std::clamp(g.CAR_SELECTION, 1, 5);
    ctx.carRecord = &car(carNo);
    ctx.ghostCarRecord =
        g.ghostCarSelection >= 1 && g.ghostCarSelection <= 5 ? &car(g.ghostCarSelection) : nullptr;
    ctx.playerCarTable = raceStats(g.carTable(carNo), carNo);
    CarStats& stats = ctx.playerCarTable;
    g.collectTable.bodySelectName =
        *stats.CAR_COLOR == 20 ? ctx.carRecord->carBodyImageGold : ctx.carRecord->carBodyImage;

    // 10. surges and looks
    ctx.nitroLeft = *stats.NITRO_FILL;
    g.carColor = *stats.CAR_COLOR;
    g.carWheel = *stats.WHEEL;
    g.carDecal = *stats.DECAL;

    // 11. tutorial: the fixed car lives in the race's copy; the stored record is kept in the temp_ fields
    // as well, for the rules that write it back.
    if (g.tutorialOn) {
        const CarStats& stored = g.carTable(carNo);
        g.temp_JUMP_POWER = stored.JUMP_POWER;
        g.temp_NITRO_FILL = stored.NITRO_FILL ? std::optional<double>(*stored.NITRO_FILL) : std::nullopt;
        g.temp_TOP_SPEED = stored.TOP_SPEED;
        g.temp_WHEEL_STICKY = stored.WHEEL_STICKY;
        g.temp_CAR_WEIGHT = stored.CAR_WEIGHT;
        g.temp_ACCEL_RATE = stored.ACCEL_RATE;
        stats.JUMP_POWER = 1.439;
        stats.NITRO_FILL = 1;
        stats.TOP_SPEED = 1930;
        stats.WHEEL_STICKY = 0.3376;
        stats.CAR_WEIGHT = 0.296;
        stats.ACCEL_RATE = 1.06;
        ctx.nitroLeft = 0;
        if (n == 1) ctx.numLaps = 1;
        g.gravityButtonHit = false;
    } else {
        g.gravityButtonHit = true;
        if (n == 1) ctx.numLaps = 2;
    }

    // 12. handlers and sounds of an earlier race are gone with its context
    ctx.gravityFlipped = 0;
    ctx.sounds = {};

    // 13. display groups
    for (GroupPtr* p :
         {&ctx.bodyGroup,          &ctx.ghostCarGroup,  &ctx.hudSpareGroup,     &ctx.camera,
          &ctx.hudGroup,           &ctx.carGroup,       &ctx.levelObjectsFront, &ctx.levelObjectsBack,
          &ctx.levelObjectsMiddle, &ctx.loopObjects,    &ctx.flipGroup,         &ctx.holo1Group,
          &ctx.holo2Group,         &ctx.holo3Group,     &ctx.pauseGroup,        &ctx.finishImageGroup,
          &ctx.timersGroup,        &ctx.ground2Group,   &ctx.groundGroup,       &ctx.midground3Group,
          &ctx.midground2Group,    &ctx.midgroundGroup, &ctx.backgroundGroup,   &ctx.backWheel,
          &ctx.frontWheel})
        *p = makeGroup();
    ctx.holo[0].group = ctx.holo1Group;
    ctx.holo[1].group = ctx.holo2Group;
    ctx.holo[2].group = ctx.holo3Group;
    ctx.ghostCar.group = ctx.ghostCarGroup;

    // extensions of the rule files install their hooks on the fresh context
    for (const auto& [name, install] : raceExtensions())
        if (install) install(ctx);
    return true;
}

}  // namespace qv::race
