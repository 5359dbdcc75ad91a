// Suspend and resume (the session drop), the back key on each scene, the exit confirmation, letterbox bars.
#include "app/shell/system_events.hpp"

#include <csignal>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "menu/menu.hpp"
#include "tests/app_shell/shell_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::shelltest {
namespace {

using engine::SystemEventType;

// Adds an absence measured in wall clock time, the time the session drop depends on.
class ShellSuspend : public ShellTest {
  protected:
    // Suspends, lets `seconds` of wall clock pass, resumes.
    void absent(double seconds) {
        // The OS clock is moved by hand between suspend and resume, so a long absence costs only
        // two frames of virtual time and no real waiting.
        h->system(SystemEventType::ApplicationSuspend);
        h->frames(1);
        h->setOsTime(h->engine().clock().osTime() + seconds);
        h->system(SystemEventType::ApplicationResume);
        h->frames(1);
    }
};

// Pins the limit from both sides: 59 seconds change nothing, 60 already drop the session. A drop
// clears the token, switches to offline play and saves.
TEST_F(ShellSuspend, AbsenceOf59SecondsKeepsTheSession60DropsItAndSaves) {
    storeAccount({});
    startGame();
    advanceTo(2000);
    ASSERT_EQ(scene(), "menu");
    Globals& g = globals();
    // The menu was reached offline, so an online session is set up by hand; otherwise the drop
    // would have nothing to change.
    g.playedOffline = 0;
    g.localPlayHard = false;
    g.sessionToken = "r:token";
    // Differs from the stored 1234, so finding it in the file proves a new save.
    g.CURRENCY = 4321;

    absent(59);
    EXPECT_EQ(g.playedOffline, 0);
    EXPECT_EQ(g.sessionToken, "r:token");

    absent(60);
    EXPECT_EQ(g.playedOffline, 1);
    EXPECT_TRUE(g.localPlayHard);
    EXPECT_FALSE(g.sessionToken);
    // Row 4 records offline play, in the account's file and in the device file.
    EXPECT_EQ(row(g.email, 4), "1");
    EXPECT_EQ(row("0", 4), "1");
    EXPECT_NE(row(g.email, 5).value_or("").find("4321"), std::string::npos)
        << "the account file holds the progress";
}

// SIGTERM and SIGINT go the way of a system exit: the next frame sends applicationExit and the run ends;
// what was saved stays as it was.
class ShellSignal : public ShellTest, public ::testing::WithParamInterface<int> {
  protected:
    // Signal handlers belong to the whole process, so the defaults are put back for the tests that
    // follow.
    ~ShellSignal() override {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGINT, SIG_DFL);
    }
};

TEST_P(ShellSignal, EndsTheRunAsASystemExit) {
    storeAccount({});
    startGame();
    advanceTo(2000);
    ASSERT_EQ(scene(), "menu");
    const auto saved = row(globals().email, 5);
    // Without this, two missing rows would compare equal at the end and the check would prove
    // nothing.
    ASSERT_TRUE(saved);
    int exits = 0;
    auto id = engine::runtime::addSystem([&](const engine::SystemEvent& e) {
        if (e.type == SystemEventType::ApplicationExit) ++exits;
    });
    engine::Engine::watchExitSignals();
    // raise() returns after the handler has run, so the next line sees exactly what the handler
    // did by itself.
    std::raise(GetParam());
    EXPECT_FALSE(h->engine().exitRequested()) << "the handler only notes the signal";
    h->frames(1);
    EXPECT_TRUE(h->engine().exitRequested());
    EXPECT_EQ(exits, 1);
    // The exit has already been requested, so none of the 100 is waited for.
    EXPECT_EQ(h->engine().run(100), 0) << "the run ends at once";
    EXPECT_EQ(row(globals().email, 5), saved);
    // The listener refers to the local `exits`, so it has to go before the test returns.
    engine::runtime::removeSystem(id);
}

