// Timers: due-time order with creation order for ties, iterations, cancel/pause from inside callbacks.
#include "engine/time/timer.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/testing/harness.hpp"

using namespace engine;

TEST(Timers, FireInDueOrderThenCreationOrder) {
    engine::testing::Harness h;
    auto& t = h.engine().timers();
    std::vector<std::string> order;
    // Makes a callback that records its label. It keeps only the pointer, which is fine for string
    // literals because they last for the whole program.
    auto log = [&](const char* s) { return [&order, s](const TimerEvent&) { order.push_back(s); }; };
    // All are due within the same frame (the first frame at or after 20 ms is at 33.3 ms).
    t.performWithDelay(30, log("c30"));
    t.performWithDelay(20, log("a20"));
    t.performWithDelay(30, log("d30"));
    t.performWithDelay(25, log("b25"));
    // All four fire in the second frame. Creation order alone would put c30 first; the due time
    // moves it behind a20 and b25, and c30 precedes d30 only because it was made earlier.
    h.advance(40);
    EXPECT_EQ(order, (std::vector<std::string>{"a20", "b25", "c30", "d30"}));
}

TEST(Timers, FiresAtTheFirstFrameAtOrAfterItsDueTime) {
    engine::testing::Harness h;
    double firedAt = -1;
    h.engine().timers().performWithDelay(100, [&](const TimerEvent& e) { firedAt = e.time; });
    // Six steps of 1/60 s may miss 100 by a rounding error, and the timer must still fire in the
    // sixth frame and not the seventh.
    h.advance(100);  // 6 frames = 100 ms
    EXPECT_NEAR(firedAt, 100, 1e-9);
}

TEST(Timers, IterationsAndCountThenStops) {
    engine::testing::Harness h;
    std::vector<int> counts;
    auto handle = h.engine().timers().performWithDelay(
        100, [&](const TimerEvent& e) { counts.push_back(e.count); }, 3);
    // Firings fall at 100, 200 and 300 ms, which leaves ample time for a fourth to show up if the
    // limit failed.
    h.advance(1000);
    EXPECT_EQ(counts, (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(h.engine().timers().isActive(handle));
    // A finished timer's handle is no longer known, so cancelling it reports false.
    EXPECT_FALSE(h.engine().timers().cancel(handle));
}

TEST(Timers, CancelInsideItsOwnCallbackAndOfALaterOne) {
    engine::testing::Harness h;
    auto& t = h.engine().timers();
    int forever = 0, victim = 0;
    // Captured by reference and filled in after the cancelling callback is made, so that callback
    // sees the final handle when it runs.
    TimerHandle victimHandle;
    // An iteration count of 0 repeats without limit. Only the cancel at the second firing, at 100
    // ms, stops it; 1000 ms would otherwise allow about 20.
    t.performWithDelay(
        50,
        [&](const TimerEvent& e) {
            ++forever;
            if (e.count == 2) t.cancel(e.source);
        },
        0);
    t.performWithDelay(50, [&](const TimerEvent&) { t.cancel(victimHandle); });
    victimHandle = t.performWithDelay(50, [&](const TimerEvent&) { ++victim; });  // same due time, runs later
    h.advance(1000);
    EXPECT_EQ(forever, 2);
    EXPECT_EQ(victim, 0);
    EXPECT_EQ(t.count(), 0u);
}

TEST(Timers, TimerMadeInACallbackWaitsForALaterFrame) {
    engine::testing::Harness h;
    auto& t = h.engine().timers();
    double outer = -1, inner = -1;
    t.performWithDelay(0, [&](const TimerEvent& e) {
        outer = e.time;
        // Already due when made, but held back for the next frame; otherwise a callback that keeps
        // adding such timers could hold a frame forever.
        t.performWithDelay(0, [&](const TimerEvent& e2) { inner = e2.time; });
    });
    h.frames(1);
    EXPECT_GE(outer, 0);
    EXPECT_LT(inner, 0);
    h.frames(1);
    EXPECT_GT(inner, outer);
}

TEST(Timers, PauseKeepsTheTimeLeft) {
    engine::testing::Harness h;
    auto& t = h.engine().timers();
    double firedAt = -1;
    auto handle = t.performWithDelay(500, [&](const TimerEvent& e) { firedAt = e.time; });
    // 200 of 500 ms are used up, so 300 remain. Paused until 1200 ms, the timer is then due at
    // 1500: still silent at 1450, fired by 1550. The tolerance of 17 is one frame.
    h.advance(200);
    EXPECT_TRUE(t.pause(handle));
    EXPECT_FALSE(t.pause(handle));
    h.advance(1000);
    EXPECT_LT(firedAt, 0);
    EXPECT_TRUE(t.resume(handle));
    h.advance(250);
    EXPECT_LT(firedAt, 0);
    h.advance(100);
    EXPECT_NEAR(firedAt, 1500, 17);
}

TEST(Timers, OwnedTimerDiesWithItsOwner) {
    engine::testing::Harness h;
    int fired = 0;
    auto owner = std::make_shared<int>(0);
    // Repeats without limit, but holds its owner weakly: resetting the test's pointer destroys the
    // owner and ends the timer. It has fired at 100 and 200 ms by then.
    h.engine().timers().performWithDelay(
        100, [&](const TimerEvent&) { ++fired; }, 0, owner);
    h.advance(250);
    int before = fired;
    owner.reset();
    h.advance(500);
    EXPECT_GT(before, 0);
    EXPECT_EQ(fired, before);
}
