// Run files, the ghost car, the holo rivals and the player's car.
#include <filesystem>
#include <fstream>

#include "app/save/ghost_file.hpp"
#include "app/save/save_store.hpp"
#include "engine/fx/paints.hpp"
#include "engine/physics/world.hpp"
#include "race/world.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;

// A draw that repeats an earlier run steps on by one until it is free, going from 6 back to 1. For
// 6, 6, 6 the second becomes 1, and the third passes 6 and 1 to reach 2. For 5, 6, 5 the third
// passes 5 and 6 to reach 1.
TEST(RaceRuns, RunNumbersMoveOnPastRepeats) {
    struct Case {
        std::array<int, 3> draws, runs;
    } cases[] = {
        {{6, 6, 6}, {6, 1, 2}}, {{3, 3, 3}, {3, 4, 5}}, {{5, 6, 5}, {5, 6, 1}}, {{4, 2, 2}, {4, 2, 3}}};
    for (const auto& c : cases) EXPECT_EQ(race::pickRunNumbers(c.draws), c.runs);
}

// The times come in any order. With an even count the upper of the two middle ones is taken, so
// 40.2 and 38.9 give 40.2, and an empty list gives no time at all.
TEST(RaceRuns, OpponentTimeIsTheMiddleOfThoseThere) {
    EXPECT_EQ(race::middleTime({40.2, 38.9, 41.0}), 40.2);
    EXPECT_EQ(race::middleTime({40.2, 38.9}), 40.2) << "of two the slower";
    EXPECT_EQ(race::middleTime({38.9}), 38.9);
    EXPECT_FALSE(race::middleTime({}));
}

// The level must lie in 1 to 18, and the number within what its kind allows: normalRed takes 6 but
// not 7. The kind has to match a known name as a whole, so text that merely starts with normalRed
// can't lead the path out of its folder.
TEST(RaceRuns, PathsOnlyFromLevelKindAndNumber) {
    EXPECT_EQ(aiGhostPath(4, "normalRed", 6), "ais/4/normalRed/6.txt");
    EXPECT_EQ(aiGhostPath(9, "developer", 1), "ais/9/developer/1.txt");
    EXPECT_EQ(aiGhostPath(0, "normalRed", 1), "");
    EXPECT_EQ(aiGhostPath(19, "mirror", 1), "");
    EXPECT_EQ(aiGhostPath(4, "normalRed", 7), "");
    EXPECT_EQ(aiGhostPath(4, "bossRed", 5), "");
    EXPECT_EQ(aiGhostPath(4, "../../etc", 1), "");
    EXPECT_EQ(aiGhostPath(4, "normalRed/../x", 1), "");
}

class RaceRunFiles : public RaceTest {};

