// A new player's way to a first record, end to end through the real scenes: New User, the starter car, the
// Noob Cup's first holo race on the keys to the finish, the results with the record, and the record still
// there when the game starts again on the same files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "accounts/accounts.hpp"
#include "app/state/settings.hpp"
#include "engine/display/text.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/json.hpp"
#include "engine/store/zip.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu.hpp"
#include "race/race_context.hpp"
#include "results/results_scene.hpp"
#include "select/level_select.hpp"
#include "tests/accounts/accounts_fixture.hpp"
#include "tests/support/level_one_driver.hpp"
#include "tests/support/temp_dir.hpp"

namespace qv::accountstest {
namespace {

using namespace accounts;
namespace hn = menu::hubnames;

class FirstRace : public AccountsTest {
  protected:
    FirstRace() {
        // The player's files in a folder of the test's own, so that a second start reads the same ones.
        h.reset();
        h = std::make_unique<engine::testing::Harness>(harnessOnData());
    }
    engine::testing::HarnessOptions harnessOnData() const {
        engine::testing::HarnessOptions o;
        o.dataDir = data.path().string();
        return o;
    }
    void registerScenes() {
        select::registerLevelSelectScene();
        results::registerResultsScene();
    }
    // The info popups a first visit shows ("Tutorial" in level select and Practice), closed as read.
    void closeInfoPopup() {
        if (!h->find(select::kInfoPopupButton)) return;
        ASSERT_TRUE(tapOn(select::kInfoPopupButton));
        run(400);
    }
    void intoLevelSelect() {
        ASSERT_TRUE(runUntil([&] { return scene() == "menu" && h->find(menu::names::kPlay) != nullptr; }));
        run(1500);
        ASSERT_TRUE(tapOn(menu::names::kPlay));
        ASSERT_TRUE(runUntil([&] { return scene() == "levelSelect"; }));
        run(600);
        closeInfoPopup();
    }

    // The Red circuit's level-1 rivals in an ais.zip of the test's own (a dev build ships no archive), which
    // the menu unpacks as it does the real one: every run number the race may draw, slower than the
    // player's drive.
    void writeRivalArchive() {
        std::vector<std::string> names;
        for (int n = 1; n <= 6; ++n) {
            Json a = Json::array(), b = Json::array();
            for (int i = 0; i < 3; ++i) {
                a.push_back({{"t", 0.1 * i}, {"x", 300 + i}, {"y", -150}, {"j", 0}, {"g", 0}});
                b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
            }
            const std::string name = "ais/1/normalRed/" + std::to_string(n) + ".txt";
            std::filesystem::create_directories((runs.path() / name).parent_path());
            std::ofstream(runs.path() / name) << Json{
                {"ghostTable", a.dump()},
                {"ghostTable2", b.dump()},
                {"TimeComplete", 60.0 + n}}.dump();
            names.push_back(name);
        }
        ASSERT_TRUE(engine::store::zipFiles({archives.path() / "ais.zip", runs.path(), names}));
        settings.archiveFolder = archives.path().string();
    }

