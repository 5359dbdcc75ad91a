// The level objects as built: switch tags, lock blocks, gates and portals, furniture, bridges, the pit,
// the mirror copy and the booster cannons, on the real level data (fixtures only where a case needs one).
#include <ctime>
#include <functional>

#include "engine/audio/audio.hpp"
#include "engine/physics/world.hpp"
#include "levels/level_library.hpp"
#include "race/level_objects.hpp"
#include "race/objects/cannons.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

// Enters races and inspects the objects that each kind has built, reached through
// race().kind<T>(). Many tests loop over levels or modes: enter, check, leave, with the next race
// built from scratch. Where a case needs a layout the levels lack, enterWith hooks into the race
// load and edits the library's shared layout, and the destructor writes the saved copy back. Timed
// behaviour is driven by h->advance in milliseconds, so bubbles, pit balls, the clock and the
// cannon arrows are checked at chosen moments. A few tests call the pure helpers for tags, bubble
// slots and arrow brightness directly.
class RaceObjects : public RaceTest {
  protected:
    // Also runs when an ASSERT ends a test early, so an edited layout does not reach the next
    // test. The hook goes first, then the saved values are copied into the same layout object,
    // which keeps its address. It runs for tests that added no hook too, so removing an unknown
    // name has to be harmless.
    ~RaceObjects() override {
        race::removeRaceExtension("layoutFixture");
        if (saved_ && layout_) *layout_ = *saved_;
    }

    // Enters a race with the shared flags `tweak` sets after the set-up (set-up clears them) and the
    // layout `edit` changes for this race only.
    void enterWith(const launch::RaceSetup& s, const std::function<void(Globals&)>& tweak = nullptr,
                   const std::function<void(LevelLoad&)>& edit = nullptr) {
        // The edit waits in a hook because it needs the race's own size and level to find the
        // right shared layout; it is applied while the race loads, before the kinds are checked.
        if (edit)
            race::addRaceExtension("layoutFixture", [this, edit](race::RaceContext& c) {
                // The race only reads its layout: the fixture edits the library's, and puts it back after.
                LevelLoad* shared = LevelLibrary::shared({c.W, c.H}).levelLoad(c.level).value;
                // Saves only the first time, so a second edited race in one test does not store an
                // already edited layout as the original. One layout is remembered, so a test may
                // edit one level only.
                if (!saved_) saved_ = std::make_unique<LevelLoad>(*shared), layout_ = shared;
                edit(*shared);
            });
        launch::applyRaceSetup(s, globals());
        if (tweak) tweak(globals());
        engine::composer::gotoScene("game");
        h->frames(1);
    }
    // References into race() or its kinds, such as the switch lists the loops below hold, must not
    // be used after this call, since those objects go with their race.
    void leave() {
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    // A null object counts as having no body, so callers may pass an optional sprite; the lookup
    // is in the current world and only makes sense while the race is up.
    static bool hasBody(const race::ObjPtr& o) {
        return o && engine::physics::World::current().bodyOf(*o) != nullptr;
    }

    std::unique_ptr<LevelLoad> saved_;
    // Not owned: it points at the library's layout, and is set together with saved_.
    LevelLoad* layout_ = nullptr;
};

// ---- switches and lock blocks

TEST_F(RaceObjects, SecretSwitchTagsByLevel) {
    // The tags are listed in build order, since the check compares them index by index; level 10
    // therefore has its "Off" switch first and "secretSwitch2" second.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {10, {"secretSwitchOff", "secretSwitch2"}},
        {13, {"secretSwitch1", "secretSwitch2", "secretSwitch3", "secretSwitch4"}},
        {17, {"secretSwitch1", "secretSwitch2"}},
        {2, {"secretSwitchOff"}},
        {5, {"secretSwitchOff"}},
        {1, {"secretSwitchOff"}},
        {7, {"secretSwitchOff"}},
    };
    for (const auto& [level, tags] : cases) {
        enter(level);
        const auto& sw = (*race().kind<race::Switches>()).secretSwitches;
        ASSERT_EQ(sw.size(), tags.size()) << level;
        for (std::size_t k = 0; k < tags.size(); ++k)
            EXPECT_EQ(race::objType(sw[k].get()), tags[k]) << level << " " << k;
        // The race's single link is to the last switch built: on level 13, the fourth of four.
        EXPECT_EQ(race().secretSwitch.lock(), sw.back()) << level;
        // Level 10's switches sit in front of its clock.
        if (level == 10) {
            for (const auto& s : sw) EXPECT_EQ(s->parent(), race().levelObjectsFront.get());
        }
        leave();
    }
    EXPECT_EQ(race::secretSwitchTag(13, 5), "");  // a fifth level-13 switch does nothing
    // On level 18 the number does not pick the tag: even a seventh switch gets "secretSwitch1".
    EXPECT_EQ(race::secretSwitchTag(18, 7), "secretSwitch1");
}

