// Start-up's three exits with their timelines, and the storage gate.
#include "app/shell/startup.hpp"

#include "accounts/accounts.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/permissions.hpp"
#include "engine/testing/ui_driver.hpp"
#include "tests/app_shell/shell_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::shelltest {
namespace {

namespace ui = engine::testing::ui;

// Besides the right file on the music channel it asks for endless looping, which is a loop count
// of -1.
bool menuMusicPlays() {
    auto info = engine::audio::channelInfo(shell::kMusicChannel);
    return info.active && info.path.find("menuSound.ogg") != std::string::npos && info.loops == -1;
}

using ShellStartup = ShellTest;

// The device file appears between 330 and 360 ms, and the login scene between 830 and 870. The
// checks on both sides of each step catch one that comes too early as well as one that comes too
// late.
TEST_F(ShellStartup, FirstRunCreatesTheDeviceFileAndShowsLoginAtTheDeviceRead) {
    startGame();
    advanceTo(330);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/0-levelTimes.db3"));
    advanceTo(360);
    EXPECT_TRUE(std::filesystem::exists(documents() + "/0-levelTimes.db3"));
    advanceTo(830);
    EXPECT_EQ(scene(), "");
    advanceTo(870);
    EXPECT_EQ(scene(), "login");
    EXPECT_TRUE(menuMusicPlays());
    EXPECT_EQ(h->find(shell::kBackgroundBlur2Name), nullptr) << "no registration overlay on this exit";
    // "0" is the e-mail while no account is known, hence the name of the device file.
    EXPECT_EQ(globals().email, "0");
}

// Ann exists on the backend but has no files on the device, so start-up ends at the login scene as
// on a first run.
TEST_F(ShellStartup, SignInFromTheLoginSceneReachesMenu) {
    startBackend();
    StoredAccount ann{.online = true};
    registerOnBackend(ann);
    startGame();
    ASSERT_TRUE(waitForBackend());
    advanceTo(1400);
    ASSERT_EQ(scene(), "login");
    // Typed in mixed case on purpose, while the account was registered in lower case.
    ASSERT_TRUE(ui::typeInto(*h, accounts::kEmailField, "Ann@Example.com"));
    ASSERT_TRUE(ui::typeInto(*h, accounts::kPasswordField, ann.password));
    ui::dismissKeyboard(*h);
    ASSERT_TRUE(h->tap(accounts::kSignInButton));
    EXPECT_EQ(globals().email, "ann@example.com") << "typed e-mails are kept in lower case";
    // An alert ends the wait too, so a refused sign-in fails quickly and its text is printed by
    // the check on the scene.
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return scene() != "login" || !engine::native::openAlerts().empty();
    }));
    // Gives the change of scene time to finish.
    h->advance(600);
    EXPECT_EQ(scene(), "menu") << (engine::native::openAlerts().empty()
                                       ? ""
                                       : engine::native::openAlerts()[0].message);
}

// The account is stored in full; autoFBLogin = 0 alone sends start-up to the login scene.
TEST_F(ShellStartup, StoredAccountWithoutAutomaticSignInGoesToLoginWithoutOverlay) {
    storeAccount({.autoFBLogin = 0});
    startGame();
    advanceTo(870);
    EXPECT_EQ(scene(), "login");
    EXPECT_EQ(h->find(shell::kBackgroundBlur2Name), nullptr);
}

// From the decision at about 850 ms, three steps of 300 ms follow: 1150, 1450 and 1750. So no
// scene is current at 1730 and the menu is at 1770.
TEST_F(ShellStartup, LocalAccountStartsOfflineIntoMenuWithItsProgress) {
    storeAccount({.online = false});
    startGame();
    advanceTo(870);
    EXPECT_EQ(scene(), "");
    EXPECT_TRUE(h->isShown(shell::kBackgroundBlur2Name)) << "the registration overlay opens at the decision";
    advanceTo(1730);
    EXPECT_EQ(scene(), "") << "account file, dbPullAll and the change are 300 ms apart";
    advanceTo(1770);
    EXPECT_EQ(scene(), "menu");
    const Globals& g = globals();
    EXPECT_TRUE(g.localPlay);
    EXPECT_TRUE(g.localPlayHard);
    EXPECT_EQ(g.playedOffline, 1);
    // 1234 and 7 are the stored account's values, so they show that its file was really read.
    EXPECT_EQ(g.CURRENCY, 1234);
    EXPECT_EQ(g.rank, 7);
    EXPECT_EQ(row("0", 4), "1") << "the device file records the offline play";
    EXPECT_TRUE(menuMusicPlays());
    h->advance(700);
    EXPECT_EQ(h->find(shell::kBackgroundBlur2Name), nullptr) << "the menu's show closes the overlay";
}

