// The colour tween: end colours, timing, delay, text objects and objects removed mid-tween.
#include "app/state/color_tween.hpp"

#include <gtest/gtest.h>

#include "engine/display/display.hpp"
#include "engine/display/text.hpp"
#include "engine/testing/harness.hpp"

namespace qv {
namespace {

// Runs colour tweens on the test harness's clock and reads the object's fill colour at chosen
// moments. Each test creates the harness first, starts a tween with fromtocolor, advances the time
// in milliseconds and compares the channels through this helper. The returned handle tells whether
// the tween still runs and can be used to cancel it.
void expectColor(const engine::DisplayObject& o, double r, double g, double b, double tolerance = 1e-6) {
    EXPECT_NEAR(o.fill.color.r, r, tolerance);
    EXPECT_NEAR(o.fill.color.g, g, tolerance);
    EXPECT_NEAR(o.fill.color.b, b, tolerance);
}

TEST(ColorTween, ReachesTheEndColourOnTime) {
    engine::testing::Harness h;
    auto rect = engine::display::newRect(nullptr, 0, 0, 10, 10);
    auto handle = fromtocolor(rect, {{1, 0, 0}, {0, 0.5, 1}, 600, 0, engine::easing::linear});
    h.advance(300);
    // Halfway through 600 ms a linear tween has red going 1 to 0 at 0.5 and green going 0 to 0.5
    // at 0.25; the wide tolerance allows for progress that is not exactly half.
    expectColor(*rect, 0.5, 0.25, 0.5, 0.03);
    EXPECT_TRUE(h.engine().transitions().isActive(handle));
    // 300 + 320 = 620 ms, just past the end, so the exact end colour is due and the handle must be
    // inactive.
    h.advance(320);
    expectColor(*rect, 0, 0.5, 1);
    EXPECT_FALSE(h.engine().transitions().isActive(handle));
}

TEST(ColorTween, DefaultsGoFromWhiteToBlackInASecond) {
    engine::testing::Harness h;
    auto rect = engine::display::newRect(nullptr, 0, 0, 10, 10);
    rect->setFillColor(0.3, 0.3, 0.3);
    fromtocolor(rect);
    h.advance(17);
    expectColor(*rect, 1, 1, 1);  // (255, 255, 255) counts as white
    h.advance(1000);
    expectColor(*rect, 0, 0, 0);
}

TEST(ColorTween, WaitsForItsDelay) {
    engine::testing::Harness h;
    auto rect = engine::display::newRect(nullptr, 0, 0, 10, 10);
    rect->setFillColor(0.2, 0.2, 0.2);
    fromtocolor(rect, {{1, 1, 1}, {0, 0, 0}, 100, 500});
    // 400 ms is still inside the 500 ms delay, so the object must keep its own grey and not jump
    // to the start colour; 700 ms is past delay plus duration, 600 ms.
    h.advance(400);
    expectColor(*rect, 0.2, 0.2, 0.2);
    h.advance(300);
    expectColor(*rect, 0, 0, 0);
}

TEST(ColorTween, TextChangesItsColour) {
    engine::testing::Harness h;
    engine::TextDef def;
    def.text = "Rezur";
    auto text = engine::Text::create(def);
    fromtocolor(text, {{0, 0, 0}, {0, 1, 0}, 200});
    h.advance(250);
    expectColor(*text, 0, 1, 0);
}

TEST(ColorTween, RemovedObjectStopsChangingWithoutError) {
    engine::testing::Harness h;
    auto rect = engine::display::newRect(nullptr, 0, 0, 10, 10);
    auto handle = fromtocolor(rect, {{1, 1, 1}, {0, 0, 0}, 1000});
    h.advance(200);
    // Taken at 200 of 1000 ms. A tween that went on would have brought red down to 0 by the next
    // check, so exact equality shows that nothing wrote to the object after its removal.
    float r = rect->fill.color.r;
    rect->removeSelf();
    h.advance(1000);
    EXPECT_EQ(rect->fill.color.r, r);
    EXPECT_FALSE(h.engine().transitions().isActive(handle));

    // Cancelled like any tween.
    auto other = engine::display::newRect(nullptr, 0, 0, 10, 10);
    auto second = fromtocolor(other, {{1, 1, 1}, {0, 0, 0}, 1000});
    h.advance(100);
    EXPECT_EQ(engine::transition::cancel(second), 1);
    float g = other->fill.color.g;
    h.advance(500);
    EXPECT_EQ(other->fill.color.g, g);
}

}  // namespace
}  // namespace qv
