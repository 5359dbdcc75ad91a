// The hub through the harness: badges, the profile panel, log-out, the first-run flow and the reconnect
// scene.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/widget/button.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu.hpp"
#include "tests/menu/menu_fixture.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;
namespace hn = menu::hubnames;

// Adds to the menu fixture what the hub tests share: reading texts by display name, standing in
// for other scenes, tapping the profile strip and filling a whole save. The tests change globals()
// directly and then call reenterMenu(), because the hub works out its progress, names, status and
// pop-ups as the menu is entered. Waiting is done in game time with advance() and settle(), while
// pump() is used where an answer from the backend decides when the scene changes.
class MenuHub : public MenuTest {
  protected:
    // A missing object, or one that is no Text, gives an empty string, so a comparison with
    // expected words fails with a message instead of crashing on a null pointer.
    std::string textOf(const char* name) {
        auto* t = dynamic_cast<engine::Text*>(h->find(name));
        return t ? t->text() : "";
    }
    // Follows the same rule as textOf(): no status button gives an empty label.
    std::string statusLabel() {
        auto* b = dynamic_cast<engine::widget::Button*>(h->find(hn::kStatusButton));
        return b ? b->label() : "";
    }
    // Registers an empty scene so that a change to it can succeed without building the real one. A
    // scene already registered under the name is kept.
    void stub(const char* scene) {
        if (!engine::SceneManager::current().isRegistered(scene))
            engine::SceneManager::current().registerScene(scene,
                                                          [] { return std::make_unique<engine::Scene>(); });
    }
    // The panel's strip: the only part of its box on screen while it is closed.
    void tapStrip() {
        // Press and release fall on the same point, each followed by a frame, so the hub handles
        // them as two separate steps of one tap.
        const auto& sh = shell::shellState();
        h->touchAt(0.45 * sh.W, 0.04 * sh.H, engine::TouchPhase::Began);
        h->frames(1);
        h->touchAt(0.45 * sh.W, 0.04 * sh.H, engine::TouchPhase::Ended);
        h->frames(1);
    }
    // Marks the profile introduction as seen. Without it the first opening of the panel brings up
    // a pop-up that lies over what a test wants to tap.
    void seenProfile() { globals().collectTable.firstTimeProfileMenu = true; }
    // Fills every part that the progress figure counts, so that the next entry shows 100.00%. It
    // changes only the tables in memory; a test has to re-enter the menu before the hub takes them
    // up. When a new part joins the progress figure, it has to be filled here too.
    void completeEverything() {
        auto& g = globals();
        // The tables are listed by address, so the loop writes into globals() itself and not into
        // copies.
        for (auto* table : {&g.levelLockTable, &g.modeLockTable, &g.holoLockTable})
            for (auto& r : *table) r.a = r.b = r.c = r.d = r.e = r.f = r.g = r.h = r.i = r.j = r.k = true;
        auto& t = g.collectTable;
        t.red9BossBattleFirst = t.red18BossBattleFirst = t.blue9BossBattleFirst = t.blue18BossBattleFirst =
            t.white9BossBattleFirst = t.white18BossBattleFirst = true;
        t.wheelsUnlocked = 20;
        t.colorsUnlocked = 25;
        t.decalsUnlocked = 20;
        t.car1Unlock = t.car3Unlock = t.car5Unlock = 1;
        t.collectAll = 2;
        g.rank = 19;
        for (int c = 1; c <= 5; ++c) {
            auto& car = g.carTable(c);
            car.NITRO_TANK = 6;
            car.SPEED_MAX = car.JUMP_MAX = car.GRIP_MAX = car.WEIGHT_MAX = car.ACCEL_MAX = 25;
        }
        t.recordStars = std::vector<RecordStars>(18, RecordStars{true, true, true, Json::object()});
        t.quorBallFound = true;
        t.tutorialComplete = true;
        // The stars are taken from the record times at each entry.
        for (auto& r : g.records) r.a = 0.5;
    }
};

// ---- Badges ----