TEST_F(RaceObjects, EverySwitchThatOpensALockBlockHasOne) {
    // Level 1's tutorial points at its switch; level 7's switch had nothing to open.
    for (int level : {1, 7}) {
        enter(level);
        EXPECT_FALSE((*race().kind<race::Switches>()).secretSwitches.empty()) << level;
        ASSERT_TRUE((*race().kind<race::Switches>()).lockBlock) << level;
        EXPECT_TRUE(hasBody((*race().kind<race::Switches>()).lockBlock)) << level;
        leave();
    }
}

TEST_F(RaceObjects, LevelEighteenLockBlockAndSuperSwitchesByMode) {
    // Cage and super switches do not go together: a plain race has neither, a battle has both, and
    // a developer race has the super switches but a cage without a body.
    struct Case {
        RaceKind kind;
        bool solidCage, superSwitches;
    };
    for (const Case& c : {Case{RaceKind::Plain, false, false}, Case{RaceKind::Battle, true, true},
                          Case{RaceKind::Developer, false, true}}) {
        enter({.level = 18, .kind = c.kind});
        auto& o = *race().kind<race::Switches>();
        // The cage is the first entry of lockBlocks and is checked apart from lockBlock, which has
        // its own layer below. With at(), an empty list fails the test instead of reading past the
        // end.
        auto cage = o.lockBlocks.at(0);
        ASSERT_TRUE(cage);
        EXPECT_EQ(engine::physics::World::current().bodyOf(*cage) != nullptr, c.solidCage)
            << static_cast<int>(c.kind);
        EXPECT_EQ(o.superSecretSwitchSprite != nullptr, c.superSwitches);
        EXPECT_EQ(o.superDuperSecretSwitchSprite != nullptr, c.superSwitches);
        EXPECT_TRUE(o.gravitySwitchSprite);
        // The group is drawn in the front layer although lockBlock itself sits in the back one, so
        // the two must not be taken for parent and child.
        EXPECT_EQ(o.lockBlockGroup->parent(), race().levelObjectsFront.get());
        // After the enemies the block the rules move goes behind the cars.
        EXPECT_EQ(o.lockBlock->parent(), race().levelObjectsBack.get());
        leave();
    }
}

TEST_F(RaceObjects, SecondLockBlocksOnlyOnFiveTenAndEighteen) {
    for (int level : {2, 3, 5, 9, 10, 18}) {
        enter(level);
        const bool filled = level == 5 || level == 10 || level == 18;
        // A second block may show up as children of the group or as lockBlock2, so either one
        // counts as present.
        EXPECT_EQ((*race().kind<race::Switches>()).lockBlockGroup2->numChildren() > 0 ||
                      (*race().kind<race::Switches>()).lockBlock2,
                  filled)
            << level;
        EXPECT_EQ((*race().kind<race::Switches>()).addedBg != nullptr, level == 5) << level;
        if (level == 5) {
            // Both backgrounds exist from the start, the first fully visible and the second fully
            // transparent.
            EXPECT_EQ((*race().kind<race::Switches>()).addedBg->alpha, 1);
            EXPECT_EQ((*race().kind<race::Switches>()).addedBg2->alpha, 0);
            EXPECT_TRUE(hasBody((*race().kind<race::Switches>()).lockBlock2));
        }
        leave();
    }
}

// ---- gates and portals

