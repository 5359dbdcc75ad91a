// The Xtreme panel and Reset All through the screen: the chains, the texts and what is saved.
#include <gtest/gtest.h>

#include "app/shell/overlays.hpp"
#include "engine/widget/button.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"

namespace qv::settingstest {
namespace {

namespace n = settings::names;

// The state before the action, which of the two chains to run, and then the level, the right and
// the two panel texts expected afterwards.
struct XtremeCase {
    const char* what;
    int rank, level;
    bool permanent;
    bool resetAll;  // else the Xtreme entry
    int levelAfter;
    bool permanentAfter;
    const char* button;
    const char* levelLine;
};
void PrintTo(const XtremeCase& c, std::ostream* os) {
    *os << c.what;
}

class SettingsXtreme : public SettingsTest, public ::testing::WithParamInterface<XtremeCase> {};

TEST_P(SettingsXtreme, ChainActsAfterTwoConfirmationsAndRebuildsThePanel) {
    const XtremeCase c = GetParam();
    startOffline();
    Globals& g = globals();
    // Set before the scene is entered, because the panel takes its texts from these values when it
    // is built.
    g.rank = c.rank;
    g.collectTable.extremeLevel = c.level;
    g.collectTable.extremePermanent = c.permanent;
    // This unlock stands for what both chains clear; the currency and the record below stand for
    // what both keep.
    g.collectTable.trek3BlueUnlock = true;
    g.CURRENCY = 4321;
    g.records[0].a = 55.5;
    enter("gameSettings");
    // Read before the action, so the Xtreme entry can be shown to leave it alone while the button
    // and the level line change.
    const std::string description = textOf(n::kXtremeDescription);
    ASSERT_TRUE(tapOn(c.resetAll ? n::kResetAll : n::kXtremeButton));
    ASSERT_TRUE(h->find(n::kFirstDialog));
    ASSERT_TRUE(tapOn(n::kDialogRed));
    ASSERT_TRUE(h->find(n::kSecondDialog));
    ASSERT_TRUE(tapOn(n::kDialogRed2));
    // Checked straight after the second confirmation: the cover, the new state, the panel and the
    // saved file must all be in place without any further wait.
    EXPECT_TRUE(h->isShown(shell::kBackgroundBlur2Name)) << "the Please wait cover";
    EXPECT_EQ(textOf(n::kDialogText2),
              c.resetAll ? "All Data Reset" : "All Data Reset\n\nAI Difficulty Increased");

    EXPECT_EQ(*g.collectTable.extremeLevel, c.levelAfter);
    EXPECT_EQ(*g.collectTable.extremePermanent, c.permanentAfter);
    EXPECT_FALSE(*g.collectTable.trek3BlueUnlock);
    EXPECT_EQ(g.CURRENCY, 4321);
    EXPECT_DOUBLE_EQ(*g.records[0].a, 55.5);
    // Looked up only now, because the panel has been rebuilt and a pointer taken earlier would
    // refer to the old button.
    auto* button = dynamic_cast<engine::widget::Button*>(h->find(n::kXtremeButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label(), c.button);
    EXPECT_EQ(textOf(n::kXtremeLevelText), c.levelLine);
    if (!c.resetAll) {
        EXPECT_EQ(textOf(n::kXtremeDescription), description) << "kept until the scene is built again";
    }

    // Saved at once: the account file holds the new level.
    auto record = Json::parse(row("ann@example.com", 5).value_or("{}"));
    EXPECT_EQ(record["collectTable"]["extremeLevel"].get<int>(), c.levelAfter);
    EXPECT_EQ(record["CURRENCY"].get<long long>(), 4321);

    // Nothing reacts for 2000 ms; then the dialogs and the cover go.
    h->advance(1900);
    EXPECT_TRUE(h->find(n::kSecondDialog));
    h->advance(300);
    EXPECT_FALSE(h->find(n::kSecondDialog));
    EXPECT_FALSE(h->find(n::kFirstDialog));
    // Tapping another button and reaching its scene proves that input is free again, which the
    // missing dialogs alone would not.
    ASSERT_TRUE(tapOn(n::kRollEm)) << "the buttons work again";
    h->advance(900);
    EXPECT_EQ(scene(), "endCredits");
}

// The button offers the level after the current one: a reset from level 3 ends at 0 and offers 1,
// and entering from 10 gives 11 and offers 12. That last case has rank 3, so its entry rests on
// the right already held and not on the rank. The first case starts without the right and gains it
// from rank 19 during the reset.
INSTANTIATE_TEST_SUITE_P(Table, SettingsXtreme,
                         ::testing::Values(XtremeCase{"rank19ResetAll", 19, 0, false, true, 0, true,
                                                      "Enter Xtreme 1", "Current Xtreme Level:  0"},
                                           XtremeCase{"level3ResetAll", 5, 3, true, true, 0, true,
                                                      "Enter Xtreme 1", "Current Xtreme Level:  0"},
                                           XtremeCase{"enterLevel1", 19, 0, true, false, 1, true,
                                                      "Enter Xtreme 2", "Current Xtreme Level:  1"},
                                           XtremeCase{"enterLevel11", 3, 10, true, false, 11, true,
                                                      "Enter Xtreme 12", "Current Xtreme Level:  11"}),
                         [](const auto& info) { return std::string(info.param.what); });

// Rank, permanent right and level are all put below what opens the mode, since one of them alone
// could unlock the button.
TEST_F(SettingsTest, LockedXtremeIsAGreyButtonThatDoesNothing) {
    startOffline();
    globals().rank = 4;
    globals().collectTable.extremePermanent = false;
    globals().collectTable.extremeLevel = 0;
    enter("gameSettings");
    auto* button = dynamic_cast<engine::widget::Button*>(h->find(n::kXtremeButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label(), "Xtreme Off");
    EXPECT_EQ(textOf(n::kXtremeDescription),
              "Reach a Rank of 19 to unlock this mode for a more challenging experience.");
    tapOn(n::kXtremeButton);
    EXPECT_FALSE(h->find(n::kFirstDialog));
}

TEST_F(SettingsTest, EveryCancelLeavesEveryFieldAsItWas) {
    startOffline();
    // Rank 19 keeps the Xtreme button active; otherwise its chain would never open a dialog to
    // cancel.
    globals().rank = 19;
    globals().collectTable.trek2RedUnlock = true;
    enter("gameSettings");
    // Taken after the scene has opened, so that changes made by entering it do not count as
    // changes made by a cancel.
    const Json before = toJson(globals().collectTable);
    const std::string fileBefore = row("ann@example.com", 5).value_or("");
    for (const char* chain : {n::kResetAll, n::kXtremeButton}) {
        // Two chains, two depths and two ways out make eight cancels. Way 0 is the green button
        // and way 1 the close button, and the second dialog has its own names for both. Each round
        // has to end with no dialog open, or the next tap on the chain would fail.
        for (int depth = 1; depth <= 2; ++depth) {
            for (int way = 0; way < 2; ++way) {
                const char* cancel = depth == 1 ? (way ? n::kDialogClose : n::kDialogGreen)
                                                : (way ? n::kDialogClose2 : n::kDialogGreen2);
                ASSERT_TRUE(tapOn(chain)) << chain;
                if (depth == 2) {
                    ASSERT_TRUE(tapOn(n::kDialogRed));
                }
                ASSERT_TRUE(tapOn(cancel));
                if (depth == 1) {
                    EXPECT_FALSE(h->find(n::kFirstDialog)) << chain << " " << cancel;
                } else {
                    EXPECT_FALSE(h->find(n::kSecondDialog));
                    EXPECT_FALSE(h->find(n::kFirstDialog)) << "a cancel in the second dialog closes both";
                }
            }
        }
    }
    // Compared once after all eight rounds: neither the table in memory nor the saved record may
    // have changed.
    EXPECT_EQ(toJson(globals().collectTable), before);
    EXPECT_EQ(row("ann@example.com", 5).value_or(""), fileBefore);
}

TEST_F(SettingsTest, WhileADialogIsOpenNothingBeneathReacts) {
    startOffline();
    enter("gameSettings");
    ASSERT_TRUE(tapOn(n::kResetAll));
    tapOn(n::kBack);
    // As long as Back needs to reach the menu elsewhere in these tests, so a tap that got through
    // would show.
    h->advance(600);
    EXPECT_EQ(scene(), "gameSettings");
}

// The back key within the 2000 ms after a reset takes the "Please wait..." cover away; it used to stay over
// the menu and swallow every touch.
TEST_F(SettingsTest, BackKeyRightAfterAResetTakesTheCoverAlong) {
    startOffline();
    enter("gameSettings");
    tapOn(n::kResetAll);
    tapOn(n::kDialogRed);
    tapOn(n::kDialogRed2);
    ASSERT_TRUE(h->isShown(shell::kBackgroundBlur2Name));
    // 500 ms before the key and 700 ms after it stay well below 2000 ms. The reset's own timer
    // cannot have removed the cover yet, so leaving the scene must have done it.
    h->advance(500);
    EXPECT_TRUE(h->key("back"));
    h->advance(700);
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(h->find(shell::kBackgroundBlur2Name), nullptr);
    EXPECT_EQ(h->find(shell::kSpinner2Name), nullptr);
}

}  // namespace
}  // namespace qv::settingstest
