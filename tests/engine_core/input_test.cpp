// Touch hit testing through transforms, focus per finger, propagation, taps, keys and device events.
#include "engine/input/input.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;

namespace {
// Records which objects saw which touch phases, and handles them when `handles` is set.
struct Recorder {
    std::vector<std::string> seen;
    void watch(DisplayObject& o, bool handles) {
        std::string n = o.name;
        o.addTouchListener([this, n, handles](const TouchEvent& e) {
            seen.push_back(n + ":" + phaseName(e.phase));
            return handles;
        });
    }
};
}  // namespace

TEST(Touch, HitTestingFollowsRotationScaleFlipAndAnchors) {
    engine::testing::Harness h;
    auto g = display::newGroup(nullptr);
    g->x = 200;
    g->y = 150;
    g->rotation = 90;
    // A 100 x 10 bar from the group's origin along its x axis; rotated 90 it points down the screen.
    auto bar = display::newRect(g.get(), 0, 0, 100, 10);
    bar->anchorX = 0;
    struct Case {
        double x, y;
        bool hit;
    };
    const Case rotated[] = {
        {200, 190, true}, {200, 249, true}, {240, 150, false}, {200, 140, false}, {204, 200, true}};
    for (const auto& c : rotated)
        EXPECT_EQ(!h.engine().input().hitList({c.x, c.y}).empty(), c.hit) << c.x << "," << c.y;

    // Flipped: a negative xScale mirrors it to the left of its anchor.
    g->rotation = 0;
    bar->xScale = -1;
    const Case flipped[] = {{150, 150, true}, {250, 150, false}, {101, 150, true}, {99, 150, false}};
    for (const auto& c : flipped)
        EXPECT_EQ(!h.engine().input().hitList({c.x, c.y}).empty(), c.hit) << c.x << "," << c.y;

    // Upside down and half size.
    bar->xScale = 1;
    g->yScale = -0.5;
    bar->anchorY = 0;  // the bar now spans y = 150 .. 145
    EXPECT_FALSE(h.engine().input().hitList({250, 147}).empty());
    EXPECT_TRUE(h.engine().input().hitList({250, 152}).empty());
    EXPECT_TRUE(h.engine().input().hitList({150, 147}).empty());
}

TEST(Touch, CircleAndPolygonHitTheirShapeNotTheirBox) {
    engine::testing::Harness h;
    auto c = display::newCircle(nullptr, 100, 100, 20);
    auto p = display::newPolygon(nullptr, 300, 100, {{0, -20}, {20, 20}, {-20, 20}});
    auto& in = h.engine().input();
    EXPECT_FALSE(in.hitList({100, 119}).empty());
    EXPECT_TRUE(in.hitList({117, 117}).empty());  // inside the box, outside the circle
    EXPECT_FALSE(in.hitList({300, 110}).empty());
    EXPECT_TRUE(in.hitList({283, 83}).empty());  // the triangle's empty corner
}

TEST(Touch, PropagatesDownUntilHandled) {
    engine::testing::Harness h;
    Recorder r;
    auto g = display::newGroup(nullptr);
    g->name = "group";
    auto bottom = display::newRect(g.get(), 100, 100, 50, 50);
    bottom->name = "bottom";
    auto middle = display::newRect(g.get(), 100, 100, 50, 50);
    middle->name = "middle";
    auto top = display::newRect(g.get(), 100, 100, 50, 50);
    top->name = "top";
    r.watch(*top, false);
    r.watch(*middle, true);
    r.watch(*bottom, true);
    r.watch(*g, true);
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"top:began", "middle:began"}));
    r.seen.clear();
    middle->isVisible = false;  // invisible objects are not hit
    h.touchAt(100, 100, TouchPhase::Moved);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"top:moved", "bottom:moved"}));
    r.seen.clear();
    top->removeSelf();
    bottom->removeSelf();
    h.touchAt(100, 100, TouchPhase::Ended);  // the group is hit through its visible child
    EXPECT_EQ(r.seen, (std::vector<std::string>{}));
    middle->isVisible = true;
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"middle:began"}));
}

TEST(Touch, GroupGetsTheTouchWhenItsChildDoesNotHandleIt) {
    engine::testing::Harness h;
    Recorder r;
    auto g = display::newGroup(nullptr);
    g->name = "group";
    auto child = display::newRect(g.get(), 100, 100, 50, 50);
    child->name = "child";
    r.watch(*child, false);
    r.watch(*g, true);
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"child:began", "group:began"}));
}

TEST(Touch, FocusIsPerFingerAndEndsWithTheFinger) {
    engine::testing::Harness h;
    Recorder r;
    auto left = display::newRect(nullptr, 100, 100, 50, 50);
    left->name = "left";
    auto right = display::newRect(nullptr, 300, 100, 50, 50);
    right->name = "right";
    left->addTouchListener([&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) h.engine().stage().setFocus(left.get(), e.id);
        return false;
    });
    r.watch(*left, true);
    r.watch(*right, true);
    h.touchAt(100, 100, TouchPhase::Began, 1);
    h.touchAt(300, 100, TouchPhase::Began, 2);
    h.touchAt(300, 100, TouchPhase::Moved, 1);  // finger 1 is held by left wherever it goes
    h.touchAt(310, 100, TouchPhase::Moved, 2);
    h.touchAt(300, 100, TouchPhase::Ended, 1);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"left:began", "right:began", "left:moved", "right:moved",
                                                "left:ended"}));
    EXPECT_EQ(h.engine().stage().focus(1), nullptr);
    r.seen.clear();
    h.touchAt(300, 100, TouchPhase::Began, 1);
    EXPECT_EQ(r.seen, (std::vector<std::string>{"right:began"}));
}