TEST_F(RaceObjects, GravityGatesAndPortalsByRace) {
    // A tutorial has its 2 gates with or without playingOpp, a plain race on levels 1 and 2 only
    // with it. Portals follow their own rule: level 1 has them in the tutorial but not in a plain
    // race, while level 11 has them in a plain race.
    struct Case {
        int level;
        RaceKind kind;
        bool playingOpp;
        std::size_t gates;
        bool portals;
    };
    for (const Case& c :
         {Case{1, RaceKind::Tutorial, false, 2, true}, Case{1, RaceKind::Tutorial, true, 2, true},
          Case{1, RaceKind::Plain, false, 0, false}, Case{1, RaceKind::Plain, true, 2, false},
          Case{2, RaceKind::Plain, false, 0, false}, Case{2, RaceKind::Plain, true, 2, false},
          Case{11, RaceKind::Plain, false, 0, true}}) {
        enterWith({.level = c.level, .kind = c.kind}, [&](Globals& g) { g.playingOpp = c.playingOpp; });
        auto& o = *race().kind<race::Gates>();
        EXPECT_EQ(o.gravityGates.size(), c.gates) << c.level;
        // Each gate brings two sensors, one for normal and one for zero gravity, so 2 gates give 4
        // sensors.
        EXPECT_EQ(o.gravitySensors.size(), 2 * c.gates) << c.level;
        EXPECT_EQ(!(*race().kind<race::Portals>()).portalsIn.empty(), c.portals) << c.level;
        EXPECT_EQ(race().portalsIn.size(), (*race().kind<race::Portals>()).portalsIn.size());
        for (std::size_t k = 0; k < (*race().kind<race::Portals>()).portalsIn.size(); ++k) {
            // Portal names count from 1, so the portal at index 0 is called "1".
            EXPECT_EQ(race::myName((*race().kind<race::Portals>()).portalsIn[k].get()),
                      std::to_string(k + 1));
            EXPECT_EQ(race::objType((*race().kind<race::Portals>()).portalsIn[k].get()), "portalIn");
            EXPECT_TRUE(hasBody((*race().kind<race::Portals>()).portalsIn[k]));
        }
        leave();
    }
}

TEST_F(RaceObjects, EnterFromLeftGateLowersItsZeroSensor) {
    enterWith(
        {.level = 4}, [](Globals& g) { g.playingOpp = true; },
        [](LevelLoad& L) {
            GravSensor s;
            s.name = "enterFromLeft";
            s.image = "images/gravityGate.png";
            s.imageW = 120, s.imageH = 300, s.x = 500, s.y = -200, s.width = 30, s.height = 300,
            s.imageYOffset = 40;
            // Replaces the level's own list, so the 2 sensors found below can only come from this
            // gate.
            L.gravSensors = {s};
        });
    auto& o = *race().kind<race::Gates>();
    ASSERT_EQ(o.gravitySensors.size(), 2u);
    const auto &norm = o.gravitySensors[0], &zero = o.gravitySensors[1];
    EXPECT_EQ(race::objType(norm.get()), "gravityNorm");
    EXPECT_EQ(race::objType(zero.get()), "gravityZero");
    EXPECT_DOUBLE_EQ(zero->y, -160);
    // The sensors sit just inside the image's edges: half the image is 60 and half a sensor 15, so
    // the zero sensor is at 455 and the normal one at 545. Only the zero sensor takes the image
    // offset, -200 + 40 = -160, which is lower because y grows downwards.
    EXPECT_DOUBLE_EQ(zero->x, 500 - 60 + 15);
    EXPECT_DOUBLE_EQ(norm->y, -200);
    EXPECT_DOUBLE_EQ(norm->x, 500 + 60 - 15);
    EXPECT_EQ(o.gravityGates[0]->parent(), race().loopObjects.get());
}

TEST_F(RaceObjects, TimerGateLineIsTheStopGates) {
    enter(2);
    const auto& gates = race().levelLoad->timerTable;
    ASSERT_EQ(gates.size(), 3u);
    EXPECT_EQ(gates[1].objType, "timerStop");
    ASSERT_TRUE((*race().kind<race::Gates>()).timerGateLine);
    EXPECT_EQ((*race().kind<race::Gates>()).timerGates.size(), 3u);
    // A line stands on the start and the stop gate only; the last one made is the stop gate's.
    int lines = 0;
    // Counted by name in the layer, because the kind keeps a pointer to one line only.
    for (std::size_t i = 0; i < race().levelObjectsBack->numChildren(); ++i)
        if (race().levelObjectsBack->child(i)->name == "timerGateLine") ++lines;
    EXPECT_EQ(lines, 2);
    const auto line = (*race().kind<race::Gates>()).timerGateLine->contentBounds(),
               stop = (*race().kind<race::Gates>()).timerGates[1]->contentBounds();
    // Compares horizontal centres rather than x, so the anchors of the line and the gate do not
    // matter.
    EXPECT_NEAR((line.xMin + line.xMax) / 2, (stop.xMin + stop.xMax) / 2, 1);
}

