// The worker processes: items done by whichever worker is free, spare work by the ones with none left,
// and no worker left waiting for one that crashed.
#include "workers.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.hpp"

namespace {

using rivals::inWorkers;
using rivals::WorkResult;

// A worker with no item left does the spare work while another still races a long item, and the call
// returns once that item is done although the spare work itself never ends.
TEST(Workers, AnIdleWorkerDoesSpareWorkAndIsStoppedWhenTheLastItemIsDone) {
    testsupport::TempDir dir;
    const auto results = inWorkers(
        2, 3,
        [&](std::size_t i) {
            if (i == 1) usleep(300000);  // long enough for the idle workers to start their spare work
            return WorkResult{true, true, "item " + std::to_string(i)};
        },
        [&] {
            std::ofstream(dir / ("spare." + std::to_string(getpid()))) << "x";
            for (;;) usleep(50000);  // spare work longer than any item: it must be cut off
            return true;
        });
    ASSERT_EQ(results.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(results[i].done && results[i].ok) << i;
        EXPECT_EQ(results[i].text, "item " + std::to_string(i));
    }
    int spare = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++spare;
    EXPECT_GE(spare, 1);
}

// A worker that crashes on an item reports that item missing; the idle workers do not wait for it
// forever, and the other items come back.
TEST(Workers, ACrashOnAnItemLeavesTheOthersAndStopsTheIdleWorkers) {
    const auto results = inWorkers(
        3, 2,
        [&](std::size_t i) {
            if (i == 0) std::_Exit(3);
            return WorkResult{true, true, "item " + std::to_string(i)};
        },
        [] { return false; });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].done);
    EXPECT_TRUE(results[1].done && results[1].ok);
    EXPECT_TRUE(results[2].done && results[2].ok);
}

}  // namespace
