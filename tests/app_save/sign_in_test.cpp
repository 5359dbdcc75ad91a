// The online sign-in against the real backend on loopback: the load, the offline merge, refusals and
// failures.
#include "app/save/sign_in.hpp"

#include "engine/store/database.hpp"
#include "sync_fixture.hpp"
#include "tests/support/log_capture.hpp"
#include "tests/support/stored_object.hpp"

namespace qv::testing {
namespace {

class SignInTest : public SyncTest {
  protected:
    SignInTest() {
        social = std::make_unique<SocialSync>(*g, *store, client, *sync);
        SignInHooks hooks;
        hooks.alert = [this](const SaveAlert& a) {
            alerts.push_back(a);
            if (a.toLogin) scene = "login";
        };
        hooks.goToLogin = [this] { scene = "login"; };
        hooks.goToMenu = [this] { scene = "menu"; };
        hooks.registrationOverlay = [this](int on) { overlay.push_back(on); };
        // Timers fire on the next turn of the wait loop; the order of the steps is what is tested.
        hooks.after = [this](double, std::function<void()> fn) { timers.push_back(std::move(fn)); };
        hooks.systemMs = [] { return 1234.0; };
        hooks.osTime = [] { return 1.7e9; };
        sign = std::make_unique<SignIn>(*g, settings, *store, client, *sync, *social, hooks);
    }
    ~SignInTest() override {
        sign.reset();
        social.reset();
    }

