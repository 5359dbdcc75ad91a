// The Grand Prix bracket: times, markers, totals, counts, the main button's states, the restart, and the
// texts it fits into its boxes.
#include "app/save/save_store.hpp"
#include "select/text_fit.hpp"
#include "tests/select/select_fixture.hpp"

namespace qv::selecttest {
namespace {

// Both sides' times live in one record, and the popup is built when it opens. Tests therefore set
// their globals first and then call open(); a later change would not be seen on the objects they
// look up by name.
class GrandPrix : public SelectTest {
  protected:
    // The same record goes to Red and Blue so that circuit 1 or 2 reads it. Only leg 1 is opened
    // here; a test that needs a later leg sets its flag beforehand. The ASSERT leaves just this
    // helper, so the calling test runs on even when the popup is missing.
    void open(const GrandPrixTimes& record, int circuit = 1) {
        globals().collectTable.redGP1 = record;
        globals().collectTable.blueGP1 = record;
        globals().levelLockTable[0].a = globals().levelLockTable[0].b = true;
        enter();
        scene().grandPrixPopup(circuit, 1);
        h->frames(1);
        ASSERT_TRUE(shown(select::kGrandPrixPopup));
    }
    std::string mainLabel() const {
        auto* b = dynamic_cast<engine::widget::Button*>(h->find(select::kGpMainButton));
        return b ? b->label() : "<none>";
    }
};

// The first four values are the player's times for legs 1 to 4, the last four the boss's. So
// times(25.5, 0, 0, 0, 26.0, 0, 0, 0) is a first leg of 25.5 against 26, with 0 for each leg not
// raced.
GrandPrixTimes times(double a, double b, double c, double d, double e, double f, double g, double h) {
    return GrandPrixTimes{a, b, c, d, e, f, g, h};
}

TEST_F(GrandPrix, AFreshRecordShowsDashesAndStarts) {
    open(times(0, 0, 0, 0, 0, 0, 0, 0));
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(text("gpPlayerTime" + std::to_string(k)), "-");
        EXPECT_EQ(text("gpBossTime" + std::to_string(k)), "-");
        EXPECT_FALSE(h->find("gpPlayerMark" + std::to_string(k)));
        EXPECT_FALSE(h->find("gpBossMark" + std::to_string(k)));
    }
    EXPECT_EQ(text("gpPlayerTotal"), "Total:   -");
    EXPECT_EQ(text("gpBossTotal"), "Total:   -");
    EXPECT_EQ(text("gpPlayerLegs"), "= 0");
    EXPECT_EQ(text("gpBossLegs"), "= 0");
    EXPECT_EQ(mainLabel(), "Start Grand Prix");
    EXPECT_EQ(face("gpLeg1"), "images/levelButtons/level1ButtonRed.png");
    // open() sets only the first level's lock flags, so leg 2 is still closed: a grey face, and no
    // fire object at all.
    EXPECT_EQ(face("gpLeg2"), "images/rndBtnGrey.png");
    EXPECT_DOUBLE_EQ(h->find("gpFire1")->rotation, 0);
    EXPECT_FALSE(h->find("gpFire2"));
}

TEST_F(GrandPrix, AWonFirstLegMarksThePlayerAndContinues) {
    // Leg 2 has to be open before the popup is built. Otherwise gpFire2 does not exist, and
    // reading its rotation at the end would go through a null pointer.
    globals().levelLockTable[1].a = true;
    open(times(25.5, 0, 0, 0, 26.0, 0, 0, 0));
    EXPECT_TRUE(h->find("gpPlayerMark1"));
    EXPECT_FALSE(h->find("gpBossMark1"));
    EXPECT_EQ(text("gpPlayerTime1"), "25.50");
    EXPECT_EQ(text("gpBossTime1"), "26.00");
    EXPECT_EQ(text("gpPlayerLegs"), "= 1");
    EXPECT_EQ(text("gpBossLegs"), "= 0");
    // Leg times carry two decimals, while the total is printed without padding: 25.50 above, 25.5
    // here.
    EXPECT_EQ(text("gpPlayerTotal"), "Total:   25.5");
    EXPECT_EQ(mainLabel(), "Continue Grand Prix");
    EXPECT_DOUBLE_EQ(h->find("gpFire1")->rotation, 90);  // a raced leg's fire is turned
    EXPECT_DOUBLE_EQ(h->find("gpFire2")->rotation, 0);
}

TEST_F(GrandPrix, OutcomesAndLabels) {
    struct Case {
        GrandPrixTimes record;
        const char* label;
    };
    // A leg counts for the side with the lower time, and more legs win whatever the totals say, as
    // 3-1 does with 180 against 103. At equal legs the player's total must be strictly lower, so a
    // tie goes to the boss. Before that the label follows the recorded legs: none is Start, one or
    // two Continue, three Finish.
    for (const Case& c : {
             Case{times(1, 0, 0, 0, 5, 0, 0, 0), "Start Grand Prix"},  // a time of exactly 1 is not recorded
             Case{times(20, 30, 1, 0, 21, 31, 0, 0), "Continue Grand Prix"},
             Case{times(20, 30, 40, 0, 21, 31, 41, 0), "Finish Grand Prix"},
             Case{times(20, 30, 25, 25, 21, 31, 24, 24), "Grand Prix Lost"},    // 2-2, totals 100.00 / 100.00
             Case{times(20, 30, 25, 24.99, 21, 31, 24, 24), "Grand Prix Won"},  // 2-2, 99.99 / 100.00
             Case{times(20, 30, 40, 90, 21, 31, 41, 10), "Grand Prix Won"},     // 3-1 with the higher total
             Case{times(20, 30, 40, 50, 20, 30, 40, 50),
                  "Grand Prix Lost"},  // all equal: no legs, equal totals
         }) {
        open(c.record);
        EXPECT_EQ(mainLabel(), c.label);
        // Each case needs a newly built screen, so the old one is unloaded before open() enters
        // again with the next record.
        unload();
    }
}

TEST_F(GrandPrix, EqualLegTimesMarkNeitherSide) {
    open(times(30, 0, 0, 0, 30, 0, 0, 0));
    EXPECT_FALSE(h->find("gpPlayerMark1"));
    EXPECT_FALSE(h->find("gpBossMark1"));
    EXPECT_EQ(text("gpPlayerLegs"), "= 0");
}

TEST_F(GrandPrix, TotalsArePlainNumbers) {
    // Totals show at most fourteen significant digits and no trailing zeros. The boss's sum
    // 49.6543210987654321 is cut to 49.654321098765, two digits before the point and twelve after,
    // and a whole 54 has no point.
    open(times(20.125, 30, 0, 0, 19.6543210987654321, 30, 0, 0));
    EXPECT_EQ(text("gpPlayerTotal"), "Total:   50.125");
    EXPECT_EQ(text("gpBossTotal"), "Total:   49.654321098765");
    EXPECT_EQ(select::plainTotal(54), "54");
}

TEST_F(GrandPrix, AWonRunSmokesItsLegs) {
    Globals& g = globals();
    // Flag a opens a leg on the Red side and d is its finished mark. Together with the run's Temp
    // flag they describe a won run, where smoke and a check stand on every leg in place of the
    // fire.
    for (int L = 1; L <= 4; ++L) g.levelLockTable[L - 1].a = g.levelLockTable[L - 1].d = true;
    g.collectTable.red1GPCompleteTemp = true;
    open(times(20, 20, 20, 20, 21, 21, 21, 21));
    EXPECT_EQ(mainLabel(), "Grand Prix Won");
    for (int k = 1; k <= 4; ++k) {
        EXPECT_TRUE(h->find("gpSmoke" + std::to_string(k))) << k;
        EXPECT_TRUE(h->find("check_gpLeg" + std::to_string(k))) << k;
        EXPECT_FALSE(h->find("gpFire" + std::to_string(k))) << k;
    }
    // The finished button does nothing.
    h->tap(select::kGpMainButton);
    // A launch changes scene about one second after its overlay appears, so three seconds are
    // enough to show that none was begun.
    h->advance(3000);
    EXPECT_EQ(current(), "levelSelect");
}

TEST_F(GrandPrix, RestartAfterNoChangesNothingAndAfterYesStartsAfresh) {
    Globals& g = globals();
    for (int L = 1; L <= 4; ++L) g.levelLockTable[L - 1].a = g.levelLockTable[L - 1].d = true;
    // Three kinds of success are set at once: the Temp flag belongs to the current run, the other
    // two are lasting results. The restart must clear the first and keep the others.
    g.collectTable.red1GPCompleteTemp = g.collectTable.red1GPComplete = g.collectTable.redGP1First = true;
    open(times(20, 20, 20, 20, 21, 21, 21, 21));
    ASSERT_TRUE(h->tap(select::kGpRestartButton));
    h->frames(1);
    ASSERT_TRUE(shown(select::kGpConfirm));
    ASSERT_TRUE(h->tap(select::kGpNo));
    h->frames(1);
    EXPECT_FALSE(shown(select::kGpConfirm));
    // Answering No closes only the question; the stored run still has its first time of 20.
    EXPECT_DOUBLE_EQ(*g.collectTable.redGP1->a, 20);

    ASSERT_TRUE(h->tap(select::kGpRestartButton));
    h->frames(1);
    ASSERT_TRUE(h->tap(select::kGpYes));
    h->frames(1);
    ASSERT_TRUE(shown(select::kGrandPrixPopup));
    EXPECT_EQ(mainLabel(), "Start Grand Prix");
    // A flag left set here would make the reopened popup swallow every further tap.
    EXPECT_FALSE(scene().tapBusy);
    // This refers to the value inside the optional, so it must not be used after redGP1 is reset
    // further down.
    const GrandPrixTimes& r = *g.collectTable.redGP1;
    // The fallback of -1 makes an absent time fail: the restart has to store zeros, not drop the
    // values.
    for (auto v : {r.a, r.b, r.c, r.d, r.e, r.f, r.g, r.h}) EXPECT_DOUBLE_EQ(v.value_or(-1), 0);
    // The fresh run keeps leg 1 open, closes legs 2 to 4 and takes the finished mark from all
    // four.
    EXPECT_TRUE(g.levelLockTable[0].a.value_or(false));
    for (int L = 2; L <= 4; ++L) EXPECT_FALSE(g.levelLockTable[L - 1].a.value_or(false)) << L;
    for (int L = 1; L <= 4; ++L) EXPECT_FALSE(g.levelLockTable[L - 1].d.value_or(false)) << L;
    // The fallback is true so that a missing flag fails too; the flag must be present and false.
    EXPECT_FALSE(g.collectTable.red1GPCompleteTemp.value_or(true));
    EXPECT_TRUE(g.collectTable.red1GPComplete.value_or(false));
    EXPECT_TRUE(g.collectTable.redGP1First.value_or(false));
    // Saved: the file holds the fresh run.
    g.collectTable.redGP1.reset();
    // Memory is made to differ from the file, with no record and leg 2 open. The checks after the
    // pull can then pass only on what was read back.
    g.levelLockTable[1].a = true;
    ASSERT_TRUE(saveStore().dbPullAll());
    EXPECT_DOUBLE_EQ(g.collectTable.redGP1->a.value_or(-1), 0);
    EXPECT_FALSE(g.levelLockTable[1].a.value_or(false));
}

TEST_F(GrandPrix, WhiteBossRowIsWhite) {
    globals().levelLockTable[0].c = true;
    // open() fills just the Red and Blue records, so circuit 3 is set up by hand with its own
    // record and the c flag.
    globals().collectTable.whiteGP1 = times(0, 0, 0, 0, 33, 0, 0, 0);
    enter();
    scene().grandPrixPopup(3, 1);
    h->frames(1);
    EXPECT_EQ(text("gpBossName"), "White Flame Boss");
    // gpBossTime2 is in the list because its leg has no time: the dash must take the colour as
    // well.
    for (const char* n : {"gpBossName", "gpBossTime1", "gpBossTime2", "gpBossTotal"})
        EXPECT_DOUBLE_EQ(h->find(n)->fill.color.b, 1) << n;
}

TEST(FitPlayerName, CutsWholeCharactersUntilTheNameFits) {
    // Every character is 10 wide, so a box of 100 holds ten of them and the expected cuts can be
    // counted by hand.
    auto width = [](const std::string& s) { return 10.0 * select::utf8Length(s); };
    EXPECT_EQ(select::fitPlayerName("Ann", 100, width), "Ann");
    // Forty characters need 400 of the 1000 available, yet 28 come back: the length limit applies
    // even when the width does not.
    EXPECT_EQ(select::fitPlayerName(std::string(40, 'x'), 1000, width), std::string(28, 'x'));
    EXPECT_EQ(select::fitPlayerName(std::string(28, 'x'), 100, width), std::string(10, 'x'));
    // Two-byte and four-byte characters are never split.
    const std::string umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC";  // six characters
    EXPECT_EQ(select::fitPlayerName(umlauts, 40, width), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4");
    const std::string emoji = "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80";
    // Two characters take 20 of the 25 and a third would need 30. The result is two whole
    // characters, eight bytes.
    EXPECT_EQ(select::fitPlayerName(emoji, 25, width), "\xF0\x9F\x98\x80\xF0\x9F\x98\x80");
    // A broken sequence counts byte by byte.
    EXPECT_EQ(select::utf8Length("a\xC3"), 2u);
}

TEST_F(GrandPrix, ALongNameIsShortenedToItsBox) {
    // Twenty-eight characters is exactly the length limit, so any shortening seen here comes from
    // the width of the box. The name is plain ASCII, so size() counts characters.
    globals().name = std::string(28, 'W');
    open(times(0, 0, 0, 0, 0, 0, 0, 0));
    const std::string shown = text("gpPlayerName");
    EXPECT_LT(shown.size(), 28u);
    EXPECT_GT(shown.size(), 0u);
}

}  // namespace
}  // namespace qv::selecttest
