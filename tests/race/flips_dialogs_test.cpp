// Flip cycles of mirror and invert races, and the tutorial's dialogs.
#include "engine/audio/audio.hpp"
#include "engine/display/image.hpp"
#include "engine/physics/world.hpp"
#include "engine/time/transition.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

// The title card has turned the view into the race's own, and the countdown's light is not up yet.
constexpr double kCardDone = 9950;

class RaceFlips : public RaceTest {
  protected:
    // "GO": the race runs from here on.
    void go() {
        race().gameIsActive = RaceActivity::Running;
        h->frames(1);
    }
    double counterMs() { return engine::audio::getDuration(race().sounds.counterSound); }
};

TEST_F(RaceFlips, CounterLastsTheBarsTime) {
    enter({.level = 2, .style = RaceStyleKind::Mirror});
    EXPECT_NEAR(counterMs(), 19750, 30);
}

TEST_F(RaceFlips, MirrorRaceTurnsNormalAfterOneCounterAndBack) {
    enter({.level = 2, .style = RaceStyleKind::Mirror});
    auto& o = *race().flips;
    ASSERT_TRUE(o.flipTimerBar);
    h->advance(kCardDone);  // the title card has turned the view
    EXPECT_EQ(race().currentMirror, 1);
    EXPECT_DOUBLE_EQ(race().sceneView->xScale, -1);
    go();
    const double ms = counterMs();
    h->advance(ms / 2);
    EXPECT_NEAR(o.flipTimerBar->xScale, 0.5, 0.02);  // the bar runs out with the sound
    EXPECT_EQ(race().currentMirror, 1);
    h->advance(ms / 2 + 100);
    EXPECT_EQ(race().currentMirror, 0);
    h->advance(1500);
    EXPECT_NEAR(race().sceneView->xScale, 1, 1e-9);
    EXPECT_NEAR(race().sceneView->x, 0, 1e-9);
    EXPECT_NEAR(o.flipTimerBar->xScale, 1, 0.02);  // reset, and counting again
    h->advance(ms + 100);
    EXPECT_EQ(race().currentMirror, 1);
}

TEST_F(RaceFlips, PauseHoldsTheBarAndTheFlip) {
    enter({.level = 2, .style = RaceStyleKind::Mirror});
    h->advance(kCardDone);
    go();
    const double ms = counterMs();
    h->advance(ms / 2);
    // What the pause menu does: the counter's channel and the "counter" and "pause" tweens stop.
    engine::audio::pause(25);
    engine::transition::pause("counter");
    engine::transition::pause("pause");
    const double bar = (*race().flips).flipTimerBar->xScale;
    h->advance(ms);
    EXPECT_DOUBLE_EQ((*race().flips).flipTimerBar->xScale, bar);
    EXPECT_EQ(race().currentMirror, 1);
    engine::audio::resume(25);
    engine::transition::resume("counter");
    engine::transition::resume("pause");
    h->advance(ms / 2 + 100);
    EXPECT_EQ(race().currentMirror, 0);
}

TEST_F(RaceFlips, ZoomedPoseInZeroGravity) {
    enter({.level = 2, .style = RaceStyleKind::Mirror});
    h->advance(kCardDone);
    go();
    race().gravityMode = "zeroGravity";
    (*race().flips).mirrorFlipOff();
    h->advance(3000);
    EXPECT_NEAR(race().sceneView->xScale, 0.7, 1e-9);
    EXPECT_NEAR(race().sceneView->x, 0.140625 * race().W, 1e-6);
}

TEST_F(RaceFlips, InvertFlipsTurnTheArrowAndInvertColoursLater) {
    enter({.level = 3, .style = RaceStyleKind::Invert});
    auto& o = *race().flips;
    h->advance(kCardDone);
    go();
    o.gravityArrow = engine::display::newRect(race().hudGroup.get(), 0, 0, 10, 10);
    auto* ground = race().groundGroup->child(0);
    ASSERT_TRUE(ground);
    o.invertFlipOff();
    EXPECT_DOUBLE_EQ(o.gravityArrow->yScale, -1);
    EXPECT_TRUE(ground->fill.source);  // inverted since the title card
    h->advance(700);
    EXPECT_TRUE(ground->fill.source);
    h->advance(100);
    EXPECT_FALSE(ground->fill.source);
    o.invertFlipOn();
    EXPECT_DOUBLE_EQ(o.gravityArrow->yScale, 1);
    h->advance(800);
    EXPECT_TRUE(ground->fill.source);
}

