// Building the level-18 race (module load, create, the car's timed build, three rivals from run files)
// and one idle frame of it (physics, camera, minimap dot; nothing drawn).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "app/launch/race_setup.hpp"
#include "engine/core/clock.hpp"
#include "engine/physics/world.hpp"
#include "race/boss_battle.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"

namespace {

// A harness with the race scene, a stub menu and six recorded runs of level 18 on the Red circuit.
std::unique_ptr<engine::testing::Harness> makeHarness() {
    auto h = qv::race::newRaceHarness();
    const auto dir = std::filesystem::path(h->engine().paths().documents) / "ais" / "18" / "normalRed";
    std::filesystem::create_directories(dir);
    for (int n = 1; n <= 6; ++n) {
        qv::Json a = qv::Json::array(), b = qv::Json::array();
        for (int i = 0; i < 1500; ++i) {  // a 150 s run
            a.push_back({{"t", 0.1 * i}, {"x", 10.0 * n + i}, {"y", -80}, {"j", 0}, {"g", 0}});
            b.push_back({{"r", 0}, {"b", i}, {"f", i}, {"a", 1}, {"m", 0}});
        }
        std::ofstream(dir / (std::to_string(n) + ".txt")) << qv::Json{
            {"ghostTable", a.dump()},
            {"ghostTable2", b.dump()},
            {"TimeComplete", 150 + n}}.dump();
    }
    return h;
}

// Enters the race and runs frames until the car's bodies are built (about 1000 ms of virtual time).
bool buildRace(engine::testing::Harness& h) {
    qv::launch::applyRaceSetup({.level = 18, .kind = qv::launch::RaceKind::Holo, .circuit = 1, .seed = 1},
                               qv::globals());
    engine::composer::gotoScene("game");
    for (int i = 0; i < 120; ++i) {
        h.frames(1);
        if (auto* r = qv::race::currentRace(); r && r->carReady) return true;
    }
    return false;
}

void leaveRace(engine::testing::Harness& h) {
    engine::composer::gotoScene("menu");
    h.frames(2);
}

// The first race of the process also reads the level's data files and decodes its pictures.
void BM_BuildLevel18RaceFirst(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto h = makeHarness();
        state.ResumeTiming();
        if (!buildRace(*h)) state.SkipWithError("the car was not built");
        state.PauseTiming();
        leaveRace(*h);
        h.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevel18RaceFirst)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_BuildLevel18Race(benchmark::State& state) {
    auto h = makeHarness();
    buildRace(*h);  // warm: level data and pictures cached
    leaveRace(*h);
    for (auto _ : state) {
        if (!buildRace(*h)) state.SkipWithError("the car was not built");
        state.PauseTiming();
        leaveRace(*h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevel18Race)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_IdleFrameLevel18(benchmark::State& state) {
    auto h = makeHarness();
    if (!buildRace(*h)) state.SkipWithError("the car was not built");
    h->advance(3000);  // settled on the start
    for (auto _ : state) h->frames(1);
    leaveRace(*h);
}
BENCHMARK(BM_IdleFrameLevel18)->Unit(benchmark::kMicrosecond);

// A running race with its level objects: level 15 once its ball pit has filled (bridges, bubbles, spinners,
// pit balls all simulated), and level 18 (portals, flames, switches, lock blocks). Logic and physics only.
bool buildRunningRace(engine::testing::Harness& h, int level) {
    qv::launch::applyRaceSetup({.level = level, .seed = 1}, qv::globals());
    engine::composer::gotoScene("game");
    h.advance(15000);  // the car built, the pit filled and settled
    auto* r = qv::race::currentRace();
    if (!r) return false;
    r->gameIsActive = qv::RaceActivity::Running;
    h.frames(1);
    return qv::race::currentRace() && qv::race::currentRace()->carReady;
}

void BM_RaceFrameWithObjects(benchmark::State& state) {
    auto h = makeHarness();
    if (!buildRunningRace(*h, static_cast<int>(state.range(0))))
        state.SkipWithError("the race was not built");
    for (auto _ : state) h->frames(1);
    leaveRace(*h);
}
BENCHMARK(BM_RaceFrameWithObjects)->Arg(15)->Arg(18)->Unit(benchmark::kMicrosecond);

// The same race's physics world stepped alone (its step and sync, nothing else of the frame): what Box2D
// and the engine's following of bodies cost, beside the whole frame above.
// `beforeEach(n)` runs ahead of step n (the fight steers its car there).
void stepWorldAlone(benchmark::State& state, const std::function<void(int)>& beforeEach = {}) {
    auto& world = engine::physics::World::current();
    int n = 0;
    for (auto _ : state) {
        if (beforeEach) beforeEach(n++);
        world.step(engine::Clock::kFrameMs);
        world.sync();
    }
}

void BM_RaceWorldStepAlone(benchmark::State& state) {
    auto h = makeHarness();
    if (!buildRunningRace(*h, static_cast<int>(state.range(0))))
        state.SkipWithError("the race was not built");
    stepWorldAlone(state);
    leaveRace(*h);
}
BENCHMARK(BM_RaceWorldStepAlone)->Arg(15)->Arg(18)->Unit(benchmark::kMicrosecond);

// The same frame drawn with the headless software renderer.
void BM_RaceFrameDrawn(benchmark::State& state) {
    auto h = makeHarness();
    if (!buildRunningRace(*h, static_cast<int>(state.range(0))))
        state.SkipWithError("the race was not built");
    h->engine().render();  // textures and text rasters made once
    for (auto _ : state) {
        h->frames(1);
        h->engine().render();
    }
    leaveRace(*h);
}
BENCHMARK(BM_RaceFrameDrawn)->Arg(15)->Arg(18)->Unit(benchmark::kMillisecond);

// The level-18 boss battle: the same build in boss mode (boss, gold ball, ball doors, every monster).
bool buildBattle(engine::testing::Harness& h) {
    qv::launch::applyRaceSetup({.level = 18, .kind = qv::launch::RaceKind::Battle, .circuit = 1, .seed = 1},
                               qv::globals());
    engine::composer::gotoScene("game");
    for (int i = 0; i < 120; ++i) {
        h.frames(1);
        if (auto* r = qv::race::currentRace(); r && r->carReady) return true;
    }
    return false;
}

void BM_BuildLevel18Battle(benchmark::State& state) {
    auto h = makeHarness();
    buildBattle(*h);  // warm
    leaveRace(*h);
    for (auto _ : state) {
        if (!buildBattle(*h)) state.SkipWithError("the car was not built");
        state.PauseTiming();
        leaveRace(*h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildLevel18Battle)->Unit(benchmark::kMillisecond)->Iterations(20);

// The car set down still and level with its body at (x, y).
void setCarDown(qv::race::RaceContext& r, double x, double y) {
    const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
    r.bodyGroup->rotation = 0;
    for (const auto& p : {r.bodyGroup, r.backWheel, r.frontWheel}) p->x += dx, p->y += dy;
    for (auto* b : {&r.bodyPhys, &r.backWheelPhys, &r.frontWheelPhys})
        if (*b) (*b)->setLinearVelocity(0, 0), (*b)->setAngularVelocity(0);
}

// A fight under way: every monster wandering, the boss's three fireballs flying, the car beside the gold
// ball (roped to it as when it has just touched it, or clear of it), then driven round in circles. (Roped
// where the fight starts, 1700 px from the ball and under the deck, the rope would be held five times its
// length through the deck, a state no player meets, and the step would measure that.)
bool startFight(engine::testing::Harness& h, bool rope = true) {
    if (!buildBattle(h)) return false;
    auto* b = qv::race::bossBattle();
    if (!b || !b->goldBall) return false;
    auto& g = qv::globals();
    g.coinsCollected = 1000000;
    qv::race::RaceContext* r = b->ctx;
    r->gameIsActive = qv::RaceActivity::Running;
    r->bossFightStarted = true;
    b->cyclePig();
    r->startEnemies();
    h.frames(2);
    setCarDown(*r, b->goldBall->x - (rope ? 140 : 600), b->goldBall->y);
    h.frames(1);
    if (rope && !qv::race::makeRope(*b, b->goldBall, 0)) return false;
    // Without the rope the circling car may still run into the ball: it is not tied on then.
    if (!rope) r->jointMade = true;
    for (int i = 0; i < 400 && b->fireBalls.size() < 3; ++i) h.frames(1);
    return b->fireBalls.size() >= 3;
}

// The car's thrust in frame n of the drive: a steady push whose heading turns once in 6 s, so the car
// sweeps round the arena at 200-400 px/s and swings a roped ball round after it.
void steerCar(int n) {
    auto* b = qv::race::bossBattle();
    if (!b || !b->ctx->bodyPhys) return;
    qv::race::RaceContext& r = *b->ctx;
    const double thrust = 8 * (r.bodyPhys->mass() + r.backWheelPhys->mass() + r.frontWheelPhys->mass());
    const double heading = n * 2 * M_PI / 360;
    const auto at = r.bodyPhys->position();
    r.bodyPhys->applyForce(thrust * std::cos(heading), thrust * std::sin(heading), at.x, at.y);
}

// Fight frames; with the bench's `drive` argument the car is steered round in circles, else it is left
// where it was set down.
void fightFrames(benchmark::State& state, bool rope) {
    auto h = makeHarness();
    if (!startFight(*h, rope)) state.SkipWithError("the fight did not start");
    const bool drive = state.range(0) != 0;
    int n = 0;
    for (auto _ : state) {
        if (drive) steerCar(n++);
        h->frames(1);
    }
    leaveRace(*h);
}

void BM_BattleFrameLevel18(benchmark::State& state) {
    fightFrames(state, true);
}
BENCHMARK(BM_BattleFrameLevel18)
    ->ArgName("drive")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

// The same without the rope, to tell the rope's share of the frame.
void BM_BattleFrameLevel18NoRope(benchmark::State& state) {
    fightFrames(state, false);
}
BENCHMARK(BM_BattleFrameLevel18NoRope)
    ->ArgName("drive")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

// The fight's physics world stepped alone, with and without the rope, the car driven round.
void BM_BattleWorldStepAlone(benchmark::State& state) {
    auto h = makeHarness();
    if (!startFight(*h, state.range(0) != 0)) state.SkipWithError("the fight did not start");
    stepWorldAlone(state, steerCar);
    leaveRace(*h);
}
BENCHMARK(BM_BattleWorldStepAlone)
    ->ArgName("rope")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(600);

void BM_BattleFrameLevel18Drawn(benchmark::State& state) {
    auto h = makeHarness();
    if (!startFight(*h)) state.SkipWithError("the fight did not start");
    int n = 0;
    for (auto _ : state) {
        steerCar(n++);
        h->frames(1);
        h->engine().render();
    }
    leaveRace(*h);
}
BENCHMARK(BM_BattleFrameLevel18Drawn)->Unit(benchmark::kMillisecond)->Iterations(60);

}  // namespace

BENCHMARK_MAIN();
