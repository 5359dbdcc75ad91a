// Transitions: exact end values, from, delay, tags, object and handle cancel, callbacks, value tweens and
// blink.
#include "engine/time/transition.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;

namespace {
// Builds a tween that sets only x, so other properties stay untouched. The easing keeps its
// default, which the halfway checks below need to be linear.
TransitionDef moveTo(double x, double time, const char* tag = "") {
    TransitionDef d;
    d.props.x = x;
    d.time = time;
    d.tag = tag;
    return d;
}
}  // namespace

TEST(Transitions, ReachExactEndValuesWithEveryEasing) {
    engine::testing::Harness h;
    // The back and elastic curves overshoot the target on the way, so a value left over from the
    // last step would be easy to notice.
    const easing::Fn curves[] = {easing::linear,     easing::outQuad,  easing::inOutExpo, easing::outBack,
                                 easing::outElastic, easing::inBounce, easing::inOutCirc};
    for (auto curve : curves) {
        // Fractional starts make rounding likely: start plus the full difference need not equal
        // the end value. The exact comparisons below therefore need the target itself to be stored
        // when the tween ends.
        auto r = display::newRect(nullptr, 0.1, 0.2, 10, 10);
        TransitionDef d;
        d.props.x = 123.456;
        d.props.y = -7.25;
        d.props.rotation = 33.3;
        d.props.alpha = 0.3;
        d.props.xScale = -1;
        d.props.width = 77.7;
        d.time = 333;  // not a whole number of frames
        d.easing = curve;
        h.engine().transitions().to(r, d);
        h.advance(400);
        EXPECT_EQ(r->x, 123.456);
        EXPECT_EQ(r->y, -7.25);
        EXPECT_EQ(r->rotation, 33.3);
        EXPECT_EQ(r->alpha, 0.3);
        EXPECT_EQ(r->xScale, -1);
        EXPECT_EQ(r->width(), 77.7);
        // Height was not set in the tween, so changing the width must leave it alone.
        EXPECT_EQ(r->height(), 10);
    }
}

TEST(Transitions, HalfwayIsLinearAndDelayHoldsTheStart) {
    engine::testing::Harness h;
    auto r = display::newRect(nullptr, 0, 0, 10, 10);
    auto d = moveTo(100, 1000);
    d.delay = 500;
    int started = 0;
    d.onStart = [&](DisplayObject&) { ++started; };
    h.engine().transitions().to(r, d);
    h.frames(29);  // 483 ms
    EXPECT_EQ(r->x, 0);
    EXPECT_EQ(started, 0);
    r->x = 20;     // the start is read when it begins, after the delay
    h.frames(31);  // 1000 ms: half way
    EXPECT_EQ(started, 1);
    // The tween has run 500 of its 1000 ms from 20 to 100, so x is 20 + 80 / 2 = 60. Had the start
    // been read when the tween was made, x would be 50.
    EXPECT_NEAR(r->x, 60, 1e-6);
}

TEST(Transitions, FromJumpsThenReturnsToTheCurrentValues) {
    engine::testing::Harness h;
    auto r = display::newRect(nullptr, 50, 60, 10, 10);
    TransitionDef d;
    d.props.x = 0;
    d.props.alpha = 0;
    d.time = 200;
    // Swaps the roles of the values: the given ones are applied inside this call, before any
    // frame, and the ones the object had, x 50 and alpha 1, become the end.
    h.engine().transitions().from(r, d);
    EXPECT_EQ(r->x, 0);
    EXPECT_EQ(r->alpha, 0);
    h.advance(300);
    EXPECT_EQ(r->x, 50);
    EXPECT_EQ(r->alpha, 1);
}

TEST(Transitions, TagsPauseResumeAndCancelOnlyTheirOwn) {
    engine::testing::Harness h;
    auto& tr = h.engine().transitions();
    auto a = display::newRect(nullptr, 0, 0, 10, 10);
    auto b = display::newRect(nullptr, 0, 0, 10, 10);
    auto c = display::newRect(nullptr, 0, 0, 10, 10);
    tr.to(a, moveTo(100, 1000, "pause"));
    tr.to(b, moveTo(100, 1000, "counter"));
    // Has no tag, so the calls by tag below must pass it by.
    tr.to(c, moveTo(100, 1000));
    h.advance(500);
    // Pause, resume and cancel return how many tweens they changed.
    EXPECT_EQ(tr.pause("pause"), 1);
    double aHeld = a->x;
    h.advance(300);
    EXPECT_EQ(a->x, aHeld);
    EXPECT_GT(b->x, aHeld);
    EXPECT_EQ(tr.resume("pause"), 1);
    // Cancel also accepts an object pointer or a handle; the std::string selects the version that
    // takes a tag.
    EXPECT_EQ(tr.cancel(std::string("counter")), 1);
    // Cancelling leaves the object where it has got to and does not jump to the end value.
    double bHeld = b->x;
    h.advance(1000);
    EXPECT_EQ(a->x, 100);  // paused time does not count: it still runs its full second
    EXPECT_EQ(b->x, bHeld);
    EXPECT_EQ(c->x, 100);
}

TEST(Transitions, PausedTimeIsNotCounted) {
    engine::testing::Harness h;
    auto& tr = h.engine().transitions();
    auto a = display::newRect(nullptr, 0, 0, 10, 10);
    bool done = false;
    auto d = moveTo(100, 1000);
    d.onComplete = [&](DisplayObject&) { done = true; };
    tr.to(a, d);
    // Half of the tween is done here. The 2000 ms paused do not count, so after 450 more it stands
    // at 950 of 1000, and the last 100 complete it.
    h.advance(500);
    tr.pause(a.get());
    h.advance(2000);
    tr.resume(a.get());
    h.advance(450);
    EXPECT_FALSE(done);
    h.advance(100);
    EXPECT_TRUE(done);
}