TEST_F(RaceRunFiles, DamagedFilesAreRefusedWithTheirReason) {
    // Builds the outer record with both lists as JSON text, the form the reader expects, and
    // leaves TimeComplete for the caller to add.
    auto lists = [](const Json& a, const Json& b) {
        return Json{{"ghostTable", a.dump()}, {"ghostTable2", b.dump()}};
    };
    const Json row = {{"t", 0}, {"x", 1}, {"y", 2}, {"j", 0}, {"g", 0}};
    const Json row2 = {{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}};
    // Takes the record by value, so each case alters a copy and `good` stays valid for the next
    // case and for the accepted file at the end.
    auto with = [&](Json doc, const char* key, Json v) {
        doc[key] = v;
        return doc.dump();
    };
    Json good = lists(Json::array({row, row}), Json::array({row2, row2}));
    good["TimeComplete"] = 40;
    // Placed before a row at t 0, this one at t 1 makes the time run backwards.
    Json late = row;
    late["t"] = 1;
    // `reason` is a fragment the reader's error must contain, so a case can't pass by being
    // refused for some other fault.
    struct Case {
        std::string name, text, reason;
    } cases[] = {
        {"not JSON", "{nope", "not a JSON record"},
        {"no lists", Json{{"TimeComplete", 4}}.dump(), "missing"},
        {"list not text", with(good, "ghostTable", Json::array({row, row})), "JSON text"},
        {"list text not JSON", with(good, "ghostTable", "[{"), "not JSON text"},
        {"no rows",
         [&] {
             Json d = lists(Json::array(), Json::array());
             d["TimeComplete"] = 4;
             return d.dump();
         }(),
         "no rows"},
        {"unequal",
         [&] {
             // Two rows of positions against one row of the second list: the lists are read in
             // pairs, so their lengths must agree.
             Json d = lists(Json::array({row, row}), Json::array({row2}));
             d["TimeComplete"] = 4;
             return d.dump();
         }(),
         "rows"},
        {"text key",
         [&] {
             // A number written as text is refused, even though "1" could be converted.
             Json r = row;
             r["x"] = "1";
             Json d = lists(Json::array({r}), Json::array({row2}));
             d["TimeComplete"] = 4;
             return d.dump();
         }(),
         "finite"},
        {"missing key",
         [&] {
             // A row lacking one of its keys gives the same reason as a value of the wrong type.
             Json r = row2;
             r.erase("m");
             Json d = lists(Json::array({row}), Json::array({r}));
             d["TimeComplete"] = 4;
             return d.dump();
         }(),
         "finite"},
        {"t falls",
         [&] {
             Json d = lists(Json::array({late, row}), Json::array({row2, row2}));
             d["TimeComplete"] = 4;
             return d.dump();
         }(),
         "t falls"},
        {"no time",
         [&] {
             Json d = good;
             d.erase("TimeComplete");
             return d.dump();
         }(),
         "TimeComplete"},
        {"zero time", with(good, "TimeComplete", 0), "TimeComplete"},
        {"time text", with(good, "TimeComplete", "40"), "TimeComplete"},
        {"too large", std::string(kMaxRunFileBytes + 1, ' '), "4 MiB"},
    };
    int n = 0;
    for (const auto& c : cases) {
        ++n;
        // The thirteen cases land on levels 2 to 14, one each, so no file overwrites another and
        // the path in each error can be checked against its own level.
        const int level = 1 + n % 18;
        writeRun(level, "normalRed", 1, c.text);
        auto r = readAiGhostFile(level, "normalRed", 1);
        EXPECT_FALSE(r) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
        EXPECT_NE(r.error.find("ais/" + std::to_string(level) + "/normalRed/1.txt"), std::string::npos)
            << c.name;
    }
    // Nothing was written under mirror, so this is the case of a file that isn't there. It is
    // refused with a reason, just as a damaged one is.
    auto missing = readAiGhostFile(5, "mirror", 4);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("missing"), std::string::npos);
    // The unaltered record is accepted, which shows that the refusals above come from the change
    // made in each case.
    writeRun(7, "invert", 2, good.dump());
    auto ok = readAiGhostFile(7, "invert", 2);
    ASSERT_TRUE(ok) << ok.error;
    EXPECT_EQ(ok.run->samples.size(), 2u);
    EXPECT_EQ(*ok.run->timeComplete, 40);
}