// Names the two cases "Term" and "Int" in the test output.
INSTANTIATE_TEST_SUITE_P(TermAndInt, ShellSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Int"; });

// A drop must save during a race too, not only in the menu: 999 is set while the race runs and has
// to be found in the account's file.
TEST_F(ShellSuspend, DropDuringARaceSavesTheRace) {
    storeAccount({});
    startGame();
    advanceTo(2000);
    advanceTo(2600);                               // the menu is on screen and its show closed the overlay
    ASSERT_TRUE(answer("Network Connection", 1));  // the backend is down
    ASSERT_TRUE(h->tap(menu::names::kPlay));
    h->advance(2000);
    ASSERT_EQ(scene(), "game");
    globals().CURRENCY = 999;
    absent(120);
    EXPECT_EQ(row(globals().email, 4), "1");
    EXPECT_NE(row(globals().email, 5).value_or("").find("999"), std::string::npos);
}

// At 600 ms the globals still hold defaults. A save at that moment would replace the stored
// progress, so the drop may only mark offline play and must leave these rows as they were.
TEST_F(ShellSuspend, DropDuringStartUpNeverSavesDefaultsOverTheStoredProgress) {
    storeAccount({});
    // Read before start-up, so the comparison is with what storeAccount() wrote.
    const auto storedRecord = row("ann@example.com", 5);
    const auto storedDevice = row("0", 1);
    startGame();
    advanceTo(600);  // the device file is read at 850 ms, the account's progress later
    absent(300);
    EXPECT_EQ(globals().playedOffline, 1);
    EXPECT_EQ(row("ann@example.com", 5), storedRecord);
    EXPECT_EQ(row("0", 1), storedDevice) << "the device file still names the stored account";
    // Past the change to the menu at about 1750 ms, so the interrupted start-up has also finished
    // and loaded the stored 1234.
    advanceTo(2000);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(globals().CURRENCY, 1234);
}

// Each scene of the table, built bare, and what its back key leads to.
struct BackCase {
    const char* scene;
    const char* leadsTo;  // a scene, or "" for the exit confirmation
};

// Runs the same test once for each row of the table at the bottom.
class ShellBackKey : public ShellTest, public ::testing::WithParamInterface<BackCase> {};

TEST_P(ShellBackKey, TakesTheTablesExit) {
    // Empty scenes and the system listeners are enough; the game isn't started, so nothing else
    // can change the scene.
    auto& scenes = engine::SceneManager::current();
    for (const char* name :
         {"register", "forgotpassword", "levelSelect", "garage", "gameSettings", "unlockables", "menu",
          "login", "game", "raceFinished", "miniGame", "endCredits", "restart"})
        scenes.registerScene(name, [] { return std::make_unique<engine::Scene>(); });
    shell::installSystemListeners();
    scenes.gotoScene(GetParam().scene);
    h->frames(2);
    EXPECT_TRUE(h->key("back"));
    // Covers the fade to the next scene.
    h->advance(500);
    const std::string to = GetParam().leadsTo;
    // Without a target the scene has to stay and ask. Button 2 is No and keeps the app running,
    // and a second back key must then ask again, where button 1 ends the app.
    if (to.empty()) {
        EXPECT_EQ(scene(), GetParam().scene);
        EXPECT_TRUE(hasMessage("Are you sure you want to exit?"));
        ASSERT_TRUE(answer("Confirmation", 2));
        EXPECT_FALSE(h->engine().exitRequested()) << "No stays";
        EXPECT_TRUE(h->key("back"));
        h->frames(1);
        ASSERT_TRUE(answer("Confirmation", 1));
        EXPECT_TRUE(h->engine().exitRequested()) << "Yes ends the app";
    } else {
        EXPECT_EQ(scene(), to);
        // A scene with a target leaves without asking.
        EXPECT_EQ(alertsTitled("Confirmation"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ShellBackKey,
                         ::testing::Values(BackCase{"register", "login"}, BackCase{"forgotpassword", "login"},
                                           BackCase{"levelSelect", "menu"}, BackCase{"garage", "menu"},
                                           BackCase{"gameSettings", "menu"}, BackCase{"unlockables", "menu"},
                                           BackCase{"menu", ""}, BackCase{"login", ""}, BackCase{"game", ""},
                                           BackCase{"raceFinished", ""}, BackCase{"restart", ""}),
                         [](const auto& info) { return std::string(info.param.scene); });

// A cancel exit set for a scene takes the place of its usual back exit. It must run exactly once
// and is itself responsible for leaving.
TEST_F(ShellTest, BackKeyOnAnEditingSceneTakesItsCancelExit) {
    auto& scenes = engine::SceneManager::current();
    for (const char* name : {"garage", "menu"})
        scenes.registerScene(name, [] { return std::make_unique<engine::Scene>(); });
    shell::installSystemListeners();
    int cancelled = 0;
    shell::setSceneCancelExit("garage", [&] {
        ++cancelled;  // the garage puts its car records back, then leaves
        shell::gotoFade("menu", 400);
    });
    scenes.gotoScene("garage");
    h->frames(2);
    EXPECT_TRUE(h->key("back"));
    // Longer than the 400 ms fade that the cancel exit starts.
    h->advance(500);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(scene(), "menu");
    // The stored callback refers to this test's `cancelled`, so it is taken out before that
    // variable is gone.
    shell::setSceneCancelExit("garage", nullptr);
}

// The return value says whether the shell took the key. It acts when a key is released, so
// pressing back is left alone, as is back while no scene is current.
TEST_F(ShellTest, KeysBeforeAnySceneOrOtherThanBackAreLeftAlone) {
    shell::installSystemListeners();
    EXPECT_FALSE(shell::onKeyEvent({engine::KeyPhase::Up, "back"})) << "no scene yet: the platform's";
    engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<engine::Scene>(); });
    engine::SceneManager::current().gotoScene("menu");
    h->frames(1);
    EXPECT_TRUE(shell::onKeyEvent({engine::KeyPhase::Up, "menu"})) << "the menu key is swallowed";
    EXPECT_FALSE(shell::onKeyEvent({engine::KeyPhase::Down, "back"}));
    EXPECT_FALSE(shell::onKeyEvent({engine::KeyPhase::Up, "a"}));
    EXPECT_EQ(alertsTitled("Confirmation"), 0);
}

// The status bar is hidden again by the next frame, the navigation bar only after a delay that has
// passed by 720 ms.
TEST_F(ShellTest, ResizeHidesTheBarsAgainAndRereadsTheContentSize) {
    startGame();
    h->frames(1);
    // Both bars are set back to their defaults first, so that hiding them can only come from the
    // resize.
    engine::native::setNavigationBar("default");
    engine::native::setStatusBar(engine::native::StatusBar::Default);
    h->resize(1280, 800);
    h->frames(1);
    EXPECT_EQ(engine::native::deviceState().statusBar, engine::native::StatusBar::Hidden);
    EXPECT_EQ(engine::native::deviceState().navigationBar, "default");
    h->advance(720);
    EXPECT_EQ(engine::native::deviceState().navigationBar, "immersiveSticky");
    EXPECT_EQ(shell::shellState().W, engine::display::contentWidth());
    EXPECT_EQ(shell::shellState().H, engine::display::contentHeight());
}

// A screen size in pixels and whether bars above and below are expected on it; bars at the sides
// are expected on each one.
struct BarsCase {
    int pixelWidth, pixelHeight;
    bool topAndBottom;
};
class ShellLetterbox : public ::testing::TestWithParam<BarsCase> {};

// Draws the bars without starting the game, so the content size and the ratio they depend on are
// filled in by hand.
TEST_P(ShellLetterbox, SideBarsAlwaysTopAndBottomOnSquarishScreens) {
    engine::testing::HarnessOptions options;
    options.pixelWidth = GetParam().pixelWidth;
    options.pixelHeight = GetParam().pixelHeight;
    engine::testing::Harness h(options);
    auto& s = shell::shellState();
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();
    globals().ratio = s.H / s.W;
    shell::drawLetterboxBars();
    auto* left = h.find(shell::kLetterboxNames[0]);
    ASSERT_NE(left, nullptr);
    EXPECT_NEAR(left->contentBounds().xMax, 0, 1e-6);
    // A quarter of the content width outside the left edge: for a width of 1000, from -250 to 0.
    EXPECT_NEAR(left->contentBounds().xMin, -0.25 * s.W, 1e-6);
    auto* right = h.find(shell::kLetterboxNames[1]);
    ASSERT_NE(right, nullptr);
    EXPECT_NEAR(right->contentBounds().xMin, s.W, 1e-6);
    auto* topBar = h.find(shell::kLetterboxNames[2]);
    // Looks for the bar both ways: it must exist on the squarish screens and must not on the wide
    // one.
    EXPECT_EQ(topBar != nullptr, GetParam().topAndBottom);
    if (topBar) {
        EXPECT_NEAR(topBar->contentBounds().yMax, 1.6, 1e-6) << "overlaps the content by 1.6";
        // The lower bar overlaps the content by the same 1.6, measured up from the bottom edge.
        EXPECT_NEAR(h.find(shell::kLetterboxNames[3])->contentBounds().yMin, s.H - 1.6, 1e-6);
    }
}

// Height over width in pixels is 0.75 for 2048x1536, 0.67 for 960x640 and 0.56 for 1920x1080; only
// the last goes without bars above and below.
INSTANTIATE_TEST_SUITE_P(Screens, ShellLetterbox,
                         ::testing::Values(BarsCase{2048, 1536, true}, BarsCase{1920, 1080, false},
                                           BarsCase{960, 640, true}),
                         [](const auto& info) {
                             const BarsCase& c = info.param;
                             // Gives names such as "2048x1536".
                             return std::to_string(c.pixelWidth) + "x" + std::to_string(c.pixelHeight);
                         });

}  // namespace
}  // namespace qv::shelltest