TEST_F(MenuHub, TheBlueBadgeBreathesWhileChallengesWaitAndFadesOnceTheyAreGone) {
    enterMenuLocal();
    EXPECT_FALSE(h->isShown(n::kBlueBadge));
    globals().receivedChallenges = Json::array({Json::object(), Json::object()});
    reenterMenu();
    auto* badge = h->find(n::kBlueBadge);
    ASSERT_TRUE(badge);
    globals().receivedChallenges = Json::array({Json::object(), Json::object()});
    h->advance(3000);  // the steps under way when the list filled end
    // The bounds start at the wrong ends, so the first sample already replaces them. Sixty samples
    // 100 ms apart cover six seconds of the pulse.
    double low = 1, high = 0;
    for (int i = 0; i < 60; ++i) {
        h->advance(100);
        low = std::min(low, badge->alpha);
        high = std::max(high, badge->alpha);
    }
    // The tolerance allows for samples that fall beside the turning point: a lowest reading of
    // 0.13 still passes for a pulse that turns at 0.1.
    EXPECT_NEAR(low, 0.1, 0.05);
    EXPECT_NEAR(high, 1.0, 0.05);
    // The first check shows that the badge has faded, the second, three seconds later, that the
    // pulse does not start again.
    globals().receivedChallenges = Json::array();
    h->advance(3000);
    EXPECT_NEAR(badge->alpha, 0.0, 0.01);
    h->advance(3000);
    EXPECT_NEAR(badge->alpha, 0.0, 0.01);
}

// ---- Profile panel ----

TEST_F(MenuHub, ANewAccountShowsNoProgressAndTheFirstTapOpensWithTheTutorial) {
    enterMenuLocal();
    EXPECT_EQ(textOf(hn::kProgressText), "0.00%");
    EXPECT_EQ(globals().collectTable.calcPercent, "0.00");
    // The pointer to the strip is there only while the introduction has not been seen; the first
    // tap removes it.
    EXPECT_TRUE(h->find(hn::kHandPointer));
    tapStrip();
    // Gives the slide time to end, since the panel's y is read below.
    h->advance(400);
    EXPECT_TRUE(h->showsText(
        "This is your Profile Menu.\n\nYou can see your current game progress and\nWin-Loss records "
        "here.\n\nYou can also log out and view your server connection status."));
    EXPECT_FALSE(h->find(hn::kHandPointer));
    // The panel's y is 0 when closed and 0.3 of the height when open, so the strip at 0.04 moves
    // down to about 0.34.
    EXPECT_NEAR(h->find(hn::kProfilePanel)->y, 0.3 * shell::shellState().H, 0.01);
    EXPECT_TRUE(menu()->hub().profilePanelOpen());
    ASSERT_TRUE(h->tap(n::kGotIt));
    // Left open, the panel is closed again at the next entry.
    reenterMenu();
    EXPECT_NEAR(h->find(hn::kProfilePanel)->y, 0, 0.01);
    EXPECT_FALSE(menu()->hub().profilePanelOpen());
    EXPECT_FALSE(h->find(hn::kHandPointer));
}

TEST_F(MenuHub, TheProfileLabelDarkensWhileTheStripIsPressed) {
    seenProfile();
    enterMenuLocal();
    const auto& sh = shell::shellState();
    // Looks the label up anew at each call and reads one channel, which is enough for a grey: 0.9
    // at rest, 0.1 while pressed.
    const auto grey = [&] { return h->find(hn::kProfileLabel)->fill.color.r; };
    EXPECT_NEAR(grey(), 0.9, 1e-6);
    h->touchAt(0.45 * sh.W, 0.04 * sh.H, engine::TouchPhase::Began);
    h->frames(1);
    EXPECT_NEAR(grey(), 0.1, 1e-6);
    h->touchAt(0.45 * sh.W, 0.6 * sh.H, engine::TouchPhase::Moved);  // off the box: no longer pressed
    h->frames(1);
    EXPECT_NEAR(grey(), 0.9, 1e-6);
    h->touchAt(0.45 * sh.W, 0.6 * sh.H, engine::TouchPhase::Ended);
    h->frames(1);
    EXPECT_NEAR(grey(), 0.9, 1e-6);
    // A release away from the box is no tap, even though the press began on the strip.
    EXPECT_FALSE(menu()->hub().profilePanelOpen());
}

