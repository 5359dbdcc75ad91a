// The ghost car (a friend's, the own record, a boss's or a developer's run) and the three holo rivals.
#include <algorithm>

#include "app/save/ghost_file.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/core/log.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/scene/scene.hpp"
#include "levels/level_facts.hpp"
#include "race/module_load.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

bool arrowLevel(int n) {
    return isZeroGravityLevel(n);
}

void placeAtStart(RaceContext& ctx, engine::Group& group, const GhostRun& run) {
    group.x = run.samples.front().x;
    group.y = run.samples.front().y;
    group.rotation = run.samples2.front().r;
    group.xScale = ctx.carScale;
}

// Wheels count from 1 and the table from 0: wheel 1 gives t[0]. A number outside the table gives
// an empty name instead of reading past its end.
std::string wheelImage(int wheel) {
    const auto& t = globals().wheelTable;
    return wheel >= 1 && wheel <= static_cast<int>(t.size()) ? t[wheel - 1] : "";
}

// Rival k's run: the checked lists and the scaled time into its shared fields; false when the file is
// missing or damaged (the rival is then left out).
bool loadHoloRun(RaceContext& ctx, int level, const std::string& kind, int n, int k) {
    Globals& g = globals();
    GhostResult r = readAiGhostFile(level, kind, n);
    if (!r) {
        engine::log::warn("race: rival " + std::to_string(k) + " left out: " + r.error);
        return false;
    }
    // The recorded time is multiplied by extremeMode, or kept as it is when that is unset: 60 with
    // a factor of 1.5 becomes 90.
    const double time = *r.run->timeComplete * g.collectTable.extremeMode.value_or(1.0);
    Json* t1[] = {&ctx.holo1RaceTable1, &ctx.holo2RaceTable1, &ctx.holo3RaceTable1};
    Json* t2[] = {&ctx.holo1RaceTable2, &ctx.holo2RaceTable2, &ctx.holo3RaceTable2};
    std::optional<double>* times[] = {&g.holo1Time, &g.holo2Time, &g.holo3Time};
    *t1[k - 1] = r.run->ghostTable;
    *t2[k - 1] = r.run->ghostTable2;
    *times[k - 1] = time;
    // The move hands the run over to the context, so the tables have to be copied out of it and
    // the time read before this line.
    ctx.holoRun[k - 1] = std::move(r.run);
    // holoTimes holds the times of loaded rivals only. After a gap its index no longer matches the
    // rival's number.
    ctx.holoTimes.push_back(time);
    return true;
}

}  // namespace

// Turns three draws into three different run numbers from 1 to 6. A number already taken steps up
// by one, with 6 wrapping to 1: draws 6, 6, 1 give 6, 1, 2. At most two of the six numbers are
// taken, so the search ends.
std::array<int, 3> pickRunNumbers(std::array<int, 3> draws) {
    std::array<int, 3> out{};
    for (int k = 0; k < 3; ++k) {
        int n = std::clamp(draws[k], 1, 6);
        while (std::find(out.begin(), out.begin() + k, n) != out.begin() + k) n = n == 6 ? 1 : n + 1;
        out[k] = n;
    }
    return out;
}

// Takes the list by value, so sorting leaves the caller's order alone. Times 70, 65, 80 give 70;
// 65 and 70 give 70; an empty list gives no time.
std::optional<double> middleTime(std::vector<double> times) {
    if (times.empty()) return std::nullopt;
    std::sort(times.begin(), times.end());
    // Three: the middle one; two: the slower; one: itself.
    return times.size() == 3 ? times[1] : times.back();
}