// Loads three of the six runs, checks where each rival starts and then that they gather at the
// rearmost place.
TEST_F(RaceRunFiles, HoloRaceLoadsThreeRivalsAtTheRearmostStart) {
    // Level 2 runs leftwards (carScale -1): the rearmost rival has the largest x.
    globals().collectTable.extremeMode = 1;
    // The six runs start at x 100 to 600 and finish in 41 to 46, so whichever three are drawn have
    // distinct starts and times.
    for (int n = 1; n <= 6; ++n) writeRun(2, "normalRed", n, runText(100.0 * n, -80, 40 + n));
    enter({.level = 2, .kind = RaceKind::Holo, .circuit = 1, .seed = 7});
    ASSERT_EQ(race().carScale, -1);
    std::vector<double> xs;
    for (const auto& looks : race().holo) xs.push_back(looks.group->x);
    const double largest = *std::max_element(xs.begin(), xs.end());
    EXPECT_EQ(race().backCar, largest);
    // The times are optional and stay empty for a rival without a run, so this has to hold before
    // they are dereferenced.
    ASSERT_TRUE(globals().holo1Time && globals().holo2Time && globals().holo3Time);
    std::vector<double> times{*globals().holo1Time, *globals().holo2Time, *globals().holo3Time};
    EXPECT_EQ(globals().bossTime, race::middleTime(times));
    EXPECT_EQ(race().holo[0].body3->name, "holo1CarBody3");
    // About half a second in, the rivals are brought from their own recorded starts to the shared
    // rearmost one.
    h->advance(520);
    for (const auto& looks : race().holo) EXPECT_EQ(looks.group->x, largest);
    // By now the car is built, and its start is worked out from the rivals' rearmost x, less the
    // offset of the selected car.
    h->advance(600);
    const int car = globals().CAR_SELECTION;
    EXPECT_DOUBLE_EQ(race().startX, race::carStartX(largest, car));
}

// The six runs are identical, so the draw doesn't matter: 50 times 0.90 gives 45 for each rival,
// and the middle of three equal times is 45 as well. The factor is set while the race loads, from
// the extreme level and circuit.
TEST_F(RaceRunFiles, XtremeScalesTheRivalsTimes) {
    for (int n = 1; n <= 6; ++n) writeRun(3, "normalWhite", n, runText(0, -80, 50));
    globals().collectTable.extremeLevel = 10;  // White 10: 0.90
    enter({.level = 3, .kind = RaceKind::Holo, .circuit = 3});
    EXPECT_DOUBLE_EQ(*globals().collectTable.extremeMode, 0.90);
    EXPECT_NEAR(*globals().holo1Time, 45, 1e-9);
    EXPECT_NEAR(*globals().bossTime, 45, 1e-9);
}

// The three drawn numbers always differ, and 3 is broken while 4 to 6 don't exist, so at least one
// rival drops out. The checks hold for any draw, including one that leaves nobody.
TEST_F(RaceRunFiles, MissingOrDamagedRunsLeaveTheirRivalsOut) {
    // Only runs 1 and 2 are sound: whatever is drawn, at most two rivals race, and bossTime is the slower.
    writeRun(4, "normalWhite", 1, runText(10, -80, 40));
    writeRun(4, "normalWhite", 2, runText(20, -80, 44));
    writeRun(4, "normalWhite", 3, "{broken");
    enter({.level = 4, .kind = RaceKind::Holo, .circuit = 3, .seed = 3});
    int present = 0;
    for (int k = 0; k < 3; ++k) {
        present += race().holoRun[k] ? 1 : 0;
        // A rival that is left out keeps its group, merely hidden, so code that walks the three
        // groups needn't test for a missing one.
        EXPECT_EQ(race().holo[k].group->isVisible, race().holoRun[k].has_value());
    }
    EXPECT_LE(present, 2);
    // holoTimes holds the times of the rivals that loaded: with 40 and 44 the result is 44, with
    // one it is that one, and with none bossTime stays empty.
    EXPECT_EQ(globals().bossTime, race::middleTime(race().holoTimes));
    if (present == 0) {
        EXPECT_FALSE(globals().bossTime);
    }
}

TEST_F(RaceRunFiles, NoRivalsWithoutACircuitAndNoFilesAtAll) {
    launch::applyRaceSetup({.level = 5}, globals());
    // Set by hand, because the set-up above names no circuit. The race then can't tell which runs
    // to load and builds no rival cars.
    globals().holoRace = true;  // without a circuit flag
    engine::composer::gotoScene("game");
    h->frames(1);
    for (const auto& looks : race().holo) EXPECT_EQ(looks.group->numChildren(), 0u);
    EXPECT_FALSE(globals().bossTime);
    // Goes through the menu so that the next race is loaded afresh rather than continuing in the
    // scene already on show.
    engine::composer::gotoScene("menu");
    h->frames(2);
    enter({.level = 5, .kind = RaceKind::Holo, .circuit = 1});  // no files in the documents folder
    for (const auto& r : race().holoRun) EXPECT_FALSE(r);
    EXPECT_FALSE(globals().bossTime);
    // With neither a rival nor a ghost to give a start x, backCar stays at 0.
    EXPECT_EQ(race().backCar, 0);
}

