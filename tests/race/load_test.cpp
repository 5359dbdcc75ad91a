// The race's module load: the Xtreme factor, gravity, laps, the tutorial's car and the reset.
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/physics/world.hpp"
#include "levels/level_library.hpp"
#include "race/module_load.hpp"
#include "race/objects/switches.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceSetup;

// Checks what a race holds once it is loaded, and the plain functions that feed it. The tests
// without a fixture call the factor, tier, default-stats and argument-parsing functions directly.
// The RaceLoad tests fill globals(), send the scene manager to the game scene and then read race()
// and globals(). Several of them go back to the menu and enter a second race in the same test, so
// a value carried over from the first one shows up.
struct XtremeCase {
    std::optional<int> level;
    int tier;
    // Empty means the function gives no factor, which leaves the stored one standing; 1.0 is a
    // real result.
    std::optional<double> factor;
};

TEST(RaceXtreme, FactorByLevelAndTier) {
    // Level 3 in tier 2 gives 0.965, while level 25 in tier 3 gives the same 0.90 as level 10. A
    // level that is absent, zero or negative gives 1.0 in these tiers, and tier 0 gives no factor
    // even with level 4.
    const XtremeCase cases[] = {
        {0, 1, 1.0},          {0, 3, 1.0},   {3, 2, 0.965}, {10, 3, 0.90},          {1, 1, 0.98},
        {2, 2, 0.97},         {11, 1, 0.80}, {25, 3, 0.90}, {std::nullopt, 2, 1.0}, {-1, 1, 1.0},
        {4, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto f = race::raceXtremeFactor(c.level, c.tier);
        ASSERT_EQ(f.has_value(), c.factor.has_value()) << c.level.value_or(-99) << " tier " << c.tier;
        if (f) {
            EXPECT_DOUBLE_EQ(*f, *c.factor) << c.level.value_or(-99) << " tier " << c.tier;
        }
    }
}

TEST(RaceXtreme, RedWinsOverTheBossGhostsCircuit) {
    Globals g;
    g.redHolo = true;
    // Both flags are set at once, so the 1 below shows that red is looked at first; with red off
    // the same ghostBossLevel gives 2.
    g.ghostBossLevel = 2;
    EXPECT_EQ(race::raceTier(g), 1);
    g.redHolo = false;
    EXPECT_EQ(race::raceTier(g), 2);
    g.ghostBossLevel = 0;
    EXPECT_EQ(race::raceTier(g), 0);
}

class RaceLoad : public RaceTest {};

TEST_F(RaceLoad, XtremeOfTheRaceIsWrittenOrKept) {
    globals().collectTable.extremeLevel = 5;
    launch::applyRaceSetup({.level = 9, .kind = RaceKind::Developer}, globals());
    // Planted after the set-up and different from 1.0, so the check proves the load wrote the
    // factor rather than found it.
    globals().collectTable.extremeMode = 0.5;
    engine::composer::gotoScene("game");
    h->frames(1);
    EXPECT_DOUBLE_EQ(*globals().collectTable.extremeMode, 1.0) << "developer races are never Xtreme";

    engine::composer::gotoScene("menu");
    h->frames(2);
    globals().collectTable.extremeLevel = 4;
    launch::applyRaceSetup({.level = 2}, globals());
    globals().soloLevel = false;  // no tier and not solo: the stored factor stays
    globals().collectTable.extremeMode = 0.77;
    engine::composer::gotoScene("game");
    h->frames(1);
    EXPECT_DOUBLE_EQ(*globals().collectTable.extremeMode, 0.77);

    // Past Xtreme 10 a Red holo race keeps level 10's factor, as the settings and the launcher do.
    engine::composer::gotoScene("menu");
    h->frames(2);
    globals().collectTable.extremeLevel = 11;
    launch::applyRaceSetup({.level = 3, .kind = RaceKind::Holo, .circuit = 1}, globals());
    engine::composer::gotoScene("game");
    h->frames(1);
    EXPECT_DOUBLE_EQ(*globals().collectTable.extremeMode, 0.80);
}

TEST_F(RaceLoad, GravityOfTheBattleAndOfTheDeveloperRace) {
    enter({.level = 9, .kind = RaceKind::Battle});
    EXPECT_EQ(race().gravityMode, "zeroGravity");
    EXPECT_EQ(engine::physics::World::current().gravity().y, 0);
    EXPECT_EQ(engine::physics::World::current().gravity().x, 0);
    // The layout still carries level 9's own gravity type while the race runs in zeroGravity, so
    // the override sits in the race alone.
    EXPECT_EQ(race().levelLoad->gravityType, defaultGravityType(9)) << "the battle's gravity is the race's";
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter({.level = 9, .kind = RaceKind::Developer});
    EXPECT_EQ(race().gravityMode, "norm");
    EXPECT_EQ(engine::physics::World::current().gravity().y, 15);
}

TEST_F(RaceLoad, TutorialRacesOneLapWithoutSurgesAndTheNextRaceTwo) {
    // 1500 differs from the tutorial's 1930, so the three places can be told apart: playerCarTable
    // gets 1930, while temp_TOP_SPEED and car1Table hold 1500.
    globals().car1Table.TOP_SPEED = 1500;
    globals().CAR_SELECTION = 1;
    enter({.level = 1, .kind = RaceKind::Tutorial});
    EXPECT_EQ(race().numLaps, 1);
    EXPECT_EQ(race().nitroText->text(), "= 0");
    EXPECT_EQ(race().lapText->text(), "Lap 1 of 1");
    EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, 1930);
    EXPECT_DOUBLE_EQ(*globals().temp_TOP_SPEED, 1500);
    EXPECT_DOUBLE_EQ(*globals().car1Table.TOP_SPEED, 1500) << "the stored record keeps the player's stats";
    EXPECT_FALSE(globals().gravityButtonHit);
    engine::composer::gotoScene("menu");
    h->frames(2);
    // The same level as a plain race: the one lap and the cleared gravityButtonHit belong to the
    // tutorial and must not carry over.
    enter(1);
    EXPECT_EQ(race().numLaps, 2);
    EXPECT_EQ(race().lapText->text(), "Lap 1 of 2");
    EXPECT_TRUE(globals().gravityButtonHit);
}

