// The first frame that shows a backdrop tile at four times its size: the renderer makes the tile's smoothly
// scaled copy (960 x 840 to 3840 x 3360, 50 MB), cuts it into runs and blits the part on screen. A race
// meets such a frame each time a tile of a level's terrain or backdrop comes into view.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/display/renderer.hpp"
#include "engine/display/sdl/sdl_renderer.hpp"

namespace {
using namespace engine;

// A backdrop tile: clear sky over solid ground with a see-through edge between them.
PixelImage tile() {
    PixelImage img;
    img.width = 960;
    img.height = 840;
    img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
            std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
            const int edge = 300 + (x * 7) % 40;
            p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 90;
            p[3] = y < edge ? 0 : y < edge + 6 ? static_cast<std::uint8_t>(40 * (y - edge)) : 255;
        }
    return img;
}

void BM_TileFirstDrawnAtFourTimesItsSize(benchmark::State& state) {
    auto renderer = SdlRenderer::headless(960, 640);
    const PixelImage picture = tile();
    const Color white{1, 1, 1, 1};
    const std::vector<Vertex> quad{{-1200, -1500, white, 0, 0},
                                   {2640, -1500, white, 1, 0},
                                   {2640, 1860, white, 1, 1},
                                   {-1200, 1860, white, 0, 1}};
    int n = 0;
    for (auto _ : state) {
        state.PauseTiming();  // a new picture each time, made as its image object would make it
        const std::string key = "bench:tile" + std::to_string(n++);
        TexturePtr t = renderer->cached(key, [&] { return picture; });
        state.ResumeTiming();
        renderer->frameBegins();
        renderer->drawTriangles(quad, {0, 1, 2, 0, 2, 3}, t.get(), BlendMode::Normal);
        renderer->present();
        state.PauseTiming();
        renderer->forget(key);
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TileFirstDrawnAtFourTimesItsSize)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