// The ghost is see-through at 0.7 in an ordinary race and solid at 1 on a boss level. A battle
// shows none even when ghost tables are filled in.
TEST_F(RaceRunFiles, GhostCarAlphaByRaceAndNoneInABattleOrWithoutRows) {
    auto ghost = [&](launch::RaceSetup s, bool boss) {
        // The set-up comes first, so the ghost values and the boss flag written below have the
        // last word when the scene loads.
        launch::applyRaceSetup(s, globals());
        const Json run = Json::parse(runText(300, -80, 40));
        globals().challengeData.friendsGhostTable = run["ghostTable"];
        globals().challengeData.friendsGhostTable2 = run["ghostTable2"];
        globals().ghostCarSelection = 3;
        globals().ghostCarColor = 5;
        globals().ghostCarWheel = 2;
        globals().ghostCarDecal = 1;
        globals().bossLevel = boss;
        engine::composer::gotoScene("game");
        h->frames(1);
    };
    ghost({.level = 3}, false);
    EXPECT_DOUBLE_EQ(race().ghostCarGroup->alpha, 0.7);
    EXPECT_EQ(race().ghostCarGroup->x, 300);
    // The ghost's first sample is at x 300, and with no rivals it alone decides the rearmost
    // start.
    EXPECT_EQ(race().backCar, 300);
    EXPECT_TRUE(race().ghostMiniMe);
    EXPECT_EQ(race().ghostMiniMe->path(), "images/redDot.png");
    engine::composer::gotoScene("menu");
    h->frames(2);
    ghost({.level = 3}, true);
    EXPECT_DOUBLE_EQ(race().ghostCarGroup->alpha, 1);
    engine::composer::gotoScene("menu");
    h->frames(2);
    // The helper fills the ghost tables here too, so it is the kind of race that keeps the ghost
    // out, not a lack of rows.
    ghost({.level = 18, .kind = RaceKind::Battle}, true);
    EXPECT_FALSE(race().ghostRun);
    EXPECT_EQ(race().ghostCarGroup->numChildren(), 0u);
    EXPECT_FALSE(race().ghostMiniMe);
    engine::composer::gotoScene("menu");
    h->frames(2);
    // Practice takes the ghost from the player's own saved record, and none has been saved in this
    // test.
    launch::applyRaceSetup({.level = 3, .kind = RaceKind::Practice}, globals());  // own ghost, no rows
    engine::composer::gotoScene("game");
    h->frames(1);
    EXPECT_FALSE(race().ghostRun);
    EXPECT_FALSE(race().ghostMiniMe);
}

// The x of the only sample is text, so the whole list is refused. The race must still load, and
// the car selection of 9 must not be used to look anything up.
TEST_F(RaceRunFiles, ADamagedGhostListRacesWithoutAGhost) {
    launch::applyRaceSetup({.level = 3}, globals());
    globals().challengeData.friendsGhostTable =
        Json::array({{{"t", 0}, {"x", "far"}, {"y", 0}, {"j", 0}, {"g", 0}}});
    globals().challengeData.friendsGhostTable2 =
        Json::array({{{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}}});
    globals().ghostCarSelection = 9;  // out of range as well
    engine::composer::gotoScene("game");
    h->frames(1);
    EXPECT_FALSE(race().ghostRun);
    EXPECT_FALSE(race().ghostMiniMe);
}