TEST_F(RaceLoad, RaceFieldsStartFreshAndMissingStatsTakeTheCarsDefaults) {
    enter(4);
    globals().coinsCollected = 40;
    race().lapCount = 3;
    race().mirrorImageExists = true;
    globals().CAR_SELECTION = 3;
    // Empties the stored stats; the 1530 expected below is the TOP_SPEED that defaultCarTable
    // gives car 3.
    globals().car3Table = CarStats{};
    globals().car3Table.CAR_COLOR = 99;
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter(4);
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(race().lapCount, 1);
    EXPECT_FALSE(race().mirrorImageExists);
    EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, 1530);
    EXPECT_EQ(globals().carColor, 1) << "a colour out of range takes entry 1";
}

// Each race keeps its own laps, terrain start and start light; the layout every race shares stays as the
// file has it, so a tutorial's one lap or a battle's round light never reaches the next race's layout.
TEST_F(RaceLoad, TheRaceKeepsItsOwnLapsStartAndLightAndLeavesTheLayoutAsRead) {
    struct Case {
        RaceSetup setup;
        int laps;
        const char* light;
    } cases[] = {
        {{.level = 1, .kind = RaceKind::Tutorial}, 1, "arrow"},
        {{.level = 1}, 2, "arrow"},
        {{.level = 5}, 3, "arrow"},
        {{.level = 9, .kind = RaceKind::Battle}, 3, "round"},
        {{.level = 18}, 3, "round"},
    };
    // A second library reads the level data for itself, so the comparison is with the files and
    // not with the shared layout a race might have changed.
    LevelLibrary fresh{std::filesystem::path(QUORVEX_RESOURCE_DIR) / "levels" / "data", {480, 320}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.setup.level));
        auto asRead = fresh.levelLoad(c.setup.level);
        ASSERT_TRUE(asRead);
        enter(c.setup);
        EXPECT_EQ(race().numLaps, c.laps);
        EXPECT_EQ(race().lapText->text(), "Lap 1 of " + std::to_string(c.laps));
        EXPECT_EQ(race().stopLightType, c.light);
        EXPECT_DOUBLE_EQ(race().groundGroup->x, race().startCoordX);
        EXPECT_DOUBLE_EQ(race().groundGroup->y, race().startCoordY);
        const LevelLoad& L = *race().levelLoad;
        // For the tutorial the race has 1 lap, yet the shared layout must still match the file's
        // count.
        EXPECT_EQ(L.numLaps, asRead.value->numLaps);
        EXPECT_EQ(L.stopLightType, asRead.value->stopLightType);
        EXPECT_DOUBLE_EQ(L.startCoord.x, asRead.value->startCoord.x);
        EXPECT_DOUBLE_EQ(L.startCoord.y, asRead.value->startCoord.y);
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