TEST_F(MenuHub, TheNavigationButtonsLeadToTheirScenes) {
    const struct {
        const char* button;
        const char* scene;
    } cases[] = {{n::kStore, "gameStore"},
                 {n::kSettings, "gameSettings"},
                 {n::kUnlocks, "unlockables"},
                 {n::kGarage, "garage"}};
    seenProfile();
    // All four targets have to exist before the first tap, or the change of scene would be refused
    // and the menu would stay.
    for (const auto& c : cases) stub(c.scene);
    enterMenuLocal();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        // Lets the change back to the menu finish, so that the tap does not fall into a
        // transition.
        h->advance(700);
        ASSERT_TRUE(h->tap(c.button));  // through hit testing: nothing lies over it
        h->advance(700);
        EXPECT_EQ(scene(), c.scene);
        engine::composer::gotoScene("menu");
        h->advance(700);
        // Stops the test here, as the next pass can only find its button in the menu.
        ASSERT_EQ(scene(), "menu");
    }
}

TEST_F(MenuHub, AllDoneShows100AndUnlocksTheMusicOnce) {
    enterMenuLocal();
    seenProfile();
    completeEverything();
    // Progress and the music unlock are both worked out at this entry, from the values just filled
    // in.
    reenterMenu();
    EXPECT_EQ(textOf(hn::kProgressText), "100.00%");
    EXPECT_TRUE(globals().collectTable.musicUnlocked.value_or(false));
    EXPECT_TRUE(h->showsText("Quorvex Music Unlocked"));
    EXPECT_TRUE(h->find(n::kMusicButton));
    ASSERT_TRUE(h->tap(n::kGotIt));
    // The flag set at the first complete entry is what keeps the message from coming back, though
    // the progress is still full.
    reenterMenu();
    EXPECT_FALSE(h->showsText("Quorvex Music Unlocked"));
    // One extreme level counts as a whole further hundred: 100 + 1 * 100 gives 200.00%. Passing
    // 100 again must not announce the music a second time.
    globals().collectTable.extremeLevel = 1;
    reenterMenu();
    EXPECT_EQ(textOf(hn::kProgressText), "200.00%");
    EXPECT_FALSE(h->showsText("Quorvex Music Unlocked"));
}

TEST_F(MenuHub, ADamagedSaveNeverShowsMoreThanItsRowsHold) {
    enterMenuLocal();
    seenProfile();
    auto& g = globals();
    g.collectTable.firstRaceComplete = true;
    // Each value lies far above the full amount that completeEverything() uses: 100000 against 25
    // colours, 9 against 2, 5000 against 25. If the surplus were counted, it would make up for
    // everything still undone and unlock the music, so each part must be capped at its own full
    // amount.
    g.collectTable.colorsUnlocked = 100000;
    g.collectTable.collectAll = 9;
    g.carTable(2).SPEED_MAX = 5000;
    reenterMenu();
    EXPECT_FALSE(g.collectTable.musicUnlocked.value_or(false));
    EXPECT_FALSE(h->showsText("Quorvex Music Unlocked"));
}

