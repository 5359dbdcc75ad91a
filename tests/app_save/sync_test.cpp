// The save order, pushes and pulls and the connection test against the real backend on loopback.
#include "sync_fixture.hpp"

namespace qv::testing {
namespace {

// Changes the shared globals g, starts a push, pull or save, and then compares what the server
// account, the local save rows and the alert list hold. Requests are answered only while the
// client is drained, so a test that expects an answer waits on a callback, on pushing() or on an
// empty queue before it looks. The connection tests need no account. The last of them needs no
// server either: it hands ready-made responses to applyConnectionAnswer and reads the flags and
// texts that come out.
TEST_F(SyncTest, PushWritesTheProgressAndThenTheStatistics) {
    signUp();
    g->CURRENCY = 4321;
    g->rank = 7;
    g->collectTable.extremeLevel = 2;
    g->collectTable.AiWinRecord = 5;
    g->collectTable.AiTieRecord = 1;
    g->collectTable.AiLossRecord = 3;
    g->collectTable.calcPercent = "12.50";
    g->car4Table.WHEEL = 11;
    g->pushplayerId = "push-1";
    g->friendsList = {
        FriendEntry{"u9", "Bo", "bo@example.com", "p9", "t", std::nullopt, 3.0, 0.0, Json::object()}};
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"ann@example.com", "$argon2id$v", "Ann", "true", Json::object()}};
    ASSERT_TRUE(push());

    Json user = me();
    EXPECT_EQ(user["currency"], 4321);
    EXPECT_EQ(user["rank"], 7);
    EXPECT_EQ(user["pushplayerId"], "push-1");
    // The server keeps this table as JSON text inside the user object, so the field has to be
    // parsed a second time before its members can be read.
    auto collectibles = Json::parse(user["collectibles"].get<std::string>());
    EXPECT_EQ(collectibles["extremeLevel"], 2);
    EXPECT_FALSE(collectibles.contains("playerTable"));  // the device list stays on the device
    EXPECT_EQ(Json::parse(user["car4Table"].get<std::string>())["WHEEL"], 11);
    EXPECT_EQ(Json::parse(user["FriendsList"].get<std::string>())[0]["name"], "Bo");
    EXPECT_EQ(user["updatedAt"]["year"].is_number(), true);