TEST_F(RaceLoad, NoLevelObjectOutlivesItsRace) {
    // Level 2 has switches, a lock block and a timed gate: the kinds hold their objects, the layout none.
    enter(2);
    ASSERT_FALSE(race().objectKinds.empty());
    // Weak pointers, since shared ones held by the test would keep the objects alive and spoil the
    // check.
    std::vector<std::weak_ptr<race::LevelObject>> kinds(race().objectKinds.begin(), race().objectKinds.end());
    std::weak_ptr<engine::DisplayObject> block = race().kind<race::Switches>()->lockBlock;
    // An empty weak pointer also counts as expired, so the block must be shown to exist first.
    ASSERT_FALSE(block.expired());
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter(2);
    for (const auto& k : kinds) EXPECT_TRUE(k.expired()) << "a kind of the last race is still held";
    EXPECT_TRUE(block.expired()) << "the last race's lock block is still held";
    ASSERT_TRUE(race().kind<race::Switches>()->lockBlock);
}

// A tag goes with its race, also on an object that was never in the display tree (so never removed): a
// later race never reads an earlier race's tag, not even on an object at a reused address.
TEST_F(RaceLoad, NoTagOutlivesItsRace) {
    enter(2);
    auto loose = engine::display::newRect(nullptr, 0, 0, 10, 10);
    race::setObjType(*loose, "ground");
    race::setMyName(*loose, "3");
    // Shows the tag can be read in its own race. The test holds loose to the end, so the empty
    // strings later mean the tag went and not the object.
    EXPECT_EQ(race::objType(loose.get()), "ground");
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter(2);
    EXPECT_EQ(race::objType(loose.get()), "");
    EXPECT_EQ(race::myName(loose.get()), "");
}

TEST(RaceDefaults, NewCarsStartAtLevelOneOfTheirGrids) {
    struct Row {
        int car;
        double speed, jump, grip, weight, accel;
    } rows[] = {{1, 1490, 1.306, 0.0406, 0.4, 1.49},
                {2, 1370, 1.271, 0.0604, 0.408, 1.62},
                {3, 1530, 1.295, 0.1, 0.416, 1.51},
                {4, 1370, 1.271, 0.0604, 0.408, 1.62},
                {5, 1410, 1.283, 0.0802, 0.424, 1.54}};
    for (const auto& r : rows) {
        const CarStats c = defaultCarTable(r.car);
        EXPECT_DOUBLE_EQ(*c.TOP_SPEED, r.speed) << r.car;
        EXPECT_DOUBLE_EQ(*c.JUMP_POWER, r.jump) << r.car;
        EXPECT_DOUBLE_EQ(*c.WHEEL_STICKY, r.grip) << r.car;
        EXPECT_DOUBLE_EQ(*c.CAR_WEIGHT, r.weight) << r.car;
        EXPECT_DOUBLE_EQ(*c.ACCEL_RATE, r.accel) << r.car;
        EXPECT_EQ(*c.SPEED_MAX, 1);
        EXPECT_EQ(*c.ACCEL_MAX, 1);
    }
}

TEST(RaceArgs, ParsesLevelStyleAndKind) {
    auto a = launch::parseRaceArg("18:mirror");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->level, 18);
    EXPECT_EQ(a->style, launch::RaceStyleKind::Mirror);
    // The middle field is left empty to reach the third, which sets both the kind and the circuit:
    // holo-blue is circuit 2.
    auto b = launch::parseRaceArg("3::holo-blue");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->kind, RaceKind::Holo);
    EXPECT_EQ(b->circuit, 2);
    auto c = launch::parseRaceArg("4:invert:mode");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->circuit, 2);
    // Refused are empty text, levels 0 and 19, a level that is no number, an unknown style or
    // kind, a battle on level 4, a tutorial on level 2 and a fourth field.
    for (const char* bad :
         {"", "0", "19", "x", "1:sideways", "1:normal:race", "4::battle", "2::tutorial", "1:a:b:c"}) {
        // Built anew for each input, so a reason left by the last one cannot satisfy the check.
        std::string why;
        EXPECT_FALSE(launch::parseRaceArg(bad, &why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

}  // namespace
}  // namespace qv::racetest