// Wraps the shell's sign-in step to record when it is taken and with which e-mail, then lets the
// real sign-in carry on into the menu.
TEST_F(ShellStartup, OnlineAccountWithBackendUpSignsInOnline300MsAfterTheDecision) {
    startBackend();
    StoredAccount ann{.online = true};
    ann.sessionToken = registerOnBackend(ann);
    storeAccount(ann);
    startGame();
    std::optional<double> calledAt;
    std::string emailSeen;
    // Notes when the sign-in step is taken, then takes the real one.
    auto signIn = shell::shellState().nubixLogin;
    // Start-up has to have set the step by now; replacing it before startGame() would leave
    // nothing to pass on to.
    ASSERT_TRUE(signIn);
    // The original is captured by copy, since this assignment overwrites the place it came from.
    shell::shellState().nubixLogin = [&, signIn] {
        calledAt = h->now() - t0;
        emailSeen = globals().email;
        signIn();
    };
    ASSERT_TRUE(waitForBackend());
    // The connection test has been answered before virtual time reaches the decision, so the
    // online branch is taken.
    ASSERT_EQ(globals().internetAvailable, 1);
    advanceTo(1130);
    EXPECT_FALSE(calledAt);
    advanceTo(1170);
    ASSERT_TRUE(calledAt);
    // 850 + 300 ms, give or take about one frame at 60 frames a second.
    EXPECT_NEAR(*calledAt, 1150, 17);
    EXPECT_EQ(emailSeen, ann.email);
    EXPECT_TRUE(menuMusicPlays());
    // Ending at "login" too makes a failed sign-in show at once instead of using up the wait.
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return scene() == "menu" || scene() == "login";
    })) << scene()
        << " " << (engine::native::openAlerts().empty() ? "" : engine::native::openAlerts()[0].message);
    EXPECT_EQ(scene(), "menu");
    EXPECT_FALSE(globals().localPlay);
    EXPECT_EQ(globals().email, ann.email);
}

// The same start without the wrapper, so that the shell's own step is the one called. It also
// checks that neither offline flag is raised.
TEST_F(ShellStartup, OnlineAccountSignsInThroughNubixLoginIntoMenu) {
    startBackend();
    StoredAccount ann{.online = true};
    ann.sessionToken = registerOnBackend(ann);
    storeAccount(ann);
    startGame();
    ASSERT_TRUE(waitForBackend());
    advanceTo(1200);
    ASSERT_TRUE(waitReal([&] {
        h->frames(1);
        return scene() == "menu" || scene() == "login";
    })) << scene()
        << " " << (engine::native::openAlerts().empty() ? "" : engine::native::openAlerts()[0].message);
    EXPECT_EQ(scene(), "menu") << h->dump();
    EXPECT_FALSE(globals().localPlay);
    EXPECT_FALSE(globals().localPlayHard);
    EXPECT_EQ(globals().email, ann.email);
}

// An online account whose connection test fails must take the local account's route and its
// timing, with the menu at 1770 ms.
TEST_F(ShellStartup, OnlineAccountWithBackendDownStartsOffline) {
    storeAccount({.online = true});
    startGame();
    bool online = false;
    // Replaced by a mere note: nothing may call it when the backend can't be reached.
    shell::shellState().nubixLogin = [&] { online = true; };
    ASSERT_TRUE(waitForBackend());
    h->frames(1);
    EXPECT_TRUE(ui::hasAlert(*h, "Network Connection"));
    advanceTo(1770);
    EXPECT_FALSE(online);
    EXPECT_EQ(scene(), "menu");
    EXPECT_TRUE(globals().localPlay);
    EXPECT_TRUE(globals().localPlayHard);
    EXPECT_EQ(globals().playedOffline, 1);
}

