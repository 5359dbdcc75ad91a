// The loading overlays: touches blocked while they stand, the 100 ms close, pictures and tips, repeated
// opens.
#include "app/shell/overlays.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

namespace qv::shelltest {
namespace {

using namespace qv::shell;

// Opens the loading overlays above a small rectangle that counts its taps, then reads the result
// off the stage: which named parts exist, how far they have faded and whether a tap gets through.
// The overlays sit on the stage layer and the rectangle on the scenes layer, so an open overlay
// covers it and also outlasts a scene change. Mode 0 closes an overlay and 1 opens it; the
// registration one also takes 2. Time moves only through the harness, so a test can stop in the
// middle of a fade.
class ShellOverlay : public ::testing::Test {
  protected:
    ShellOverlay() {
        globals() = Globals();
        resetShellState();
        // Set after the reset, so the overlays find the real content size in the shell state.
        shellState().W = engine::display::contentWidth();
        shellState().H = engine::display::contentHeight();
        // A control of some scene underneath, counting the taps that reach it.
        auto target = engine::display::newRect(&h.engine().stage().scenesLayer(), 240, 160, 100, 60);
        target->name = "underneath";
        target->addTapListener([this](const engine::TapEvent&) { return ++taps, true; });
    }

    // Objects of that name on the stage layer (a part left behind by a repeated open would show here).
    int count(const std::string& name) {
        int n = 0;
        // Adds 1 for a match and 0 otherwise. Only direct children of the layer are looked at, not
        // objects nested in a group.
        for (const auto& child : h.engine().stage().stageLayer().children()) n += child->name == name;
        return n;
    }
    std::string picturePath() {
        auto* pic = dynamic_cast<engine::Image*>(h.find(kOverlayPictureName));
        // An empty path means that there is no picture, or that the object of that name is no
        // image.
        return pic ? pic->path() : "";
    }

