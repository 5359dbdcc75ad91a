// Loading a level as the race does at its module load: shape and layout files read fresh, then the
// physics bodies built at scale 1. The target for level 18 is 30 ms.
#include <benchmark/benchmark.h>

#include "levels/level_library.hpp"

namespace {

void loadAndBuild(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const auto dir = std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "data";
    for (auto _ : state) {
        qv::LevelLibrary lib(dir, {480, 320});
        auto shape = lib.level(level);
        auto layout = lib.levelLoad(level);
        if (!shape || !layout) {
            state.SkipWithError("level data does not load");
            return;
        }
        qv::LevelPhysics physics = shape->physicsData(1);
        benchmark::DoNotOptimize(physics.get("levelGround").size());
    }
}
BENCHMARK(loadAndBuild)->Arg(18)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
