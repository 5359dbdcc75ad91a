// Physics figures: building a 3,000-piece static track and one step of the car rig driving on it.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/clock.hpp"
#include "tests/engine_physics/car_rig.hpp"

namespace {

engine::physics::WorldDef benchWorld() {
    engine::physics::WorldDef d;
    d.hookFrame = false;
    d.positionIterations = 16;  // as the race asks
    return d;
}

// Target: 20 ms or less. Only the body's build is timed: each run's fresh world and its teardown are not.
void BM_BuildTrackBody(benchmark::State& state) {
    engine::physics::BodyDef def = rig::trackDef(3000);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::physics::World>(benchWorld());
        auto track = engine::Group::create();
        state.ResumeTiming();
        benchmark::DoNotOptimize(world->addBody(*track, def));
        state.PauseTiming();
        track.reset();
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildTrackBody)->Unit(benchmark::kMillisecond);

// Target: 50 us or less per frame (step and sync), the car driving at full motor speed.
void BM_CarRigStep(benchmark::State& state) {
    engine::physics::World world(benchWorld());
    world.start();
    auto layer = engine::Group::create();
    auto track = engine::Group::create();
    layer->insert(track);
    world.addBody(*track, rig::trackDef(3000));
    rig::Car car = rig::buildCar(world, *layer, 0, rig::trackTop(0) - 32);
    // The race listens to the car's three bodies and sets the track's friction before every step.
    int events = 0;
    for (auto* part : {static_cast<engine::DisplayObject*>(car.body.get()),
                       static_cast<engine::DisplayObject*>(car.backWheel.get()),
                       static_cast<engine::DisplayObject*>(car.frontWheel.get())})
        world.addCollisionListener(
            *part, [&events](const engine::physics::CollisionEvent&) { return ++events > 0; });
    world.addPreCollisionListener(*track, [](const engine::physics::PreCollisionEvent& e) {
        e.contact->setFriction(3);
        return true;
    });
    for (int i = 0; i < 120; ++i) {
        car.rampTowards(720);
        world.step(engine::Clock::kFrameMs);
        world.sync();
    }
    int frames = 0;
    for (auto _ : state) {
        world.step(engine::Clock::kFrameMs);
        world.sync();
        // Drive back and forth so the car stays on the 60,000 px track however long the run.
        if (++frames % 1200 == 0) car.setSpeed(car.backJoint->motorSpeed() > 0 ? -720 : 720);
    }
    state.counters["x"] = car.body->x;
    state.counters["events"] = events;
}
BENCHMARK(BM_CarRigStep)->Unit(benchmark::kMicrosecond);

}  // namespace
