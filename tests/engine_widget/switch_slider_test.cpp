// Switches, sliders and progress views driven through the harness.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/display/sprite/image_sheet.hpp"
#include "engine/testing/harness.hpp"
#include "engine/testing/ui_driver.hpp"
#include "engine/widget/progress_view.hpp"
#include "engine/widget/slider.hpp"
#include "engine/widget/switch.hpp"

using namespace engine;
using namespace engine::widget;
namespace ui = engine::testing::ui;

TEST(WidgetSwitch, TapTurnsAnOnOffSwitchOnWithItsSlide) {
    engine::testing::Harness h;
    std::vector<bool> pressed, released;
    SwitchDef d;
    d.id = "ghost";
    d.x = 200;
    d.y = 150;
    d.onPress = [&](const SwitchEvent& e) { pressed.push_back(e.isOn); };
    d.onRelease = [&](const SwitchEvent& e) { released.push_back(e.isOn); };
    auto s = newSwitch(nullptr, d);
    ASSERT_TRUE(h.tap("ghost"));
    EXPECT_TRUE(s->isOn());
    EXPECT_EQ(pressed, std::vector<bool>{true}) << "each press flips it before its handler runs";
    EXPECT_EQ(released, std::vector<bool>{true});
    // The state flips during the tap while the picture is still sliding, so isOn() and
    // isAnimating() can both be true.
    EXPECT_TRUE(s->isAnimating());
    h.advance(300);
    EXPECT_FALSE(s->isAnimating());
    h.tap("ghost");
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(released, (std::vector<bool>{true, false}));
}

// The new state can be read at once, but the callback waits for the slide: it has not run after
// 100 ms and has run once by 300 ms.
TEST(WidgetSwitch, AnimatedSetStateCompletesAfterTheSlide) {
    engine::testing::Harness h;
    SwitchDef d;
    d.id = "ghost";
    d.initialSwitchState = true;
    auto s = newSwitch(nullptr, d);
    int done = 0;
    s->setState(false, true, [&] { ++done; });
    EXPECT_FALSE(s->isOn());
    EXPECT_EQ(done, 0);
    h.advance(100);
    EXPECT_EQ(done, 0);
    h.advance(200);
    EXPECT_EQ(done, 1);
    s->setState(true, false, [&] { ++done; });
    EXPECT_EQ(done, 2) << "without animation the look settles at once";
}

TEST(WidgetSwitch, RadioButtonsOfOneGroupExcludeEachOther) {
    engine::testing::Harness h;
    // The three radios share this parent, and tapping one of them must switch off whichever other
    // was on.
    auto group = display::newGroup(nullptr);
    std::vector<SwitchPtr> radios;
    for (int i = 0; i < 3; ++i) {
        SwitchDef d;
        d.id = "radio" + std::to_string(i);
        d.style = SwitchStyle::Radio;
        d.x = 100 + 60 * i;
        d.y = 100;
        // Only the first radio starts on, so the tap on the third has a choice to take over.
        d.initialSwitchState = i == 0;
        radios.push_back(newSwitch(group.get(), d));
    }
    h.tap("radio2");
    EXPECT_FALSE(radios[0]->isOn());
    EXPECT_FALSE(radios[1]->isOn());
    EXPECT_TRUE(radios[2]->isOn());
    // A second tap would turn an on/off switch or a checkbox off. A radio stays on, so the group
    // does not end up with nothing chosen.
    h.tap("radio2");
    EXPECT_TRUE(radios[2]->isOn()) << "tapping the chosen one keeps it chosen";
}

TEST(WidgetSwitch, CheckboxTogglesAndDisabledIgnoresTaps) {
    engine::testing::Harness h;
    SwitchDef d;
    d.id = "choice";
    d.style = SwitchStyle::Checkbox;
    d.x = 100;
    d.y = 100;
    auto s = newSwitch(nullptr, d);
    h.tap("choice");
    EXPECT_TRUE(s->isOn());
    // Disabling keeps the current state, here on, and later taps leave it alone.
    s->setEnabled(false);
    h.tap("choice");
    EXPECT_TRUE(s->isOn());
}

TEST(WidgetSlider, DragMovesTheValueAndReportsEachChange) {
    engine::testing::Harness h;
    std::vector<SliderEvent> events;
    SliderDef d;
    d.id = "music";
    d.x = 300;
    d.y = 200;
    d.length = 200;
    d.value = 20;
    d.listener = [&](const SliderEvent& e) { events.push_back(e); };
    auto s = newSlider(nullptr, d);
    ASSERT_TRUE(ui::dragSlider(h, "music", 80));
    EXPECT_EQ(s->value(), 80);
    // At least three events are needed so that the loop below checks one "moved" or more. The loop
    // skips the first and last events, which have phases of their own.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().phase, "began");
    EXPECT_EQ(events.front().value, 20) << "the drag starts on the handle";
    EXPECT_EQ(events.back().phase, "ended");
    EXPECT_EQ(events.back().value, 80);
    for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events[i].phase, "moved");
        // The drag runs from 20 up to 80, so each reported move must be larger than the event
        // before it; a repeated value would fail here.
        EXPECT_GT(events[i].value, events[i - 1].value);
    }
}

