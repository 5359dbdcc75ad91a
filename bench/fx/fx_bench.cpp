// Particle emitters: one frame's update of 500 live particles (target: 1 ms or less), and its drawing.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/display/draw_context.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"
#include "engine/fx/emitter.hpp"

namespace {

constexpr double kFrameMs = 1000.0 / 60.0;

// A flame-like gravity emitter held at 500 particles: more are asked for than die, so every frame
// both retires and emits some.
std::shared_ptr<engine::Emitter> fullEmitter(engine::fx::EmitterDef::Type type) {
    engine::fx::EmitterDef d;
    d.type = type;
    d.texturePath = "emitters/fire.png";
    d.maxParticles = 500;
    d.lifespan = 1.5;
    d.lifespanVariance = 0.5;
    d.emissionRate = 1000;
    d.speed = 70;
    d.speedVariance = 25;
    d.angle = 90;
    d.angleVariance = 20;
    d.gravity = {0, -60};
    d.radialAcceleration = 5;
    d.tangentialAcceleration = 3;
    d.maxRadius = 60;
    d.minRadius = 5;
    d.rotatePerSecond = 45;
    d.startSize = 30;
    d.startSizeVariance = 8;
    d.finishSize = 6;
    d.startColor = {1, 0.8f, 0.2f, 1};
    d.startColorVariance = {0.1f, 0.1f, 0.1f, 0.1f};
    d.finishColor = {0.9f, 0.1f, 0.05f, 0};
    d.rotationEnd = 90;
    d.blendFuncDestination = 1;
    auto e = engine::Emitter::create(std::make_shared<const engine::fx::EmitterDef>(d));
    while (e->particleCount() < 500) e->advance(kFrameMs);
    return e;
}

void BM_Update500(benchmark::State& state) {
    auto e = fullEmitter(static_cast<engine::fx::EmitterDef::Type>(state.range(0)));
    for (auto _ : state) {
        e->advance(kFrameMs);
        benchmark::DoNotOptimize(e->particleCount());
    }
    state.counters["particles"] = static_cast<double>(e->particleCount());
}
BENCHMARK(BM_Update500)->Arg(0)->Arg(1)->ArgName("radial")->Unit(benchmark::kMicrosecond);

// Building the batch and drawing it headless with SDL's software renderer, for reference.
void BM_UpdateAndDraw500(benchmark::State& state) {
    auto renderer = engine::SdlRenderer::headless(960, 640);
    auto e = fullEmitter(engine::fx::EmitterDef::Type::Gravity);
    e->x = 240;  // content units: the middle of a 960 x 640 screen at 2 pixels a unit
    e->y = 250;
    engine::DrawContext ctx(*renderer, engine::Matrix::scale(2, 2), 2);
    for (auto _ : state) {
        e->advance(kFrameMs);
        renderer->clear(engine::Color{0, 0, 0, 1});
        e->draw(ctx, engine::Matrix{}, 1);
    }
}
BENCHMARK(BM_UpdateAndDraw500)->Unit(benchmark::kMillisecond);

}  // namespace
