// Buttons driven through the harness: press and release, release elsewhere, disabled, pressed faces.
#include "engine/widget/button.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;
using namespace engine::widget;

namespace {

// The callbacks hold a pointer to this recorder, so it must stay alive and in place while the
// button can still report. A copy made after attach would stay at zero, as the counts go to the
// original.
struct Recorder {
    std::vector<std::string> phases;
    int presses = 0, releases = 0;
    // This fills in the definition, so it has to be called before newButton receives it.
    void attach(ButtonDef& d) {
        d.onPress = [this](const ButtonEvent&) { ++presses; };
        d.onRelease = [this](const ButtonEvent&) { ++releases; };
        d.onEvent = [this](const ButtonEvent& e) { phases.push_back(e.phase); };
    }
};

// The button is centred on (200, 150) and spans 150 to 250 by 130 to 170. The tests rely on this:
// (200, 150) and (210, 150) hit it, while (400, 300) misses.
ButtonDef plain(const std::string& id) {
    ButtonDef d;
    d.id = id;
    d.x = 200;
    d.y = 150;
    d.width = 100;
    d.height = 40;
    d.label = "Go";
    return d;
}

}  // namespace

// The touch is sent as two separate steps rather than one tap, so the pressed state between them
// can be checked.
TEST(WidgetButton, TapPressesThenReleases) {
    engine::testing::Harness h;
    Recorder r;
    ButtonDef d = plain("go");
    r.attach(d);
    auto b = newButton(nullptr, d);
    ASSERT_TRUE(h.touch("go", TouchPhase::Began));
    EXPECT_TRUE(b->isPressed());
    EXPECT_EQ(r.presses, 1);
    EXPECT_EQ(r.releases, 0);
    ASSERT_TRUE(h.touch("go", TouchPhase::Ended));
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(r.releases, 1);
    EXPECT_EQ(r.phases, (std::vector<std::string>{"began", "ended"}));
    EXPECT_EQ(b->label(), "Go");
}

// The touch stays with the button after sliding off: both moves are reported, the one outside as
// well as the one back inside. Where the finger lifts decides the ending, so lifting at (400, 300)
// gives "cancelled" and no release.
TEST(WidgetButton, ReleasedElsewhereIsCancelledAndLooksUnpressed) {
    engine::testing::Harness h;
    Recorder r;
    ButtonDef d = plain("go");
    r.attach(d);
    auto b = newButton(nullptr, d);
    h.touchAt(200, 150, TouchPhase::Began);
    h.touchAt(400, 300, TouchPhase::Moved);
    EXPECT_FALSE(b->isPressed()) << "a finger slid off shows the default face";
    h.touchAt(210, 150, TouchPhase::Moved);
    EXPECT_TRUE(b->isPressed()) << "and the pressed face again when it comes back";
    h.touchAt(400, 300, TouchPhase::Ended);
    EXPECT_EQ(r.releases, 0);
    EXPECT_EQ(r.phases, (std::vector<std::string>{"began", "moved", "moved", "cancelled"}));
}

TEST(WidgetButton, DisabledButtonLetsTouchesThroughUntilEnabled) {
    engine::testing::Harness h;
    int below = 0;
    // The rectangle is made first and so lies behind the button, reaching beyond it on every side.
    // It counts only began phases, so one tap adds one. After enabling, its count stays at 1
    // because the button takes the touch.
    auto under = display::newRect(nullptr, 200, 150, 300, 300);
    under->addTouchListener([&](const TouchEvent& e) {
        if (e.phase == TouchPhase::Began) ++below;
        return true;
    });
    Recorder r;
    ButtonDef d = plain("go");
    d.isEnabled = false;
    r.attach(d);
    auto b = newButton(nullptr, d);
    h.tap("go");
    EXPECT_EQ(r.presses, 0);
    EXPECT_EQ(below, 1);
    EXPECT_FALSE(b->isEnabled());
    b->setEnabled(true);
    h.tap("go");
    EXPECT_EQ(r.releases, 1);
    EXPECT_EQ(below, 1);
}

TEST(WidgetButton, DisablingDuringATouchEndsItWithoutRelease) {
    engine::testing::Harness h;
    Recorder r;
    ButtonDef d = plain("go");
    r.attach(d);
    auto b = newButton(nullptr, d);
    h.touchAt(200, 150, TouchPhase::Began);
    // Disabling in mid-touch also drops the pressed state. The end that follows is over the button
    // and would otherwise count as a release.
    b->setEnabled(false);
    h.touchAt(200, 150, TouchPhase::Ended);
    EXPECT_EQ(r.releases, 0);
    EXPECT_FALSE(b->isPressed());
}

TEST(WidgetButton, ImageButtonShowsItsOverImageWhilePressed) {
    engine::testing::Harness h;
    ButtonDef d = plain("img");
    d.defaultFile = "images/greenButton.png";
    d.overFile = "images/greenButtonOver.png";
    auto b = newButton(nullptr, d);
    // The test depends on the order of children: the default picture is child 0 and the pressed
    // one is child 1. Just one of the two is visible at any time checked here.
    auto* face = b->child(0);
    auto* over = b->child(1);
    ASSERT_NE(over, nullptr);
    EXPECT_TRUE(face->isVisible);
    EXPECT_FALSE(over->isVisible);
    h.touch("img", TouchPhase::Began);
    EXPECT_FALSE(face->isVisible);
    EXPECT_TRUE(over->isVisible);
    h.touch("img", TouchPhase::Ended);
    EXPECT_TRUE(face->isVisible);
    EXPECT_FALSE(over->isVisible);
}

// The release handler removes the button while its touch is still being handled, and the test
// keeps no reference that would hold it alive. The count of 1 also fixes the order: onRelease runs
// before onEvent would report "ended", otherwise there would be two events.
TEST(WidgetButton, AHandlerMayRemoveItsButton) {
    engine::testing::Harness h;
    ButtonDef d = plain("bye");
    int events = 0;
    d.onRelease = [](const ButtonEvent& e) { e.target->removeSelf(); };
    d.onEvent = [&](const ButtonEvent&) { ++events; };
    newButton(nullptr, d);
    h.tap("bye");
    EXPECT_EQ(h.find("bye"), nullptr);
    EXPECT_EQ(events, 1) << "only the began event: the removed button reports nothing more";
}
