// The frame order: every phase in its place, the main queue drained at the async step, hooks per phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/frame_hooks.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/display/display.hpp"
#include "engine/input/input.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/testing/harness.hpp"
#include "engine/time/timer.hpp"
#include "engine/time/transition.hpp"

using namespace engine;

TEST(Loop, OneFrameRunsEveryPhaseInTheFixedOrder) {
    engine::testing::Harness h;
    h.frames(1);  // the start event and first frame are out of the way
    std::vector<std::string> order;
    std::vector<FrameHooks::Id> hooks;
    const std::pair<FramePhase, const char*> phases[] = {
        {FramePhase::Input, "inputHook"},
        {FramePhase::Timers, "timersHook"},
        {FramePhase::Async, "asyncHook"},
        {FramePhase::EnterFrame, "enterFrameHook"},
        {FramePhase::Transitions, "transitionsHook"},
        {FramePhase::Physics, "physicsHook"},
        {FramePhase::Sync, "syncHook"},
        {FramePhase::Audio, "audioHook"},
    };
    // Each hook writes its label after the work its phase already has, so "key" comes before
    // "inputHook" and "timer" before "timersHook". Physics, Sync and Audio get no work of their
    // own here, so only their hooks appear: five work entries and eight hooks make the thirteen
    // expected.
    for (auto [phase, label] : phases)
        hooks.push_back(FrameHooks::instance().add(
            phase, [&order, l = std::string(label)](double) { order.push_back(l); }));

    // Posted before the key listener exists. It is still heard because the event waits in the
    // input queue until the Input phase of the next frame, when listeners are looked up.
    h.engine().input().post(KeyEvent{KeyPhase::Down, "a"});
    h.engine().events().addKey([&](const KeyEvent&) {
        order.push_back("key");
        return false;
    });
    // A delay of 0 does not fire inside this call; it waits for the Timers phase of the next
    // frame.
    h.engine().timers().performWithDelay(0, [&](const TimerEvent&) { order.push_back("timer"); });
    MainQueue::instance().post([&] { order.push_back("queue"); });
    h.engine().events().addEnterFrame([&](const FrameEvent&) { order.push_back("enterFrame"); });
    auto rect = display::newRect(nullptr, 0, 0, 10, 10);
    // A tween this long cannot end in the one frame run below, so it adds a single entry, from
    // onStart.
    TransitionDef def;
    def.props.x = 5;
    def.time = 1000;
    def.onStart = [&](DisplayObject&) { order.push_back("transition"); };
    h.engine().transitions().to(rect, def);

    h.frames(1);
    // The hooks refer to the local vector and are registered through instance(), not through the
    // harness, so they are taken out before the vector goes away.
    for (auto id : hooks) FrameHooks::instance().remove(id);
    const std::vector<std::string> expected = {
        "key",         "inputHook",  "timer",          "timersHook", "queue",
        "asyncHook",   "enterFrame", "enterFrameHook", "transition", "transitionsHook",
        "physicsHook", "syncHook",   "audioHook"};
    EXPECT_EQ(order, expected);
}

TEST(Loop, RenderHooksRunOnlyWhenRendering) {
    engine::testing::Harness h;
    int renders = 0;
    auto id = FrameHooks::instance().add(FramePhase::Render, [&](double) { ++renders; });
    h.frames(3);
    EXPECT_EQ(renders, 0);  // headless skips drawing
    h.engine().loop().setRendering(true);
    h.frames(2);
    FrameHooks::instance().remove(id);
    EXPECT_EQ(renders, 2);
}

TEST(Loop, AdvanceRunsWholeFramesOfVirtualTime) {
    engine::testing::Harness h;
    EXPECT_EQ(h.now(), 0);
    // Frames are 1/60 s, so 1000 ms is exactly 60 of them.
    h.advance(1000);
    EXPECT_EQ(h.engine().clock().frameCount(), 60u);
    EXPECT_NEAR(h.now(), 1000, 1e-9);
    h.advance(1);  // a part of a frame still runs one
    EXPECT_EQ(h.engine().clock().frameCount(), 61u);
    // The tolerance is no tighter because doubles of this size are about 2.4e-7 apart.
    EXPECT_NEAR(h.engine().clock().osTime(), 1'700'000'000 + 61 / 60.0, 1e-6);
    // The wall clock continues from the new value: 60 more frames add one second to it.
    h.setOsTime(2'000'000'000);
    h.advance(1000);
    EXPECT_NEAR(h.engine().clock().osTime(), 2'000'000'001, 1e-6);
}

TEST(Loop, EnterFrameListenerCanRemoveItselfAndAnother) {
    engine::testing::Harness h;
    auto& ev = h.engine().events();
    int a = 0, b = 0, c = 0;
    // Declared before the listeners because the first one captures both by reference and reads idB
    // only when it runs, after idB has been assigned.
    ListenerId idA = 0, idB = 0;
    idA = ev.addEnterFrame([&](const FrameEvent&) {
        ++a;
        ev.removeEnterFrame(idA);
        ev.removeEnterFrame(idB);  // b comes later in this frame and must not run
    });
    idB = ev.addEnterFrame([&](const FrameEvent&) { ++b; });
    ev.addEnterFrame([&](const FrameEvent&) {
        ++c;
        if (c == 1) ev.addEnterFrame([&](const FrameEvent&) { ++c; });  // joins from the next frame
    });
    h.frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(c, 1);
    // The third listener raises c from 1 to 2 and the one it added raises it to 3. The c == 1
    // guard keeps further listeners from being added.
    h.frames(1);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(c, 3);
}

TEST(Loop, StartEventComesFirstAndExitOnce) {
    engine::testing::Harness h;
    std::vector<std::string> seen;
    // Added after the harness is built, yet it still sees applicationStart, so that event is sent
    // by the first frame and not during construction.
    h.engine().events().addSystem([&](const SystemEvent& e) { seen.push_back(systemEventName(e.type)); });
    h.frames(2);
    h.engine().requestExit();
    // The repeated request must add no second event. No frame runs before the check, so
    // applicationExit is delivered within requestExit itself.
    h.engine().requestExit();
    EXPECT_EQ(seen, (std::vector<std::string>{"applicationStart", "applicationExit"}));
    EXPECT_TRUE(h.engine().exitRequested());
}