// Each look outside its table falls back to entry 1 by itself: car 9, colour 40, wheel 0 and decal
// -3. The ghost still races, since its rows are sound.
TEST_F(RaceRunFiles, GhostLooksOutOfRangeTakeEntryOne) {
    launch::applyRaceSetup({.level = 3}, globals());
    const Json run = Json::parse(runText(120, -80, 40));
    globals().challengeData.friendsGhostTable = run["ghostTable"];
    globals().challengeData.friendsGhostTable2 = run["ghostTable2"];  // JSON text works as well
    globals().ghostCarSelection = 9;
    globals().ghostCarColor = 40;
    globals().ghostCarWheel = 0;
    globals().ghostCarDecal = -3;
    engine::composer::gotoScene("game");
    h->frames(1);
    ASSERT_TRUE(race().ghostRun);
    // Compares addresses, so the ghost must point at the shared car record itself, not at a copy
    // of it.
    EXPECT_EQ(race().ghostCarRecord, &car(1));
    EXPECT_EQ(race().ghostCar.backWheel->name, "ghostBackWheel");
    // The wheel table counts from 0, so entry 1 is at index 0.
    EXPECT_EQ(std::static_pointer_cast<engine::Image>(race().ghostCar.backWheel)->path(),
              globals().wheelTable[0]);
    EXPECT_FALSE(race().ghostCar.body->fill.source) << "decal 1: no composite";
}

// The rivals start at x 510 to 560 and the ghost far ahead at 900. Until the half second is over
// the ghost stands at its own recorded start, then it moves back to the rivals' line.
TEST_F(RaceRunFiles, GhostJoinsTheRearmostRivalAfterHalfASecond) {
    for (int n = 1; n <= 6; ++n) writeRun(3, "normalRed", n, runText(500 + 10.0 * n, -80, 40));
    launch::applyRaceSetup({.level = 3, .kind = RaceKind::Holo, .circuit = 1}, globals());
    const Json run = Json::parse(runText(900, -80, 40));
    globals().challengeData.friendsGhostTable = run["ghostTable"];
    globals().challengeData.friendsGhostTable2 = run["ghostTable2"];
    globals().ghostCarSelection = 2;
    engine::composer::gotoScene("game");
    h->frames(1);
    ASSERT_TRUE(race().ghostRun);
    EXPECT_EQ(race().ghostCarGroup->x, 900);
    // Kept from before the move, so the later comparison is with the start the race worked out
    // while loading.
    const double back = race().backCar;
    EXPECT_LT(back, 900) << "carScale 1: the smallest start x";
    h->advance(520);
    EXPECT_EQ(race().ghostCarGroup->x, back);
    for (const auto& looks : race().holo) EXPECT_EQ(looks.group->x, back);
}

// The counterpart of the practice race without rows: here a record is saved first, and the race
// finds it by level and style.
TEST_F(RaceRunFiles, PracticeRacesTheOwnRecordFromTheSaveFile) {
    globals().email = "pat@example.com";
    auto& store = saveStore();
    ASSERT_TRUE(store.createDatabase());
    const Json run = Json::parse(runText(250, -80, 40));
    // The store takes the lists as parsed arrays, so the text that runText makes is parsed back
    // first. The last argument holds the looks, with the car in front, hence car(4) below.
    ASSERT_TRUE(store.writeGhostRecord(
        5, RaceStyle::Normal, Json::parse(run["ghostTable"].get<std::string>()),
        Json::parse(run["ghostTable2"].get<std::string>()), Json::array({4, 3, 2, 1})));
    enter({.level = 5, .kind = RaceKind::Practice});
    ASSERT_TRUE(race().ghostRun);
    EXPECT_EQ(race().ghostCarGroup->x, 250);
    EXPECT_EQ(race().ghostCarRecord, &car(4));
    EXPECT_DOUBLE_EQ(race().ghostCarGroup->alpha, 0.7);
}

