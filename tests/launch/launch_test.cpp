// The launch set-up on the shared table: the fields each kind writes, the own record ghost of --race's
// practice through the same checks as the level select's and the results', and the rival runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/launch/race_setup.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/xtreme.hpp"
#include "engine/core/paths.hpp"
#include "engine/testing/harness.hpp"

namespace qv {
namespace {

using launch::RaceKind;

Json rows(double x, int n = 3) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back({{"t", 0.1 * i}, {"x", x + i}, {"y", -80}, {"j", 0}, {"g", 0}});
    return a;
}
Json rows2(int n = 3) {
    Json b = Json::array();
    for (int i = 0; i < n; ++i) b.push_back({{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}});
    return b;
}

class LaunchTest : public ::testing::Test {
  protected:
    // globals() is one table for the whole process, so each test starts by replacing it, or fields
    // from the test before would show through. The database check is an EXPECT because gtest's
    // ASSERT returns from the function, which a constructor does not allow.
    LaunchTest() {
        h = std::make_unique<engine::testing::Harness>();
        shell::resetShellState();
        globals() = Globals();
        globals().email = "pat@example.com";
        EXPECT_TRUE(saveStore().createDatabase());
    }
    Globals& g() { return globals(); }
    // Every race field set to something a launch must not leave behind.
    void dirty() {
        // Each value differs from what a fresh launch should write, so a field that
        // writeRaceFields forgets shows up as a mismatch.
        Globals& f = g();
        f.soloLevel = f.ghostLevel = f.mirrorLevel = f.invertLevel = f.rotationLevel = true;
        f.holoRace = f.redHolo = f.blueHolo = f.whiteHolo = true;
        f.bossLevel = f.bossBattle = f.grandPrixLevel = f.developerRace = f.challengeRace = f.selfGhostRace =
            true;
        f.tutorialOn = f.playingOpp = true;
        f.ghostBossLevel = 2;
        f.bossTime = 5;
        f.challengeData.friendsGhostTable = rows(1);
        f.challengeData.friendsGhostTable2 = rows2();
        f.selfGhostCarTable = Json::array({1, 1, 1, 1});
        f.ghostCarSelection = f.ghostCarColor = f.ghostCarWheel = f.ghostCarDecal = 2;
    }
    void writeRun(int level, const std::string& kind, int n, const Json& run) {
        const auto dir =
            std::filesystem::path(engine::Paths::current().documents) / "ais" / std::to_string(level) / kind;
        std::filesystem::create_directories(dir);
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete before loadOpponent reads it.
        std::ofstream(dir / (std::to_string(n) + ".txt")) << run.dump();
    }
    static Json runFile(double time) {
        // The two lists go in as JSON text within the JSON object, while the time is a plain
        // number.
        return {{"ghostTable", rows(300).dump()}, {"ghostTable2", rows2().dump()}, {"TimeComplete", time}};
    }
    std::array<int, 4> ghostCar() const {
        // Car, colour, wheel, decal: the same order as in the expected arrays and in the saved car
        // list.
        const Globals& f = globals();
        return {f.ghostCarSelection, f.ghostCarColor, f.ghostCarWheel, f.ghostCarDecal};
    }

