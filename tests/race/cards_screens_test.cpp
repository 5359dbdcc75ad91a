// Headless pictures of the pause menu, "The Choice", the "Mirror Race" card, a boss card and the tutorial's
// welcome dialog: their texts, and the darkening cover of the menus and dialogs.
#include <set>

#include "engine/display/image.hpp"
#include "race/cards.hpp"
#include "race/pause_menu.hpp"
#include "race/race_scene.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

// Each test brings a race to a chosen moment, saves a picture and judges it by the texts shown and
// by coarse pixel measures, so no reference image has to be kept up to date.
class CardScreens : public RaceTest {
  protected:
    CardScreens() { placeholder::registerPlaceholderScenes(); }
    std::string shot(const std::string& name) {
        const std::string file = h->dataDir() + "/" + name + ".png";
        EXPECT_TRUE(h->screenshot(file)) << name;
        return file;
    }
    // Mean brightness (0-255) of the picture's top tenth, which lies outside every panel.
    static double topBand(const std::string& file) {
        const auto p = engine::loadImagePixels(file);
        double sum = 0;
        long n = 0;
        // A picture less than ten pixels high gives no rows here; n then stays 0 and the result is
        // 0 instead of a division by zero.
        for (int y = 0; y < p.height / 10; ++y)
            for (int x = 0; x < p.width; ++x, ++n)
                for (int c = 0; c < 3; ++c)
                    sum += p.rgba[static_cast<std::size_t>(4 * (y * p.width + x) + c)] / 3.0;
        return n ? sum / static_cast<double>(n) : 0;
    }
    // Distinct colours in the picture: a drawn frame, not an empty one.
    static std::size_t colours(const std::string& file) {
        const auto p = engine::loadImagePixels(file);
        std::set<std::uint32_t> seen;
        // Only every seventh pixel is read and counting stops at 64, so the result is a lower
        // bound, which is enough for the "more than 8" checks.
        for (int i = 0; i < p.width * p.height && seen.size() < 64; i += 7) {
            const auto* q = &p.rgba[static_cast<std::size_t>(4 * i)];
            seen.insert(static_cast<std::uint32_t>(q[0]) << 16 | static_cast<std::uint32_t>(q[1]) << 8 |
                        q[2]);
        }
        return seen.size();
    }
    void runToGo() {
        // The frame limit keeps a race that never starts from hanging the test; the assertion
        // after the loop then reports it.
        for (int i = 0; i < 2000 && race::currentActivity() != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race::currentActivity(), RaceActivity::Running);
        h->frames(30);
    }
};

}  // namespace

TEST_F(CardScreens, PauseMenuAndTheChoiceDarkenTheRace) {
    globals().collectTable.gotAllFirst = true;
    globals().collectTable.choiceChecked = true;
    enter(3);
    runToGo();
    const double race = topBand(shot("race"));
    // The later checks compare brightness as a ratio, which would say nothing if the race picture
    // were already almost black.
    ASSERT_GT(race, 10);
    h->shake();
    h->frames(1);
    const std::string menuFile = shot("race-pause-menu");
    for (const char* text : {"Pause Menu", "Resume", "Restart", "Main Menu"})
        EXPECT_TRUE(h->showsText(text)) << text;
    const double menu = topBand(menuFile);
    // With a race band of 100, the menu's band has to fall below 60.
    EXPECT_LT(menu, 0.6 * race);
    ASSERT_TRUE(h->tap(race::kRestartButton));
    h->frames(1);
    const std::string choiceFile = shot("race-the-choice");
    for (const char* text : {"The Choice", "Choose your preferred control scheme.", "Normal", "Zero"})
        EXPECT_TRUE(h->showsText(text)) << text;
    // The extra 1 matters when the menu is nearly black: a menu of 50 asks for less than 31, while
    // a menu of 0 still lets a choice of 0 pass.
    EXPECT_LT(topBand(choiceFile), 0.6 * menu + 1) << "its own cover over the menu's";
}

TEST_F(CardScreens, MirrorRaceCardAndABossCard) {
    enter({.level = 2, .style = RaceStyleKind::Mirror, .kind = RaceKind::Holo});
    // Title cards come up about 6000 ms into a race, so the picture is taken while the card
    // stands.
    h->advance(6250);
    ASSERT_TRUE(h->showsText("Mirror Race"));
    ASSERT_TRUE(h->find(race::kTitleCard));
    EXPECT_EQ(h->find(race::kTitleCard)->xScale, -1);
    EXPECT_GT(colours(shot("race-mirror-card")), 8u);
    engine::composer::gotoScene("menu");
    h->advance(600);
    enter({.level = 9, .kind = RaceKind::Battle});
    h->advance(6500);
    for (const char* text : {"Red Flame", "Boss Battle"}) EXPECT_TRUE(h->showsText(text)) << text;
    EXPECT_TRUE(h->isShown("bossCardEmitter"));
    EXPECT_GT(colours(shot("race-boss-card")), 8u);
}

TEST_F(CardScreens, WelcomeDialogDarkensTheTutorial) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    // The dialog opens about 800 ms in: 760 ms is still uncovered, and the next 200 ms lead well
    // past the opening.
    h->advance(760);
    const double before = topBand(shot("race-tutorial"));
    ASSERT_GT(before, 10);
    h->advance(200);
    const std::string file = shot("race-tutorial-welcome");
    EXPECT_TRUE(h->showsText("Tutorial"));
    EXPECT_TRUE(h->showsText("Welcome to the Quorvex Racing tutorial!\n\n\nTap to get started."));
    EXPECT_LT(topBand(file), 0.6 * before);
}

}  // namespace qv::racetest
