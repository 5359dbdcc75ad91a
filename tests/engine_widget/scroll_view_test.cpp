// Scroll views: drags, throws, bounce at the ends, direction locks, clipping and buttons inside.
#include "engine/widget/scroll_view.hpp"

#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/renderer.hpp"
#include "engine/testing/harness.hpp"
#include "engine/widget/button.hpp"

using namespace engine;
using namespace engine::widget;

namespace {

// A 200 x 200 view centred at (240, 160) over content 1000 tall (and 200 wide).
ScrollViewPtr tallView(ScrollViewDef d = {}) {
    d.id = "list";
    d.x = 240;
    d.y = 160;
    d.width = 200;
    d.height = 200;
    auto v = newScrollView(nullptr, d);
    // The block takes its top left corner as anchor, so it fills content y 0 to 1000. With the
    // view 200 high, the largest offset is 1000 - 200 = 800, the limit the tests below rely on.
    auto block = Rect::create(200, 1000);
    block->anchorX = block->anchorY = 0;
    block->fill = Paint::solid(Color::rgb(1, 0, 0));
    v->insertContent(block);
    return v;
}

}  // namespace

TEST(WidgetScrollView, DragScrollsAndAThrowCarriesOnThenStops) {
    engine::testing::Harness h;
    int stopped = 0;
    ScrollViewDef d;
    // The comparison adds 1 for a "stopped" event and 0 for other phases, so the count shows that
    // the throw ends exactly once.
    d.listener = [&](const ScrollEvent& e) { stopped += e.phase == "stopped"; };
    auto v = tallView(d);
    h.drag({240, 230}, {240, 130}, 5);
    // The offset is read before time moves on, so it holds the drag alone: 230 - 130 = 100. The
    // throw is then measured against it.
    double released = v->contentOffset().y;
    EXPECT_NEAR(released, 100, 1e-9) << "the content follows the finger";
    h.advance(3000);
    EXPECT_GT(v->contentOffset().y, released + 50) << "a quick throw keeps moving";
    EXPECT_LE(v->contentOffset().y, 800);
    EXPECT_FALSE(v->isMoving());
    EXPECT_EQ(stopped, 1);
}

TEST(WidgetScrollView, PullingPastTheStartBouncesBack) {
    engine::testing::Harness h;
    auto v = tallView();
    // The finger goes 80 down while the list is already at offset 0, so the offset turns negative
    // but stays above -80. The finger then rests for 20 frames before lifting, and the view must
    // come back to exactly 0.
    h.touchAt(240, 100, TouchPhase::Began);
    h.frames(1);
    h.touchAt(240, 180, TouchPhase::Moved);
    EXPECT_LT(v->contentOffset().y, 0) << "rubber-banded past the start";
    EXPECT_GT(v->contentOffset().y, -80) << "but less than the finger moved";
    h.frames(20);
    h.touchAt(240, 180, TouchPhase::Ended);
    h.advance(1500);
    EXPECT_DOUBLE_EQ(v->contentOffset().y, 0);
}

TEST(WidgetScrollView, ADisabledAxisDoesNotMove) {
    engine::testing::Harness h;
    ScrollViewDef d;
    d.verticalScrollDisabled = true;
    auto v = tallView(d);
    // The drag goes 40 left and 130 up. The vertical part is refused by the setting, and the
    // horizontal part has no room because content and view are both 200 wide.
    h.drag({240, 230}, {200, 100}, 5);
    h.advance(1000);
    EXPECT_DOUBLE_EQ(v->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(v->contentOffset().x, 0) << "the content is no wider than the view";
}

TEST(WidgetScrollView, ScrollToReachesTheEndsAndCallsBack) {
    engine::testing::Harness h;
    auto v = tallView();
    int done = 0;
    // A timed scroll reports only when it is over: nothing at once, one call after 400 ms for a
    // 300 ms scroll.
    v->scrollTo("bottom", 300, [&] { ++done; });
    EXPECT_EQ(done, 0);
    h.advance(400);
    EXPECT_EQ(done, 1);
    EXPECT_DOUBLE_EQ(v->contentOffset().y, 800);
    // With a time of 0 the offset is set within the call, so it can be read on the next line
    // without running frames. The 5000 is cut to 800.
    v->scrollToOffset(0, 5000, 0);
    EXPECT_DOUBLE_EQ(v->contentOffset().y, 800) << "offsets are kept inside the content";
    v->scrollTo("top", 0);
    EXPECT_DOUBLE_EQ(v->contentOffset().y, 0);
}

TEST(WidgetScrollView, AButtonInsideHandsADragToTheView) {
    engine::testing::Harness h;
    auto v = tallView();
    int releases = 0;
    std::vector<std::string> phases;
    ButtonDef b;
    b.id = "inside";
    b.x = 100;
    b.y = 60;
    b.onRelease = [&](const ButtonEvent&) { ++releases; };
    b.onEvent = [&](const ButtonEvent& e) { phases.push_back(e.phase); };
    v->insertContent(Button::create(b));
    // The button sits at content (100, 60), on screen at (140 + 100, 60 + 60).
    h.drag({240, 120}, {240, 60}, 5);
    EXPECT_EQ(releases, 0);
    ASSERT_FALSE(phases.empty());
    EXPECT_EQ(phases.back(), "cancelled");
    EXPECT_GT(v->contentOffset().y, 40);
    // The throw left by the drag must die out first. Scrolling to the top then puts the button
    // back at its starting place, where a tap can reach it.
    h.advance(3000);
    v->scrollTo("top", 0);
    ASSERT_TRUE(h.tap("inside"));
    EXPECT_EQ(releases, 1) << "a plain tap still presses it";
}

TEST(WidgetScrollView, ContentOutsideTheViewIsNeitherDrawnNorTouched) {
    engine::testing::Harness h;
    auto v = tallView();
    int outside = 0;
    auto below = Rect::create(50, 50);
    below->x = 100;
    below->y = 300;  // content y 300: below the 200-high view
    below->addTouchListener([&](const TouchEvent&) {
        ++outside;
        return true;
    });
    v->insertContent(below);
    // The touch lands on the exact centre of the square, (140 + 100, 60 + 300) = (240, 360), so
    // only the view's lower edge at y 260 keeps it from the listener.
    h.touchAt(240, 60 + 300, TouchPhase::Began);
    h.touchAt(240, 60 + 300, TouchPhase::Ended);
    EXPECT_EQ(outside, 0);

    // The frame has to be rendered before its pixels are read back.
    h.engine().render();
    PixelImage img = h.engine().renderer().readPixels();
    const auto& content = h.engine().stage().content();
    // Takes a point in content units, maps it to a screen pixel and finds that pixel's four bytes.
    // In an image 100 wide, pixel (3, 2) starts at byte (2 * 100 + 3) * 4 = 812. Strong red with
    // little green counts as the block's colour.
    auto redAt = [&](double cx, double cy) {
        Vec2 p = content.contentToScreen({cx, cy});
        std::size_t i = (static_cast<std::size_t>(p.y) * img.width + static_cast<std::size_t>(p.x)) * 4;
        return img.rgba[i] > 200 && img.rgba[i + 1] < 50;
    };
    EXPECT_TRUE(redAt(240, 160)) << "inside the view the content shows";
    // The block itself reaches down to y 1060, so without clipping this point, 20 below the view,
    // would be red.
    EXPECT_FALSE(redAt(240, 280)) << "below the view it is clipped";
}
