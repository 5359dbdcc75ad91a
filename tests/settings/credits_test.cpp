// The end credits: the finale by kind, the roll's timing, Exit and the way back to the settings.
#include <gtest/gtest.h>

#include "app/shell/music.hpp"
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
#include "settings/end_credits.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"

namespace qv::settingstest {
namespace {

namespace n = settings::names;

// Checks which ending the credits choose, the list of lines, and the timing of the roll from the
// first line to the return to the settings. The table cases call settings::creditsKind() on a
// plain Globals, and the line checks need no scene either. The Credits tests run the real scene:
// roll() sets the flags, enters it and notes `shownAt`, and at() then moves the clock to a time
// counted from there. Times are probed just before and just after an event, which pins it to a
// narrow window.
struct KindCase {
    const char* what;
    bool fromSettings, red, blue, white, developer;
    int level, kind;
};
// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// KindCase. Without it a failure would print the raw bytes of the struct.
void PrintTo(const KindCase& c, std::ostream* os) {
    *os << c.what;
}

class CreditsKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(CreditsKind, TheFirstFlagThatHoldsDecides) {
    const auto c = GetParam();
    Globals g;
    g.cameFromSettings = c.fromSettings;
    g.justFinishedRed = c.red;
    g.justFinishedBlue = c.blue;
    g.justFinishedWhite = c.white;
    g.justFinishedDeveloper = c.developer;
    g.collectTable.extremeLevel = c.level;
    EXPECT_EQ(settings::creditsKind(g), c.kind);
}

// The cases fix the order of the flags: coming from the settings beats a leftover red and gives 1,
// and red beats white and gives 2. White alone depends on extremeLevel: 0 gives 4, while 2 gives
// 5, the same as the developer flag. The `what` texts become test names, so they must be unique
// and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, CreditsKind,
                         ::testing::Values(KindCase{"settingsOverLeftoverRed", true, true, false, false,
                                                    false, 0, 1},
                                           KindCase{"noFlag", false, false, false, false, false, 0, 1},
                                           KindCase{"redAndWhite", false, true, false, true, false, 0, 2},
                                           KindCase{"blue", false, false, true, false, false, 0, 3},
                                           KindCase{"whiteLevel0", false, false, false, true, false, 0, 4},
                                           KindCase{"whiteLevel2", false, false, false, true, false, 2, 5},
                                           KindCase{"developer", false, false, false, false, true, 0, 5}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(CreditLines, KeepTheirCountsOrderAndClosingLine) {
    const auto lines = settings::creditLines(1);
    ASSERT_EQ(lines.size(), 122u);
    int blank = 0, headings = 0;
    for (const auto& l : lines) {
        blank += l.empty();
        // Prefix and suffix are 12 characters each, so a size above 24 means there is a title
        // between them. Testing the size first also keeps `size() - 12` from wrapping on a short
        // line.
        headings +=
            l.rfind("**********  ", 0) == 0 && l.size() > 24 && l.substr(l.size() - 12) == "  **********";
    }
    EXPECT_EQ(blank, 36);
    EXPECT_EQ(headings, 10);
    EXPECT_EQ(122 - blank - headings - 1, 75) << "lines that carry text";
    // These are line numbers from 1, hence `i - 1`. There are ten of them, the same as the heading
    // count above, so no heading stands anywhere else.
    for (int i : {13, 16, 21, 26, 29, 33, 42, 60, 86, 96})
        EXPECT_EQ(lines[i - 1].rfind("**********  ", 0), 0u) << i;
    EXPECT_EQ(lines[12], "**********  Original Game Design by  **********");
    EXPECT_EQ(lines[95], "**********  Special Thanks to  **********");
    for (int i = 4; i <= 12; ++i) EXPECT_TRUE(lines[i - 1].empty());
    for (int i = 113; i <= 121; ++i) EXPECT_TRUE(lines[i - 1].empty());
    EXPECT_EQ(lines[121], " Thanks for playing ");
    EXPECT_EQ(settings::creditLines(3)[121], " A NEW CHALLENGE AWAITS ");
}

class Credits : public SettingsTest {
  protected:
    // Into the credits at once (no fade), so they are shown at `shownAt`.
    void roll(const std::function<void(Globals&)>& set = {}) {
        startOffline();
        engine::audio::stop();
        // The flags go in before the scene is entered, so that they are there when it picks its
        // kind. An empty std::function would throw if called, hence the test.
        if (set) set(globals());
        engine::composer::gotoScene("endCredits");
        h->frames(1);
        shownAt = h->now();
    }
    // Advances by what is left until `ms`, so the times in one test must not go backwards: at(950)
    // and then at(1020) moves 70 ms.
    void at(double ms) { h->advance(shownAt + ms - h->now()); }
    int linesAlive() const {
        int alive = 0;
        for (int i = 1; i <= 122; ++i) alive += h->find(n::kCreditLinePrefix + std::to_string(i)) != nullptr;
        return alive;
    }
    double shownAt = 0;
};

TEST_F(Credits, LinesComeOneASecondFromOneSecondWithAtMostTenAlive) {
    roll([](Globals& g) { g.cameFromSettings = true; });
    EXPECT_EQ(engine::audio::channelInfo(1).path, "sounds/endCredits.ogg");
    at(950);
    EXPECT_EQ(linesAlive(), 0);
    at(1020);
    EXPECT_EQ(linesAlive(), 1);
    int most = 0;
    // Each sample is taken 20 ms after a line is due. The lower bound of 9 catches lines removed
    // too early, and the upper bound of 10 catches lines that are never removed.
    for (int s = 2; s <= 60; ++s) {
        at(s * 1000.0 + 20);
        most = std::max(most, linesAlive());
    }
    EXPECT_LE(most, 10);
    EXPECT_GE(most, 9);
}

TEST_F(Credits, UntouchedTheyLeaveAfterTheFinaleAndTheSettingsPlayTheMenuTrack) {
    roll([](Globals& g) {
        g.cameFromSettings = true;
        g.collectTable.musicVolume = 0.4;
    });
    at(128500);
    EXPECT_TRUE(h->isShown(n::kFinalePanel)) << "the logo panel fades in once the closing line rests";
    EXPECT_TRUE(h->isShown("finaleLogo"));
    EXPECT_TRUE(h->showsText(" Thanks for playing "));
    at(133900);
    EXPECT_EQ(scene(), "endCredits");
    at(134300);
    EXPECT_LT(engine::audio::getVolume(1), 0.4f) << "channel 1 fades once the leave has begun";
    at(134600);
    EXPECT_TRUE(globals().cameFromEndCredits);
    EXPECT_FALSE(engine::audio::isChannelActive(1)) << "the credits music is stopped";
    at(136500);
    EXPECT_EQ(scene(), "gameSettings");
    auto music = engine::audio::channelInfo(1);
    EXPECT_EQ(music.path, shell::kMenuMusicFile);
    EXPECT_FLOAT_EQ(music.volume, 0.4f);
}

TEST_F(Credits, ExitBeforeTheFirstLineShowsTheKindsClosingWordsAndLeavesOnce) {
    roll([](Globals& g) { g.cameFromSettings = true; });
    at(500);
    ASSERT_TRUE(tapOn(n::kExit));
    const double tapped = h->now();
    ASSERT_TRUE(tapOn(n::kExit));
    // The first and last places agree when the name occurs once, but also when it does not occur
    // at all; the isShown() check below covers that.
    EXPECT_EQ(h->dump().find("exitText"), h->dump().rfind("exitText")) << "one Exit sequence";
    auto since = [&](double ms) { h->advance(tapped + ms - h->now()); };
    since(1480);
    EXPECT_FALSE(h->isShown(n::kExitText));
    since(1600);
    EXPECT_TRUE(h->isShown(n::kExitText));
    EXPECT_TRUE(h->isShown(n::kFinalePanel));
    // Opened from the settings, the Exit finale thanks the player, as the roll's own finale would.
    EXPECT_EQ(textOf(n::kExitText), "Thanks for playing");
    EXPECT_EQ(linesAlive(), 0) << "no line is made after Exit";
    since(10500);
    EXPECT_EQ(scene(), "endCredits");
    since(10700);
    EXPECT_EQ(engine::composer::currentName(), "gameSettings");
}

TEST_F(Credits, ExitAfterABossAnnouncesTheChallenge) {
    roll([](Globals& g) {
        g.justFinishedWhite = true;
        g.collectTable.extremeLevel = 2;
    });
    at(5000);
    tapOn(n::kExit);
    h->advance(2600);
    EXPECT_EQ(textOf(n::kExitText), "A NEW CHALLENGE AWAITS");
    EXPECT_EQ(textOf("finaleText"), "Xtreme Mode Level 3 Available");
    h->advance(1000);
    EXPECT_EQ(linesAlive(), 5) << "the lines on their way stay, faded";
}

TEST_F(Credits, ExitDuringTheFinaleLeavesOnceOnTheFinalesSchedule) {
    roll([](Globals& g) { g.cameFromSettings = true; });
    at(128500);
    ASSERT_TRUE(h->isShown(n::kFinalePanel));
    ASSERT_TRUE(tapOn(n::kExit));
    at(134000);
    EXPECT_EQ(scene(), "endCredits");
    at(134300);
    EXPECT_EQ(engine::composer::currentName(), "gameSettings")
        << "the finale's leave, not Exit's 9.5 s later";
    // Exit's own leave comes at most 10.7 s after its tap, here by 139.2 s. At 140 s a second
    // change would therefore have shown itself.
    at(140000);
    EXPECT_EQ(scene(), "gameSettings");
}

TEST_F(Credits, KindPanels) {
    roll([](Globals& g) { g.justFinishedWhite = true; });
    tapOn(n::kExit);
    h->advance(2600);
    EXPECT_EQ(textOf("finaleText"), "Developer Circuit Unlocked");
    EXPECT_NE(h->find("finaleEmitter"), nullptr);
}

}  // namespace
}  // namespace qv::settingstest
