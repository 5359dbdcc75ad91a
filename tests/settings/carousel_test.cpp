// The control-scheme carousel: where the slides stand, how drags step, and what Select stores.
#include <gtest/gtest.h>

#include "app/save/progress_sync.hpp"
#include "app/shell/shell_state.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"

namespace qv::settingstest {
namespace {

namespace n = settings::names;

// Drives the control-scheme carousel by touches and checks slide positions, the shown name and
// what gets saved. open() stores a scheme before it enters the settings, because the carousel
// takes its starting slide from the stored value each time it opens. drag() swipes and settle()
// then gives the slides time to come to rest, so a test can look at the screen both as a step
// starts and after it. The schemes run from 1 to 6: Classic, Inverted, Quads, Quads Flipped, Bowl,
// Bowl Flipped.
class Carousel : public SettingsTest {
  protected:
    void open(int scheme) {
        startOffline();
        globals().collectTable.currentControls = scheme;
        enter("gameSettings");
        ASSERT_TRUE(tapOn(n::kControlsSetup));
        ASSERT_TRUE(h->find(n::kCarousel));
    }
    double W() const { return shell::shellState().W; }
    double x(int slide) const { return h->find(n::kSlidePrefix + std::to_string(slide))->x; }
    // A horizontal drag of `dx` across the middle, then the animations' time.
    void drag(double dx, engine::TouchPhase end = engine::TouchPhase::Ended) {
        // The finger moves in four equal parts, so -40 passes -10, -20 and -30 before the release
        // at -40. This returns one frame after the release, while the slides may still be moving.
        const double y = 0.5 * shell::shellState().H, x0 = 0.5 * W();
        h->touchAt(x0, y, engine::TouchPhase::Began);
        h->frames(1);
        for (int i = 1; i <= 4; ++i) {
            h->touchAt(x0 + dx * i / 4, y, engine::TouchPhase::Moved);
            h->frames(1);
        }
        h->touchAt(x0 + dx, y, end);
        h->frames(1);
    }
    void settle() { h->advance(450); }
    std::string name() const { return textOf(n::kCarouselName); }
};

TEST_F(Carousel, OpensOnTheStoredSchemeWithTheOthersParked) {
    open(4);
    EXPECT_EQ(name(), "Quads Flipped");
    EXPECT_DOUBLE_EQ(x(4), 0.5 * W());
    // At a width of 480 the parked slides stand at -740 and 740, and the open one at 240. A slide
    // that leaves to the left by a step rests nearer, at -260, as the next test shows.
    for (int i : {1, 2, 3}) EXPECT_DOUBLE_EQ(x(i), -1.5 * W() - 20) << i;
    for (int i : {5, 6}) EXPECT_DOUBLE_EQ(x(i), 1.5 * W() + 20) << i;
}

TEST_F(Carousel, AStepNeedsMoreThanFortyUnitsAndNeverMoreThanOneSlide) {
    open(3);
    drag(-40);
    settle();
    EXPECT_EQ(name(), "Quads");
    EXPECT_NEAR(x(3), 0.5 * W(), 0.01) << "snapped back";
    drag(-41);
    EXPECT_EQ(name(), "Quads Flipped") << "the name changes as the step starts";
    settle();
    EXPECT_NEAR(x(4), 0.5 * W(), 0.01);
    EXPECT_NEAR(x(3), -(0.5 * W() + 20), 0.01);
    EXPECT_NEAR(x(5), 1.5 * W() + 20, 0.01);
    drag(-400);
    settle();
    EXPECT_EQ(name(), "Bowl") << "one slide however long the swipe";
    drag(41);
    settle();
    EXPECT_EQ(name(), "Quads Flipped");
}

TEST_F(Carousel, NoStepPastTheEnds) {
    open(1);
    drag(120);
    settle();
    EXPECT_EQ(name(), "Classic");
    EXPECT_NEAR(x(1), 0.5 * W(), 0.01);
    // The stored value is changed behind the open carousel, so it has to be closed and opened
    // again to start from slide 6.
    globals().collectTable.currentControls = 6;
    tapOn(n::kCarouselClose);
    tapOn(n::kControlsSetup);
    EXPECT_EQ(name(), "Bowl Flipped");
    drag(-120);
    settle();
    EXPECT_EQ(name(), "Bowl Flipped");
    EXPECT_NEAR(x(6), 0.5 * W(), 0.01);
}

TEST_F(Carousel, ACancelledTouchBeyondFortyStillSteps) {
    open(2);
    drag(-60, engine::TouchPhase::Cancelled);
    settle();
    EXPECT_EQ(name(), "Quads");
    EXPECT_NEAR(x(3), 0.5 * W(), 0.01);
}

TEST_F(Carousel, CloseKeepsTheSchemeSelectStoresItAndMarksItOwedOffline) {
    open(2);
    // No settle() between the swipes: each one counts although the step before it may still be
    // moving, which takes 2 to 5.
    drag(-60);
    drag(-60);
    drag(-60);
    settle();
    ASSERT_EQ(name(), "Bowl");
    ASSERT_TRUE(tapOn(n::kCarouselClose));
    EXPECT_FALSE(h->find(n::kCarousel));
    EXPECT_EQ(*globals().collectTable.currentControls, 2);

    // Cleared so that the 1 expected below can come only from what follows.
    globals().playedOffline = 0;
    ASSERT_TRUE(tapOn(n::kControlsSetup));
    EXPECT_EQ(name(), "Inverted") << "each opening starts from the stored scheme";
    drag(-60);
    drag(-60);
    drag(-60);
    settle();
    ASSERT_TRUE(tapOn(n::kCarouselSelect));
    EXPECT_FALSE(h->find(n::kCarousel));
    EXPECT_EQ(*globals().collectTable.currentControls, 5);
    EXPECT_EQ(globals().playedOffline, 1);
    EXPECT_EQ(row("0", 4), "1");
    ASSERT_TRUE(tapOn(n::kBack)) << "the settings' buttons work again";
    auto record = Json::parse(row("ann@example.com", 5).value_or("{}"));
    EXPECT_EQ(record["collectTable"]["currentControls"].get<int>(), 5);
}

TEST_F(SettingsTest, CarouselSelectOnlinePushesTheScheme) {
    startOnline();
    globals().collectTable.currentControls = 3;
    enter("gameSettings");
    ASSERT_TRUE(tapOn(n::kControlsSetup));
    ASSERT_TRUE(tapOn(n::kCarouselSelect));
    ASSERT_TRUE(waitReal([] { return !progressSync().pushing(); }));
    // The user's collectibles are JSON text within the record, hence the second parse. The default
    // 0 is no scheme, so a missing key fails the check.
    auto collectibles = Json::parse(backendUser().value("collectibles", std::string("{}")));
    EXPECT_EQ(collectibles.value("currentControls", 0), 3);
    EXPECT_EQ(globals().playedOffline, 0);
}

}  // namespace
}  // namespace qv::settingstest