TEST_F(MenuHub, NamesAreCutByTheirMeasuredWidthAndShownAsPlainText) {
    enterMenuLocal();
    seenProfile();
    // Thirty narrow letters keep 28 before the dots, while 28 wide ones are cut to fewer, although
    // that name is the shorter. The cut therefore follows the drawn width and not the number of
    // letters.
    globals().name = std::string(30, 'i');
    reenterMenu();
    EXPECT_EQ(textOf(hn::kProfileName), std::string(28, 'i') + "...");
    globals().name = std::string(28, 'W');
    reenterMenu();
    const std::string wide = textOf(hn::kProfileName);
    // Has to hold before the next line, where size() - 3 on a shorter string would wrap round to a
    // huge unsigned position.
    ASSERT_GT(wide.size(), 3u);
    EXPECT_EQ(wide.substr(wide.size() - 3), "...");
    EXPECT_LT(wide.size(), 28u);
    // Everything before the dots is still the name: in a result of 13 characters the first one
    // that is not W stands at index 10.
    EXPECT_EQ(wide.find_first_not_of('W'), wide.size() - 3);
    // Line breaks, tabs and control characters are dropped rather than replaced by spaces, so the
    // letters on both sides close up.
    globals().name = "An\nn\x01";
    globals().email = "a\tb@example.com";
    reenterMenu();
    EXPECT_EQ(textOf(hn::kProfileName), "Ann");
    EXPECT_EQ(textOf(hn::kProfileEmail), "ab@example.com");
}

TEST_F(MenuHub, TheStatusShowsTheFirstStateThatHolds) {
    enterMenuLocal();  // a local account with the backend up
    seenProfile();
    EXPECT_EQ(statusLabel(), "Account Setup");
    EXPECT_TRUE(h->showsText("You are disconnected from\nthe Quorvex Racing Servers"));
    // Account Setup goes to the store; when the change is refused (a store that cannot be built), the menu
    // stays usable.
    auto& scenes = engine::SceneManager::current();
    // A factory that returns null makes the change of scene fail after the tap has already been
    // accepted.
    scenes.registerScene("gameStore", []() -> std::unique_ptr<engine::Scene> { return nullptr; });
    ASSERT_TRUE(h->tap(hn::kStatusButton));
    h->advance(100);
    EXPECT_EQ(scene(), "menu");
    // The busy flag has to be released when the change is refused; left set, it would block the
    // second tap below.
    EXPECT_FALSE(menu()->menuBusy);
    scenes.registerScene("gameStore", [] { return std::make_unique<engine::Scene>(); });
    ASSERT_TRUE(h->tap(hn::kStatusButton));
    h->advance(700);
    EXPECT_EQ(scene(), "gameStore");
    engine::composer::gotoScene("menu");
    h->frames(2);
    // The account is still local, so the state behind Account Setup holds as well. The missing
    // network comes first in the order and decides the label.
    globals().internetAvailable = 0;
    globals().checkConnect = true;
    reenterMenu();
    EXPECT_EQ(statusLabel(), "Reconnect");
    EXPECT_TRUE(h->showsText("Network Connection Required\n    to Connect to Servers"));
    ASSERT_TRUE(h->tap(hn::kStatusButton));  // grey: answers no tap
    // Waits longer than the 1200 ms after which the reconnect test finds itself in the refresh
    // scene, so a tap that was wrongly answered would show.
    h->advance(1500);
    EXPECT_EQ(scene(), "menu");
}

TEST_F(MenuHub, AnOnlineAccountIsConnectedOrDisconnected) {
    signInOnline("ann@example.com", "Ann");
    EXPECT_EQ(statusLabel(), "Connected");
    EXPECT_TRUE(h->showsText("You are connected to the\n  Quorvex Racing Servers"));
    // The account remains an online one and only its play is local, which is why the button offers
    // Reconnect and not Account Setup.
    globals().localPlay = true;
    globals().checkConnect = true;
    reenterMenu();
    EXPECT_EQ(statusLabel(), "Reconnect");
    EXPECT_TRUE(h->showsText("You are disconnected from\nthe Quorvex Racing Servers"));
}

// ---- Log-out ----

