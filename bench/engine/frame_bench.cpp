// Frame cost of a busy scene: 2,000 display objects (images, texts, shapes) in nested groups, some moving.
// The update is what a frame does before drawing: here it steps the running transitions (24 of them at one
// turning group in 20), since nothing else in the scene has per-frame work; only the render visits every
// object.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/time/transition.hpp"
#include "tests/support/temp_dir.hpp"

namespace {
using namespace engine;

// The run's own folder for the tile picture and the engine's data, removed at exit.
const testsupport::TempDir& scratch() {
    static const testsupport::TempDir dir("quorvex-frame-bench");
    return dir;
}

// A small real PNG so the images go through the texture cache like game assets do.
std::string makeImage() {
    std::string path = (scratch() / "tile.png").string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 32, 32, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 200, 120, 40, 255));
    SDL_Rect inner{8, 8, 16, 16};
    SDL_FillRect(s, &inner, SDL_MapRGBA(s->format, 250, 240, 200, 255));
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    return path;
}

// 20 outer groups, each with 4 inner groups of 24 objects: 2,000 objects counting the 100 groups.
// Every outer group slides to and fro; `turningEvery` picks the inner groups that also keep turning.
void buildScene(Group& root, const std::string& image, int turningEvery) {
    int n = 0;
    for (int g = 0; g < 20; ++g) {
        auto outer = display::newGroup(&root);
        outer->x = (g % 5) * 96 + 20;
        outer->y = (g / 5) * 80 + 20;
        TransitionDef slide;
        slide.props.x = outer->x + 12;
        slide.time = 1000;
        slide.iterations = 0;
        slide.easing = easing::continuousLoop;
        Transitions::current().to(outer, slide);
        for (int i = 0; i < 4; ++i) {
            auto inner = display::newGroup(outer.get());
            inner->x = (i % 2) * 40;
            inner->y = (i / 2) * 36;
            for (int k = 0; k < 24; ++k, ++n) {
                double x = (k % 6) * 8, y = (k / 6) * 8;
                switch (k % 8) {
                    case 0:
                    case 1:
                    case 2: {
                        auto img = display::newImageRect(inner.get(), image, 12, 12);
                        img->x = x;
                        img->y = y;
                        break;
                    }
                    case 3: {
                        TextDef t;
                        t.text = "T";
                        t.text += std::to_string(n % 50);
                        t.fontSize = 8;
                        display::newText(inner.get(), t, x, y);
                        break;
                    }
                    case 4:
                        display::newRect(inner.get(), x, y, 10, 6)->setFillColor(0.2, 0.6, 0.9);
                        break;
                    case 5:
                        display::newCircle(inner.get(), x, y, 4)->setFillColor(0.9, 0.3, 0.3);
                        break;
                    case 6:
                        display::newRoundedRect(inner.get(), x, y, 10, 8, 3)->setFillColor(0.3, 0.9, 0.4);
                        break;
                    case 7:
                        display::newPolygon(inner.get(), x, y, {{0, -5}, {5, 4}, {-5, 4}})
                            ->setFillColor(1, 1, 0.3);
                        break;
                }
            }
            if ((g * 4 + i) % turningEvery == 0) {
                TransitionDef spin;
                spin.props.rotation = 360;
                spin.time = 2000;
                spin.iterations = 0;
                Transitions::current().to(inner, spin);
            }
        }
    }
}

struct Bench {
    Engine engine;
    explicit Bench(int turningEvery) : engine(config()) {
        buildScene(engine.stage().scenesLayer(), makeImage(), turningEvery);
        engine.render();  // textures and text rasters made once, as after a scene's first frame
    }
    static EngineConfig config() {
        EngineConfig c;
        c.headless = true;
        c.pixelWidth = 960;
        c.pixelHeight = 640;
        c.dataDir = (scratch() / "data").string();
        return c;
    }
};

// The argument: one inner group in N turns (20: a scene whose few moving parts turn; 1: everything turns,
// the worst case, since turned images go through SDL's texture-mapping rasteriser).
void BM_FrameUpdate(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) b.engine.frame();
    const auto transitions = static_cast<double>(Transitions::current().count());
    state.counters["transitions"] = transitions;
    state.SetLabel(std::to_string(static_cast<int>(transitions)) +
                   " transitions stepped; only the render visits all objects");
}
BENCHMARK(BM_FrameUpdate)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_FrameUpdateAndRender(benchmark::State& state) {
    Bench b(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        b.engine.frame();
        b.engine.render();
    }
}
BENCHMARK(BM_FrameUpdateAndRender)->Arg(20)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