// ---- furniture

TEST_F(RaceObjects, SpinnersAndBubblesOfLevelFifteen) {
    enter(15);
    auto& o = *race().kind<race::Furniture>();
    ASSERT_EQ(o.spinner.size(), race().levelLoad->spinner.size());
    for (const auto& s : o.spinner) EXPECT_TRUE(hasBody(s));
    int bubbles = 0;
    for (const auto& b : race().levelLoad->bubbles) bubbles += b.count;
    // There are eight slots to fill, so the test needs at least that many bubbles over the
    // clusters together.
    ASSERT_GE(bubbles, 8);
    EXPECT_EQ(static_cast<int>(o.bubbleList.size()), bubbles);
    EXPECT_EQ(o.bubblePolls, static_cast<int>(race().levelLoad->bubbles.size()));  // one poll per cluster

    race().partBubbles = true;
    // Long enough for the poll to notice the flag and for the bubbles to reach their slots.
    h->advance(2200);
    EXPECT_TRUE(o.bubblesParted);
    for (int k = 1; k <= 8; ++k) {
        const auto slot = race::bubbleSlot(k);
        EXPECT_NEAR(o.bubbleList[static_cast<std::size_t>(k - 1)]->x, slot.x, 1e-6) << k;
        EXPECT_NEAR(o.bubbleList[static_cast<std::size_t>(k - 1)]->y, slot.y, 1e-6) << k;
        // A parked bubble has lost its body, so physics can no longer push it out of its slot.
        EXPECT_FALSE(hasBody(o.bubbleList[static_cast<std::size_t>(k - 1)]));
    }
    if (bubbles > 8) {
        EXPECT_TRUE(hasBody(o.bubbleList[8]));  // later bubbles keep drifting
    }
    // Pins the figures themselves; the loop above only compares the bubbles with what bubbleSlot
    // returns.
    EXPECT_EQ(race::bubbleSlot(1).x, -4275);
    EXPECT_EQ(race::bubbleSlot(5).x, -3765);
    EXPECT_EQ(race::bubbleSlot(4).y, -1894);
    EXPECT_EQ(race::bubbleSlot(6).y, -1240);
}

TEST_F(RaceObjects, FewerThanEightBubblesKeepPolling) {
    enterWith({.level = 15}, nullptr, [](LevelLoad& L) {
        Bubbles b;
        // With 5 bubbles the first still goes to its slot, but bubblesParted stays false and the
        // one poll goes on, even after 5 seconds.
        b.x = 0, b.y = -500, b.width = b.height = 40, b.count = 5, b.density = 0.1, b.radius = 20;
        L.bubbles = {b};
    });
    race().partBubbles = true;
    h->advance(5000);
    EXPECT_FALSE((*race().kind<race::Furniture>()).bubblesParted);
    EXPECT_EQ((*race().kind<race::Furniture>()).bubblePolls, 1);
    EXPECT_NEAR((*race().kind<race::Furniture>()).bubbleList[0]->x, race::bubbleSlot(1).x, 1e-6);
}