TEST_F(MenuHub, AnOnlineLogOutEndsTheSessionAndLeavesNoTokenBehind) {
    Remote me = signInOnline("ann@example.com", "Ann");
    seenProfile();
    // Copied now because the log-out empties it; the saved rows are compared with this copy
    // further down.
    const std::string token = nubix.sessionToken();
    ASSERT_FALSE(token.empty());
    // An amount unlike the 500 that the reset leaves, so the saved row shows whether it was
    // written before or after the reset.
    globals().CURRENCY = 4321;
    ASSERT_TRUE(h->tap(hn::kLogoutButton));
    // The reminder of email and password is for local accounts; an online one goes straight to the
    // question.
    EXPECT_FALSE(h->find(n::kInfoPopup));
    ASSERT_TRUE(h->tap(hn::kLogoutYes));
    h->advance(1000);
    EXPECT_TRUE(h->showsText("Logging Out"));
    EXPECT_EQ(scene(), "menu");
    // The log-out waits for the backend's answer as well as for game time, so no fixed number of
    // milliseconds would do here.
    EXPECT_TRUE(pump([&] { return scene() == "login"; }));
    auto& g = globals();
    EXPECT_EQ(g.name, "Guest");
    EXPECT_EQ(g.CURRENCY, 500);
    EXPECT_EQ(g.CAR_SELECTION, 2);
    EXPECT_EQ(g.email, "0");
    EXPECT_FALSE(g.sessionToken);
    EXPECT_TRUE(nubix.sessionToken().empty());
    EXPECT_EQ(g.collectTable.winRecord, defaultCollectTable().winRecord);
    ASSERT_TRUE(g.collectTable.playerTable);
    EXPECT_FALSE(g.collectTable.playerTable->empty());
    EXPECT_FALSE(shell::shellState().progressLoaded);
    // The account was saved before the reset, with automatic sign-in off and no token.
    EXPECT_EQ(row("ann@example.com", 3), "0");
    // The device's own row is checked beside the account's. In both, column 3 is the automatic
    // sign-in and column 2 the token, while column 5 holds the progress as JSON text.
    EXPECT_EQ(row(std::string(kDeviceEmail), 3), "0");
    EXPECT_NE(row("ann@example.com", 2), token);
    EXPECT_NE(row(std::string(kDeviceEmail), 2), token);
    EXPECT_NE(row("ann@example.com", 5)->find("\"CURRENCY\":4321"), std::string::npos);
    // The old session is gone on the backend.
    auto again = call([&](auto cb) { me.client->getMe(cb); });
    // This client shares its token with the game, since signInOnline() stores the one it was
    // given. Ending the game's session therefore ends this one too.
    EXPECT_TRUE(again.failed());
}

TEST_F(MenuHub, ALocalAccountIsToldHowToSignInAgainAndCancelKeepsItSignedIn) {
    enterMenuLocal();
    seenProfile();
    globals().password = "Zq81kd02";
    globals().generatedPassword = true;
    ASSERT_TRUE(h->tap(hn::kLogoutButton));
    EXPECT_TRUE(h->showsText(
        "This is a temporary account\n\nTo Log Back In to this account, you will need:\n\nemail  -  "
        "ann@example.com\npassword  -  Zq81kd02\n\nYou might want to screenshot this."));
    // The reminder lies over the log-out question and has to be closed before Cancel or Yes can be
    // reached.
    ASSERT_TRUE(h->tap(n::kGotIt));
    EXPECT_TRUE(h->find(hn::kLogoutPopup));
    ASSERT_TRUE(h->tap(hn::kLogoutCancel));
    EXPECT_FALSE(h->find(hn::kLogoutPopup));
    // The cover must go along with the pop-up, or it would stay over the menu's buttons.
    EXPECT_FALSE(h->find(hn::kLogoutCover));
    EXPECT_EQ(globals().email, "ann@example.com");
    EXPECT_FALSE(menu()->menuBusy);
    // A password the player chose is never shown.
    globals().generatedPassword = false;
    ASSERT_TRUE(h->tap(hn::kLogoutButton));
    EXPECT_TRUE(h->showsText(
        "This is a temporary account\n\nTo Log Back In to this account, you will need:\n\nemail  -  "
        "ann@example.com\npassword  -  the password you chose\n\nYou might want to screenshot this."));
    ASSERT_TRUE(h->tap(n::kGotIt));
    ASSERT_TRUE(h->tap(hn::kLogoutYes));
    // The change comes between 1900 and 2600 ms after Yes. No request may be pending at this
    // point, because a local account has no session to end.
    h->advance(1900);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(nubix.pendingCount(), 0u);
    h->advance(700);
    EXPECT_EQ(scene(), "login");
    EXPECT_FALSE(globals().localPlay);
}