    std::unique_ptr<engine::testing::Harness> h;
};

TEST_F(LaunchTest, EachKindWritesItsFieldsAfresh) {
    struct Case {
        launch::RaceSetup setup;
        std::string flags;  // the flags set, by name; every other one is off
        int ghostBossLevel;
        const char* style;
        std::array<int, 4> car;
    };
    using S = RaceStyle;
    // Fields left out of a set-up keep their defaults, and {} for the car means four zeros, so no
    // ghost car is set. Circuit 2 is blue and 3 is white. The Mode row asks for Mirror and expects
    // Invert: that kind does not keep the style it is given. The two rows for level 6 differ in
    // nextLeg alone, which changes the boss's colour from 1 to 17.
    const Case cases[] = {
        {{.level = 4, .style = S::Invert}, "solo", 0, "Invert", {0, 0, 0, 0}},
        {{.level = 4, .style = S::Mirror, .kind = RaceKind::Practice}, "solo ghost self", 0, "Mirror", {}},
        {{.level = 4, .kind = RaceKind::Holo, .circuit = 3}, "holo white", 3, "Normal", {}},
        {{.level = 4, .style = S::Mirror, .kind = RaceKind::Mode, .circuit = 2},
         "holo blue",
         2,
         "Invert",
         {}},
        {{.level = 4, .kind = RaceKind::Boss, .circuit = 1}, "boss gp self", 1, "Normal", {5, 3, 8, 1}},
        {{.level = 6, .kind = RaceKind::Boss, .circuit = 3}, "boss gp self", 3, "Normal", {3, 1, 20, 1}},
        {{.level = 6, .kind = RaceKind::Boss, .circuit = 3, .nextLeg = true},
         "boss gp self",
         3,
         "Normal",
         {3, 17, 20, 1}},
        {{.level = 18, .kind = RaceKind::Battle, .circuit = 2}, "boss battle self", 2, "Normal", {}},
        {{.level = 7, .kind = RaceKind::Developer}, "boss developer self", 0, "Normal", {3, 1, 20, 1}},
        {{.kind = RaceKind::Tutorial}, "solo tutorial", 0, "Normal", {}},
        {{.level = 2, .style = S::Rotation, .kind = RaceKind::Challenge}, "challenge", 0, "Rotation", {}},
    };
    for (const Case& c : cases) {
        dirty();
        launch::writeRaceFields(c.setup, g());
        const std::string at = "kind " + std::to_string(static_cast<int>(c.setup.kind)) + " circuit " +
                               std::to_string(c.setup.circuit);
        const auto named = [&](const std::string& flag) {
            // The spaces on both sides make this a match of whole words that also works for the
            // first and last one: " ghost " is found in " solo ghost self ".
            return (" " + c.flags + " ").find(" " + flag + " ") != std::string::npos;
        };
        const Globals& f = g();
        const std::pair<const char*, bool> flags[] = {
            {"solo", f.soloLevel},         {"ghost", f.ghostLevel},
            {"holo", f.holoRace},          {"red", f.redHolo},
            {"blue", f.blueHolo},          {"white", f.whiteHolo},
            {"boss", f.bossLevel},         {"battle", f.bossBattle},
            {"gp", f.grandPrixLevel},      {"developer", f.developerRace},
            {"self", f.selfGhostRace},     {"tutorial", f.tutorialOn},
            {"challenge", f.challengeRace}};
        // Flags that are not named are checked to be off, so one left over from dirty() fails as
        // surely as a missing one.
        for (const auto& [name, value] : flags) EXPECT_EQ(value, named(name)) << at << ": " << name;
        EXPECT_EQ(f.currentLevel, c.setup.level) << at;
        EXPECT_EQ(f.ghostBossLevel, c.ghostBossLevel) << at;
        EXPECT_EQ(f.challengeData.raceStyle, c.style) << at;
        const std::string style = c.style;
        EXPECT_EQ(f.mirrorLevel, style == "Mirror") << at;
        EXPECT_EQ(f.invertLevel, style == "Invert") << at;
        EXPECT_EQ(f.rotationLevel, style == "Rotation") << at;
        EXPECT_EQ(ghostCar(), c.car) << at;
        // Even a boss race has no time or ghost lists at this point; loadOpponent brings them.
        EXPECT_FALSE(f.bossTime) << at;
        EXPECT_FALSE(f.playingOpp) << at;
        EXPECT_TRUE(f.challengeData.friendsGhostTable.empty()) << at;
        EXPECT_TRUE(f.selfGhostCarTable.empty()) << at;
    }
}

// `--race 5::practice` reads the own ghost through the same checks as the level select and the results:
// a damaged list or a car outside the catalogues races without a ghost instead of handing it to the race.
TEST_F(LaunchTest, CommandLinePracticeTakesOnlyAWholeOwnGhost) {
    struct Case {
        const char* what;
        Json list1, list2, car;
        bool raced;
        std::array<int, 4> looks;
    };
    // The times become 0, 0.1, 0.05, so the last sample lies before the one ahead of it.
    Json jumpBack = rows(250);
    jumpBack[2]["t"] = 0.05;
    Json word = rows(250);
    word[1]["x"] = "far";
    // A missing decal is filled in as 1, so three numbers are enough, but two are not. In the
    // other refused rows a single value or length is off, which ties each refusal to one check.
    const Case cases[] = {
        {"whole", rows(250), rows2(), Json::array({4, 3, 2, 1}), true, {4, 3, 2, 1}},
        {"no decal", rows(250), rows2(), Json::array({4, 3, 2}), true, {4, 3, 2, 1}},
        {"car 9", rows(250), rows2(), Json::array({9, 3, 2, 1}), false, {0, 0, 0, 0}},
        {"colour 26", rows(250), rows2(), Json::array({4, 26, 2, 1}), false, {0, 0, 0, 0}},
        {"half a wheel", rows(250), rows2(), Json::array({4, 3, 2.5, 1}), false, {0, 0, 0, 0}},
        {"two numbers", rows(250), rows2(), Json::array({4, 3}), false, {0, 0, 0, 0}},
        {"time falls", jumpBack, rows2(), Json::array({4, 3, 2, 1}), false, {0, 0, 0, 0}},
        {"a word for x", word, rows2(), Json::array({4, 3, 2, 1}), false, {0, 0, 0, 0}},
        {"lists of two lengths", rows(250), rows2(2), Json::array({4, 3, 2, 1}), false, {0, 0, 0, 0}},
    };
    auto setup = launch::parseRaceArg("5::practice");
    ASSERT_TRUE(setup);
    for (const Case& c : cases) {
        // Level and style stay the same, so each case replaces the ghost of the one before.
        ASSERT_TRUE(saveStore().writeGhostRecord(5, RaceStyle::Normal, c.list1, c.list2, c.car)) << c.what;
        dirty();
        g().records.assign(kLevelCount, BestTimes{});
        // Records count from 0, so index 4 is level 5. Its time becomes the time to beat when the
        // ghost is accepted.
        g().records[4].a = 41.5;
        launch::applyRaceSetup(*setup, g());
        // A refused ghost does not call off the race: the practice flags stay on, and just the
        // lists, car and time are left empty.
        EXPECT_TRUE(g().ghostLevel && g().soloLevel) << c.what;
        EXPECT_EQ(ghostCar(), c.looks) << c.what;
        EXPECT_EQ(g().challengeData.friendsGhostTable.empty(), !c.raced) << c.what;
        EXPECT_EQ(g().challengeData.friendsGhostTable2.empty(), !c.raced) << c.what;
        if (c.raced) {
            EXPECT_EQ(g().challengeData.friendsGhostTable, c.list1) << c.what;
            EXPECT_EQ(g().selfGhostCarTable, Json::array({4, 3, 2, 1})) << c.what;
            EXPECT_EQ(g().bossTime, 41.5) << c.what;
        } else {
            EXPECT_FALSE(g().bossTime) << c.what;
        }
    }
}

TEST_F(LaunchTest, OwnGhostOfAnotherStyleOrWithoutASaveFileIsNoGhost) {
    ASSERT_TRUE(
        saveStore().writeGhostRecord(5, RaceStyle::Mirror, rows(250), rows2(), Json::array({4, 3, 2, 1})));
    auto r = launch::readOwnGhost(g(), 5, RaceStyle::Normal);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->reason, launch::LaunchError::Reason::NoOwnGhost);
    EXPECT_TRUE(launch::readOwnGhost(g(), 5, RaceStyle::Mirror));
    EXPECT_EQ(g().bossTime, kNoTimeB) << "no record of the style: the placeholder";