TEST_F(RaceObjects, ClockShowsLocalTimeAndStopsAtNine) {
    std::tm t{};
    t.tm_year = 126, t.tm_mon = 5, t.tm_mday = 3, t.tm_hour = 14, t.tm_min = 35, t.tm_sec = 20,
    t.tm_isdst = -1;
    // mktime reads the fields as local time, and the -1 above lets it work out summer time, so the
    // hands come out the same in whatever zone the test runs. The time must be set before the race
    // is entered.
    h->setOsTime(static_cast<double>(std::mktime(&t)));
    enter(10);
    auto& o = *race().kind<race::Furniture>();
    ASSERT_TRUE(o.hourHand);
    // The hour hand is not wrapped at twelve: 14 * 30 + 35 * 0.5 = 437.5. The other two turn 6
    // degrees a step: 35 * 6 = 210 and 20 * 6 = 120.
    EXPECT_DOUBLE_EQ(o.hourHand->rotation, 437.5);
    EXPECT_DOUBLE_EQ(o.minuteHand->rotation, 210);
    EXPECT_DOUBLE_EQ(o.secondHand->rotation, 120);
    EXPECT_TRUE(hasBody(o.hourHand));
    EXPECT_EQ(race::objType(o.minuteHand.get()), "ground");
    race().nineOClock = true;
    h->advance(1000);
    // From the flag on the hands take fixed angles whatever the time; 9 * 30 = 270.
    EXPECT_DOUBLE_EQ(o.hourHand->rotation, 270);
    EXPECT_DOUBLE_EQ(o.minuteHand->rotation, 90);
    EXPECT_DOUBLE_EQ(o.secondHand->rotation, 0);
}

TEST_F(RaceObjects, FlamesTintByCircuitAndAreSolidOnEighteenOnly) {
    // The kind decides first: circuit 1 leaves the flames white in a plain race and turns them red
    // in a holo race.
    struct Case {
        RaceKind kind;
        int circuit;
        engine::Color tint;
    };
    for (const Case& c : {Case{RaceKind::Plain, 1, engine::Color::rgb(1, 1, 1)},
                          Case{RaceKind::Holo, 1, engine::Color::rgb(0.9, 0.1, 0.1)},
                          Case{RaceKind::Holo, 2, engine::Color::rgb(0.1, 0.1, 0.8)}}) {
        enter({.level = 18, .kind = c.kind, .circuit = c.circuit});
        ASSERT_FALSE((*race().kind<race::Furniture>()).flames.empty());
        for (const auto& f : (*race().kind<race::Furniture>()).flames) {
            EXPECT_TRUE(hasBody(f));
            EXPECT_NEAR(f->fill.color.r, c.tint.r, 1e-9);
            EXPECT_NEAR(f->fill.color.b, c.tint.b, 1e-9);
        }
        leave();
    }
}

TEST_F(RaceObjects, AmbientCreatureLoopWaitsOutAPauseAndRunsOnce) {
    enter(18);
    auto& o = *race().kind<race::Furniture>();
    ASSERT_TRUE(race().playPigSound);
    ASSERT_TRUE(o.soundSensor2);
    race().playPigSound();
    EXPECT_FALSE(o.soundSensor);  // the left sensor goes, the right one stays
    EXPECT_TRUE(o.soundSensor2);
    race().playPigSound();  // a second touch of the right sensor
    // Counted after the second touch, so whatever the first two calls started is included and only
    // the third is tested.
    const std::size_t timers = race().gameTimers.size();
    race().playPigSound();
    EXPECT_EQ(race().gameTimers.size(), timers);  // no second loop
    race().isPaused = true;
    h->advance(7000);  // due while paused: the loop waits
    EXPECT_TRUE(o.pigLoopRunning);
    race().isPaused = false;
    h->advance(7000);
    EXPECT_TRUE(o.pigLoopRunning);
}

// ---- bridges, pit, mirror copy

TEST_F(RaceObjects, RopeBridgesPlanksAnchorsAndJoints) {
    enterWith({.level = 4}, nullptr, [](LevelLoad& L) {
        // Gravity is switched off for the planks, so the loose middle one stays near its place and
        // its x can be checked.
        Bridge two;
        two.x = 1000, two.y = -300, two.width = 40, two.height = 10, two.count = 2, two.gravityScale = 0;
        Bridge three;
        three.x = 0, three.y = 0, three.width = 40, three.height = 10, three.count = 3,
        three.gravityScale = 0;
        L.bridges = {two, three};
    });
    auto& o = *race().kind<race::Bridges>();
    ASSERT_EQ(o.bridgePlanks.size(), 5u);
    // One joint between neighbouring planks: 2 planks need 1, 3 planks need 2.
    EXPECT_EQ(o.bridgeJoints.size(), 1u + 2u);
    auto& world = engine::physics::World::current();
    // The planks of both bridges share one list, indices 0 and 1 for the first and 2 to 4 for the
    // second. A bridge's end planks are static anchors, so the two-plank bridge is static
    // throughout.
    EXPECT_EQ(world.bodyOf(*o.bridgePlanks[0])->type(), engine::physics::BodyType::Static);
    EXPECT_EQ(world.bodyOf(*o.bridgePlanks[1])->type(), engine::physics::BodyType::Static);
    // Planks are set one unit apart, a step of 40 + 1, and the first stands one step from the
    // bridge's x: 0 + 41, then 82 and 123.
    EXPECT_DOUBLE_EQ(o.bridgePlanks[2]->x, 41);
    EXPECT_NEAR(o.bridgePlanks[3]->x, 82, 1);  // loose: the joints have had a frame
    EXPECT_DOUBLE_EQ(o.bridgePlanks[4]->x, 123);
    EXPECT_EQ(world.bodyOf(*o.bridgePlanks[3])->type(), engine::physics::BodyType::Dynamic);
    for (const auto& p : o.bridgePlanks) EXPECT_EQ(race::objType(p.get()), "");  // no release: untagged
}