// With no permission and no way to ask for it, start-up polls a limited number of times, then
// stalls without touching storage until the app is resumed.
TEST_F(ShellStartup, StorageRefusedAndNotRequestableWaitsBoundedThenGoesOnAtResume) {
    auto& policy = engine::native::permissionPolicy();
    policy.granted.clear();
    policy.canRequest = false;
    startGame();
    h->frames(1);
    EXPECT_TRUE(ui::hasAlert(*h, "Quorvex Racing"));
    // The first poll's delay plus the full number of poll intervals, and 200 ms to spare.
    advanceTo(shell::kFirstStoragePollMs + shell::kStoragePollMs * shell::kStoragePollLimit + 200);
    EXPECT_TRUE(shell::shellState().storageStalled) << "the poll gave up";
    EXPECT_FALSE(std::filesystem::exists(documents() + "/0-levelTimes.db3"));
    // One alert from start-up and one from giving up.
    EXPECT_EQ(alertsTitled("Quorvex Racing"), 2) << "the give-up says why";
    // Well after the last poll, still nothing may move on by itself.
    h->advance(5000);
    EXPECT_EQ(scene(), "");

    h->system(engine::SystemEventType::ApplicationSuspend);
    // Granted while suspended, as when the player changes the system settings, so the resume is
    // what has to notice it.
    policy.granted = {"Storage"};
    h->system(engine::SystemEventType::ApplicationResume);
    // The device file comes almost at once after the resume, and the login scene some 500 ms
    // later, the same gap as on a first run.
    h->advance(30);
    EXPECT_TRUE(std::filesystem::exists(documents() + "/0-levelTimes.db3"));
    h->advance(550);
    EXPECT_EQ(scene(), "login");
}

// Agreeing to the request isn't enough: the policy refuses it, so storageReady stays false and no
// file is made, even 2000 ms later.
TEST_F(ShellStartup, PermissionRefusedInTheRequestDoesNotLetStartUpUseStorage) {
    auto& policy = engine::native::permissionPolicy();
    policy.granted.clear();
    policy.grantOnRequest = false;
    startGame();
    h->frames(1);
    ASSERT_TRUE(answer("Quorvex Racing", 1));
    h->advance(200);
    EXPECT_TRUE(hasMessage("Required permissions not granted... give user chance to accept again."));
    EXPECT_FALSE(shell::shellState().storageReady);
    h->advance(2000);
    EXPECT_FALSE(std::filesystem::exists(documents() + "/0-levelTimes.db3"));
}

// Only the granted list is emptied here; the rest of the policy keeps its defaults, under which
// the request succeeds and start-up reaches the login scene.
TEST_F(ShellStartup, PermissionGrantedInTheRequestGoesOn) {
    auto& policy = engine::native::permissionPolicy();
    policy.granted.clear();
    startGame();
    h->frames(1);
    ASSERT_EQ(alertsTitled("Quorvex Racing"), 1);
    EXPECT_TRUE(
        hasMessage("Thanks for Playing Quorvex Racing!\n\n\nVisit " + settings.productWebAddress +
                   " for more info.\n\n\n\n\nQuorvex Racing will only use the Storage Permission for saving "
                   "and recalling game progress."));
    ASSERT_TRUE(answer("Quorvex Racing", 1));
    h->advance(1500);
    EXPECT_TRUE(shell::shellState().storageReady);
    EXPECT_EQ(scene(), "login");
}

// Needs a harness but no started game, since both functions can be called directly.
TEST(ShellStorage, PermissionListLookups) {
    EXPECT_TRUE(shell::isValueInTable({"Camera", "Storage"}, "Storage"));
    EXPECT_FALSE(shell::isValueInTable({}, "Storage"));
    engine::testing::Harness h;
    auto& policy = engine::native::permissionPolicy();
    policy.reportsGrantedList = false;
    policy.granted.clear();
    EXPECT_TRUE(shell::hasStoragePermission()) << "no list reported counts as granted";
    // The same empty list now counts as a refusal, because the device does report one.
    policy.reportsGrantedList = true;
    EXPECT_FALSE(shell::hasStoragePermission());
}

}  // namespace
}  // namespace qv::shelltest
