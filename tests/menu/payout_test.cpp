// Challenge payouts: results a friend left in the account's userData, read afresh, reset, counted and paid
// once, with their popups; damaged or hostile data, offline play and a backend gone in between.
#include <gtest/gtest.h>

#include "app/nubix/mod_nubix.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/database.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu.hpp"
#include "tests/menu/menu_fixture.hpp"
#include "tests/support/stored_object.hpp"

namespace qv::menutest {
namespace {

namespace n = menu::names;
namespace hn = menu::hubnames;

// Follows challenge results from a friend's write to the player's balance. Bob's client puts
// sentences and win and loss counters into Ann's userData; Ann's device then signs in, and the
// menu's payout reads the record, resets it, raises her totals and pays 500 for a win and 250 for
// a loss. The counters copied at sign-in decide whether a payout starts at all, so results are
// left before signInAnn, or the global counter is set by hand before the menu is entered again.
// Checks on the outcome come after waitPayout, since the work is spread over a timer and backend
// answers.
class MenuPayout : public MenuTest {
  protected:
    // Both accounts are registered in the initialiser list, so the base class must have the
    // backend running by the time its constructor ends. Ann's password has to match the one
    // signInAnn stores.
    MenuPayout() : ann(remote("ann@example.com", "Ann", 5, "pw-1")), bob(remote("bob@example.com", "Bob")) {
        // Ann challenged Bob; that record lets Bob's game write her results as the results scene does.
        auto made = call([&](auto cb) {
            ann.client->createObject("Challenges",
                                     {{"friendObjId", bob.userId}, {"status", "new"}, {"Level", 1}}, cb);
        });
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_FALSE(made.failed()) << made.error.value_or("");
    }
    // Goes through the backend as Bob, so the fields have to pass its checks. Use leaveStored for
    // values it would refuse.
    void leave(const Json& fields) {
        auto r = call([&](auto cb) { bob.client->updateObject("userData", ann.dataId, fields, cb); });
        ASSERT_FALSE(r.failed()) << r.error.value_or("");
    }
    // Results the backend would now refuse, as a record stored before it held these fields to their
    // shape: put straight into its database.
    void leaveStored(const Json& fields) {
        // update merges: fields that are not named keep the values they had in the record.
        testsupport::rewriteStoredObject(server->settings().dataDir / "backend.db3", ann.dataId,
                                         [&](Json& data) { data.update(fields); });
    }
    // Oldest first, so "Result n" is the newest. Callers dump the list because `messages` holds it
    // as text.
    static Json sentences(int n) {
        Json list = Json::array();
        for (int i = 1; i <= n; ++i) list.push_back("Result " + std::to_string(i));
        return list;
    }
    // Asks the backend through Ann's separate client, so it shows what is really stored and not
    // the device's copy.
    Json annData() {
        return call([&](auto cb) { ann.client->getObject("userData", ann.dataId, cb); }).result;
    }
    // Ann's device signs in online and reaches the menu (its show starts the 500 ms payout timer).
    void signInAnn() {
        // The device reuses the session of Ann's remote client, so its sign-in acts on the account
        // Bob has written to.
        StoredAccount acc{.email = ann.email, .name = "Ann", .password = "pw-1", .online = true};
        acc.sessionToken = ann.client->sessionToken();
        storeAccount(acc);
        startGame();
        ASSERT_TRUE(pump([&] { return scene() == "menu" && globals().userId.has_value(); }));
        // Taken before the payout's timer can run out, so it is the balance before any pay.
        coins = globals().CURRENCY;
        settle(420);  // the fade in; the show starts the payout's 500 ms
    }
    // Past the 500 ms timer and until the payout's read and reset are answered.
    void waitPayout() {
        settle(700);
        // 700 ms passes the 500 ms timer, but the answers arrive in wall time, hence the wait on
        // paying(). A test that has left the menu has no hub, and the wait then ends at once.
        pump([&] { return !menu() || !menu()->hub().paying(); });
        settle(50);
    }
    // Gives an empty text when no popup is up, so a comparison fails readably and no null is
    // followed.
    std::string shownResult() {
        auto* t = dynamic_cast<engine::Text*>(h->find(hn::kResultText));
        return t ? t->text() : "";
    }