TEST_F(RaceObjects, ReleasedBridgeEndsOfLevelFifteen) {
    enter(15);
    auto& o = *race().kind<race::Bridges>();
    const auto& bridges = race().levelLoad->bridges;
    ASSERT_GE(bridges.size(), 4u);
    ASSERT_TRUE(bridges[0].release && bridges[3].release);
    ASSERT_TRUE(o.bridgeRelease1 && o.bridgeRelease4);
    // The release end has no tag and is still static at the start, whereas the first plank of the
    // same level is tagged as ground.
    EXPECT_EQ(race::objType(o.bridgeRelease1.get()), "");
    EXPECT_EQ(engine::physics::World::current().bodyOf(*o.bridgeRelease1)->type(),
              engine::physics::BodyType::Static);
    EXPECT_EQ(race::objType(o.bridgePlanks[0].get()), "ground");
    EXPECT_TRUE(race().bridgePost.lock());
    EXPECT_TRUE(o.mirrorReflect1);
    EXPECT_EQ(race::objType(o.mirrorReflect1.get()), "mirrorReflect");
}

TEST_F(RaceObjects, IceBridgeOnLevelSixOnly) {
    for (int level : {6, 15}) {
        enter(level);
        // Level 15 is the counter-case: it has rope bridges, yet the tables of the ice bridge stay
        // empty there.
        const std::size_t n = level == 6 ? 12 : 0;
        EXPECT_EQ((*race().kind<race::Bridges>()).bridgeTable.size(), n);
        EXPECT_EQ((*race().kind<race::Bridges>()).bridgeTable2.size(), n);
        EXPECT_EQ(race().bridgeTable.size(), n);
        EXPECT_EQ((*race().kind<race::Bridges>()).bridgeSensor != nullptr, level == 6);
        leave();
    }
}

TEST_F(RaceObjects, PitBallsComeAfterFiveSecondsWithTheirReturnSensors) {
    enter(15);
    auto& o = *race().kind<race::Bridges>();
    ASSERT_TRUE(o.ballSensorL && o.ballSensorR);
    EXPECT_EQ(race::objType(o.ballSensorL.get()), "ballSensor");
    // The balls are due at 5000 ms; stopping at 4900 and again at 5100 brackets that moment, while
    // the sensors are there from the start.
    h->advance(4900);
    EXPECT_TRUE(o.pitBalls.empty());
    h->advance(200);
    EXPECT_EQ(static_cast<int>(o.pitBalls.size()), race().levelLoad->ballPit[0].count);
    EXPECT_EQ(race::objType(o.pitBalls[0].get()), "ball");
}

TEST_F(RaceObjects, APitOnAnotherLevelGetsItsReturnSensorsToo) {
    enterWith({.level = 4}, nullptr, [](LevelLoad& L) {
        BallPit p;
        p.x = 800, p.y = -200, p.width = p.height = 40, p.count = 3, p.radius = 20, p.density = 0.5,
        p.sensorSpace = 300;
        L.ballPit = {p};
    });
    auto& o = *race().kind<race::Bridges>();
    ASSERT_TRUE(o.ballSensorL && o.ballSensorR);
    // The sensors stand sensorSpace to either side of the pit: 800 - 300 = 500 and 800 + 300 =
    // 1100.
    EXPECT_DOUBLE_EQ(o.ballSensorL->x, 500);
    EXPECT_DOUBLE_EQ(o.ballSensorR->x, 1100);
    EXPECT_FALSE(o.mirrorReflect1);
}