    ::testsupport::TempDir runs{"quorvex-first-race-runs"};
    ::testsupport::TempDir archives{"quorvex-first-race-archives"};
    ::testsupport::TempDir data{"quorvex-first-race"};
};

TEST_F(FirstRace, ANewPlayersFirstHoloRaceKeepsItsRecordOverARestart) {
    registerScenes();
    writeRivalArchive();
    startAtLogin();
    // New User, Yes, Keep: the menu with the starter-car choice.
    ASSERT_TRUE(tapOn(kNewUserButton));
    ASSERT_TRUE(tapOn(kYesButton));
    ASSERT_TRUE(runUntil([&] { return h->find(kAccountReadyDialog) != nullptr; }));
    ASSERT_TRUE(tapOn(kKeepButton));
    ASSERT_TRUE(runUntil([&] { return scene() == "menu" && h->find(hn::kPickDaradiv) != nullptr; }));
    const std::string email = globals().email, password = globals().password;
    ASSERT_TRUE(tapOn(hn::kPickDaradiv));
    ASSERT_TRUE(runUntil([&] { return h->find(hn::kFirstRunOkay) != nullptr; }));
    ASSERT_TRUE(tapOn(hn::kFirstRunOkay));
    ASSERT_TRUE(runUntil([&] { return h->find(hn::kTutorialNo) != nullptr; }));
    ASSERT_TRUE(tapOn(hn::kTutorialNo));
    ASSERT_TRUE(runUntil([&] { return h->find(hn::kFirstRunOkay) != nullptr; }));
    ASSERT_TRUE(tapOn(hn::kFirstRunOkay));
    ASSERT_TRUE(runUntil([&] { return scene() == "garage"; }));
    engine::composer::gotoScene("menu");
    ASSERT_EQ(globals().CAR_SELECTION, 2);

    // Play, the Red circuit's first station, level 1's holo race.
    intoLevelSelect();
    ASSERT_TRUE(tapOn(select::kRedCircuitButton));
    ASSERT_TRUE(tapOn(select::stationId(1)));
    ASSERT_TRUE(tapOn("1h"));
    ASSERT_TRUE(runUntil(
        [&] { return scene() == "game" && race::currentRace() && race::currentRace()->carReady; }, 30000));
    race::RaceContext* r = race::currentRace();
    ASSERT_TRUE(globals().holoRace && globals().redHolo);
    ASSERT_EQ(r->holoTimes.size(), 3u) << "three rivals race";
    ASSERT_EQ(globals().currentLevel, 1);

    testsupport::LevelOneKeyDriver driver;
    for (int f = 0; f < 60 * 320 && driver.step(h->engine(), *r); ++f) h->frames(1);
    ASSERT_EQ(r->gameIsActive, RaceActivity::Over) << "the race did not finish";
    ASSERT_TRUE(globals().levelTime);
    const double time = *globals().levelTime;

    // The results: the time and the record under Normal, marked new.
    ASSERT_TRUE(runUntil([&] { return scene() == "raceFinished"; }, 10000));
    run(6000);
    // The first visit's tutorial popup goes first, as the player reads and closes it.
    if (h->find(results::kGotItButton)) {
        ASSERT_TRUE(tapOn(results::kGotItButton));
    }
    run(500);
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.2f", time);
    EXPECT_TRUE(h->showsText(shown));
    EXPECT_TRUE(h->isShown(results::kNewRecordBadge));
    auto* cell = dynamic_cast<engine::Text*>(h->find("resultsRecord1"));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->text(), shown);
    auto* first = dynamic_cast<engine::Text*>(h->find("resultsRacer1"));
    ASSERT_NE(first, nullptr);
    // First of the four, ahead of the rivals (the name cut to its column).
    EXPECT_FALSE(first->text().empty());
    EXPECT_EQ(globals().name.rfind(first->text(), 0), 0u) << first->text();
    ASSERT_TRUE(globals().records.size() >= 1 && globals().records[0].a);
    EXPECT_DOUBLE_EQ(*globals().records[0].a, time);

    // The game again, a fresh engine and shell on the same files: the Practice grid shows the record.
    waitForBackend();
    h.reset();
    h = std::make_unique<engine::testing::Harness>(harnessOnData());
    registerScenes();
    startGame();
    ASSERT_TRUE(runUntil([&] { return scene() == "menu" || (scene() == "login" && formShown()); }));
    if (scene() == "login") {
        typeField(kEmailField, email);
        typeField(kPasswordField, password);
        ASSERT_TRUE(tapOn(kSignInButton));
    }
    ASSERT_EQ(globals().email, email);
    ASSERT_TRUE(globals().records.size() >= 1 && globals().records[0].a);
    EXPECT_DOUBLE_EQ(*globals().records[0].a, time);
    intoLevelSelect();
    ASSERT_TRUE(tapOn(select::kPracticeButton));
    run(600);
    closeInfoPopup();
    auto* practice = dynamic_cast<engine::Text*>(h->find("practiceTime1"));
    ASSERT_NE(practice, nullptr);
    EXPECT_EQ(practice->text(), shown);
}

}  // namespace
}  // namespace qv::accountstest
