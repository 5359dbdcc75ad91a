// Every picture of the settings area loads: the settings, the carousel, the trophy room in every finish and
// the credits mid-roll and at the finale draw without one missing-image placeholder.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/scene/scene_manager.hpp"
#include "engine/widget/scroll_view.hpp"
#include "settings/settings_scenes.hpp"
#include "tests/settings/settings_fixture.hpp"
#include "tests/support/log_capture.hpp"

namespace qv::settingstest {
namespace {

namespace n = settings::names;

class Screens : public SettingsTest {
  protected:
    // The size floor only catches an empty or broken picture file; what is in the picture is
    // judged through the log. A failed ASSERT leaves this helper alone, and the calling test goes
    // on.
    void shot(const std::string& file) {
        const std::string path = h->dataDir() + "/" + file;
        ASSERT_TRUE(h->screenshot(path));
        EXPECT_GT(std::filesystem::file_size(path), 1000u);
    }
    // Plain, case-sensitive substring search: one of the three words anywhere in a log line counts
    // as a missing picture.
    static bool drawsPlaceholder(const std::string& line) {
        return line.find("placeholder") != std::string::npos || line.find("cannot") != std::string::npos ||
               line.find("missing") != std::string::npos;
    }
};

TEST_F(Screens, DrawWithoutMissingPictures) {
    startOffline();
    Globals& g = globals();
    g.collectTable.gotAllFirst = true;
    g.collectTable.colorsUnlocked = g.collectTable.decalsUnlocked = g.collectTable.wheelsUnlocked = 25;
    g.collectTable.car1Unlock = 1;  // cars 3 and 5 stay locked: their blackout art is drawn too
    // Looks chosen for their special drawing: colour 20 has gold art of its own, decal 19
    // pixelates the car and wheel 8 carries an animated flame.
    g.car1Table.CAR_COLOR = 20;
    g.car1Table.DECAL = 3;
    g.car2Table.CAR_COLOR = 23;
    g.car2Table.WHEEL = 20;
    g.car4Table.CAR_COLOR = 25;
    g.car4Table.DECAL = 19;
    g.car4Table.WHEEL = 8;
    // Created after start-up, so the check at the end judges the lines logged while these scenes
    // were drawn.
    testsupport::LogCapture log;

    enter("gameSettings", 500);
    EXPECT_TRUE(h->isShown(n::kBack));
    EXPECT_TRUE(h->showsText("Xtreme Mode"));
    EXPECT_TRUE(h->showsText("Music Volume"));
    shot("settings.png");
    ASSERT_TRUE(tapOn(n::kControlsSetup));
    h->advance(100);
    EXPECT_TRUE(h->showsText("Choose Controls"));
    shot("carousel.png");
    tapOn(n::kCarouselClose);

    engine::composer::gotoScene("unlockables");
    h->advance(600);
    EXPECT_TRUE(h->showsText("Unlockables"));
    shot("trophies.png");
    // Every strip scrolled to its end, so every tile has been drawn.
    for (const char* strip : {n::kCarsStrip, n::kColorsStrip, n::kDecalsStrip, n::kWheelsStrip})
        dynamic_cast<engine::widget::ScrollView*>(h->find(strip))->scrollTo("right", 0);
    // The strips jump to their ends in zero time, but the tiles there are drawn only when frames
    // run.
    h->frames(2);
    shot("trophies-end.png");

    // The ways into the credits: 1 from the settings, 2 to 4 after the red, blue and white finish,
    // and 5 the white finish at Xtreme level 1. The flags are assigned anew each round, so nothing
    // leaks from the round before.
    for (int kind : {1, 2, 3, 4, 5}) {
        g.cameFromSettings = kind == 1;
        g.justFinishedRed = kind == 2;
        g.justFinishedBlue = kind == 3;
        g.justFinishedWhite = kind >= 4;
        g.collectTable.extremeLevel = kind == 5 ? 1 : 0;
        engine::composer::gotoScene("endCredits");
        // The first round lets the text roll for 30 seconds to get a mid-roll picture; the others
        // need only the finale.
        h->advance(kind == 1 ? 30000 : 1000);
        if (kind == 1) shot("credits.png");
        // Leaving the roll leads to the finale panel, so no round has to wait for the roll to end.
        tapOn(n::kExit);
        h->advance(3000);
        EXPECT_TRUE(h->isShown(n::kFinalePanel)) << kind;
        shot("credits-finale" + std::to_string(kind) + ".png");
        // The finale returns to the settings without a tap. The next round starts from there,
        // hence the ASSERT.
        h->advance(8000);
        ASSERT_EQ(scene(), "gameSettings");
    }
    for (const auto& line : log.lines) EXPECT_FALSE(drawsPlaceholder(line)) << line;
}

}  // namespace
}  // namespace qv::settingstest