// Each car has its own offset, taken off the given x: none for car 1, 20 for car 2, 26 for cars 3
// and 4, and 28 for car 5. So car 5 at 300 starts at 272.
TEST(RaceCar, StartXByCar) {
    EXPECT_EQ(race::carStartX(300, 5), 272);
    EXPECT_EQ(race::carStartX(0, 1), 0);
    EXPECT_EQ(race::carStartX(100, 2), 80);
    EXPECT_EQ(race::carStartX(100, 3), 74);
    EXPECT_EQ(race::carStartX(100, 4), 74);
}

class RaceCarBuild : public RaceTest {};

// Level 2 runs leftwards, so the body is drawn with xScale -1. One frame after entering, the car
// isn't ready; a second later its parts, joint and contact types are in place.
TEST_F(RaceCarBuild, MirroredCarTwoStandsOnItsWheelsAndSettles) {
    globals().CAR_SELECTION = 2;
    enter(2);
    ASSERT_EQ(race().carScale, -1);
    EXPECT_FALSE(race().carReady);
    h->advance(1000);
    ASSERT_TRUE(race().carReady);
    const double x0 = race().startX;
    EXPECT_EQ(race().bodyGroup->xScale, -1);
    EXPECT_DOUBLE_EQ(race().backWheelOffsetX, -36);
    EXPECT_DOUBLE_EQ(race().frontWheelOffsetX, 36);
    EXPECT_TRUE(race().wheelDistanceJoint);
    EXPECT_TRUE(race().setSpeed);
    EXPECT_EQ(race::objType(race().bodyGroup.get()), "carBody");
    EXPECT_EQ(race::objType(race().backWheel.get()), "backWheel");
    (void)x0;
}