TEST_F(MenuHub, AnOnlineAccountInLocalPlayLogsOutWithoutARequest) {
    Remote me = signInOnline("ann@example.com", "Ann");
    seenProfile();
    // Set after a real sign-in, so the device still holds a valid token while it plays locally.
    globals().localPlay = true;
    globals().checkConnect = true;
    reenterMenu();
    ASSERT_TRUE(h->tap(hn::kLogoutButton));
    ASSERT_TRUE(h->tap(hn::kLogoutYes));
    h->advance(2100);
    EXPECT_TRUE(pump([&] { return scene() == "login"; }));
    EXPECT_FALSE(globals().localPlay);
    // The token is dropped on the device alone; the session on the backend lives on, as the last
    // check shows.
    EXPECT_TRUE(nubix.sessionToken().empty());
    // No log-out was sent: the session the device held still answers.
    auto still = call([&](auto cb) { me.client->getMe(cb); });
    EXPECT_FALSE(still.failed()) << still.error.value_or("");
}

// ---- First run ----

TEST_F(MenuHub, TheFirstVisitChoosesACarAndTakesTheTutorial) {
    StoredAccount fresh;
    // This flag alone decides that the entry opens with the choice of a car; the fixture's other
    // accounts have it set.
    fresh.carChosen = false;
    storeAccount(fresh);
    startGame();
    ASSERT_TRUE(pump([&] { return scene() == "menu"; }));
    settle(600);
    EXPECT_TRUE(h->showsText("Choose your starter car."));
    ASSERT_TRUE(h->tap(hn::kPickMcQuor));
    EXPECT_EQ(globals().CAR_SELECTION, 4);
    EXPECT_EQ(textOf(hn::kCarChosenTitle), "McQuor Chosen!");
    ASSERT_TRUE(h->tap(hn::kFirstRunOkay));
    EXPECT_TRUE(h->showsText("Would you like to play the tutorial."));
    ASSERT_TRUE(h->tap(hn::kTutorialYes));
    // The choice is saved as soon as the offer is answered, before the race loads, so leaving
    // during the tutorial does not lose it.
    EXPECT_NE(row(fresh.email, 5)->find("\"carChosen\":true"), std::string::npos);
    EXPECT_FALSE(shell::musicState().menuSound);
    EXPECT_TRUE(globals().stopMenuMusic);
    // The race starts late on purpose: after 900 ms the menu is still there, and by 3400 ms the
    // game has taken over.
    h->advance(900);
    EXPECT_EQ(scene(), "menu");
    h->advance(2500);
    EXPECT_EQ(scene(), "game");
    EXPECT_TRUE(globals().tutorialOn);
    // The tutorial is level 1 as a solo race in the Normal style, and these values must be in
    // place when the game scene loads.
    EXPECT_EQ(globals().currentLevel, 1);
    EXPECT_EQ(globals().challengeData.raceStyle, "Normal");
    EXPECT_TRUE(globals().soloLevel);
}

TEST_F(MenuHub, NoLeadsToTheGarageAndAChoiceLeftOpenComesBack) {
    StoredAccount fresh;
    fresh.carChosen = false;
    storeAccount(fresh);
    startGame();
    ASSERT_TRUE(pump([&] { return scene() == "menu"; }));
    settle(600);
    ASSERT_TRUE(h->tap(hn::kPickDaradiv));
    EXPECT_EQ(textOf(hn::kCarChosenTitle), "Daradiv Chosen!");
    // Left before the offer was answered: the choice comes again.
    reenterMenu();
    EXPECT_TRUE(h->showsText("Choose your starter car."));
    ASSERT_TRUE(h->tap(hn::kPickDaradiv));
    ASSERT_TRUE(h->tap(hn::kFirstRunOkay));
    ASSERT_TRUE(h->tap(hn::kTutorialNo));
    // The choice becomes final with the answer to the offer, Yes or No. Picking a car alone does
    // not set the flag, which is why the dialog came back above.
    EXPECT_TRUE(globals().collectTable.carChosen.value_or(false));
    EXPECT_TRUE(
        h->showsText("Okay, but before you start racing, let's go spend some of that Rezur upgrading your "
                     "car in Garage."));
    EXPECT_FALSE(h->find(hn::kTutorialYes));
    stub("garage");
    // The same button name serves each step of the first run, so what this tap does depends on the
    // step being shown: here it leads to the garage.
    ASSERT_TRUE(h->tap(hn::kFirstRunOkay));
    h->advance(700);
    EXPECT_EQ(scene(), "garage");
    engine::composer::gotoScene("menu");
    h->frames(2);
    settle(100);
    EXPECT_FALSE(h->showsText("Choose your starter car."));
}