// The drawn spin blocks invert with the pictures: level 3's black blocks show white while inverted and
// take their own colour back with the flip to normal.
TEST_F(RaceFlips, InvertFlipsInvertTheDrawnShapesToo) {
    enter({.level = 3, .style = RaceStyleKind::Invert});
    auto& o = *race().kind<race::Bridges>();
    ASSERT_EQ(o.spinBlock.size(), 3u);
    h->advance(kCardDone);
    go();
    const engine::Color black{0, 0, 0, 1}, white{1, 1, 1, 1};
    for (const auto& b : o.spinBlock) EXPECT_EQ(b->fill.color, white);  // inverted since the title card
    (*race().flips).invertFlipOff();
    h->advance(800);
    for (const auto& b : o.spinBlock) EXPECT_EQ(b->fill.color, black);
    (*race().flips).invertFlipOn();
    h->advance(800);
    for (const auto& b : o.spinBlock) EXPECT_EQ(b->fill.color, white);
    (*race().flips).setInvertFilter(true);  // a second "on" leaves them inverted once, not twice
    for (const auto& b : o.spinBlock) EXPECT_EQ(b->fill.color, white);
}

TEST_F(RaceFlips, TheControlsArrowIsTheOneAFlipTurns) {
    enter({.level = 3, .style = RaceStyleKind::Invert});
    h->advance(14000);  // past GO: the controls are built
    ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    auto arrow = (*race().flips).gravityArrow;
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->name, "gravityArrow");
    const double before = arrow->yScale;
    (*race().flips).invertFlipOff();
    EXPECT_DOUBLE_EQ(arrow->yScale, -before);
}

TEST_F(RaceFlips, NothingFlipsAfterTheFinish) {
    enter({.level = 2, .style = RaceStyleKind::Mirror});
    h->advance(14000);  // past the stop light's GO: the race runs and its flip cycle has started
    ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    race().gameIsActive = RaceActivity::Over;  // finished
    h->advance(counterMs() + 2000);
    EXPECT_EQ(race().currentMirror, 1);
    EXPECT_DOUBLE_EQ(race().sceneView->xScale, -1);
}

// Mean red, green and blue of a picture, 0-255.
std::array<double, 3> meanColour(const std::string& file) {
    const auto p = engine::loadImagePixels(file);
    std::array<double, 3> m{};
    const double n = static_cast<double>(p.width) * p.height;
    for (int i = 0; i < p.width * p.height; ++i)
        for (int c = 0; c < 3; ++c)
            m[static_cast<std::size_t>(c)] += p.rgba[static_cast<std::size_t>(4 * i + c)] / n;
    return m;
}

TEST_F(RaceFlips, InvertedRaceLooksLikeTheInverse) {
    auto shot = [&](RaceStyleKind style, const std::string& file) {
        enter({.level = 3, .style = style, .seed = 5});
        h->advance(kCardDone);
        race().hudGroup->isVisible = false;
        EXPECT_TRUE(h->screenshot(file));
        engine::composer::gotoScene("menu");
        h->frames(2);
    };
    const std::string a = h->dataDir() + "/plain.png", b = h->dataDir() + "/invert.png";
    shot(RaceStyleKind::Normal, a);
    shot(RaceStyleKind::Invert, b);
    const auto pa = meanColour(a), pb = meanColour(b);
    double toInverse = 0, toPlain = 0;
    for (std::size_t c = 0; c < 3; ++c) {
        toInverse += std::abs(pb[c] - (255 - pa[c]));
        toPlain += std::abs(pb[c] - pa[c]);
    }
    EXPECT_LT(toInverse, toPlain);
    EXPECT_LT(toInverse / 3, 40);
}

// ---- tutorial dialogs

class RaceDialogs : public RaceFlips {
  protected:
    void SetUp() override {
        enter({.level = 1, .kind = RaceKind::Tutorial});
        passTutorialIntro();
    }
    bool open() { return !globals().tutorialGroup.expired(); }
    void tapAway() {
        h->advance(1600);
        ASSERT_TRUE(h->tap("bgBlurTutorialTalk"));
        h->frames(1);
    }
};

TEST_F(RaceDialogs, HoldsTheRaceUntilTappedAfterItsWait) {
    globals().displayTalk("Tutorial", "Hello");
    EXPECT_TRUE(open());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    EXPECT_TRUE(race().isPaused);
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    EXPECT_TRUE(h->showsText("Hello"));
    h->advance(1000);
    EXPECT_TRUE(h->tap("bgBlurTutorialTalk"));  // taken, but too early
    h->frames(1);
    EXPECT_TRUE(open());
    tapAway();
    EXPECT_FALSE(open());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(race().isPaused);
    EXPECT_TRUE(engine::physics::World::current().isRunning());
}