TEST(Transitions, CancelByObjectAllAndByRemoval) {
    engine::testing::Harness h;
    auto& tr = h.engine().transitions();
    auto a = display::newRect(nullptr, 0, 0, 10, 10);
    auto b = display::newRect(nullptr, 0, 0, 10, 10);
    int cancelled = 0, completed = 0;
    auto d = moveTo(100, 500);
    d.onCancel = [&](DisplayObject&) { ++cancelled; };
    d.onComplete = [&](DisplayObject&) { ++completed; };
    tr.to(a, d);
    // A second tween on the same object, without callbacks. Cancelling by object therefore ends
    // two tweens but calls onCancel once.
    tr.to(a, [] {
        TransitionDef r;
        r.props.rotation = 90;
        return r;
    }());
    tr.to(b, d);
    EXPECT_EQ(tr.cancel(a.get()), 2);
    EXPECT_EQ(cancelled, 1);
    b->removeSelf();  // removal ends its tweens quietly
    h.advance(1000);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(tr.count(), 0u);
    // Both tweens of this object were cancelled before a frame ran, so it has not moved.
    EXPECT_EQ(a->x, 0);
}

TEST(Transitions, CompleteCallbackCanStartTheNextOne) {
    engine::testing::Harness h;
    auto& tr = h.engine().transitions();
    auto a = display::newRect(nullptr, 0, 0, 10, 10);
    auto first = moveTo(100, 100);
    // The callback receives a plain reference, and self() gives the owning pointer that to()
    // takes.
    first.onComplete = [&](DisplayObject& o) { tr.to(o.self(), moveTo(0, 100)); };
    tr.to(a, first);
    h.advance(100);
    EXPECT_EQ(a->x, 100);
    // The second tween starts from the 100 reached by the first and counts its time from the frame
    // in which that one completed, so six more frames bring it back to 0.
    h.advance(100);
    EXPECT_EQ(a->x, 0);
}

TEST(Transitions, ValueTweenUpdatesAndEndsExactly) {
    engine::testing::Harness h;
    std::vector<std::vector<double>> seen;
    bool done = false;
    ValueTweenDef d;
    // Three values tweened side by side, each from its entry here to the entry at the same place
    // in d.to.
    d.from = {1, 1, 1};
    d.to = {0, 0.5, 0};
    d.time = 100;
    d.onUpdate = [&](const std::vector<double>& v) { seen.push_back(v); };
    d.onComplete = [&] { done = true; };
    h.engine().transitions().value(d);
    h.advance(200);
    // Stops the test when nothing was recorded, since back() and front() need a non-empty vector.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::vector<double>{0, 0.5, 0}));
    EXPECT_TRUE(done);
    // The second value goes from 1 to 0.5, and one frame is 16.7 of 100 ms, giving about 0.917.
    EXPECT_NEAR(seen.front()[1], 1 - 0.5 / 6, 1e-9);  // the first frame is 1/6 of the way
}

TEST(Transitions, BlinkGoesOutAndBackUntilCancelled) {
    engine::testing::Harness h;
    auto a = display::newRect(nullptr, 0, 0, 10, 10);
    // The 1000 ms cover a full cycle: alpha reaches 0 at 500 and is back at 1 at 1000.
    auto handle = h.engine().transitions().blink(a, 1000);
    h.advance(500);
    EXPECT_NEAR(a->alpha, 0, 0.04);
    h.advance(500);
    EXPECT_NEAR(a->alpha, 1, 0.04);
    // Takes the total to 3250 ms, more than three cycles, and the blink is still active because it
    // has no end of its own.
    h.advance(2250);
    EXPECT_TRUE(h.engine().transitions().isActive(handle));
    EXPECT_EQ(h.engine().transitions().cancel(handle), 1);
}

TEST(Transitions, HandlesReachTheirOwnTweenAmongManyAfterOthersEnded) {
    engine::testing::Harness h;
    auto& tr = h.engine().transitions();
    std::vector<std::shared_ptr<DisplayObject>> rects;
    std::vector<TransitionHandle> handles;
    // Short and long tweens interleaved: the short ones end and are swept, the long ones stay.
    for (int i = 0; i < 40; ++i) {
        rects.push_back(display::newRect(nullptr, 0, 0, 10, 10));
        // Odd indexes get 1000 ms and even ones 50, so the 100 ms below end every second tween and
        // leave gaps among the survivors.
        handles.push_back(tr.to(rects.back(), moveTo(100, i % 2 ? 1000 : 50)));
    }
    h.advance(100);
    EXPECT_EQ(tr.cancel(handles[4]), 0);  // ended
    // Handle 33 must still reach its own tween after the shorter ones around it are gone.
    EXPECT_EQ(tr.pause(handles[33]), 1);
    EXPECT_EQ(tr.pause(handles[33]), 0);                                        // already paused
    // Cancels the twenty long tweens from last to first, so a handle cannot depend on its tween
    // keeping its position in a list.
    for (int i = 39; i >= 1; i -= 2) EXPECT_EQ(tr.cancel(handles[i]), 1) << i;  // the paused one too
    EXPECT_EQ(tr.cancel(handles[39]), 0);                                       // cancelled once only
    // A default handle belongs to no tween and cancels nothing.
    EXPECT_EQ(tr.cancel(TransitionHandle{}), 0);
    EXPECT_EQ(tr.count(), 0u);
    const double stopped = rects[7]->x;
    h.advance(2000);
    EXPECT_EQ(rects[7]->x, stopped);  // a cancelled tween moves nothing more
    // An even index: its 50 ms tween had reached the end before the cancelling began.
    EXPECT_EQ(rects[8]->x, 100);
}
