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
        [&](bool itemsLeft) {
            if (itemsLeft) return false;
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

// Work an item hands out as sure to be used is done before the worker takes its next item.
TEST(Workers, SureSpareWorkComesBeforeTheNextItem) {
    testsupport::TempDir dir;
    const auto count = [&] {
        int n = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++n;
        return n;
    };
    const auto results = inWorkers(
        2, 1,
        [&](std::size_t) {
            return WorkResult{true, true, std::to_string(count())};
        },
        [&](bool itemsLeft) {
            if (!itemsLeft || count() >= 3) return false;
            std::ofstream(dir / ("sure." + std::to_string(count()))) << "x";
            return true;
        });
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].text, "3");  // the three pieces of work done before the first item
    EXPECT_EQ(results[1].text, "3");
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
        [](bool) { return false; });
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[0].done);
    EXPECT_TRUE(results[1].done && results[1].ok);
    EXPECT_TRUE(results[2].done && results[2].ok);
}

}  // namespace