    g().email = "nobody@example.com";
    // The Mirror ghost was found a moment ago, so the changed email is the one reason for this
    // miss.
    r = launch::readOwnGhost(g(), 5, RaceStyle::Mirror);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error->reason, launch::LaunchError::Reason::NoOwnGhost);
}

TEST_F(LaunchTest, RivalRunTimesTheRacesXtremeFactorAndTheDeveloperNone) {
    g().collectTable.extremeLevel = 3;
    // If this factor were used, the time would come out as 60 x 0.5 = 30. The expected one is
    // worked out from extremeLevel and the circuit.
    g().collectTable.extremeMode = 0.5;  // left by an earlier race: never used
    writeRun(8, "bossBlue", 2, runFile(60));
    // This call clears the ghost lists and the time, so it has to run before loadOpponent; the
    // other way round it would wipe the loaded run.
    launch::writeRaceFields({.level = 8, .kind = RaceKind::Boss, .circuit = 2, .run = 2}, g());
    ASSERT_TRUE(launch::loadOpponent({.level = 8, .kind = RaceKind::Boss, .circuit = 2, .run = 2}, g()));
    EXPECT_DOUBLE_EQ(*g().bossTime, 60 * xtremeFactor(3, XtremeCircuit::Blue));
    EXPECT_EQ(g().challengeData.friendsGhostTable, rows(300));
    EXPECT_EQ(ghostCar(), (std::array{1, 4, 14, 1})) << "the boss's own car, whatever the file";

    Json dev = runFile(70);
    // The file names car and wheel but not colour and decal. Over the preset {3, 1, 20, 1} that
    // gives {2, 1, 7, 1}, and the time stays 70 although extremeLevel is still 3.
    dev["carSelection"] = 2;
    dev["carWheel"] = 7;
    writeRun(8, "developer", 1, dev);
    launch::writeRaceFields({.level = 8, .kind = RaceKind::Developer}, g());
    ASSERT_TRUE(launch::loadOpponent({.level = 8, .kind = RaceKind::Developer}, g()));
    EXPECT_DOUBLE_EQ(*g().bossTime, 70);
    EXPECT_EQ(ghostCar(), (std::array{2, 1, 7, 1})) << "the file's fields over the preset";
}

