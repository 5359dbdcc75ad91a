// Recording one rival run on the real race without drawing: the whole race from its entry to the
// hand-over (countdown, laps, the finish and the 2.5 s to the results), in a fresh engine as the tool does.
#include <benchmark/benchmark.h>

#include <chrono>

#include "recorder.hpp"

namespace {

void BM_RecordRun(benchmark::State& state) {
    rivals::RaceOrder o = rivals::orderFor({static_cast<int>(state.range(0)), "normalRed", 1});
    o.rawStats = rivals::kCourseStats;
    double seconds = 0, frames = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const rivals::Recording r = rivals::record(o, QUORVEX_RESOURCE_DIR);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!r.ok) {
            state.SkipWithError(r.why.c_str());
            return;
        }
        frames += r.frames;
    }
    // A frame's cost (the engine's start and the level's load included) and how much faster than the
    // race's own 60 frames a second the recording runs.
    state.counters["frame_ms"] = 1000 * seconds / frames;
    state.counters["x_real_time"] = frames / 60 / seconds;
    state.counters["frames"] = frames / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordRun)->Arg(18)->Arg(13)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