TEST(WidgetSlider, ValuesStayBetweenZeroAndHundred) {
    engine::testing::Harness h;
    // The track is 200 long and centred on (300, 200), so it spans x 200 to 400 or y 100 to 300. A
    // touch 50 right of the centre gives (350 - 200) / 200 = 75. A vertical slider counts from the
    // bottom, so 50 below the centre gives (300 - 250) / 200 = 25. Touches past an end stop at 0
    // or 100.
    struct Case {
        SliderOrientation orientation;
        Vec2 touch;  // relative to the centre
        int expected;
    } cases[] = {
        {SliderOrientation::Horizontal, {-500, 0}, 0},
        {SliderOrientation::Horizontal, {500, 0}, 100},
        {SliderOrientation::Horizontal, {50, 0}, 75},
        {SliderOrientation::Vertical, {0, -100}, 100},  // the top end
        {SliderOrientation::Vertical, {0, 50}, 25},
    };
    for (const auto& c : cases) {
        SliderDef d;
        d.id = "s";
        d.x = 300;
        d.y = 200;
        d.length = 200;
        d.orientation = c.orientation;
        auto s = newSlider(nullptr, d);
        h.touchAt(300, 200, TouchPhase::Began);
        h.touchAt(300 + c.touch.x, 200 + c.touch.y, TouchPhase::Moved);
        h.touchAt(300 + c.touch.x, 200 + c.touch.y, TouchPhase::Ended);
        EXPECT_EQ(s->value(), c.expected) << "touch " << c.touch.x << "," << c.touch.y;
        // Every pass uses the same id and place, so the old slider must leave the stage before the
        // next one is touched.
        s->removeSelf();
    }
    SliderDef d;
    auto s = newSlider(nullptr, d);
    // Values set from code are limited just like touches: 250 becomes 100.
    s->setValue(250);
    EXPECT_EQ(s->value(), 100);
}

TEST(WidgetSlider, SkinnedFromTheSheetDrawsItsFrames) {
    engine::testing::Harness h;
    SheetLayout layout;
    layout.frames = {
        {800, 2, 160, 279}, {638, -15, 160, 279}, {476, -15, 160, 279}, {314, 2, 160, 279}, {2, 2, 310, 310}};
    SliderSkin skin;
    skin.sheet = ImageSheet::create("images/sliderSheet.png", layout);
    // Frame numbers count from 1, so frame 5, the handle, is the last of the five rectangles
    // above. The handle is given its own size of 64 x 64, far smaller than its 310 x 310 frame.
    skin.rightFrame = 1;
    skin.fillFrame = 2;
    skin.middleFrame = 3;
    skin.leftFrame = 4;
    skin.handleFrame = 5;
    skin.handleWidth = skin.handleHeight = 64;
    SliderDef d;
    d.id = "fx";
    d.x = 300;
    d.y = 200;
    d.value = 50;
    d.skin = skin;
    auto s = newSlider(nullptr, d);
    // A sheet image in the dump shows that the skin's frames are in the display tree; the drag
    // then shows that a skinned slider still follows touches.
    EXPECT_NE(h.dump().find("sheetImage"), std::string::npos);
    ASSERT_TRUE(ui::dragSlider(h, "fx", 10));
    EXPECT_EQ(s->value(), 10);
}

TEST(WidgetProgress, ProgressIsClampedAndEasesWhenAnimated) {
    engine::testing::Harness h;
    ProgressViewDef d;
    d.id = "bar";
    d.width = 200;
    auto p = newProgressView(nullptr, d);
    p->setProgress(1.5);
    EXPECT_DOUBLE_EQ(p->progress(), 1.0);
    // NaN compares false with both limits, so a plain pair of range checks would let it through.
    // It must come out as 0.
    p->setProgress(std::numeric_limits<double>::quiet_NaN());
    EXPECT_DOUBLE_EQ(p->progress(), 0.0);
    p->setProgress(-1);
    EXPECT_DOUBLE_EQ(p->progress(), 0.0);

    // The definition is reused with only the animation switched on, so the second bar starts at
    // progress 0 as well.
    d.isAnimated = true;
    auto eased = newProgressView(nullptr, d);
    eased->setProgress(0.5);
    // The fill is the bar's second child, so this line depends on the order in which the view
    // builds its parts. Half of the 200 width is 100, which the fill must reach only after the
    // easing.
    DisplayObject* fill = eased->child(1);
    EXPECT_LT(fill->width(), 100) << "it starts from the old value";
    h.advance(400);
    EXPECT_NEAR(fill->width(), 100, 1e-9);
}

TEST(WidgetSlider, AZeroLengthSliderStillAnswersInRange) {
    engine::testing::Harness h;
    SliderDef d;
    d.id = "flat";
    d.x = 100;
    d.y = 100;
    // Turning a touch into a share of the track would divide by this length. The test asks only
    // for a value from 0 to 100, not for a particular one.
    d.length = 0;
    auto s = newSlider(nullptr, d);
    h.touchAt(100, 100, TouchPhase::Began);
    h.touchAt(300, 100, TouchPhase::Moved);
    h.touchAt(300, 100, TouchPhase::Ended);
    EXPECT_GE(s->value(), 0);
    EXPECT_LE(s->value(), 100);
}