    // Runs the sign-in until it lands on a scene and everything it started has answered.
    void run() {
        scene.clear();
        sign->nubixLogin();
        auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < giveUp) {
            engine::MainQueue::instance().drain();
            auto due = std::move(timers);
            timers.clear();
            for (auto& t : due) t();
            if (!scene.empty() && timers.empty() && client.pendingCount() == 0 && !sync->pushing()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the sign-in did not settle";
    }

    // An account on the backend with progress and statistics of its own; the device knows nothing yet.
    void accountOnBackend() {
        Json fields = {
            {"email", "ann@example.com"},
            {"password", "secret pw"},
            {"name", "Ann"},
            {"currency", 3000},
            {"carSelection", 3},
            {"rank", 5},
            {"collectibles", "{\"extremeLevel\":2,\"playerTable\":[{\"e\":\"stale@example.com\"}]}"},
            {"car3Table", "{\"WHEEL\":9}"},
            {"FriendsList", "[]"},
            {"authData", Json::object()}};
        ASSERT_FALSE(wait([&](auto cb) { client.registerUser(fields, cb); }).failed());
        auto in = wait([&](auto cb) { client.loginUser("ann@example.com", "secret pw", cb); });
        userId = in.result.value("objectId", "");
        Json records = Json::array();
        for (int i = 0; i < 18; ++i)
            records.push_back(
                {{"a", 40 + i}, {"b", 999.222}, {"c", 999.333}, {"d", 999.444}, {"e", 999.555}});
        auto data = wait([&](auto cb) {
            client.createObject("userData",
                                {{"records", records},
                                 {"winLossRecord", "[1,2,3,4,5,6,7]"},
                                 {"messages", "[]"},
                                 {"newWins", 2},
                                 {"newLosses", 1},
                                 {"rank", 5}},
                                cb);
        });
        userDataId = data.result.value("objectId", "");
        ASSERT_FALSE(wait([&](auto cb) { client.updateUser({{"userDataObjId", userDataId}}, cb); }).failed());
        client.clearSessionToken();
        ASSERT_TRUE(store->createDatabase());  // the device file
        g->internetAvailable = 1;
    }

    std::unique_ptr<SocialSync> social;
    std::unique_ptr<SignIn> sign;
    std::vector<std::function<void()>> timers;
    std::vector<int> overlay;
    std::string scene;
    std::string userId, userDataId;
};

TEST_F(SignInTest, OnlineSignInFillsTheTableFromTheBackend) {
    accountOnBackend();
    g->email = "ann@example.com";
    g->password = "secret pw";
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"bo@example.com", std::nullopt, "Bo", "false", Json::object()}};
    run();
    EXPECT_EQ(scene, "menu");
    EXPECT_TRUE(alerts.empty()) << alerts[0].title << alerts[0].text;
    EXPECT_EQ(g->userId, userId);
    EXPECT_EQ(g->userDataObjId, userDataId);
    EXPECT_EQ(g->CURRENCY, 3000);
    EXPECT_EQ(g->CAR_SELECTION, 3);
    EXPECT_EQ(g->collectTable.extremeLevel, 2);
    EXPECT_EQ(g->collectTable.onlineAccount, true);
    EXPECT_EQ(g->car3Table.WHEEL, 9);
    EXPECT_EQ(g->newWins, 2);
    EXPECT_EQ(g->winLossRecord, (WinLossRecord{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_DOUBLE_EQ(*g->records[3].a, 43);
    EXPECT_EQ(g->messages, Json::array());
    EXPECT_EQ(g->autoFBLogin, 1);
    EXPECT_EQ(g->pushplayerId, "00000000");
    EXPECT_EQ(g->systemStartTime, 1234.0);
    // The device list is the device's: Bo stays, the stale copy from the backend is not taken, and this
    // account's entry holds a verifier.
    const auto& players = *g->collectTable.playerTable;
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].e, "bo@example.com");
    EXPECT_EQ(players[1].e, "ann@example.com");
    EXPECT_EQ(players[1].u, "true");
    ASSERT_TRUE(players[1].p);
    EXPECT_TRUE(verifyPassword(*players[1].p, "secret pw"));
    // Both files hold the account; row 2 the session, never the password.
    EXPECT_EQ(row("0", 1), "ann@example.com");
    EXPECT_EQ(row("ann@example.com", 2), g->sessionToken);
    EXPECT_EQ(Json::parse(*row("ann@example.com", 5))["CURRENCY"], 3000);
    EXPECT_EQ(me()["pushplayerId"], "00000000");
}

// A `messages` text nested 200,000 deep, as an opponent could once write it into the player's userData
// (the backend now refuses such a write, so the damaged record is put straight into its database).
TEST_F(SignInTest, DeepMessagesFromAnOpponentNeitherCrashNorStopTheSignIn) {
    accountOnBackend();
    testsupport::rewriteStoredObject(dir / "backend" / "backend.db3", userDataId, [](Json& data) {
        data["messages"] = std::string(200000, '[') + std::string(200000, ']');
    });
    testsupport::LogCapture log;
    g->email = "ann@example.com";
    g->password = "secret pw";
    run();
    EXPECT_EQ(scene, "menu");
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(g->messages, Json::array());
    EXPECT_EQ(log.count("JSON refused (userData messages): nested deeper than"), 1);
    // The rest of the user data still loads.
    EXPECT_EQ(g->newWins, 2);
    EXPECT_EQ(g->newLosses, 1);
    EXPECT_DOUBLE_EQ(*g->records[3].a, 43);
    EXPECT_EQ(g->CURRENCY, 3000);
}

TEST_F(SignInTest, OfflineProgressIsMergedBeforeTheReadBack) {
    accountOnBackend();
    g->email = "ann@example.com";
    g->password = "secret pw";
    g->CURRENCY = 7777;  // progress played offline, in the account file
    g->collectTable.extremeLevel = 6;
    ASSERT_TRUE(store->createDatabase());
    g->CURRENCY = 500;
    g->collectTable.extremeLevel = 0;
    g->playedOffline = 1;
    run();
    EXPECT_EQ(scene, "menu");
    EXPECT_EQ(g->playedOffline, 0);
    EXPECT_EQ(g->CURRENCY, 7777);
    EXPECT_EQ(g->collectTable.extremeLevel, 6);
    client.setSessionToken(*g->sessionToken);
    EXPECT_EQ(me()["currency"], 7777);
}

TEST_F(SignInTest, SessionResumesWithoutThePassword) {
    accountOnBackend();
    g->email = "ann@example.com";
    g->password = "secret pw";
    run();
    ASSERT_EQ(scene, "menu");
    std::string token = *g->sessionToken;

    restart();  // as at the next start: the device file holds the session
    sync = std::make_unique<ProgressSync>(*g, settings, *store, client);
    social = std::make_unique<SocialSync>(*g, *store, client, *sync);
    sign = std::make_unique<SignIn>(*g, settings, *store, client, *sync, *social, sign->hooks());
    client.clearSessionToken();
    ASSERT_TRUE(store->dbPullSpecial());
    EXPECT_EQ(g->sessionToken, token);
    EXPECT_EQ(g->password, "0");
    g->internetAvailable = 1;
    run();
    EXPECT_EQ(scene, "menu");
    EXPECT_EQ(g->CURRENCY, 3000);

    g->sessionToken = "expired-token";
    alerts.clear();
    run();
    EXPECT_EQ(scene, "login");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Logging In");
    EXPECT_EQ(g->autoFBLogin, 0);
}

TEST_F(SignInTest, FailuresLeadToLoginWithTheirAlerts) {
    accountOnBackend();
    g->email = "ann@example.com";
    g->password = "wrong";
    run();
    EXPECT_EQ(scene, "login");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Logging In");
    EXPECT_FALSE(alerts[0].text.empty());  // the backend's own words
    EXPECT_EQ(g->autoFBLogin, 0);
    EXPECT_EQ(overlay, (std::vector<int>{0}));

    alerts.clear();
    settings.blockedUserId = userId;  // this account is the refused one
    g->password = "secret pw";
    run();
    EXPECT_EQ(scene, "login");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Getting User");
    EXPECT_EQ(alerts[0].text, "Sorry, there was an error getting your data our server, please login again.");
    EXPECT_TRUE(alerts[0].registrationOverlay);

    alerts.clear();
    g->email = "0";
    run();
    EXPECT_EQ(scene, "login");
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(g->autoFBLogin, 1);
}

TEST_F(SignInTest, BackendDown) {
    accountOnBackend();
    server.reset();
    g->email = "ann@example.com";
    g->password = "secret pw";
    run();
    EXPECT_EQ(scene, "login");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Logging In");
    EXPECT_EQ(g->autoFBLogin, 0);
}

}  // namespace
}  // namespace qv::testing
