// Developer races, boss-battle wins and Grand Prix legs.
#include <string>

#include "results/outcome.hpp"
#include "results/results_scene.hpp"
#include "tests/results/results_fixture.hpp"
#include "tests/support/case_name.hpp"

namespace qv::resultstest {
namespace {

using results::Visit;

// Judges finished races against a ghost or a boss and checks both the saved progress and what the
// player is told. The helpers switch on the race-kind flags in the shared globals and hand the run
// over. A test then either calls judge() and inspects the Visit it returns, or calls
// enterAndSettle() and reads the results scene's texts, buttons and follow-on scene. Progress that
// a verdict depends on has to be in the globals before judging. A test that judges twice builds
// its second verdict on what the first one stored.
class BossTest : public ResultsTest {
  protected:
    // The player's time travels through handOver, while the ghost's time is written to bossTime
    // afterwards, so the ghost value given here is the one that judging reads. The flags are
    // switched on and not cleared again by this helper.
    void developer(int level, double seconds, double ghost) {
        g().bossLevel = g().developerRace = g().selfGhostRace = true;
        handOver(level, seconds);
        g().bossTime = ghost;
    }
    // Takes no opposing time: a battle's verdict comes from bossBattleLost, which a test sets
    // after this call if the battle is to be lost. The circuit goes into ghostBossLevel, where 1
    // is Red, 2 is Blue and 3 is White, as the expected messages show.
    void battle(int circuit, int level, double seconds) {
        g().bossLevel = g().bossBattle = g().selfGhostRace = true;
        g().ghostBossLevel = circuit;
        handOver(level, seconds);
    }
    // Like a developer race, a leg is decided by two times, so the boss's time follows handOver.
    // The level picks both cup and slot: level 2 is the second leg of the first cup, 6 the second
    // leg of the second cup, and 13 the last leg of the third.
    void leg(int circuit, int level, double seconds, double boss) {
        g().bossLevel = g().grandPrixLevel = g().selfGhostRace = true;
        g().ghostBossLevel = circuit;
        handOver(level, seconds);
        g().bossTime = boss;
    }
};

// The ghost has to be beaten outright: 70 against 70 pays the losing 150 and adds to the loss
// count.
TEST_F(BossTest, ADeveloperGhostEqualledIsALoss) {
    developer(3, 70, 70);
    // Read before judging because the check is for a rise of exactly one. The count is optional,
    // and an unset one stands for 0.
    const int losses = g().collectTable.AiLossRecord.value_or(0);
    Visit v = judge();
    EXPECT_EQ(v.bonusRezur, 150);
    EXPECT_EQ(g().collectTable.AiLossRecord.value_or(0), losses + 1);
    EXPECT_EQ(v.message,
              "Sorry!!!\n\nThe Level 3 Developer Ghost beat you with a time of 70.00\n\nPlease try again.");
    // The h mark on a level's row is what counts as a beaten developer ghost, so a tie must leave
    // it unset.
    EXPECT_FALSE(holo(3).h.value_or(false));
}

TEST_F(BossTest, TheFifthDeveloperGhostOpensBlueFlameAndARepeatOnlyPays) {
    // Four marks set beforehand make level 7 the fifth ghost beaten. The message's remainder
    // follows from the 18 levels: 18 - 5 = 13.
    for (int l = 1; l <= 4; ++l) holo(l).h = true;
    developer(7, 60, 61);
    Visit v = judge();
    EXPECT_EQ(v.bonusRezur, 300);
    EXPECT_EQ(g().collectTable.colorsUnlocked, 22);
    EXPECT_EQ(v.nextColor, 22);
    EXPECT_TRUE(v.colorUnlocked);
    EXPECT_TRUE(g().collectTable.blueFlameUnlocked.value_or(false));
    EXPECT_FALSE(v.creditsNext);  // no credits after a developer milestone
    EXPECT_EQ(v.message,
              "Extremely Impressive!!!\n\nYou beat the Level 7\nDeveloper Ghosts time of 61.00!\n\nYou've "
              "now beat 5 "
              "Developer Ghosts!\n\n13 more to go!\n\nRare Blue Flame Color Unlocked!");

    // The first verdict has already marked level 7, so the same race again brings no sixth ghost.
    // It still pays 300, but the colour is not reported as unlocked a second time and the message
    // changes.
    developer(7, 60, 61);
    Visit again = judge();
    EXPECT_EQ(again.bonusRezur, 300);
    EXPECT_FALSE(again.colorUnlocked);
    EXPECT_EQ(again.message, "You're a Pro!!!\n\nYou beat the Level 7 Developer Ghosts time of 61.00 again.");
}

TEST_F(BossTest, RedLevelNineBossFirstWinAndRepeat) {
    battle(1, 9, 120);
    // Set after battle(), which leaves this flag alone. Together with the win it stands for a
    // first-attempt victory, which earns the ribbon and 500 rather than 250.
    g().bossBattleFirst = true;
    g().collectTable.wheelsUnlocked = 4;
    // All five tanks start at 2, so finding 3 in each shows that the win enlarges every car's tank
    // by one step, not just that of the car that raced.
    for (int car = 1; car <= 5; ++car) g().carTable(car).NITRO_TANK = 2;
    Visit v = judge();
    EXPECT_EQ(v.bonusRezur, 500);
    EXPECT_EQ(g().collectTable.wheelsUnlocked, 5);
    for (int car = 1; car <= 5; ++car) EXPECT_EQ(g().carTable(car).NITRO_TANK, 3) << car;
    EXPECT_TRUE(g().collectTable.trek3RedUnlock.value_or(false));
    EXPECT_TRUE(g().collectTable.red9AllComplete.value_or(false));
    EXPECT_TRUE(g().collectTable.red9BossBattleFirst.value_or(false));
    EXPECT_TRUE(holo(10).a.value_or(false));
    EXPECT_TRUE(v.wheelUnlocked && v.surgeTankUnlocked && v.ribbon);
    EXPECT_EQ(v.nextRaceState, 0);
    EXPECT_FALSE(v.gotNewRecord);  // a boss battle keeps no record

    battle(1, 9, 120);
    g().bossBattleFirst = false;
    // Cleared because the first win left it set; otherwise the later check would pass even if a
    // repeat win opened nothing.
    holo(10).a = false;
    Visit again = judge();
    EXPECT_EQ(again.bonusRezur, 250);
    EXPECT_EQ(g().collectTable.wheelsUnlocked, 5);
    EXPECT_TRUE(holo(10).a.value_or(false));  // every win opens the next block
    EXPECT_FALSE(again.ribbon);
    EXPECT_EQ(again.message, "Congratulations!!!\n\nYou won the Level 9\nRed Flame Boss Battle Again!");
}

TEST_F(BossTest, ALostBattleCountsOneLossOnly) {
    battle(2, 18, 200);
    g().bossBattleLost = true;
    g().bossBattleFirst = false;
    // A copy, not a reference, since judging changes the live table. It lets the test show that
    // the win count and the completion mark stay put while the loss count moves by one.
    const auto before = g().collectTable;
    Visit v = judge();
    EXPECT_EQ(g().collectTable.AiLossRecord.value_or(0), before.AiLossRecord.value_or(0) + 1);
    EXPECT_EQ(g().collectTable.AiWinRecord, before.AiWinRecord);
    EXPECT_EQ(g().collectTable.blue18AllComplete, before.blue18AllComplete);
    EXPECT_EQ(v.bonusRezur, 0);
    EXPECT_EQ(v.message, "Boss Battle Lost!");
    EXPECT_FALSE(v.creditsNext);
}

TEST_F(BossTest, TheFirstNormalWinOverTheWhiteFinalCompletesTheGame) {
    // Marks d, e and f on each row of the three lock tables, then takes back the single flag
    // gp(18).f. The White final is thereby the one race still missing, and winning it completes
    // the game.
    for (auto* t : {&g().levelLockTable, &g().modeLockTable, &g().holoLockTable})
        for (auto& r : *t) r.d = r.e = r.f = true;
    gp(18).f = false;
    g().collectTable.wheelsUnlocked = 19;
    g().collectTable.colorsUnlocked = 20;
    g().collectTable.extremeLevel = 0;
    // With this off, the win also gives car 3. The later test that starts with it on expects the
    // same win to leave that car locked.
    g().collectTable.everythingUnlocked = false;
    battle(3, 18, 300);
    // A filler entry, there so that finding the table empty after Continue proves that it was
    // replaced. An empty table at the start would prove nothing.
    g().challengeData.friendsGhostTable = Json::array({1});
    enterAndSettle();
    auto& t = g().collectTable;
    EXPECT_EQ(t.wheelsUnlocked, 20);
    EXPECT_EQ(t.colorsUnlocked, 21);
    EXPECT_EQ(t.car3Unlock, 1);
    EXPECT_TRUE(t.everythingUnlocked.value_or(false));
    // The g flag opens the Developer Circuit, and the one win has to open it on all 18 levels.
    for (int l = 1; l <= 18; ++l) EXPECT_TRUE(holo(l).g.value_or(false)) << l;
    EXPECT_EQ(button(results::kMenuButton)->label(), "Continue");
    EXPECT_FALSE(live(results::kTryAgainButton));
    EXPECT_FALSE(live(results::kGarageButton));
    EXPECT_TRUE(h->showsText("Silhouette Unlocked"));
    EXPECT_TRUE(h->showsText("Wheel Unlocked"));
    // The wheel stands further left, clear of the Silhouette and its wheels.
    ASSERT_TRUE(h->find(results::kWheelUnlocked) && h->find(results::kUnlockCarGroup));
    // The wheel's right edge must lie strictly left of the car group's left edge, so even touching
    // edges fail. The assertion before it keeps a missing element from being dereferenced here.
    EXPECT_LT(h->find(results::kWheelUnlocked)->contentBounds().xMax,
              h->find(results::kUnlockCarGroup)->contentBounds().xMin);
    ASSERT_TRUE(tap(results::kMenuButton));
    h->advance(1600);
    EXPECT_EQ(scene(), "endCredits");
    EXPECT_TRUE(g().challengeData.friendsGhostTable.empty());  // Continue leaves a fresh challengeData
    // The finale number depends on circuit and progress: a first Red win gives 2, Blue gives 3,
    // and completing the game through White gives 4. Winning White with everything already
    // unlocked gives 1.
    EXPECT_TRUE(h->showsText("End Credits (placeholder): finale 4"));
}

// The side with more tracks wins, and equal tracks are settled by the lower total. In the first
// case it stands 2-2 with 50+60+41+39 = 190 against 51+61+40+38 = 190, which is a loss. Taking
// 0.01 off the last leg makes it 189.99 against 190, a win. Four ties give neither side a track
// and equal totals, so they lose as well.
TEST_F(BossTest, GrandPrixFinalsAreDecidedByTracksThenTotals) {
    struct Case {
        const char* name;
        // One time per leg. The first three are stored as already raced, and the fourth is the leg
        // being judged.
        double mine[4], boss[4];
        bool won;
        // The ribbon and the saved first mark need more than a cup win: the clean sweep of four
        // tracks earns them, while the win on totals does not.
        bool first;
    };
    const Case cases[] = {
        {"2-2, equal totals", {50, 60, 41, 39}, {51, 61, 40, 38}, false, false},
        {"2-2, 0.01 lower", {50, 60, 41, 38.99}, {51, 61, 40, 38}, true, false},
        {"four tracks", {50, 60, 40, 38}, {51, 61, 41, 39}, true, true},
        {"four ties", {50, 60, 40, 38}, {50, 60, 40, 38}, false, false},
    };
    for (const auto& c : cases) {
        // Each case needs fresh globals. The second and third cases save a cup win, which would
        // otherwise still be there when the fourth case expects none.
        globals() = Globals();
        g().collectTable.extremeMode = 1;
        auto& r = g().collectTable.redGP3;
        // The first four numbers are the player's and the next four the boss's. The 0 in each
        // fourth slot means not raced yet; judging has to fill in the leg's times before it can
        // compare the cup.
        r = GrandPrixTimes{c.mine[0], c.mine[1], c.mine[2],     0, c.boss[0], c.boss[1],
                           c.boss[2], 0,         Json::object()};
        leg(1, 13, c.mine[3], c.boss[3]);
        // Taken between the handover and the verdict, so that the win can be checked as one extra
        // wheel whatever number the fresh globals start with.
        const int wheels = g().collectTable.wheelsUnlocked.value_or(0);
        Visit v = judge();
        EXPECT_EQ(g().collectTable.red3GPComplete.value_or(false), c.won) << c.name;
        EXPECT_EQ(g().collectTable.redGP3First.value_or(false), c.first) << c.name;
        EXPECT_EQ(v.ribbon, c.first) << c.name;
        EXPECT_EQ(v.nextRaceState, 0) << c.name;
        if (c.won) {
            EXPECT_TRUE(g().collectTable.trek4RedUnlock.value_or(false)) << c.name;
            EXPECT_TRUE(holo(14).a.value_or(false)) << c.name;
            // Winning the cup marks all four of its tracks, levels 10 to 13, though this visit
            // raced just the last of them.
            for (int l = 10; l <= 13; ++l) EXPECT_TRUE(gp(l).d.value_or(false)) << c.name << l;
            EXPECT_EQ(g().collectTable.wheelsUnlocked.value_or(0), wheels + 1) << c.name;
            EXPECT_EQ(
                v.message,
                "Congratulations!!!\n\nYou won the Red Flame Pro Cup Grand Prix and unlocked the Pwn Cup!");
        } else {
            EXPECT_EQ(v.message,
                      "That's a rough go of it...\n\nYou lost the Red Flame Pro Cup Grand Prix.\n\nGive it "
                      "another try to unlock the Pwn Cup!")
                << c.name;
        }
    }
}

TEST_F(BossTest, AGrandPrixLegRecordsBothTimesAndOpensTheNextTrack) {
    leg(2, 6, 70, 70);  // a tie is no win
    const int losses = g().collectTable.AiLossRecord.value_or(0);
    Visit v = judge();
    // Slots b and f are the second of the player's four and the second of the boss's four, because
    // level 6 is the cup's second leg.
    const auto& r = *g().collectTable.blueGP2;
    EXPECT_EQ(r.b, 70);
    EXPECT_EQ(r.f, 70);
    EXPECT_TRUE(gp(7).b.value_or(false));
    EXPECT_EQ(g().collectTable.AiLossRecord.value_or(0), losses + 1);
    EXPECT_EQ(v.message,
              "\n\n\nToo Bad!!!\n\nYou lost to the Mediocre Cup\nBlue Flame Boss\n\nBut the Grand Prix isn't "
              "over yet.  You can still catch up on round 3!");
    // A lost leg does not end the cup, so the way on to round 3 is offered and another try is not.
    EXPECT_EQ(v.nextRaceState, 2);
    EXPECT_EQ(v.tryAgainState, 0);
}

TEST_F(BossTest, TheScoreboardShowsTheRunSoFar) {
    // The stored first leg, 50 against 52, goes to the player. The leg raced next, 61.5 against
    // 60, goes to the boss, which gives one track each and a player total of 50 + 61.5 = 111.50.
    // The third track is still 0 and appears as a dash, not as a time.
    g().collectTable.whiteGP1 = GrandPrixTimes{50, 0, 0, 0, 52, 0, 0, 0, Json::object()};
    leg(3, 2, 61.5, 60);
    enterAndSettle();
    EXPECT_EQ(text("resultsGpPlayer1"), "50.00");
    EXPECT_EQ(text("resultsGpPlayer2"), "61.50");
    EXPECT_EQ(text("resultsGpPlayer3"), "-");
    EXPECT_EQ(text("resultsGpBoss2"), "60.00");
    EXPECT_EQ(text("resultsGpPlayerTotal"), "111.50");
    EXPECT_EQ(text("resultsGpPlayerWon"), "= 1");
    EXPECT_EQ(text("resultsGpBossWon"), "= 1");
    EXPECT_EQ(text("resultsGpName"), "Ann");
    EXPECT_TRUE(live(results::kNextRaceButton));
    EXPECT_FALSE(live(results::kTryAgainButton));
}

// The first win over a Red or Blue final as the player sees it: the circuit's car, the wheel and the surge
// tank on the panel, "Continue" to that circuit's finale; with everything unlocked no car and no wheel.
struct FinalCase {
    const char* name;
    int circuit;
    bool everything;
    const char* car;  // its caption, or none
    // The number the end credits must show after Continue.
    int finale;
};

// BossTest is an ordinary fixture without a parameter, so WithParamInterface is mixed in to
// provide GetParam() while keeping the race helpers.
class FinalFirstWin : public BossTest, public ::testing::WithParamInterface<FinalCase> {};

TEST_P(FinalFirstWin, OpensTheCircuitsCarAndRollsItsFinale) {
    const FinalCase& c = GetParam();
    auto& t = g().collectTable;
    t.everythingUnlocked = c.everything;
    t.wheelsUnlocked = 6;
    // Both cars start locked, so the test can show that a circuit's win opens its own car and
    // leaves the other circuit's car at 0.
    t.car1Unlock = t.car5Unlock = 0;
    for (int car = 1; car <= 5; ++car) g().carTable(car).NITRO_TANK = 2;
    battle(c.circuit, 18, 200);
    // A round balance makes the payout readable in both places it must arrive: 1000 + 500 = 1500
    // in the globals and on the panel.
    g().CURRENCY = 1000;
    enterAndSettle();

    const std::string word = c.circuit == 1 ? "Red" : "Blue";
    EXPECT_EQ(text(results::kMessageText), "Congratulations!!!\n\nYou beat the Final Level\n" + word +
                                               " Flame Boss and rescued the Mother!");
    EXPECT_EQ(g().CURRENCY, 1500);
    EXPECT_EQ(text(results::kCurrencyText), "1500");
    // The car: Vuzer (car 5) after Red, Quor Pod (car 1) after Blue.
    const int carUnlock = (c.circuit == 1 ? t.car5Unlock : t.car1Unlock).value_or(0);
    EXPECT_EQ(carUnlock, c.car ? 1 : 0);
    EXPECT_EQ((c.circuit == 1 ? t.car1Unlock : t.car5Unlock).value_or(0), 0);
    if (c.car) {
        EXPECT_TRUE(h->showsText(c.car));
        EXPECT_TRUE(h->isShown(results::kUnlockCarGroup));
    } else {
        // With no car to give, the group must not exist at all, which is stricter than being
        // hidden.
        EXPECT_FALSE(h->find(results::kUnlockCarGroup));
    }
    EXPECT_EQ(t.wheelsUnlocked, c.everything ? 6 : 7);
    EXPECT_EQ(h->showsText("Wheel Unlocked"), !c.everything);
    // The surge tank of every car grows, with everything unlocked too.
    EXPECT_TRUE(h->showsText("Surge Tank Unlocked"));
    for (int car = 1; car <= 5; ++car) EXPECT_EQ(g().carTable(car).NITRO_TANK, 3) << car;
    // The next circuit opens.
    if (c.circuit == 1) {
        EXPECT_TRUE(holo(1).b.value_or(false));
        EXPECT_TRUE(t.trek1BlueUnlock.value_or(false));
    } else {
        EXPECT_TRUE(holo(1).c.value_or(false));
        EXPECT_TRUE(t.trek1WhiteUnlock.value_or(false));
    }
    EXPECT_TRUE(h->isShown(results::kRibbon));  // won at the first attempt

    EXPECT_EQ(button(results::kMenuButton)->label(), "Continue");
    EXPECT_FALSE(live(results::kTryAgainButton));
    ASSERT_TRUE(tap(results::kMenuButton));
    h->advance(1600);
    EXPECT_EQ(scene(), "endCredits");
    EXPECT_TRUE(h->showsText("End Credits (placeholder): finale " + std::to_string(c.finale)));
}

// The third case repeats Red with a null caption, which the test reads as no car expected.
// Googletest accepts letters, digits and underscores in generated names, so the names, one of
// which has spaces, go through caseName.
INSTANTIATE_TEST_SUITE_P(Cases, FinalFirstWin,
                         ::testing::Values(FinalCase{"red", 1, false, "Vuzer Unlocked", 2},
                                           FinalCase{"blue", 2, false, "Quor Pod Unlocked", 3},
                                           FinalCase{"red with everything unlocked", 1, true, nullptr, 2}),
                         [](const auto& info) { return testsupport::caseName(info.param.name); });

// Every race of the three circuits won but the White final, the game already completed once: the first
// win there rolls the credits as from the settings, and a repeat gives the last wheel and Red Flame.
TEST_F(BossTest, TheWhiteFinalWithEverythingUnlockedAndItsRepeat) {
    for (auto* table : {&g().levelLockTable, &g().modeLockTable, &g().holoLockTable})
        for (auto& r : *table) r.d = r.e = r.f = true;
    gp(18).f = false;
    for (int l = 1; l <= 18; ++l) holo(l).g = true;  // the Developer Circuit is open
    auto& t = g().collectTable;
    t.everythingUnlocked = true;
    t.extremeLevel = 0;
    t.wheelsUnlocked = 19;
    // Starts two below the expected 21, where the earlier White final started at 20. The win
    // therefore raises the count to Red Flame's place instead of adding one.
    t.colorsUnlocked = 19;
    t.car3Unlock = 0;
    battle(3, 18, 300);
    enterAndSettle();
    EXPECT_EQ(text(results::kMessageText),
              "Congratulations!!!\n\nYou beat the Final Level\nWhite Flame Boss and rescued the Mother!");
    EXPECT_EQ(t.wheelsUnlocked, 20);
    EXPECT_EQ(t.colorsUnlocked, 21);
    EXPECT_EQ(t.car3Unlock, 0);  // no car while everything is unlocked
    EXPECT_FALSE(h->find(results::kUnlockCarGroup));
    EXPECT_TRUE(h->showsText("Wheel Unlocked"));
    EXPECT_EQ(text("resultsColorName"), "Red Flame");
    EXPECT_TRUE(g().cameFromSettings);
    EXPECT_EQ(button(results::kMenuButton)->label(), "Continue");
    ASSERT_TRUE(tap(results::kMenuButton));
    h->advance(1600);
    EXPECT_EQ(scene(), "endCredits");
    EXPECT_TRUE(h->showsText("End Credits (placeholder): finale 1"));

    // The repeat: 250 Rezur; with 19 wheels and colours again, the last wheel and Red Flame; no credits.
    g().cameFromSettings = false;
    // The first win left 20 wheels and 21 colours. Both are set back so that the repeat has
    // something to give; the race marks it saved stay in place.
    t.wheelsUnlocked = 19;
    t.colorsUnlocked = 19;
    battle(3, 18, 300);
    // Has to follow battle(), which does not touch it. With it off the win pays 250, shows no
    // ribbon and leaves the button at "Menu".
    g().bossBattleFirst = false;
    g().CURRENCY = 1000;
    enterAndSettle();
    EXPECT_EQ(text(results::kMessageText),
              "Congratulations!!!\n\nYou beat the Final Level\nWhite Flame Boss Again!");
    EXPECT_EQ(g().CURRENCY, 1250);
    EXPECT_EQ(t.wheelsUnlocked, 20);
    EXPECT_EQ(t.colorsUnlocked, 21);
    EXPECT_TRUE(h->showsText("Wheel Unlocked"));
    EXPECT_EQ(text("resultsColorName"), "Red Flame");
    EXPECT_FALSE(h->isShown(results::kRibbon));
    EXPECT_EQ(button(results::kMenuButton)->label(), "Menu");
    EXPECT_TRUE(live(results::kTryAgainButton));
}

// The 10th, 15th and 18th developer ghost beaten open White Flame, Chameleon and Ghosted; a count already at
// the last colour stays there and the colour is still shown.
struct MilestoneCase {
    const char* name;
    // Ghosts beaten once this race is won, so the test marks one fewer beforehand.
    int count;
    int colorsBefore, colorsAfter;
    const char* colour;
    // The message from just after the ghost's time, including the exclamation mark that the case
    // for ten has and the others lack.
    const char* ending;
};

class DeveloperMilestone : public BossTest, public ::testing::WithParamInterface<MilestoneCase> {};

// Level 12 is the race being judged, so the setup skips it; marked already, it would count as a
// repeat. For ten, levels 1 to 9 are marked. For fifteen, the 14 marks are levels 1 to 11 and 13
// to 15. For eighteen, every level but 12 is marked.
TEST_P(DeveloperMilestone, OpensItsColour) {
    const MilestoneCase& c = GetParam();
    auto& t = g().collectTable;
    // Beaten before: the first count - 1 levels other than level 12.
    for (int l = 1, n = 0; l <= 18 && n < c.count - 1; ++l)
        if (l != 12) holo(l).h = true, ++n;
    t.colorsUnlocked = c.colorsBefore;
    t.permColors = c.colorsBefore;
    developer(12, 60, 61.25);
    enterAndSettle();
    EXPECT_EQ(
        text(results::kMessageText),
        std::string("Extremely Impressive!!!\n\nYou beat the Level 12\nDeveloper Ghosts time of 61.25") +
            c.ending);
    EXPECT_EQ(t.colorsUnlocked, c.colorsAfter);
    // The permanent count must keep up with the unlocked one and must not fall: 22 becomes 23 for
    // ten ghosts, and 25 stays 25 in the last case.
    EXPECT_EQ(t.permColors.value_or(0), std::max(c.colorsBefore, c.colorsAfter));
    EXPECT_TRUE(holo(12).h.value_or(false));
    EXPECT_TRUE(h->isShown("resultsColorSwatch"));
    EXPECT_EQ(text("resultsColorName"), c.colour);
    // Raised by the fifteenth and eighteenth ghosts, but not by the tenth.
    EXPECT_EQ(g().justFinishedDeveloper, c.count >= 15);
    EXPECT_EQ(t.whiteFlameUnlocked.value_or(false), c.count == 10);
    EXPECT_EQ(t.ghostedUnlocked.value_or(false), c.count == 18);
    // A Developer race rolls no credits.
    EXPECT_EQ(button(results::kMenuButton)->label(), "Menu");
    EXPECT_TRUE(live(results::kTryAgainButton));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeveloperMilestone,
    ::testing::Values(
        MilestoneCase{
            "ten", 10, 22, 23, "White Flame",
            "!\n\nYou've now beat 10 Developer Ghosts!\n\n8 more to go!\n\nVery Rare White Flame Color "
            "Unlocked!"},
        MilestoneCase{
            "fifteen", 15, 23, 24, "Chameleon",
            "\n\nYou've now beat 15 Developer Ghosts!\n\n3 more to go!\n\nSuper Rare Chameleon Color "
            "Unlocked!"},
        MilestoneCase{
            "eighteen", 18, 24, 25, "Ghosted",
            "\n\nYou've now beat all the Developer Ghosts!\n\nExtemely Rare Ghosted Color Unlocked!"},
        MilestoneCase{
            "fifteen at the last colour", 15, 25, 25, "Chameleon",
            "\n\nYou've now beat 15 Developer Ghosts!\n\n3 more to go!\n\nSuper Rare Chameleon Color "
            "Unlocked!"}),
    [](const auto& info) { return testsupport::caseName(info.param.name); });

}  // namespace
}  // namespace qv::resultstest