TEST_F(LaunchTest, ARefusedRivalRunSetsNothing) {
    Json dev = runFile(70);
    dev["carColor"] = 26;
    writeRun(8, "developer", 1, dev);
    writeRun(8, "bossRed", 1, runFile(-5));
    // Three ways to be refused: a colour past the last one, a negative time, and circuit 2, for
    // which this test writes no run. All of them give the same reason with a text in why.
    for (const launch::RaceSetup& s : {launch::RaceSetup{.level = 8, .kind = RaceKind::Developer},
                                       launch::RaceSetup{.level = 8, .kind = RaceKind::Boss, .circuit = 1},
                                       launch::RaceSetup{.level = 8, .kind = RaceKind::Boss, .circuit = 2}}) {
        launch::writeRaceFields(s, g());
        // Taken after writeRaceFields, so it holds the car of this race. A file that is refused
        // halfway must not have replaced part of it.
        const std::array<int, 4> preset = ghostCar();
        auto r = launch::loadOpponent(s, g());
        ASSERT_FALSE(r) << s.circuit;
        EXPECT_EQ(r.error->reason, launch::LaunchError::Reason::RunRefused);
        EXPECT_FALSE(r.error->why.empty());
        EXPECT_FALSE(g().bossTime);
        EXPECT_TRUE(g().challengeData.friendsGhostTable.empty());
        EXPECT_EQ(ghostCar(), preset);
    }
}

}  // namespace
}  // namespace qv