TEST_F(MenuHub, TutorialCompleteShowsOnceAndLeadsToTheGarage) {
    enterMenuLocal();
    stub("garage");
    // The tutorial's finish sets the flag as it leaves the race for the menu (a race's load clears it).
    engine::composer::gotoScene("game");
    h->frames(2);
    globals().cameFromTutorial = true;
    engine::composer::gotoScene("menu");
    h->frames(2);
    settle(100);
    EXPECT_TRUE(h->showsText("Tutorial Complete"));
    // Cleared when the message is shown and not when it is closed, so the later entry finds
    // nothing to announce.
    EXPECT_FALSE(globals().cameFromTutorial);
    ASSERT_TRUE(h->tap(hn::kFirstRunOkay));
    h->advance(700);
    EXPECT_EQ(scene(), "garage");
    engine::composer::gotoScene("menu");
    h->frames(2);
    settle(100);
    EXPECT_FALSE(h->showsText("Tutorial Complete"));
}

// ---- Reconnect ----

TEST_F(MenuHub, ReconnectSignsInOnlineBehindTheOverlayAndPushesTheOfflineProgress) {
    Remote me = signInOnline("ann@example.com", "Ann");
    seenProfile();
    globals().localPlay = true;
    globals().checkConnect = true;
    reenterMenu();
    ASSERT_EQ(statusLabel(), "Reconnect");
    // Earned while playing locally; the backend must hold this very amount at the end.
    globals().CURRENCY = 7777;
    // Set again only by a fresh load of the menu module.
    shell::shellState().progressLoaded = false;
    ASSERT_TRUE(h->tap(hn::kStatusButton));
    // Set by the tap itself, before the scene changes, so the coming sign-in knows that there is
    // offline progress to push.
    EXPECT_EQ(globals().playedOffline, 1);
    h->advance(1200);
    EXPECT_EQ(scene(), "refresh");
    // The overlay stays until the sign-in's own change to the menu.
    bool coveredThroughout = true;
    // pump() calls this before each frame, so the overlay is checked all the way through the
    // refresh scene. One frame without it is enough to clear the flag for good.
    ASSERT_TRUE(pump([&] {
        if (scene() == "refresh" && !h->isShown(shell::kOverlayPictureName)) coveredThroughout = false;
        return scene() == "menu";
    }));
    EXPECT_TRUE(coveredThroughout);
    settle(600);
    EXPECT_TRUE(shell::shellState().progressLoaded);
    EXPECT_EQ(statusLabel(), "Connected");
    EXPECT_FALSE(globals().localPlay);
    // Asks the backend and not the game's own globals. A missing field reads as 0 and fails the
    // comparison.
    auto mine = call([&](auto cb) { me.client->getMe(cb); });
    EXPECT_EQ(mine.result.value("currency", 0), 7777);
}

TEST_F(MenuHub, AReconnectThatIsRefusedEndsOnTheSignIn) {
    // The client returned here holds the same token as the game, so logging it out below also ends
    // the game's session.
    Remote me = signInOnline("ann@example.com", "Ann");
    seenProfile();
    globals().localPlay = true;
    globals().checkConnect = true;
    reenterMenu();
    // The session ends elsewhere and the typed password is not known: the sign-in is refused.
    call([&](auto cb) { me.client->logoutUser(cb); });
    globals().password = "wrong-password";
    ASSERT_TRUE(h->tap(hn::kStatusButton));
    ASSERT_TRUE(pump([&] { return alertsTitled("Error Logging In") > 0; }));
    ASSERT_TRUE(answer("Error Logging In", 1));
    EXPECT_TRUE(pump([&] { return scene() == "login"; }));
}