TEST(Touch, RemovingTheFocusedObjectReleasesTheFinger) {
    engine::testing::Harness h;
    auto a = display::newRect(nullptr, 100, 100, 50, 50);
    int count = 0;
    a->addTouchListener([&](const TouchEvent& e) {
        ++count;
        if (e.phase == TouchPhase::Began) h.engine().stage().setFocus(a.get(), e.id);
        return true;
    });
    h.touchAt(100, 100, TouchPhase::Began);
    a->removeSelf();
    h.touchAt(100, 100, TouchPhase::Moved);
    h.touchAt(100, 100, TouchPhase::Ended);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(h.engine().stage().focus(0), nullptr);
}

TEST(Touch, ListenerThatRemovesTheObjectBeneathIsSafe) {
    engine::testing::Harness h;
    auto below = display::newRect(nullptr, 100, 100, 50, 50);
    auto above = display::newRect(nullptr, 100, 100, 50, 50);
    int belowSeen = 0;
    below->addTouchListener([&](const TouchEvent&) { return ++belowSeen, true; });
    above->addTouchListener([&](const TouchEvent&) {
        below->removeSelf();
        below.reset();
        return false;
    });
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(belowSeen, 0);
}

TEST(Touch, HitTestableCoverSwallowsTouchesWhileInvisible) {
    engine::testing::Harness h;
    int underneath = 0;
    auto button = display::newRect(nullptr, 100, 100, 50, 50);
    button->addTouchListener([&](const TouchEvent&) { return ++underneath, true; });
    auto cover = display::newRect(nullptr, 240, 160, 600, 400);
    cover->alpha = 0;
    cover->isHitTestable = true;
    cover->addTouchListener([](const TouchEvent&) { return true; });
    cover->addTapListener([](const TapEvent&) { return true; });
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(underneath, 0);
    cover->isHitTestable = false;  // fully transparent and not hit-testable: touches pass
    h.touchAt(100, 100, TouchPhase::Began);
    EXPECT_EQ(underneath, 1);
}

TEST(Tap, CountsQuickTapsAndIgnoresDrags) {
    engine::testing::Harness h;
    auto a = display::newRect(nullptr, 100, 100, 80, 80);
    a->name = "target";
    std::vector<int> taps;
    a->addTapListener([&](const TapEvent& e) {
        taps.push_back(e.numTaps);
        return true;
    });
    h.tap("target");
    h.advance(100);
    h.tap("target");
    h.advance(1000);
    h.tap("target");
    h.drag({100, 100}, {130, 100});
    EXPECT_EQ(taps, (std::vector<int>{1, 2, 1}));
}

TEST(Keys, BackUnhandledEndsTheAppHandledDoesNot) {
    engine::testing::Harness h;
    bool handle = true;
    std::vector<std::string> seen;
    h.engine().events().addKey([&](const KeyEvent& e) {
        seen.push_back(e.keyName + ":" + keyPhaseName(e.phase));
        return handle && e.keyName == "back";
    });
    EXPECT_TRUE(h.key("back"));
    EXPECT_FALSE(h.engine().exitRequested());
    EXPECT_FALSE(h.key("a"));
    handle = false;
    h.key("back");
    EXPECT_TRUE(h.engine().exitRequested());
    EXPECT_EQ(seen,
              (std::vector<std::string>{"back:down", "back:up", "a:down", "a:up", "back:down", "back:up"}));
}

TEST(DeviceEvents, AccelerometerSystemAndResizeReachTheirListeners) {
    engine::testing::Harness h;
    std::vector<std::string> seen;
    h.engine().events().addAccelerometer([&](const AccelerometerEvent& e) {
        seen.push_back(e.isShake ? "shake" : "tilt " + std::to_string(e.xGravity).substr(0, 4));
    });
    h.engine().events().addSystem([&](const SystemEvent& e) { seen.push_back(systemEventName(e.type)); });
    h.engine().events().addResize([&](const ResizeEvent& e) {
        seen.push_back("resize " + std::to_string(e.pixelWidth));
        seen.push_back("content " + std::to_string(static_cast<int>(h.engine().stage().content().width())));
    });
    h.accelerometer(0.5, 0, -1);
    h.shake();
    h.system(SystemEventType::ApplicationSuspend);
    h.system(SystemEventType::ApplicationResume);
    h.resize(1280, 720);
    EXPECT_EQ(seen, (std::vector<std::string>{"tilt 0.50", "shake", "applicationSuspend", "applicationResume",
                                              "resize 1280", "content 480"}));
    EXPECT_DOUBLE_EQ(h.engine().stage().content().scale(), 2.25);  // the content area stays, the fit changes
}