    Remote ann, bob;
    long long coins = 0;
};

TEST_F(MenuPayout, ResultsAreCountedPaidOnceAndShownNewestFirst) {
    leave({{"messages", sentences(3).dump()}, {"newWins", 2}, {"newLosses", 1}});
    signInAnn();
    waitPayout();
    auto& t = globals().collectTable;
    EXPECT_EQ(t.winRecord, 2);
    EXPECT_EQ(t.lossRecord, 1);
    // In the list of totals, index 0 holds the wins and index 2 the losses, which the menu shows
    // as "2 - 1".
    EXPECT_EQ(globals().winLossRecord[0], 2);
    EXPECT_EQ(globals().winLossRecord[2], 1);
    EXPECT_TRUE(h->showsText("2 - 1"));
    // Two wins and one loss: 2 * 500 + 250 = 1250. The whole sum is there before the first popup
    // is answered, and tapping through them adds nothing.
    EXPECT_EQ(globals().CURRENCY, coins + 1250);
    for (const char* expect : {"Result 3", "Result 2", "Result 1"}) {
        ASSERT_TRUE(h->find(hn::kResultPopup)) << expect;
        EXPECT_EQ(shownResult(), expect);
        ASSERT_TRUE(h->tap(hn::kResultOk));
        settle(50);
    }
    EXPECT_FALSE(h->find(hn::kResultPopup));
    EXPECT_EQ(globals().CURRENCY, coins + 1250);
    EXPECT_EQ(globals().newWins, 0);
    const Json data = annData();
    // The reset writes an empty list as text, in the same form that Bob's game wrote.
    EXPECT_EQ(data.value("messages", ""), "[]");
    EXPECT_EQ(data.value("newWins", -1), 0);
    EXPECT_EQ(data.value("newLosses", -1), 0);
    const auto saved = row(ann.email, 5);
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find("\"winRecord\":2"), std::string::npos);
    EXPECT_NE(saved->find("\"CURRENCY\":" + std::to_string(coins + 1250)), std::string::npos);
    // The next showing pays nothing again.
    reenterMenu();
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins + 1250);
    EXPECT_EQ(t.winRecord, 2);
}

TEST_F(MenuPayout, NoResultsSendNothing) {
    signInAnn();
    // Read after the sign-in, which may itself change the record, and before the payout's timer
    // ends.
    const std::string before = annData().dump();
    waitPayout();
    EXPECT_FALSE(h->find(hn::kResultPopup));
    EXPECT_EQ(globals().CURRENCY, coins);
    EXPECT_EQ(annData().dump(), before);  // no reset was written (its update time would change)
}

TEST_F(MenuPayout, CountersWithoutSentencesRaiseTheRecordsAndPayNothing) {
    // A counter of 1 with no sentence still raises the record and is still reset, but neither a
    // popup nor pay follows.
    leave({{"messages", "[]"}, {"newWins", 1}});
    signInAnn();
    waitPayout();
    EXPECT_EQ(globals().collectTable.winRecord, 1);
    EXPECT_FALSE(h->find(hn::kResultPopup));
    EXPECT_EQ(globals().CURRENCY, coins);
    EXPECT_EQ(annData().value("newWins", -1), 0);
    EXPECT_NE(row(ann.email, 5)->find("\"winRecord\":1"), std::string::npos);
}

TEST_F(MenuPayout, LocalPlayPaysNothingAndKeepsTheCounters) {
    leave({{"messages", sentences(2).dump()}, {"newWins", 2}});
    signInAnn();
    // Set while the first showing's timer is still running; the menu is then left and entered
    // again, so the new showing finds local play on.
    globals().localPlay = true;
    reenterMenu();
    waitPayout();
    EXPECT_FALSE(h->find(hn::kResultPopup));
    // The counters stay both on the device and on the backend, so the results are not lost to a
    // later online showing.
    EXPECT_EQ(globals().newWins, 2);
    EXPECT_EQ(annData().value("newWins", -1), 2);
}