    engine::testing::Harness h;
    int taps = 0;
};

struct OverlayCase {
    const char* name;
    // Takes the mode, 1 to open and 0 to close.
    std::function<void(int)> overlay;
    // The simple and the registration overlay share one cover name; the race overlay has its own.
    const char* cover;
};

class ShellOverlayKinds : public ShellOverlay, public ::testing::WithParamInterface<OverlayCase> {};

TEST_P(ShellOverlayKinds, BlocksTouchesUntilItsCloseHasFaded) {
    ASSERT_TRUE(h.tap("underneath"));
    EXPECT_EQ(taps, 1);
    GetParam().overlay(1);
    h.frames(1);
    h.tap("underneath");
    EXPECT_EQ(taps, 1) << "the cover takes the tap";

    GetParam().overlay(0);
    // Half of the 100 ms fade, so the alpha must lie strictly between 0 and 1.
    h.advance(50);
    auto* cover = h.find(GetParam().cover);
    ASSERT_NE(cover, nullptr);
    EXPECT_GT(cover->alpha, 0.0);
    EXPECT_LT(cover->alpha, 1.0);
    h.tap("underneath");
    EXPECT_EQ(taps, 1) << "still blocked while it fades";

    // Brings the total to 120 ms, just past the end of the fade.
    h.advance(70);
    EXPECT_EQ(h.find(GetParam().cover), nullptr) << "gone after 100 ms";
    EXPECT_EQ(h.find(kLoadingTextName), nullptr);
    EXPECT_EQ(h.find(kLoadingText2Name), nullptr);
    EXPECT_EQ(h.find(kOverlayPictureName), nullptr);
    h.tap("underneath");
    EXPECT_EQ(taps, 2);

    GetParam().overlay(0);  // closing what is closed does nothing
    h.advance(200);
    h.tap("underneath");
    EXPECT_EQ(taps, 3);
}

TEST_P(ShellOverlayKinds, OpeningTwiceKeepsOneInstanceThatOneCloseRemoves) {
    GetParam().overlay(1);
    h.advance(50);
    GetParam().overlay(1);
    EXPECT_EQ(count(GetParam().cover), 1);
    // The spinner's name depends on the overlay, so the two counts are added: one spinner in all,
    // under either name.
    EXPECT_EQ(count(kSpinner2Name) + count(kSpinnerName), 1);
    GetParam().overlay(0);
    // Leaves 60 ms of the close to run when the overlay is opened again.
    h.advance(40);
    GetParam().overlay(1);  // opened again while the close fades
    EXPECT_EQ(count(GetParam().cover), 1);
    // Well past the moment the interrupted close would have ended. Its clean-up must not take the
    // newly opened parts away.
    h.advance(300);
    ASSERT_NE(h.find(GetParam().cover), nullptr) << "the later open stands";
    GetParam().overlay(0);
    h.advance(150);
    // Checks the whole layer and not only the cover, so a text, picture or spinner left behind
    // would show as well.
    EXPECT_EQ(h.engine().stage().stageLayer().children().size(), 0u) << h.dump();
}

INSTANTIATE_TEST_SUITE_P(
    Overlays, ShellOverlayKinds,
    ::testing::Values(OverlayCase{"race", [](int m) { loadingScreen(m); }, kBackgroundBlurName},
                      OverlayCase{"simple", [](int m) { loadingScreenSimple(m); }, kBackgroundBlur2Name},
                      OverlayCase{"registration", [](int m) { loadingScreenReg(m); }, kBackgroundBlur2Name}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShellOverlay, SpinnerTurnsTenDegreesEvery25Ms) {
    loadingScreenSimple(1);
    h.frames(1);
    auto* spinner = h.find(kSpinner2Name);
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->rotation, 0);
    h.advance(100);
    // 100 ms hold four steps of 25 ms, which makes 40 degrees. One step of leeway allows for where
    // the frames fall against the timer.
    EXPECT_NEAR(spinner->rotation, 40, 10.0 + 1e-9);
    // The angle moves in whole steps, so it is a multiple of 10 at any frame.
    EXPECT_EQ(std::fmod(spinner->rotation, 10.0), 0);
    EXPECT_TRUE(h.showsText("Please wait..."));
}

struct PictureCase {
    // A gravity given here decides the picture in place of the level: "zero" gives loadScreen2.png
    // even on level 1. Without one, the level and the two flags decide.
    std::optional<std::string> argument;
    int level;
    // On level 9 the boss flag alone gives loadScreen2.png, and the developer flag on top of it
    // brings back the control picture.
    bool boss, developer;
    const char* expected;
};

class ShellOverlayPicture : public ShellOverlay, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(ShellOverlayPicture, ByLevelAndBossFlags) {
    Globals& g = globals();
    // The control picture's file name ends in this number, hence controlScheme4.png in the table.
    g.collectTable.currentControls = 4;
    g.currentLevel = GetParam().level;
    g.bossLevel = GetParam().boss;
    g.developerRace = GetParam().developer;
    loadingScreen(1, GetParam().argument);
    EXPECT_EQ(picturePath(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ShellOverlayPicture,
    ::testing::Values(PictureCase{std::nullopt, 13, false, false, "images/loadScreen2.png"},
                      PictureCase{std::nullopt, 12, false, false, "images/controlScheme4.png"},
                      PictureCase{std::nullopt, 9, true, false, "images/loadScreen2.png"},
                      PictureCase{std::nullopt, 9, true, true, "images/controlScheme4.png"},
                      PictureCase{std::nullopt, 18, false, false, "images/controlScheme4.png"},
                      PictureCase{std::nullopt, 4, false, false, "images/loadScreen2.png"},
                      PictureCase{"norm", 8, false, false, "images/controlScheme4.png"},
                      PictureCase{"zero", 1, false, false, "images/loadScreen2.png"}),
    [](const auto& info) {
        const PictureCase& c = info.param;
        // Builds names such as level9BossDeveloper or level8_norm. Level 9 is in the table twice,
        // and the flags keep its two names apart, as GoogleTest needs.
        return "level" + std::to_string(c.level) + (c.boss ? "Boss" : "") + (c.developer ? "Developer" : "") +
               (c.argument ? "_" + *c.argument : "");
    });

TEST_F(ShellOverlay, UpperTipIsTipOneAndTheLowerEveryOtherTip) {
    const auto& tips = loadingTips();
    ASSERT_EQ(tips.size(), 10u);
    std::set<std::string> lower;
    // The lower tip is drawn at random. With nine tips equally likely, the chance that 300 draws
    // miss one is about 4 in 10 to the 15th, so the count of nine below is a steady check.
    for (int i = 0; i < 300; ++i) {
        loadingScreen(1);
        // Looked up anew in each round, since opening again may replace the objects.
        auto* top = dynamic_cast<engine::Text*>(h.find(kLoadingMessage2Name));
        auto* bottom = dynamic_cast<engine::Text*>(h.find(kLoadingMessageName));
        ASSERT_TRUE(top && bottom);
        EXPECT_EQ(top->text(), tips[0]);
        ASSERT_NE(bottom->text(), tips[0]);
        lower.insert(bottom->text());
        EXPECT_LT(top->y, bottom->y);
    }
    EXPECT_EQ(lower.size(), 9u);
}

TEST_F(ShellOverlay, RegistrationQuoteLineShowsInModeTwoAndGoesWithTheClose) {
    loadingScreenReg(2);
    EXPECT_EQ(picturePath(), "images/loadScreenReg.png");
    // Belongs to mode 2 and must go with the same close as the rest.
    const char* quote = "Just as iron sharpens iron... so too does a friend sharpen a friend.";
    EXPECT_TRUE(h.showsText(quote));
    EXPECT_TRUE(h.showsText("Loading..."));
    loadingScreenReg(0);
    h.advance(150);
    EXPECT_FALSE(h.showsText(quote));
    EXPECT_EQ(h.engine().stage().stageLayer().children().size(), 0u);
}

TEST_F(ShellOverlay, SimpleCloseAfterRegistrationLeavesNoPictureOutOfReach) {
    loadingScreenReg(1);
    loadingScreenSimple(0);  // the shared cover goes; the registration picture stays
    h.advance(150);
    EXPECT_NE(h.find(kOverlayPictureName), nullptr);
    loadingScreenReg(0);  // the sign-in scene's show: the picture must go too
    h.advance(150);
    EXPECT_EQ(h.engine().stage().stageLayer().children().size(), 0u) << h.dump();
}

TEST_F(ShellOverlay, ASecondCloseDuringTheFadeAddsItsParts) {
    loadingScreenReg(1);
    loadingScreenSimple(0);
    // The first close still has 60 ms to go when the second one comes, which brings the
    // registration picture along.
    h.advance(40);
    loadingScreenReg(0);
    // Longer than a full fade counted from the second close, so the parts are gone whichever close
    // removes them.
    h.advance(150);
    EXPECT_EQ(h.engine().stage().stageLayer().children().size(), 0u) << h.dump();
}

TEST_F(ShellOverlay, OverlaysOutliveSceneChanges) {
    auto& scenes = h.engine().scenes();
    scenes.registerScene("a", [] { return std::make_unique<engine::Scene>(); });
    scenes.registerScene("b", [] { return std::make_unique<engine::Scene>(); });
    scenes.gotoScene("a");
    loadingScreen(1);
    scenes.gotoScene("b", {.effect = "fade", .time = 400, .params = {}});
    // Outlasts the 400 ms scene fade, so the old scene has been left by the time the cover is
    // looked for.
    h.advance(600);
    EXPECT_TRUE(h.isShown(kBackgroundBlurName));
}

}  // namespace
}  // namespace qv::shelltest