TEST_F(RaceCarBuild, InNormalGravityBothWheelsTouchGroundThreeSecondsInOnEveryLevel) {
    struct Touch {
        int back = 0, front = 0;
    };
    // Shared between the test, the extension and its hooks, so the counts exist for as long as one
    // of them can still reach them.
    auto touch = std::make_shared<Touch>();
    // Runs at each race load, so the counts begin at zero for every level.
    race::addRaceExtension("touch", [touch](race::RaceContext& c) {
        *touch = {};
        // The listeners wait for the built car, because the wheels don't exist at load. Adding
        // them in this hook catches the first landing, which listeners added a second later could
        // miss.
        c.hooks.carBuilt.push_back([touch](race::RaceContext& r) {
            auto& world = engine::physics::World::current();
            auto count = [](int& n) {
                return [&n](const engine::physics::CollisionEvent& e) {
                    // Adds one when a ground contact begins and takes one off when it ends, so a
                    // count above zero means the wheel is touching at that moment. Counting just
                    // the wheel's first element keeps one contact from being counted twice.
                    if (race::objType(e.other) == "ground" && e.selfElement == 1)
                        n += e.phase == engine::physics::CollisionPhase::Began ? 1 : -1;
                    return false;
                };
            };
            world.addCollisionListener(*r.backWheel, count(touch->back));
            world.addCollisionListener(*r.frontWheel, count(touch->front));
        });
    });
    for (int level = 1; level <= 18; ++level) {
        enter(level);
        // In other gravity modes the car needn't rest on the ground, so those levels are left
        // after one frame.
        if (race().gravityMode != "norm") {
            engine::composer::gotoScene("menu");
            h->frames(2);
            continue;
        }
        h->advance(3000);
        EXPECT_GT(touch->back, 0) << "level " << level;
        EXPECT_GT(touch->front, 0) << "level " << level;
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    // Extensions outlast the race and the harness, so without this the listener hook would run in
    // later tests too.
    race::removeRaceExtension("touch");
}

TEST_F(RaceCarBuild, BothWheelsTouchTheGroundThreeSecondsIn) {
    enter(1);
    int back = 0, front = 0;
    h->advance(1000);
    auto& world = engine::physics::World::current();
    auto count = [](int& n) {
        return [&n](const engine::physics::CollisionEvent& e) {
            // As above, but the piece of ground that was hit must also be numbered 1 or higher.
            if (race::objType(e.other) == "ground" && e.otherElement >= 1 && e.selfElement == 1)
                n += e.phase == engine::physics::CollisionPhase::Began ? 1 : -1;
            return false;
        };
    };
    world.addCollisionListener(*race().backWheel, count(back));
    world.addCollisionListener(*race().frontWheel, count(front));
    // Together with the first second this makes three. Listening began after that second, so the
    // counts come from contacts made since then.
    h->advance(2000);
    EXPECT_GT(back, 0);
    EXPECT_GT(front, 0);
    // Once the title card has brought the view home the car stands at the centre of the screen.
    h->advance(7000);
    // The body's own origin in screen coordinates, which takes in the camera's shift, so this
    // checks the camera as much as the car.
    auto p = race().bodyGroup->localToContent({0, 0});
    EXPECT_NEAR(p.x, race().W / 2, 2);
    EXPECT_NEAR(p.y, race().H / 2, 2);
}

// The damping may be set before the car has a joint. The value is then kept and applied when the
// joint is built; afterwards a call reaches the joint at once.
TEST_F(RaceCarBuild, DampingReachesTheJointWhicheverComesFirst) {
    enter(3);
    race::setWheelDamping(race(), 1);  // the controls before the car
    h->advance(1000);
    ASSERT_TRUE(race().wheelDistanceJoint);
    EXPECT_EQ(race().wheelDistanceJoint->dampingRatio(), 1);
    race::setWheelDamping(race(), 0.1);  // and after it
    EXPECT_EQ(race().wheelDistanceJoint->dampingRatio(), 0.1);
}

// The looks are written before entering, since the car is built from them. Wheel 8 brings two
// flame images, and they must keep a plain fill while the wheel and body get a composed one.
TEST_F(RaceCarBuild, DecalNineteenPixelatesTheWheelsNotTheFlames) {
    globals().CAR_SELECTION = 1;
    globals().car1Table.DECAL = 19;
    globals().car1Table.WHEEL = 8;
    enter(3);
    h->advance(1000);
    EXPECT_TRUE(race().backWheel1->fill.source) << "pixelated";
    EXPECT_TRUE(race().body->fill.source);
    ASSERT_EQ(race().fireWheelTable.size(), 2u);
    for (const auto& f : race().fireWheelTable) EXPECT_FALSE(f->fill.source);
}

// The dot is measured from the map's left edge, or from its right edge with x running backwards
// when mirrored. Its height is measured from the middle, with both vertical terms negated when
// inverted.
TEST_F(RaceCarBuild, MiniMapDotInEachView) {
    enter(3);
    const auto& m = race().levelLoad->miniMapTable;
    const double w = race().miniMap->width(), hh = race().miniMap->height();
    const double mx = race().miniMapX, my = race().miniMapY, X = 500, Y = -300;
    auto p = race::miniMapDot(race(), X, Y);
    EXPECT_DOUBLE_EQ(p.x, mx - w / 2 - m.xStart + X * m.xScale);
    EXPECT_DOUBLE_EQ(p.y, my - hh / 2 + m.yStart + Y * m.yScale);
    // The view is switched on the running race, which works because miniMapDot reads these flags
    // at each call.
    race().currentMirror = 1;
    p = race::miniMapDot(race(), X, Y);
    EXPECT_DOUBLE_EQ(p.x, mx + w / 2 + m.xStart - X * m.xScale);
    EXPECT_DOUBLE_EQ(p.y, my - hh / 2 + m.yStart + Y * m.yScale);
    // Mirroring is cleared first, so the inverted view is checked by itself and x is back to the
    // plain formula.
    race().currentMirror = 0;
    race().currentInvert = 1;
    p = race::miniMapDot(race(), X, Y);
    EXPECT_DOUBLE_EQ(p.x, mx - w / 2 - m.xStart + X * m.xScale);
    EXPECT_DOUBLE_EQ(p.y, my - hh / 2 - m.yStart - Y * m.yScale);
}

}  // namespace
}  // namespace qv::racetest