TEST_F(RaceObjects, MirrorCopyGoldAndSwappedWheels) {
    // Colour 20 is the one for which the copy must use the gold body image.
    enter({.level = 15, .color = 20});
    auto& o = *race().kind<race::Bridges>();
    // After the position come the rotations of the body, the back wheel and the front wheel: 30,
    // 10 and 20.
    auto copy = o.makeMirrorImage(race(), 100, -200, 30, 10, 20);
    ASSERT_TRUE(copy);
    EXPECT_DOUBLE_EQ(copy->x, 100);
    EXPECT_DOUBLE_EQ(copy->rotation, 30);
    const auto& r = *race().carRecord;
    bool gold = false;
    for (std::size_t i = 0; i < copy->numChildren(); ++i)
        if (auto* img = dynamic_cast<engine::Image*>(copy->child(i));
            img && img->path() == r.carBodyImageGold)
            gold = true;
    EXPECT_TRUE(gold);
    // Child order is part of what is checked: 3 and 4 are the wheels, and their offsets are
    // measured from child 1.
    auto* back = dynamic_cast<engine::Image*>(copy->child(3));
    auto* front = dynamic_cast<engine::Image*>(copy->child(4));
    ASSERT_TRUE(back && front);
    EXPECT_DOUBLE_EQ(back->rotation, 10);
    EXPECT_DOUBLE_EQ(front->rotation, 20);
    EXPECT_NEAR(back->x - copy->child(1)->x, -r.backWheelOrg, 1e-9);
    EXPECT_NEAR(front->x - copy->child(1)->x, r.frontWheelOrg, 1e-9);
    // Facing the other way, the wheel offsets trade places: child 3 now stands at minus the front
    // distance and child 4 at plus the back one.
    race().carScale = -1;
    auto swapped = o.makeMirrorImage(race(), 0, 0, 0, 0, 0);
    EXPECT_NEAR(swapped->child(3)->x - swapped->child(1)->x, -r.frontWheelOrg, 1e-9);
    EXPECT_NEAR(swapped->child(4)->x - swapped->child(1)->x, r.backWheelOrg, 1e-9);
    // The copy sits just below the player's car.
    std::size_t copyAt = 0, carAt = 0;
    for (std::size_t i = 0; i < race().camera->numChildren(); ++i) {
        if (race().camera->child(i) == swapped.get()) copyAt = i;
        if (race().camera->child(i) == race().carGroup.get()) carAt = i;
    }
    EXPECT_EQ(copyAt + 1, carAt);
}

// ---- booster cannons

TEST_F(RaceObjects, NoCannonsLeavesTheFirstTimeFlag) {
    enter(1);
    EXPECT_TRUE((*race().kind<race::Cannons>()).canonArrows.empty());
    // Drawing cannons clears this flag, as the level 6 test below shows, so it stays true where
    // there are none.
    EXPECT_TRUE(race().boostCanonFirstTime);
}

TEST_F(RaceObjects, LevelSixRedrawAfterCannonOne) {
    enter(6);
    auto& o = *race().kind<race::Cannons>();
    EXPECT_EQ(o.canonStates,
              (std::vector{race::CanonState::Grey, race::CanonState::Blink, race::CanonState::Grey}));
    EXPECT_FALSE(race().boostCanonFirstTime);
    const std::size_t bodies = engine::physics::World::current().bodyCount();
    // A copy of the pointer, since the redraw replaces the list; it keeps the old arrow alive long
    // enough to ask whether it was removed.
    const auto oldArrow = o.canonArrows[0][0];
    race().level6ActivateCanon1 = true;
    race().displayBoosterCanon();
    EXPECT_EQ(o.canonStates,
              (std::vector{race::CanonState::Blink, race::CanonState::Blink, race::CanonState::Grey}));
    EXPECT_EQ(engine::physics::World::current().bodyCount(), bodies);  // no zone gets a second body
    EXPECT_TRUE(oldArrow->isRemoved());
    int arrows = 0;
    for (std::size_t i = 0; i < race().levelObjectsBack->numChildren(); ++i)
        if (race().levelObjectsBack->child(i)->name == "canonArrow") ++arrows;
    // Three cannons with three arrows each; 18 would mean the old set was left in the layer.
    EXPECT_EQ(arrows, 9);  // one set
    EXPECT_EQ(o.canonZones.size(), 3u);
    // The grey one stands still and bright; the new blink runs.
    h->advance(500);
    EXPECT_DOUBLE_EQ(o.canonArrows[2][0]->alpha, 1);
    EXPECT_LT(o.canonArrows[0][0]->alpha, 1);
}