// Both a friend's run and the own record arrive through friendsGhostTable and friendsGhostTable2.
// The run is checked before any part is built, so a refused one leaves no half-made car in the
// scene.
void buildGhostCar(RaceContext& ctx) {
    Globals& g = globals();
    if (ctx.bossMode) return;
    const Json& list1 = g.challengeData.friendsGhostTable;
    const bool hasRows =
        list1.is_array() ? !list1.empty() : (list1.is_string() && !list1.get<std::string>().empty());
    // Having no rows is normal in a race without a ghost, so that case leaves silently; only an
    // own-ghost race goes on to log it.
    if (!hasRows && !g.selfGhostRace) return;
    if (!hasRows) {
        engine::log::warn("race: own-ghost race without a recorded run; racing without a ghost");
        return;
    }
    GhostResult r = checkGhostLists(g.challengeData.friendsGhostTable, g.challengeData.friendsGhostTable2);
    if (!r) {
        engine::log::warn("race: the ghost's run is refused (" + r.error + "); racing without a ghost");
        return;
    }
    ctx.ghostRun = std::move(r.run);

    const int carNo = lookIndex(g.ghostCarSelection, 5, "ghost car");
    const int colour = lookIndex(g.ghostCarColor, kColorCount, "ghost colour");
    const int wheel = lookIndex(g.ghostCarWheel, kWheelCount, "ghost wheel");
    const int decal = lookIndex(g.ghostCarDecal, kDecalCount, "ghost decal");
    ctx.ghostCarRecord = &car(carNo);
    const CarRecord& rec = *ctx.ghostCarRecord;
    CarLooks& looks = ctx.ghostCar;
    LooksDef def{&rec, colour == 20, wheelImage(wheel), arrowLevel(ctx.level)};
    buildRivalParts(ctx, looks, def);
    looks.body3->name = "ghostCarBody3";
    looks.body->name = "ghostCarBody";
    looks.body2->name = "ghostCarBody2";
    looks.backWheel->name = "ghostBackWheel";
    looks.frontWheel->name = "ghostFrontWheel";
    looks.flames = addFlames(*looks.group, rec, wheel);
    // The shared table is replaced only when this wheel has flames; otherwise it keeps what it
    // held.
    if (!looks.flames.empty()) ctx.fireWheelTable = looks.flames;

    // Colour 20 also sets the gold flag in the LooksDef above, so the decal step below is given
    // the image name that matches the body.
    const std::string bodyImage = colour == 20 ? rec.carBodyImageGold : rec.carBodyImage;
    auto emitter = [&](const std::string& pex, const std::string& texture, double alpha) {
        looks.emitter = engine::fx::newEmitter(looks.group.get(), pex, texture);
        looks.emitter->alpha = alpha;
        looks.emitter->name = "emitter3";
    };
    bool decalRule = true;
    static const char* fires[] = {"Fire1.pex", "Fire2.pex", "Fire3.pex"};
    // The boss tests come before the colour tests, so on a boss level the colour never chooses the
    // effect: colour 24 starts no cycle there. Both boss branches also skip the decal.
    if (g.bossLevel && g.developerRace) {
        emitter("emitters/jellyfish.pex", "emitters/jellyfish.png", 1);
        ctx.ghostedEmitter = true;
        decalRule = false;
    } else if (g.bossLevel) {
        // The level is clamped to 1 to 3 and used as index 0 to 2. The emitter starts at alpha 0,
        // so it exists but can't be seen yet.
        emitter(fires[std::clamp(g.ghostBossLevel, 1, 3) - 1], "", 0);
        decalRule = false;
    } else if (colour == 24) {
        startColorCycle(ctx, looks.body, false);
    } else if (colour >= 21 && colour <= 23) {
        emitter(fires[colour - 21], "", 0.5);
    } else if (colour == 25) {
        emitter("emitters/jellyfish.pex", "emitters/jellyfish.png", 0.5);
        ctx.ghostedEmitter = true;
    }
    if (decalRule)
        applyDecal(ctx, looks.body, looks.body2, looks.backWheel, looks.frontWheel, bodyImage, decal);
    tint(*looks.body, colour);

    placeAtStart(ctx, *looks.group, *ctx.ghostRun);
    ctx.backCar = looks.group->x;
    looks.group->alpha = g.bossLevel ? 1 : 0.7;
    ctx.camera->insert(looks.group);
    RaceContext* c = &ctx;
    // The callback reads backCar when it fires, so a value written during these 500 ms is the one
    // used.
    ctx.timer(500, [c] { c->ghostCarGroup->x = c->backCar; });
}

