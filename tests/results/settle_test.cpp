// The settle's verdicts and the checks on another player's package, and the friend rows' ages.
#include <cmath>

#include "app/save/progress_sync.hpp"
#include "results/challenges.hpp"
#include "tests/results/results_fixture.hpp"

namespace qv::resultstest {
namespace {

using namespace qv::results;

class SettleTest : public ResultsTest {
  protected:
    // Sets up a challenge race against Ann in the shared state. Each call raises `n`, so every
    // challenge gets its own id. GoogleTest builds a new fixture for each test, so the first id in
    // a test is "chal1", which the save file test relies on.
    void challengeOf(double time, const char* style = "Normal") {
        auto& c = g().challengeData;
        c.challengeType = "PRC";
        c.challenger = "Ann";
        c.challengeTime = time;
        c.challengeTable = 1;
        c.raceStyle = style;
        c.activeChallenge = "chal" + std::to_string(++n);
        g().challengeRace = true;
    }
    int n = 0;
};

TEST_F(SettleTest, WinTieAndLoss) {
    struct Case {
        double mine;
        const char* text;
        long long bonus;
        int fillAfter;
        int winLossEntry;
    };
    // The run takes 3 Surge from a tank of 6 that holds 2. A win or a tie gives them back, 2 + 3 =
    // 5, while a loss leaves the 2.
    const Case cases[] = {
        {50, "Congratulations!!!\n\nYou beat Ann's time of 60.00!!!\n\nReturning Surge used.", 500, 5, 0},
        {60, "Nice job!!!\n\nYou tied Ann's time of 60.00!!!\n\nReturning Surge used.", 500, 5, 1},
        {70, "Sorry...\n\nYou lost your challenge. Ann's time of 60.00 was faster.\n\nSurge lost.", 250, 2,
         2},
    };
    for (const auto& c : cases) {
        challengeOf(60);
        handOver(3, c.mine);
        // Set again on each pass, because the settle before it may have changed the fill.
        g().nitrosUsed = 3;
        g().car2Table.NITRO_TANK = 6;
        g().car2Table.NITRO_FILL = 2;
        // A copy, not a reference: the record keeps growing over the three cases, so each one
        // checks only its own step of 1.
        const auto before = g().winLossRecord;
        Visit v = moduleLoad(g());
        v.levelTime = c.mine;
        settleOutcome(g(), v);
        EXPECT_EQ(v.message, c.text);
        EXPECT_EQ(v.bonusRezur, c.bonus);
        EXPECT_EQ(g().car2Table.NITRO_FILL, c.fillAfter);
        EXPECT_EQ(g().winLossRecord[static_cast<std::size_t>(c.winLossEntry)],
                  before[static_cast<std::size_t>(c.winLossEntry)] + 1);
    }
    EXPECT_EQ(g().collectTable.winRecord, 1);
    EXPECT_EQ(g().collectTable.tieRecord, 1);
    EXPECT_EQ(g().collectTable.lossRecord, 1);
    EXPECT_EQ(pendingSettles(g()).size(), 3u);  // offline: they wait in the save record
}

TEST_F(SettleTest, ADamagedPackageSettlesNothing) {
    // NaN is neither below, equal to nor above any number, so a plain test for `time <= 0` would
    // let it through. Against a run of 50, an unchecked 0 or -4 would read as an ordinary loss and
    // pay its bonus.
    for (double time : {std::nan(""), -4.0, 0.0}) {
        challengeOf(time);
        Visit v = moduleLoad(g());
        v.levelTime = 50;
        settleOutcome(g(), v);
        EXPECT_EQ(v.bonusRezur, 0) << time;
        EXPECT_EQ(v.message, "Sorry...\n\nThis challenge's data is damaged,\nso it cannot be settled.");
    }
    // The time is valid here, so the unknown race style alone must stop the settle. The state is
    // shared with the loop above, so the empty pending list covers all four refusals.
    challengeOf(60, "Sideways");
    Visit v = moduleLoad(g());
    settleOutcome(g(), v);
    EXPECT_EQ(v.bonusRezur, 0);
    EXPECT_TRUE(pendingSettles(g()).empty());
}

TEST_F(SettleTest, ThePendingSettleIsKeptInTheSaveFile) {
    challengeOf(60);
    handOver(3, 50);
    enterAndSettle();
    const Json record = Json::parse(row(5).value_or("{}"));
    // Has to stop the test on failure: `record` is const, and indexing a const Json by an absent
    // key is undefined.
    ASSERT_TRUE(record.contains("pendingSettles")) << record.dump().substr(0, 200);
    EXPECT_EQ(record["pendingSettles"][0]["challengeId"], "chal1");
    EXPECT_EQ(record["settledChallenges"][0], "chal1");
}

TEST_F(SettleTest, FriendRowsTellTheAgeOfTheLastRace) {
    const double now = 1'800'000'000;
    struct Case {
        double ago;
        const char* age;
    };
    // Ages round down to whole units, so 47 hours is still "1 day" and 61 minutes "1 hour". A date
    // ahead of `now` (-600) counts as "0 minutes" rather than a negative age.
    for (const Case c : {Case{25 * 3600, "1 day"}, Case{48 * 3600, "2 days"}, Case{61 * 60, "1 hour"},
                         Case{30, "0 minutes"}, Case{-600, "0 minutes"}, Case{47 * 3600, "1 day"}}) {
        FriendEntry f;
        f.friendsObjectId = "f1";
        f.extra["updatedAt"] = localDateRecord(now - c.ago);  // as the friends list leaves a date record
        EXPECT_EQ(friendAge(f, now).value_or("<none>"), c.age) << c.ago;
    }
    // Neither the text in the `updatedAt` field nor a record whose year is no number yields an
    // age; the result is empty, not zero.
    FriendEntry bad;
    bad.updatedAt = "2026-01-01T00:00:00Z";
    EXPECT_FALSE(friendAge(bad, now));
    bad.extra["updatedAt"] = Json{{"year", "x"}};
    EXPECT_FALSE(friendAge(bad, now));
}

// Values out of range are pulled to the nearest limit (99 to 19, -3 to 0) and a missing
// `pushplayerId` gets a default, but an entry without `friendsObjectId` is dropped.
TEST_F(SettleTest, FriendEntriesAreHeldToTheirRanges) {
    FriendEntry a, b;
    a.friendsObjectId = "a";
    a.name = "A";
    a.rank = 99;
    a.xtremeLevel = -3;
    b.name = "no id";
    g().friendsList = {a, b};
    auto list = challengeableFriends(g());
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].rank, 19);
    EXPECT_EQ(list[0].xtremeLevel, 0);
    EXPECT_EQ(list[0].pushplayerId, "00000000");
}

TEST_F(SettleTest, ThePackageHoldsItsThirteenKeys) {
    handOver(4, 42.5);
    g().userId = "annId";
    g().pushplayerId = "pp";
    Json p = challengePackage(g());
    // The exact size together with the loop below proves that no other key slips in.
    EXPECT_EQ(p.size(), 13u);
    for (const char* k :
         {"prize", "Level", "ghostTable", "ghostTable2", "TimeComplete", "carSelection", "carColor",
          "carWheel", "carDecal", "Host", "hostName", "hostpushplayerId", "raceStyle"})
        EXPECT_TRUE(p.contains(k)) << k;
    // The rows travel as JSON text inside the package, so they need a parse of their own before
    // comparing.
    EXPECT_EQ(Json::parse(p["ghostTable"].get<std::string>()), g().ghostTable);
    EXPECT_EQ(p["TimeComplete"], 42.5);
    const std::string base = challengeFileBase("u", "f", 1'800'000'000, 42);
    EXPECT_EQ(base.size(), 2u + 13u + 6u);  // year, day of the year, time and a random part
    EXPECT_EQ(base.substr(base.size() - 6), "000042");
}

}  // namespace
}  // namespace qv::resultstest