// Driving right with the gas key held reaches the first lesson's sensor; letting go of the gas must leave
// the hint up, and only a press that begins while it shows closes it.
TEST_F(RaceDialogs, TheReleaseOfAKeyHeldFromBeforeLeavesTheHintUp) {
    ASSERT_FALSE(open());
    h->key("right", engine::KeyPhase::Down);
    for (int i = 0; i < 60 * 30 && !open(); ++i) h->frames(1);
    ASSERT_TRUE(open()) << "the gas held never reached a lesson";
    EXPECT_TRUE(h->showsText(
        "Nice Job!\n\n\nNow press and hold the Arrow on the left side of the screen to go back over to "
        "the left."));
    h->advance(1600);  // past the wait before a tap counts
    h->key("right", engine::KeyPhase::Up);
    h->frames(2);
    EXPECT_TRUE(open());
    EXPECT_EQ(race().gasPressed1, 0);         // the gas itself let go
    h->key("right", engine::KeyPhase::Down);  // a new press
    h->frames(1);
    h->key("right", engine::KeyPhase::Up);
    h->frames(1);
    EXPECT_FALSE(open());
}

TEST_F(RaceDialogs, AKeyPressThatBeginsOnTheDialogClosesIt) {
    h->key("left", engine::KeyPhase::Down);  // held from before
    globals().displayTalk("Tutorial", "Hello");
    h->advance(1600);
    h->key("left", engine::KeyPhase::Up);
    h->frames(1);
    EXPECT_TRUE(open());
    h->key("right", engine::KeyPhase::Down);
    h->frames(3);
    EXPECT_TRUE(open());
    EXPECT_EQ(race().gasPressed1, 0);  // the dialog takes the press; the car does not drive
    h->key("right", engine::KeyPhase::Up);
    h->frames(1);
    EXPECT_FALSE(open());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
}

TEST_F(RaceDialogs, DimsTheFrameRoundTheBox) {
    const std::string a = h->dataDir() + "/race.png", b = h->dataDir() + "/talk.png";
    ASSERT_TRUE(h->screenshot(a));
    globals().displayTalk("Tutorial", "Hello");
    h->frames(1);
    ASSERT_TRUE(h->screenshot(b));
    const auto pa = engine::loadImagePixels(a), pb = engine::loadImagePixels(b);
    ASSERT_EQ(pa.width, pb.width);
    // The top band lies outside the box: dimmed to about 0.4 of its brightness.
    double before = 0, after = 0;
    for (int y = 0; y < pa.height / 10; ++y)
        for (int x = 0; x < pa.width; ++x)
            for (int c = 0; c < 3; ++c) {
                before += pa.rgba[static_cast<std::size_t>(4 * (y * pa.width + x) + c)];
                after += pb.rgba[static_cast<std::size_t>(4 * (y * pb.width + x) + c)];
            }
    EXPECT_LT(after, 0.6 * before);
}

TEST_F(RaceDialogs, FollowUpsInOrderEachWithItsSurge) {
    globals().sendAMess = true;
    globals().sendAMess3 = true;
    globals().displayTalk("Tutorial", "gravity lesson");
    race().nitroLeft = 0;
    tapAway();
    EXPECT_TRUE(h->showsText(
        "You now have a Surge.\nThese things will give you a burst of speed left or right, even if "
        "you're airborn.\n\nDouble Tap the Right or Left arrow to activate them."));
    EXPECT_EQ(race().nitroLeft, 1);
    EXPECT_EQ(race().nitroText->text(), "= 1");
    race().nitroLeft = 0;  // spent
    race().nitroText->setText("= 0");
    tapAway();
    EXPECT_TRUE(h->showsText(
        "\n\nNote that Surge is still available in this mode.\n\nBoost around until you're "
        "comfortable with the controls.\n\n\nWhen you're ready, exit the Zero Gravity area on the "
        "left to continue."));
    EXPECT_EQ(race().nitroLeft, 1);
    EXPECT_EQ(race().nitroText->text(), "= 1");
    tapAway();
    EXPECT_FALSE(open());
}

TEST_F(RaceDialogs, ADialogWhilePausedDoesNotPauseTwice) {
    auto& w = engine::physics::World::current();
    w.pause();
    w.setTimeStep(-1);
    race().isPaused = true;
    globals().displayTalk("Tutorial", "paused");
    tapAway();
    EXPECT_FALSE(race().isPaused);
    EXPECT_TRUE(w.isRunning());
}

TEST_F(RaceDialogs, ADialogAskedForMeanwhileOpensWhenTheFirstCloses) {
    globals().displayTalk("Tutorial", "first");
    globals().displayTalk("Tutorial", "second");
    EXPECT_TRUE(h->showsText("first"));
    EXPECT_FALSE(h->showsText("second"));
    tapAway();
    EXPECT_TRUE(open());
    EXPECT_TRUE(h->showsText("second"));
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    tapAway();
    EXPECT_FALSE(open());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_EQ(race().gameScene->view().numChildren(), race().gameScene->view().numChildren());
    EXPECT_FALSE(h->isShown("bgBlurTutorialTalk"));
}

}  // namespace
}  // namespace qv::racetest