void buildHoloRivals(RaceContext& ctx) {
    Globals& g = globals();
    if (!g.holoRace) return;
    int circuit = g.redHolo ? 1 : g.blueHolo ? 2 : g.whiteHolo ? 3 : 0;
    if (circuit == 0) {
        engine::log::warn("race: holo race without a circuit; racing without rivals");
        return;
    }
    std::array<int, 3> decals{};
    // All decals are drawn before any run number. With a seeded generator, changing this order
    // would give the same seed different rivals.
    for (int& d : decals) d = shell::randomInt(1, 18);
    const CarRecord& rec = car(circuit == 1 ? 2 : circuit == 2 ? 4 : 5);
    const std::string kind =
        holoRunKind(circuit == 1, circuit == 2, circuit == 3, g.mirrorLevel, g.invertLevel, g.rotationLevel);
    static const int tints[] = {10, 8, 16};
    static const char* wheels[] = {"images/cars/wheels/wheel9998.png", "images/cars/wheels/wheel9997.png",
                                   "images/cars/wheels/wheel9999.png"};
    std::array<int, 3> draws{};
    ctx.holoTimes.clear();
    std::vector<int> present;
    for (int k = 1; k <= 3; ++k) {
        CarLooks& looks = ctx.holo[k - 1];
        buildRivalParts(ctx, looks, {&rec, false, wheels[k - 1], arrowLevel(ctx.level)});
        const std::string p = "holo" + std::to_string(k);
        looks.body3->name = p + "CarBody3";
        looks.body->name = p + "Body";
        looks.body2->name = p + "Body2";
        looks.backWheel->name = p + "BackWheel";
        looks.frontWheel->name = p + "FrontWheel";
        draws[k - 1] = shell::randomInt(1, 6);
        // Later draws are still 0 here, but a pick depends only on itself and those before it, so
        // this rival's number is already final. Draws 4, 0, 0 give rival 1 run 4; then 4, 4, 0
        // give rival 2 run 5.
        const int run = pickRunNumbers(draws)[k - 1];
        ctx.holoRuns[k - 1] = run;
        const bool loaded = loadHoloRun(ctx, ctx.level, kind, run, k);
        if (decals[k - 1] != 1)
            applyDecal(ctx, looks.body, nullptr, nullptr, nullptr, rec.carBodyImage, decals[k - 1]);
        tint(*looks.body, tints[k - 1]);
        // The parts were already built, so a rival without a run is hidden, gets run number 0 and
        // is never put into the camera.
        if (!loaded) {
            ctx.holoRuns[k - 1] = 0;
            looks.group->isVisible = false;
            continue;
        }
        placeAtStart(ctx, *looks.group, *ctx.holoRun[k - 1]);
        ctx.camera->insert(looks.group);
        present.push_back(k);
    }
    // Set before the early return, so a race whose rivals all failed to load gets no time instead
    // of keeping an earlier one.
    g.bossTime = middleTime(ctx.holoTimes);
    if (present.empty()) return;
    // The rearmost rival: with carScale -1 the largest x, with 1 the smallest; ties go to the lower number.
    int back = present.front();
    for (int k : present) {
        const double x = ctx.holo[k - 1].group->x, bx = ctx.holo[back - 1].group->x;
        if (ctx.carScale == -1 ? x > bx : x < bx) back = k;
    }
    ctx.backCar = ctx.holo[back - 1].group->x;
    RaceContext* c = &ctx;
    // Brings the loaded rivals to the rearmost one's x, so they line up whatever their recordings
    // began with. The list is captured by value because it is a local of this function.
    ctx.timer(500, [c, present] {
        for (int k : present) c->holo[k - 1].group->x = c->backCar;
    });
}

}  // namespace qv::race