TEST_F(MenuPayout, LeavingWithin500msPaysAtTheNextOnlineShowingOnce) {
    leave({{"messages", sentences(2).dump()}, {"newWins", 2}});
    // Gives Play a plain scene to go to, so the test leaves the menu without starting a race.
    engine::SceneManager::current().registerScene("levelSelect",
                                                  [] { return std::make_unique<engine::Scene>(); });
    signInAnn();
    settle(100);
    ASSERT_TRUE(h->tap(n::kPlay));
    // Runs well past the moment the 500 ms timer would have ended. The balance and the backend's
    // counters must still be untouched.
    settle(800);
    EXPECT_EQ(scene(), "levelSelect");
    EXPECT_EQ(globals().CURRENCY, coins);
    EXPECT_EQ(annData().value("newWins", -1), 2);
    engine::composer::gotoScene("menu");
    h->frames(2);
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins + 1000);
    EXPECT_EQ(globals().collectTable.winRecord, 2);
    reenterMenu();
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins + 1000);
}

TEST_F(MenuPayout, ABackendGoneAt500msPaysNothingUntilItIsBack) {
    leave({{"messages", sentences(2).dump()}, {"newWins", 2}});
    signInAnn();
    // Port and settings are kept from the running server so that the new one comes up at the
    // address the client knows and on the same data, with the unpaid results still in it.
    const int port = server->port();
    auto s = server->settings();
    server->stop();
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins);
    EXPECT_EQ(globals().collectTable.winRecord.value_or(0), 0);
    EXPECT_FALSE(h->find(hn::kResultPopup));
    s.port = port;
    server = std::make_unique<backend::Server>(s);
    ASSERT_GT(server->start(), 0);
    reenterMenu();
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins + 1000);
    EXPECT_EQ(globals().collectTable.winRecord, 2);
    reenterMenu();
    waitPayout();
    EXPECT_EQ(globals().CURRENCY, coins + 1000);
}

TEST_F(MenuPayout, HostileOrDamagedResultsAreHeldToWhatASettleWrites) {
    // Counters out of range or of the wrong type count as none: a billion wins and -3 losses pay
    // 0, and "x" beside one loss pays 250. Their sentence is shown all the same. When `messages`
    // is not a list, nothing is shown or paid, even with a win counted.
    const struct {
        const char* name;
        Json fields;
        long long pay;
        int popups;
    } cases[] = {
        {"huge and negative",
         {{"messages", sentences(1).dump()}, {"newWins", 1000000000}, {"newLosses", -3}},
         0,
         1},
        {"text counters", {{"messages", sentences(1).dump()}, {"newWins", "x"}, {"newLosses", 1}}, 250, 1},
        {"not a list", {{"messages", "{\"a\":1}"}, {"newWins", 1}}, 0, 0},
    };
    bool signedIn = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        leaveStored(c.fields);
        if (!signedIn) {
            signInAnn();
            signedIn = true;
        } else {
            // The sign-in copy is only the trigger: the payout reads the object afresh.
            globals().newWins = 1;
            // Earlier cases have paid into the balance, so each one starts from a fresh reading.
            coins = globals().CURRENCY;
            reenterMenu();
        }
        waitPayout();
        EXPECT_EQ(globals().CURRENCY, coins + c.pay);
        int shown = 0;
        // The limit of 30 ends the loop if OK ever fails to take a popup away.
        while (h->find(hn::kResultPopup) && shown < 30) {
            ++shown;
            ASSERT_TRUE(h->tap(hn::kResultOk));
            settle(50);
        }
        EXPECT_EQ(shown, c.popups);
    }
    // 500 sentences, one of 10,000 characters: 20 popups at most, each cut.
    Json many = sentences(500);
    many[499] = std::string(10000, 'y');
    leaveStored({{"messages", many.dump()}, {"newLosses", 1}});
    globals().newLosses = 1;
    reenterMenu();
    waitPayout();
    ASSERT_TRUE(h->find(hn::kResultPopup));
    // The list is held to its first twenty entries and these are shown from the last backwards, so
    // "Result 20" comes up first and not the text at index 499.
    EXPECT_EQ(shownResult(), "Result 20");
    int shown = 0;
    while (h->find(hn::kResultPopup) && shown < 30) {
        EXPECT_LE(shownResult().size(), 300u);
        ++shown;
        ASSERT_TRUE(h->tap(hn::kResultOk));
        settle(50);
    }
    EXPECT_EQ(shown, 20);
}

}  // namespace
}  // namespace qv::menutest