TEST_F(RaceObjects, LevelTwelveGroupOne) {
    enter(12);
    EXPECT_EQ((*race().kind<race::Cannons>()).canonStates,
              (std::vector<race::CanonState>(5, race::CanonState::Grey)));
    // Group one is the first three of the five cannons; the last two stay grey.
    race().group1Active = true;
    race().displayBoosterCanon();
    EXPECT_EQ((*race().kind<race::Cannons>()).canonStates,
              (std::vector{race::CanonState::Blink, race::CanonState::Blink, race::CanonState::Blink,
                           race::CanonState::Grey, race::CanonState::Grey}));
}

TEST_F(RaceObjects, LeftArrowFullForItsHoldOfEachCycle) {
    // time1 2500, delay1 1000: after the first second every 4000 ms cycle holds the arrow bright 1000 ms.
    double full = 0;
    // Steps through one cycle, 1000 to 4999, so each bright step counts as 1 ms; the tolerance of
    // 2 covers the edges.
    for (double t = 1000; t < 5000; t += 1)
        if (race::canonArrowAlpha(t, 2500, 1000) >= 1) full += 1;
    EXPECT_NEAR(full, 1000, 2);
    // The arrow fades out in the first second and is dark when the first cycle begins, so 200 ms
    // into it the value is still 0.
    EXPECT_DOUBLE_EQ(race::canonArrowAlpha(1200, 2500, 1000), 0);
    EXPECT_NEAR(race::canonArrowAlpha(500, 2500, 1000), 0.5, 1e-9);
    // A cycle is 500 ms of fading out, time1 of rising and delay1 of holding. At 1750 the rise has
    // run 1250 of its 2500 ms, which gives 0.5.
    EXPECT_NEAR(race::canonArrowAlpha(1000 + 4000 + 1750, 2500, 1000), 0.5, 1e-9);
    // From the second cycle on the fade out starts from the bright hold, not from dark.
    EXPECT_NEAR(race::canonArrowAlpha(1000 + 4000 - 1, 2500, 1000), 1, 1e-9);
    EXPECT_NEAR(race::canonArrowAlpha(1000 + 4000 + 250, 2500, 1000), 0.5, 1e-9);
    // 500 + 500 + 3000 is again a 4000 ms cycle, so 8000 skips two; 400 ms into the 500 ms fade
    // leaves 1 - 0.8 = 0.2.
    EXPECT_NEAR(race::canonArrowAlpha(1000 + 8000 + 400, 500, 3000), 0.2, 1e-9);
}

}  // namespace
}  // namespace qv::racetest

namespace qv::racetest {
namespace {

// Level 2's live cannons, 250 ms into their second cycle: the middle arrow is half way down from bright.
TEST_F(RaceObjects, AnArrowFadesOutFromBrightInItsSecondCycle) {
    enter(2);
    auto& o = *race().kind<race::Cannons>();
    ASSERT_FALSE(o.canonArrows.empty());
    EXPECT_EQ(o.canonStates.front(), race::CanonState::Blink);
    const auto& middle = o.canonArrows.front()[0];
    // Stops 50 ms short of the second cycle, so the next 300 ms land 250 ms into the fade.
    h->advance(1000 + 4000 - 50);
    EXPECT_NEAR(middle->alpha, 1, 1e-9) << "held bright at the end of the first cycle";
    h->advance(300);
    // The tolerance of 0.05 is worth 25 ms of the 500 ms fade, which leaves room for the frames
    // run while entering.
    EXPECT_NEAR(middle->alpha, 0.5, 0.05);
    h->advance(240);
    // 490 ms into the fade about 0.02 of the brightness is left.
    EXPECT_LT(middle->alpha, 0.1);
}

}  // namespace
}  // namespace qv::racetest