    Json data = userData();
    // The three counters set above land at indexes 3 to 5 in the order win, tie, loss, here 5, 1
    // and 3. The three values differ, so a swapped pair would show.
    EXPECT_EQ(Json::parse(data["winLossRecord"].get<std::string>()), Json::parse("[0,0,0,5,1,3,0]"));
    // The test did not set this field: the push itself leaves the same seven numbers in the
    // globals.
    EXPECT_EQ(g->winLossRecord, (WinLossRecord{0, 0, 0, 5, 1, 3, 0}));
    EXPECT_EQ(data["xtremeLevel"], 2);
    EXPECT_EQ(data["calcPercent"], "12.50");
    EXPECT_EQ(data["records"].size(), 18u);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(SyncTest, MergingPushLeavesTheBackendsSocialFields) {
    signUp();
    g->pushplayerId = "push-old";
    ASSERT_TRUE(push());
    // Turns the next push into a merge: progress such as the currency still goes up, while the
    // push id, the friends list and the Facebook id on the server stay as they were.
    g->playedOffline = 1;
    g->pushplayerId = "push-new";
    g->fb_user_id = Json("fb-new");
    g->friendsList = {FriendEntry{"u9", "Bo", {}, {}, {}, {}, {}, {}, Json::object()}};
    g->CURRENCY = 999;
    ASSERT_TRUE(push());
    Json user = me();
    EXPECT_EQ(user["currency"], 999);
    EXPECT_EQ(user["pushplayerId"], "push-old");
    // Bo's entry was held back, so the stored text is still that of an empty list.
    EXPECT_EQ(user["FriendsList"], "[]");
    EXPECT_FALSE(user.contains("fb_user_id"));
}

TEST_F(SyncTest, PushesFinishInTheOrderTheyWereAskedFor) {
    signUp();
    std::vector<int> finished;
    g->CURRENCY = 600;
    sync->nubixPush([&](bool) { finished.push_back(1); });
    g->CURRENCY = 700;
    sync->nubixPush([&](bool) { finished.push_back(2); });
    g->CURRENCY = 800;
    sync->nubixPush([&](bool) { finished.push_back(3); });
    EXPECT_EQ(client.pendingCount(), 1u);  // one at a time: no earlier answer can land last
    // Waits for the queue to go idle as well as for the three callbacks, so the account is read
    // only when no push is under way.
    ASSERT_TRUE(drainUntil([&] { return finished.size() == 3 && !sync->pushing(); }));
    EXPECT_EQ(finished, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(me()["currency"], 800);
}

TEST_F(SyncTest, AFailedPushIsMarkedForTheNextMerge) {
    signUp();
    // The server is still reachable, but the token names no session, so the push fails on the
    // answer and not on the network.
    client.setSessionToken("not-a-session");
    // Cleared first, so the 1 expected below can only come from the failed push.
    g->playedOffline = 0;
    EXPECT_FALSE(push());
    EXPECT_EQ(g->playedOffline, 1);
    // The mark goes to the device row "0" and to the account's own row, so it is in the save files
    // and not only in memory.
    EXPECT_EQ(row("0", 4), "1");
    EXPECT_EQ(row("ann@example.com", 4), "1");
}

TEST_F(SyncTest, SaveProgressOnlineAndOffline) {
    signUp();
    g->CURRENCY = 1500;
    sync->saveProgress();
    // Online, the save puts its one push in the queue before it returns; the local row is checked
    // further down.
    EXPECT_EQ(client.pendingCount(), 1u);
    ASSERT_TRUE(drainUntil([&] { return !sync->pushing(); }));
    EXPECT_EQ(me()["currency"], 1500);
    EXPECT_EQ(Json::parse(*row("ann@example.com", 5))["CURRENCY"], 1500);
    EXPECT_EQ(g->playedOffline, 0);

    struct Case {
        int internet;
        bool localPlay;
        bool localPlayHard;
    };
    // Any one of the three signs of offline play is enough, so each case sets one of them and
    // leaves the other two at their online values.
    for (Case c : {Case{0, false, false}, Case{1, true, false}, Case{1, false, true}}) {
        g->internetAvailable = c.internet;
        g->localPlay = c.localPlay;
        g->localPlayHard = c.localPlayHard;
        g->playedOffline = 0;
        // Gives 1501, 1502 and 1503 in turn, so the stored row matches only if this very save has
        // rewritten it.
        g->CURRENCY += 1;
        sync->saveProgress();
        EXPECT_EQ(client.pendingCount(), 0u);  // no request at all
        EXPECT_EQ(g->playedOffline, 1);
        EXPECT_EQ(row("0", 4), "1");
        EXPECT_EQ(Json::parse(*row("ann@example.com", 5))["CURRENCY"], g->CURRENCY);
    }
}

TEST_F(SyncTest, RefusedAccountSendsNothing) {
    signUp();
    g->userId = settings.blockedUserId;
    // Set to 1 so that its reset by the refusal can be seen.
    g->autoFBLogin = 1;
    std::optional<bool> accepted;
    sync->nubixPush([&](bool ok) { accepted = ok; });
    // Read without draining: the callback has already run with false by the time nubixPush
    // returns.
    EXPECT_EQ(accepted, false);
    EXPECT_EQ(client.pendingCount(), 0u);
    EXPECT_EQ(g->autoFBLogin, 0);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error Updating User");
    EXPECT_EQ(alerts[0].text, "Sorry, there was an error updating to our server, please login again.");
    EXPECT_TRUE(alerts[0].toLogin);
}

TEST_F(SyncTest, PullReadsTheProgressBackAndKeepsTheDeviceList) {
    signUp();
    g->CURRENCY = 2222;
    g->collectTable.extremeLevel = 4;
    g->holoLockTable[3].b = true;
    ASSERT_TRUE(push());
    // Spoils the local values after the push, so the ones found later must have come from the
    // server.
    g->CURRENCY = 1;
    g->collectTable.extremeLevel = 0;
    g->holoLockTable[3].b = false;
    // A push leaves this list out, so the server has none to give back. The pull must carry the
    // local one over when it replaces the rest of the table.
    g->collectTable.playerTable =
        std::vector<PlayerEntry>{{"x@example.com", std::nullopt, "X", "false", Json::object()}};
    std::optional<bool> pulled;
    sync->nubixPull([&](bool ok) { pulled = ok; });
    ASSERT_TRUE(drainUntil([&] { return pulled.has_value(); }));
    EXPECT_TRUE(*pulled);
    EXPECT_EQ(g->CURRENCY, 2222);
    EXPECT_EQ(g->collectTable.extremeLevel, 4);
    EXPECT_EQ(g->holoLockTable[3].b, true);
    ASSERT_EQ(g->collectTable.playerTable->size(), 1u);
    EXPECT_EQ((*g->collectTable.playerTable)[0].e, "x@example.com");

    g->userId = "noSuchUser";
    // Without this the wait below would end at once on the answer of the first pull.
    pulled.reset();
    sync->nubixPull([&](bool ok) { pulled = ok; });
    ASSERT_TRUE(drainUntil([&] { return pulled.has_value(); }));
    EXPECT_FALSE(*pulled);
    // One alert in total, so the successful pull before it raised none.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Error syncing User Account from nubix user");
    EXPECT_EQ(alerts[0].button, "ok");
    EXPECT_FALSE(alerts[0].toLogin);
}

TEST_F(SyncTest, ConnectionTestAgainstTheBackend) {
    runConnectionTest(
        ConnectionAlerts::StartUp, [this](const SaveAlert& a) { alerts.push_back(a); }, client, *g, settings);
    // The connection test is given no completion callback here, so an empty request queue marks
    // its end.
    ASSERT_TRUE(drainUntil([&] { return client.pendingCount() == 0; }));
    EXPECT_EQ(g->internetAvailable, 1);
    EXPECT_FALSE(g->localPlayHard);
    EXPECT_TRUE(alerts.empty());

    // The server still answers, but the record asked for does not exist. That counts as no
    // connection, with the same text as a network error.
    settings.connectionTestObjectId = "noSuchRecord";
    runConnectionTest(
        ConnectionAlerts::StartUp, [this](const SaveAlert& a) { alerts.push_back(a); }, client, *g, settings);
    ASSERT_TRUE(drainUntil([&] { return client.pendingCount() == 0; }));
    EXPECT_EQ(g->internetAvailable, 0);
    EXPECT_TRUE(g->localPlayHard);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Network Connection");
    EXPECT_EQ(alerts[0].text, "No Internet Connection Detected\n\nPlaying Offline");
    EXPECT_EQ(alerts[0].button, "Okay");
    EXPECT_FALSE(alerts[0].toLogin);
}

TEST(ConnectionAnswer, FlagsAndTextsOfEveryOutcome) {
    // Builds one of three shapes: a network error, a result with a status, or a result that has no
    // status field at all.
    auto answer = [](std::optional<std::string> status, bool error = false) {
        NubixResponse r;
        if (error)
            r.error = "Network error";
        else
            r.result = status ? Json{{"status", *status}} : Json{{"other", 1}};
        return r;
    };
    struct Case {
        NubixResponse r;
        std::string startUp, signIn;
    };
    // Only the exact lower-case "up" passes as available, so "Up", an empty status and a missing
    // one share the server error text. "down" has a text of its own, and so has a network error.
    std::vector<Case> cases = {
        {answer("down"), "Server under maintenance.\n\nPlaying Offline",
         "Server under maintenance.\n\nPlaying Offline"},
        {answer("Up"), "Error Connecting to Server\n\nPlaying Offline",
         "Error Connecting to Server.\n\nPlaying Offline"},
        {answer(""), "Error Connecting to Server\n\nPlaying Offline",
         "Error Connecting to Server.\n\nPlaying Offline"},
        {answer(std::nullopt), "Error Connecting to Server\n\nPlaying Offline",
         "Error Connecting to Server.\n\nPlaying Offline"},
        {answer(std::nullopt, true), "No Internet Connection Detected\n\nPlaying Offline",
         "No Internet Connection Detected.\n\nPlaying Offline"},
    };
    for (const auto& c : cases) {
        // The sign-in texts have a full stop after the first sentence where the start-up ones have
        // none, except for maintenance, where both are the same. Silent sets the same flags but
        // gives no text.
        for (auto [variant, want] :
             {std::pair{ConnectionAlerts::StartUp, c.startUp}, std::pair{ConnectionAlerts::SignIn, c.signIn},
              std::pair{ConnectionAlerts::Silent, std::string()}}) {
            Globals g;
            // Starts as available, so the 0 below shows that the answer was applied.
            g.internetAvailable = 1;
            auto alert = applyConnectionAnswer(g, c.r, variant);
            EXPECT_EQ(g.internetAvailable, 0) << want;
            EXPECT_TRUE(g.localPlayHard) << want;
            EXPECT_EQ(alert ? alert->text : std::string(), want);
        }
    }
    // "up" after a failure: available again, but the session stays offline until the next sign-in.
    Globals g;
    applyConnectionAnswer(g, answer("down"), ConnectionAlerts::Silent);
    EXPECT_FALSE(applyConnectionAnswer(g, answer("up"), ConnectionAlerts::StartUp));
    EXPECT_EQ(g.internetAvailable, 1);
    EXPECT_TRUE(g.localPlayHard);
    EXPECT_FALSE(isOnline(g));
    g.localPlayHard = false;
    EXPECT_TRUE(isOnline(g));
}

}  // namespace
}  // namespace qv::testing