// ---- Screens ----

struct Rgb8 {
    int r, g, b;
    // The channels must lie within 12 of their neighbour and red above 90: (200, 195, 190) is
    // grey, a gold of (220, 170, 60) is not. White passes too.
    bool grey() const { return std::abs(r - g) < 12 && std::abs(g - b) < 12 && r > 90; }
    // Judges the brightest channel, so a strong colour is not dark. A grey of 95 counts as both
    // grey and dark.
    bool dark() const { return std::max({r, g, b}) < 100; }
};

TEST_F(MenuHub, ThePanelClosedAndOpenAResultAndTheCarChoiceRender) {
    StoredAccount fresh;
    fresh.carChosen = false;
    storeAccount(fresh);
    startGame();
    ASSERT_TRUE(pump([&] { return scene() == "menu"; }));
    settle(600);
    testsupport::TempDir out{"quorvex-hub-shots"};
    auto shot = [&](const std::string& name) {
        // Two frames let the latest changes reach the picture before it is taken.
        h->frames(2);
        const auto file = (out / (name + ".png")).string();
        EXPECT_TRUE(h->screenshot(file));
        return engine::loadImagePixels(file);
    };
    // Fractions of the content area (the picture is the content area at twice its size).
    auto at = [](const engine::PixelImage& img, double fx, double fy) {
        // The fractions have to stay below 1, because 1.0 would give an index one past the last
        // column or row.
        const int x = static_cast<int>(fx * img.width), y = static_cast<int>(fy * img.height);
        // Pixels lie row by row with four bytes each: at width 400, the pixel x = 200, y = 10
        // starts at (10 * 400 + 200) * 4 = 16800.
        const auto* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
        return Rgb8{p[0], p[1], p[2]};
    };
    auto choice = shot("car-choice");
    // An empty picture must end the test here, before any pixel is read from it.
    ASSERT_GT(choice.width, 0);
    EXPECT_TRUE(at(choice, 0.5, 0.35).grey());   // the box
    EXPECT_TRUE(at(choice, 0.05, 0.55).dark());  // under the cover
    ASSERT_TRUE(h->tap(hn::kPickDaradiv));
    ASSERT_TRUE(h->tap(hn::kFirstRunOkay));
    ASSERT_TRUE(h->tap(hn::kTutorialNo));
    // Keeps the introduction from covering the panel in the picture of it opened.
    globals().collectTable.firstTimeProfileMenu = true;
    reenterMenu();
    auto closed = shot("menu");
    EXPECT_TRUE(at(closed, 0.45, 0.035).grey());  // the strip's band at the top
    EXPECT_FALSE(at(closed, 0.45, 0.33).grey());  // nothing of the panel lower down
    const Rgb8 coin = at(closed, 0.4, 0.96);
    EXPECT_GT(coin.r, 150);
    EXPECT_LT(coin.b, 120);  // the gold coin
    tapStrip();
    h->advance(400);
    auto open = shot("profile");
    // The strip seen at 0.035 while closed has moved by the panel's 0.3 of the height, to 0.335.
    EXPECT_TRUE(at(open, 0.45, 0.335).grey());  // the strip, slid down
    EXPECT_TRUE(h->isShown(hn::kLogoutButton));
    // Opens a challenge result directly, so that the box can be drawn without a race or a
    // challenge behind it.
    menu()->hub().openFromCommandLine("result");
    auto result = shot("result");
    EXPECT_TRUE(at(result, 0.5, 0.36).grey());
    EXPECT_TRUE(at(result, 0.05, 0.55).dark());
    EXPECT_TRUE(h->showsText("Challenge Results"));
}

}  // namespace
}  // namespace qv::menutest
