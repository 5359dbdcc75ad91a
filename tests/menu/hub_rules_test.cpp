// The hub's screen-free rules: checked challenge results, the progress percentage, the name cut, the status
// states, the log-out notice and reset.
#include "menu/hub_rules.hpp"

#include <gtest/gtest.h>

#include "app/shell/menu_load.hpp"

namespace qv::menu {
namespace {

// Calls the hub's rules directly with plain values or a Globals, so no scene, driver or backend is
// needed. The checked functions take JSON of any shape and give back something bounded: a count
// outside 0 to 20 becomes 0 and is not moved to the nearest limit, so 21 gives 0. The Progress
// fixture measures computeProgress between two ends, an untouched account and one filled by
// everything(). The remaining tests set the fields a rule reads and check its text, state or reset
// values.
TEST(HubRules, ResultCountsAreWholeNumbersFrom0To20) {
    const struct {
        Json value;
        int expect;
    } cases[] = {{2, 2},   {0, 0},   {20, 20}, {21, 0},      {1000000000, 0},       {-3, 0},
                 {"x", 0}, {"2", 0}, {2.5, 0}, {nullptr, 0}, {Json::array({1}), 0}, {true, 0}};
    for (const auto& c : cases) EXPECT_EQ(checkedResultCount(c.value), c.expect) << c.value.dump();
}

// The list may come as an array or as text that holds one. Entries that are not strings are
// dropped, control characters are taken out, and other input gives an empty list.
TEST(HubRules, MessagesAreAShortListOfPlainTexts) {
    EXPECT_EQ(checkedMessages(Json("[\"a\",\"b\"]")), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(checkedMessages(Json::array({"a", 3, nullptr, Json::object(), "b"})),
              (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(checkedMessages(Json("not json")).empty());
    EXPECT_TRUE(checkedMessages(Json("{\"a\":1}")).empty());
    EXPECT_TRUE(checkedMessages(Json(12)).empty());
    // The literal is split because a hex escape swallows the hex digits after it, and c is one.
    EXPECT_EQ(checkedMessages(Json::array({"a\x01\nb\x7f"
                                           "c"})),
              (std::vector<std::string>{"abc"}));

    Json many = Json::array();
    for (int i = 0; i < 500; ++i) many.push_back("m" + std::to_string(i));
    many[0] = std::string(10000, 'x');
    const auto got = checkedMessages(many);
    ASSERT_EQ(got.size(), kMaxResultMessages);
    EXPECT_EQ(got[0].size(), kMaxResultMessageChars);
    // The first messages are kept in their order, and the overlong one before them is shortened
    // but still holds its place.
    EXPECT_EQ(got[19], "m19");
    // A cut never splits a character.
    std::string wide;
    // Each of these characters takes two bytes in UTF-8. The limit counts characters, so the cut
    // text is twice as many bytes long.
    for (int i = 0; i < 400; ++i) wide += "\xc3\xa9";
    EXPECT_EQ(checkedMessages(Json::array({wide}))[0].size(), 2 * kMaxResultMessageChars);
}

class Progress : public ::testing::Test {
  protected:
    // The tests below start from the state this call leaves, which counts as 0.00 percent.
    Progress() { shell::fillAndClampProgress(g); }
    Globals g;
    // Sets what computeProgress counts to its full value. Something new in that count has to be
    // set here too, or done no longer reaches total.
    void everything() {
        auto all = [](std::vector<LockRecord>& t) {
            for (auto& r : t) r.a = r.b = r.c = r.d = r.e = r.f = r.g = r.h = r.i = r.j = r.k = true;
        };
        all(g.levelLockTable);
        all(g.modeLockTable);
        all(g.holoLockTable);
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
    }
};

TEST_F(Progress, ANewAccountShowsNothingAndTheTotalIs1277) {
    const auto p = computeProgress(g);
    // The total is pinned as a number, so a change to what is counted shows up here and must be
    // made on purpose.
    EXPECT_EQ(p.total, 1277);
    EXPECT_EQ(percentText(p.percent), "0.00");
}

TEST_F(Progress, EverythingIs100AndXtremeAddsAHundred) {
    everything();
    auto p = computeProgress(g);
    EXPECT_EQ(p.done, p.total);
    EXPECT_EQ(percentText(p.percent), "100.00");
    // Adds a flat hundred on top of the finished 100 percent, so the percentage may exceed 100
    // while done stays within total.
    g.collectTable.extremeLevel = 1;
    EXPECT_EQ(percentText(computeProgress(g).percent), "200.00");
}

TEST_F(Progress, TheBallRaisesTheLetterTilesAndABadFileNeverPassesItsTotal) {
    // Set before the first count, so that it is part of both figures and does not blur the
    // difference.
    g.collectTable.tutorialComplete = true;
    const int before = computeProgress(g).done;
    g.collectTable.gotQuorBall = true;
    g.collectTable.collectAll = 1;
    const auto p = computeProgress(g);
    // computeProgress writes to the state it is given: with the ball in hand it raises collectAll
    // from 1 to 2.
    EXPECT_EQ(g.collectTable.collectAll, 2);
    EXPECT_EQ(p.done, before + 1 + 25);  // the letter tiles and the ball prize
    // Counts far beyond the catalogues and tanks of a damaged save stay within their rows.
    Progress::everything();
    g.collectTable.colorsUnlocked = 9999;
    g.collectTable.collectAll = 50;
    g.collectTable.car1Unlock = 7;
    g.carTable(1).NITRO_TANK = 60;
    g.carTable(2).SPEED_MAX = 900;
    // The one item left short. If the inflated counts above were added as they are, they would
    // cover this gap and push done past the total.
    g.rank = 1;
    const auto q = computeProgress(g);
    EXPECT_LT(q.done, q.total);
    EXPECT_LT(q.percent, 100);
}

TEST(HubRules, NamesAreCutByWidthAfterAtMost28Characters) {
    auto narrow = [](const std::string& t) { return 3.0 * t.size(); };
    auto wide = [](const std::string& t) { return 10.0 * t.size(); };
    const std::string thirty(30, 'a');
    // 28 letters at 3 each are 84 wide, well within 130, so here the character limit makes the
    // cut.
    EXPECT_EQ(cutName(thirty, 130, narrow), std::string(28, 'a') + "...");
    EXPECT_EQ(cutName("Ann", 130, narrow), "Ann");
    // Twenty letters would be 200 wide. Thirteen fill the 130 exactly, so the dots are not counted
    // in the width.
    EXPECT_EQ(cutName(std::string(20, 'W'), 130, wide), std::string(13, 'W') + "...");
    // Exactly 28 characters that fit are left whole and get no dots.
    EXPECT_EQ(cutName(std::string(28, 'a'), 130, narrow), std::string(28, 'a'));
}

TEST(HubRules, TheFirstStatusStateThatHoldsIsShown) {
    // The rows overlap on purpose. The third is a local account without a network and reads
    // NoNetwork, so the network is looked at first. The last two differ only in the online flag,
    // which decides between LocalAccount and Disconnected.
    const struct {
        int internet;
        bool localPlay, online;
        OnlineStatus expect;
    } cases[] = {{1, false, true, OnlineStatus::Connected},
                 {0, false, true, OnlineStatus::NoNetwork},
                 {0, true, false, OnlineStatus::NoNetwork},
                 {1, true, false, OnlineStatus::LocalAccount},
                 {1, true, true, OnlineStatus::Disconnected}};
    for (const auto& c : cases) {
        Globals g;
        g.internetAvailable = c.internet;
        g.localPlay = c.localPlay;
        g.collectTable.onlineAccount = c.online;
        EXPECT_EQ(onlineStatus(g), c.expect) << c.internet << c.localPlay << c.online;
    }
}

TEST(HubRules, TheNoticeNamesOnlyTheAccountsOwnDrawnPassword) {
    Globals g;
    g.email = "guest42@quorvex.local";
    g.password = "Zq81kd02";
    g.generatedPassword = true;
    EXPECT_NE(logoutNotice(g).find("email  -  guest42@quorvex.local\npassword  -  Zq81kd02\n"),
              std::string::npos);
    g.generatedPassword = false;
    const auto chosen = logoutNotice(g);
    // The password is still in the state at this point and only the flag has changed, so the flag
    // alone decides whether it is shown.
    EXPECT_EQ(chosen.find("Zq81kd02"), std::string::npos);
    EXPECT_NE(chosen.find("password  -  the password you chose"), std::string::npos);
    g.email =
        "a\nb\x01"
        "c";
    // Control characters are dropped from the address, so it cannot break into a second line of
    // the notice.
    EXPECT_NE(logoutNotice(g).find("email  -  abc\n"), std::string::npos);
}

TEST(HubRules, TheResetGivesNewAccountProgressAndKeepsTheDevice) {
    Globals g;
    g.email = "ann@example.com";
    g.sessionToken = "tok";
    g.apiKey2 = "key";
    g.name = "Ann";
    // These fields are moved away from their new-account values first, as otherwise the checks
    // after the reset would prove nothing.
    g.CURRENCY = 9000;
    g.CAR_SELECTION = 4;
    g.collectTable.extremeLevel = 3;
    g.collectTable.winRecord = 5;
    g.collectTable.playerTable = std::vector<PlayerEntry>{
        {.e = "ann@example.com", .p = std::nullopt, .n = "Ann", .u = std::nullopt, .extra = Json::object()}};
    g.car3Table.SPEED_MAX = 20;
    g.records[0].a = 12.5;
    g.levelLockTable[5].a = true;
    g.winLossRecord[0] = 4;
    g.friendsList.resize(2);
    g.receivedChallenges = Json::array({Json::object()});
    g.messages = Json::array({"x"});
    g.internetAvailable = 1;
    resetAfterLogout(g);
    EXPECT_EQ(g.name, "Guest");
    EXPECT_EQ(g.CURRENCY, 500);
    EXPECT_EQ(g.CAR_SELECTION, 2);
    // Compared with the default functions and not with fixed numbers, so a changed default needs
    // no change here.
    EXPECT_EQ(g.collectTable.extremeLevel, defaultCollectTable().extremeLevel);
    EXPECT_EQ(g.collectTable.winRecord, defaultCollectTable().winRecord);
    EXPECT_EQ(g.car3Table.SPEED_MAX, defaultCarTable(3).SPEED_MAX);
    EXPECT_EQ(g.records[0].a, defaultRecords()[0].a);
    EXPECT_EQ(g.levelLockTable[5].a, defaultLevelLockTable()[5].a);
    EXPECT_EQ(g.winLossRecord[0], 0);
    EXPECT_TRUE(g.friendsList.empty());
    EXPECT_TRUE(g.receivedChallenges.empty());
    EXPECT_FALSE(g.messages.has_value());
    // The network state is forgotten and checkConnect set, so the connection counts as not yet
    // checked.
    EXPECT_EQ(g.internetAvailable, 0);
    EXPECT_TRUE(g.checkConnect);
    ASSERT_TRUE(g.collectTable.playerTable);
    // The player table lives inside collectTable but outlasts its reset, because it belongs to the
    // device and not to the account.
    EXPECT_EQ(g.collectTable.playerTable->size(), 1u);
    EXPECT_EQ(g.apiKey2, "key");
    // The final step of the log-out clears these.
    EXPECT_EQ(g.email, "ann@example.com");
    EXPECT_EQ(g.sessionToken, "tok");
}

}  // namespace
}  // namespace qv::menu
