// The level objects' contact rules: the switch family, the lap-end reset, loops, the back wheel's portals,
// the mirror zone, and the items and switches of the boss levels.
#include "race/level_rules.hpp"

#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "engine/physics/world.hpp"
#include "engine/time/transition.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using race::ContactPart;
using Phase = engine::physics::CollisionPhase;

// Feeds contacts straight into the race's rule functions instead of driving the car into things.
// Flags and counts can be read right after a contact, while moves, fades and swaps are transitions
// and need h->advance or h->frames first.
class LevelRules : public RaceTest {
  public:  // the case tables' actions use these too
    using RaceTest::object;
    using RaceTest::touch;
    LevelRules() { placeholder::registerPlaceholderScenes(); }
    // A failed ASSERT in here returns from this helper only, so the calling test goes on after the
    // failure is recorded.
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    // A boss battle's race with the car built (the fight itself not started).
    void battle(int level) {
        // Skips the countdown by setting the state by hand. The advance has to come first, because
        // currentDrive is used straight after it, and the fixed seed makes the battles start
        // alike.
        enter({.level = level, .kind = launch::RaceKind::Battle, .seed = 7});
        h->advance(1100);
        race().gameIsActive = RaceActivity::Running;
        race::currentDrive()->activated = true;  // the wheels' rules, as after GO
    }
    // Leaves the race for the menu, so the next enter builds a fresh one.
    void leave() {
        // Sprites and references taken from the race belong to the old one after this, so a test
        // looks its objects up again after the next enter.
        race().gameIsActive = RaceActivity::Over;
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
    // The body's listener: the rule chain, then the loop forward test.
    void body(engine::DisplayObject* other, Phase phase = Phase::Began) {
        // The order matters: the rule chain updates the loop counts first and loopForward then
        // acts on them, so the contact that completes a sequence also triggers its move.
        touch(ContactPart::Body, other, phase);
        race::loopForward(race());
    }
    // Calls the chosen wheel's own listener and leaves loopForward out, so a wheel contact sent
    // here does not drive the loop blocks as body does.
    void wheel(bool back, engine::DisplayObject* other, Phase phase = Phase::Began) {
        engine::physics::CollisionEvent e;
        e.phase = phase;
        e.other = other;
        e.selfElement = 1;
        back ? race::backWheelCollision(race(), e) : race::frontWheelCollision(race(), e);
    }
    // The finish line crossed with both checkpoints, as the lap rules see it.
    void crossFinish() {
        // Setting both counts by hand makes the lap count as complete without a drive past the
        // checkpoints. The event then goes through the drive's own carBodyCollision, where the lap
        // ends.
        race().checkPoint1Count = race().checkPoint2Count = 1;
        auto line = object("finishBox");
        engine::physics::CollisionEvent e;
        e.phase = Phase::Began;
        e.other = line.get();
        e.selfElement = 1;
        race::currentDrive()->carBodyCollision(e);
    }
    // Collects the text of each child of hudGroup named "notice". The cast leaves out a child of
    // that name that is not a Text, so the callers compare strings only.
    std::vector<std::string> notices() {
        std::vector<std::string> out;
        for (const auto& c : race().hudGroup->children())
            if (c->name == "notice")
                if (auto* t = dynamic_cast<engine::Text*>(c.get())) out.push_back(t->text());
        return out;
    }
    bool noticed(const std::string& text) {
        for (const auto& n : notices())
            if (n == text) return true;
        return false;
    }
    // A missing sprite yields a text that matches no sequence, so a comparison fails with a
    // message instead of crashing.
    static std::string sequence(const race::SpritePtr& s) { return s ? s->sequence() : "<none>"; }
};

}  // namespace

TEST_F(LevelRules, SecretSwitchByLevelAndPart) {
    // One contact with a level's first switch, with the type it must have afterwards and whether
    // lockBlock must have moved.
    struct Case {
        const char* name;
        int level;
        ContactPart part;
        bool timerRanOut;
        const char* typeAfter;  // of the switch that acted (the level's last switch but on 10 and 11)
        bool blockOpens;
    };
    // The timer binds the body only: on level 2 a late body leaves the switch at secretSwitchOff
    // and the block where it was, while a late wheel still opens it. Level 11 spends its switch
    // without opening a block, which is why typeAfter and blockOpens are separate.
    const Case cases[] = {
        {"level 2, body, in time", 2, ContactPart::Body, false, "secretSwitchOn", true},
        {"level 2, body, timer ran out", 2, ContactPart::Body, true, "secretSwitchOff", false},
        {"level 2, wheel, whatever the timer", 2, ContactPart::FrontWheel, true, "secretSwitchOn", true},
        {"level 3, body", 3, ContactPart::Body, false, "secretSwitchOn", true},
        {"level 10, the first switch", 10, ContactPart::BackWheel, false, "secretSwitchOn", true},
        {"level 11, portal 3 closes", 11, ContactPart::Body, false, "secretSwitch5", false},
    };
    for (const Case& c : cases) {
        enter(c.level);
        toGo();
        auto& o = *race().kind<race::Switches>();
        ASSERT_FALSE(o.secretSwitches.empty()) << c.name;
        // Set before the contact, since the rule decides at the moment of touching and a later
        // change would not alter the outcome.
        race().timerComplete = c.timerRanOut;
        const auto sw = o.secretSwitches.front();
        // Taken before the contact as the position to expect when the block must stay. A level
        // without lockBlock skips the check, so the 0 is never compared.
        const double y0 = o.lockBlock ? o.lockBlock->y : 0;
        touch(c.part, sw.get());
        h->advance(600);  // the longest block move of these levels is 500 ms
        EXPECT_EQ(race::objType(sw.get()), c.typeAfter) << c.name;
        // Only secretSwitchOff goes with the switchOff picture. The other types in the table,
        // secretSwitch5 included, must show switchOn.
        EXPECT_EQ(sequence(sw), std::string(c.typeAfter) == "secretSwitchOff" ? "switchOff" : "switchOn")
            << c.name;
        if (o.lockBlock) {
            const auto& r = race().levelLoad->lockBlockTable.front();
            EXPECT_DOUBLE_EQ(o.lockBlock->y, c.blockOpens ? r.blockTransY : y0) << c.name;
        }
        // Both switches of level 10 share one list, so this checks that spending the first does
        // not spend its neighbour.
        if (c.level == 10) {
            EXPECT_EQ(race::objType(o.secretSwitches[1].get()), "secretSwitch2")
                << "the second one still works";
        }
        if (c.level == 11) {
            EXPECT_TRUE(race().level11PortalsMet);
        }
        leave();
    }
}

TEST_F(LevelRules, LevelFiveOpensBothBlocksAndSwapsTheBackdrops) {
    enter(5);
    toGo();
    auto& o = *race().kind<race::Switches>();
    const auto& r1 = race().levelLoad->lockBlockTable.front();
    const auto& r2 = race().levelLoad->lockBlockTable2->front();
    // A single contact has to start both block moves and the backdrop swap. The swap is checked
    // after 40 ms and the blocks after 640 ms, when the slower moves are over too.
    body(o.secretSwitches.front().get());
    h->advance(40);
    EXPECT_DOUBLE_EQ(o.addedBg->alpha, 0) << "backdrops swap in 10 ms";
    EXPECT_DOUBLE_EQ(o.addedBg2->alpha, 1);
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock->x, r1.blockTransX);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, r1.blockTransY);
    EXPECT_DOUBLE_EQ(o.lockBlock->rotation, r1.rotation) << "level 5 keeps the blocks' own angles";
    EXPECT_DOUBLE_EQ(o.lockBlock2->y, r2.blockTransY);
    // The finish undoes it.
    crossFinish();
    // Crossing the finish starts moves of its own, so the blocks need time to travel back to the x
    // and y of their table rows before they are compared.
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, r1.y);
    EXPECT_DOUBLE_EQ(o.lockBlock2->y, r2.y);
    EXPECT_DOUBLE_EQ(o.addedBg->alpha, 1);
    EXPECT_DOUBLE_EQ(o.addedBg2->alpha, 0);
    // The switch is armed again as well, so the next lap can open the blocks once more.
    EXPECT_EQ(race::objType(o.secretSwitches.front().get()), "secretSwitchOff");
}

TEST_F(LevelRules, LevelFifteenDropsTheBridgeEndsOnLapTwoOnly) {
    enter(15);
    toGo();
    auto& o = *race().kind<race::Bridges>();
    ASSERT_TRUE(o.bridgeRelease1 && o.bridgeRelease4);
    // Kept as the reference for lap 1, where the contact must neither move the bridge end nor
    // spend the switch: the same switch is touched again below.
    const double y1 = o.bridgeRelease1->y;
    const auto sw = (*race().kind<race::Switches>()).secretSwitches.front();
    body(sw.get());
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.bridgeRelease1->y, y1) << "lap 1 does nothing";
    // The lap is set directly, without crossFinish, so the only thing that changes between the two
    // contacts is lapCount.
    race().lapCount = 2;
    body(sw.get());
    h->advance(100);
    // find gives a plain pointer that does not keep the text alive. It is read at once, before the
    // later advance during which the text is removed.
    auto* text = dynamic_cast<engine::Text*>(race().hudGroup->find("mazeText"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "Invisible Maze Unlocked!");
    h->advance(500);
    // The two ends have fixed targets, checked 600 ms after the contact. The text outlasts the
    // move and is gone by 3600 ms.
    EXPECT_DOUBLE_EQ(o.bridgeRelease1->y, -4652);
    EXPECT_DOUBLE_EQ(o.bridgeRelease4->y, -1640);
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOff") << "it keeps its kind on lap 2";
    h->advance(3000);
    EXPECT_FALSE(race().hudGroup->find("mazeText"));
    // The second switch parts the bubbles, silently.
    body((*race().kind<race::Switches>()).secretSwitches[1].get());
    EXPECT_TRUE(race().partBubbles);
}

TEST_F(LevelRules, LevelSixteenLeadsPortalOneToExitFour) {
    enter(16);
    toGo();
    // A reference to the race's own exit points, so the change made by the switch shows here.
    // Indices start at 0: out[0] is exit one and out[3] is exit four.
    auto& out = race().kind<race::Portals>()->outPoints;
    ASSERT_GE(out.size(), 4u);
    // Copied by value before the contact. A reference would follow a change to the layout and the
    // comparison below could not notice it.
    const PortalRecord loaded = race().levelLoad->portalsOut[0];
    body((*race().kind<race::Switches>()).secretSwitches.front().get());
    EXPECT_DOUBLE_EQ(out[0].x, out[3].x);
    EXPECT_DOUBLE_EQ(out[0].y, out[3].y);
    // The move is this race's: the shared layout keeps its record, so the next race starts as loaded.
    EXPECT_DOUBLE_EQ(race().levelLoad->portalsOut[0].x, loaded.x);
    EXPECT_DOUBLE_EQ(race().levelLoad->portalsOut[0].y, loaded.y);
    // Guards against an empty proof: if exits one and four shared a place in the layout, the
    // equalities above would hold without any move.
    EXPECT_NE(race().levelLoad->portalsOut[0].x, out[3].x);
}

TEST_F(LevelRules, NumberedSwitches) {
    // Level 10's second switch: the clock at nine and the second block open, also for a wheel.
    enter(10);
    toGo();
    auto& o = *race().kind<race::Switches>();
    ASSERT_EQ(o.secretSwitches.size(), 2u);
    ASSERT_TRUE(o.lockBlock2);
    const auto& r2 = race().levelLoad->lockBlockTable2->front();
    // The back wheel is enough for this switch. It sets nineOClock at once, while the block is
    // checked only after 600 ms of travel.
    wheel(true, o.secretSwitches[1].get());
    EXPECT_TRUE(race().nineOClock);
    EXPECT_EQ(race::objType(o.secretSwitches[1].get()), "secretSwitch5");
    EXPECT_EQ(race::objType(o.secretSwitches[0].get()), "secretSwitchOff") << "the first stays armed";
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock2->y, r2.blockTransY);

    leave();
    // Level 17: the blue and yellow flags and their sensors fly to their new places.
    enter(17);
    toGo();
    auto& o17 = *race().kind<race::Switches>();
    ASSERT_EQ(o17.secretSwitches.size(), 2u);
    // Flags and sensors are separate objects, so a flag could fly off and leave its sensor behind.
    // All four must exist before the contacts move them.
    ASSERT_TRUE(race().kind<race::Checkpoints>()->blueFlagColl &&
                race().kind<race::Checkpoints>()->blueFlagSensor &&
                race().kind<race::Checkpoints>()->yellowFlagColl &&
                race().kind<race::Checkpoints>()->yellowFlagSensor);
    // The body works the blue switch and the front wheel the yellow one, so both kinds of contact
    // are covered. The flights run side by side, and one wait of 1100 ms covers both.
    body(o17.secretSwitches[0].get());
    wheel(false, o17.secretSwitches[1].get());
    h->advance(1100);
    EXPECT_DOUBLE_EQ(race().kind<race::Checkpoints>()->blueFlagColl->x, 1000);
    EXPECT_DOUBLE_EQ(race().kind<race::Checkpoints>()->blueFlagColl->y, 596);
    EXPECT_DOUBLE_EQ(race().kind<race::Checkpoints>()->blueFlagSensor->x, 1000);
    EXPECT_DOUBLE_EQ(race().kind<race::Checkpoints>()->yellowFlagColl->x, -1000);
    EXPECT_DOUBLE_EQ(race().kind<race::Checkpoints>()->yellowFlagSensor->y, -796);
    EXPECT_EQ(race::objType(o17.secretSwitches[1].get()), "secretSwitch5");

    leave();
    // Level 13's chain is the body's: a wheel on switch 1 counts nothing.
    enter(13);
    toGo();
    // Both the count and the switch's type must stay: a wheel that spent the switch without
    // counting it would leave the chain impossible to finish.
    wheel(true, (*race().kind<race::Switches>()).secretSwitches[0].get());
    EXPECT_EQ(race().level13SwitchCount, 0);
    EXPECT_EQ(race::objType((*race().kind<race::Switches>()).secretSwitches[0].get()), "secretSwitch1");
}

TEST_F(LevelRules, TheEndOfLapOneReArmsTheGateAndPutsTheLockBlockHome) {
    enter(2);
    toGo();
    auto& o = *race().kind<race::Switches>();
    const auto sw = o.secretSwitches.front();
    const auto& r = race().levelLoad->lockBlockTable.front();
    // The colour is read through engine::Line, so the gate's object is cast and a wrong kind of
    // object stops the test here.
    auto* line = dynamic_cast<engine::Line*>((*race().kind<race::Gates>()).timerGateLine.get());
    ASSERT_TRUE(line);
    // A wheel spends the switch whatever the timer says, and opens the block.
    race().timerComplete = true;
    // The wheel acts although timerComplete is set, which leaves the switch spent and the block
    // open: the two things the finish has to undo.
    wheel(true, sw.get());
    h->advance(100);
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOn");
    EXPECT_DOUBLE_EQ(o.lockBlock->y, r.blockTransY);
    // Late at the stop gate: the line turns red.
    body(object("timerStop").get());
    EXPECT_FLOAT_EQ(line->strokeColor.r, 1);
    EXPECT_FLOAT_EQ(line->strokeColor.g, 0);
    // One crossing must clear timerComplete and timerMade, turn the line from red (1, 0) to green
    // (0, 1), re-arm and hide the switch, and send the block home. A leftover from lap 1 would
    // decide the gate on lap 2.
    crossFinish();
    EXPECT_EQ(race().lapCount, 2);
    h->advance(100);
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOff");
    EXPECT_EQ(sequence(sw), "switchOff");
    EXPECT_FALSE(race().timerComplete);
    EXPECT_FALSE(race().timerMade);
    EXPECT_FLOAT_EQ(line->strokeColor.r, 0);
    EXPECT_FLOAT_EQ(line->strokeColor.g, 1);
    EXPECT_DOUBLE_EQ(sw->alpha, 0) << "hidden until the stop gate is passed in time again";
    EXPECT_DOUBLE_EQ(o.lockBlock->x, r.x);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, r.y);
    // In time on lap 2: green line, the switch shown.
    body(object("timerStop").get());
    // The same contact that turned the line red on lap 1 now counts as in time, because the finish
    // cleared timerComplete. That is what brings the hidden switch back.
    h->advance(50);
    EXPECT_FLOAT_EQ(line->strokeColor.g, 1);
    EXPECT_DOUBLE_EQ(sw->alpha, 1);
}

TEST_F(LevelRules, LoopSensorsSwapThePathBlocksOnlyInOrder) {
    enter(2);
    toGo();
    // The sensors are looked up once and kept in these variables, as body takes plain pointers and
    // each sensor is touched again later.
    auto s1 = object("loopSensor1Box"), s2 = object("loopSensor2Box"), s3 = object("loopSensor3Box"),
         close = object("loopSensorCloseBox");
    const auto& ground = race().lvlBlksTableGround;
    const auto& to = race().levelLoad->transitionToTable;
    const auto& back = race().levelLoad->transitionBackTable;
    ASSERT_EQ(ground.size(), 2u);
    ASSERT_EQ(to.size(), 2u);
    // Pairs block i with record i, so the block list and both move tables must share one order.
    // The exact comparison works because a finished move leaves the block on the recorded numbers.
    auto at = [&](const std::vector<PathMove>& m) {
        for (std::size_t i = 0; i < 2; ++i)
            if (ground[i]->x != m[i].x || ground[i]->y != m[i].y) return false;
        return true;
    };
    ASSERT_TRUE(at(back));
    // A sensor counts only after the one before it: 3 finds no 2, 2 finds no 1, and only 1 is
    // accepted. The counts end at 1, 0, 0, and the later contacts continue from there.
    for (auto* s : {s3.get(), s2.get(), s1.get()}) body(s);
    EXPECT_EQ(race().loopSensor1Count, 1);
    EXPECT_EQ(race().loopSensor2Count, 0) << "3, 2, 1 sets the first count only";
    EXPECT_EQ(race().loopSensor3Count, 0);
    body(close.get());
    h->frames(2);
    EXPECT_TRUE(at(back)) << "the close sensor without the sequence does nothing";
    EXPECT_EQ(race().loopSensor1Count, 1);
    // With sensor 1 already counted, 2 and then 3 complete the order. No frame runs before the
    // pause, so the move is caught before it can take effect.
    body(s2.get());
    body(s3.get());
    engine::transition::pause("pause");  // what the pause menu holds
    h->frames(2);
    EXPECT_TRUE(at(back)) << "a paused race holds the path's moves";
    engine::transition::resume("pause");
    h->frames(2);
    EXPECT_TRUE(at(to)) << "the event completing the sequence swaps the blocks";
    // Leaving sensor 3 must not undo the swap. Only the close sensor brings the blocks back.
    body(s3.get(), Phase::Ended);
    h->frames(2);
    EXPECT_TRUE(at(to));
    body(close.get());
    h->frames(2);
    EXPECT_TRUE(at(back));
    // Closing also clears the three counts, so the next pass has to begin at sensor 1 again.
    EXPECT_EQ(race().loopSensor1Count + race().loopSensor2Count + race().loopSensor3Count, 0);
}

TEST_F(LevelRules, OnlyTheBackWheelTeleportsOnTheTimeline) {
    enter(11);
    toGo();
    auto& o = *race().kind<race::Portals>();
    auto& world = engine::physics::World::current();
    // The first entry belongs to the first exit: sprites and points are matched by index, here 0
    // in all four lists.
    const auto entry = o.portalsIn.front(), exit = o.portalsOut.front();
    const auto& in = o.inPoints.front();
    const auto& out = o.outPoints.front();
    // The waits below are built on this value. Counted from the contact, the car is at the entry
    // at 21 ms, leaves at 1021, arrives at 1521 and is released at about 2521.
    ASSERT_DOUBLE_EQ(out.moveTime, 500);
    // The front wheel goes first, while inPortal is still false, so its contact cannot be hidden
    // by a teleport already under way.
    wheel(false, entry.get());
    EXPECT_FALSE(race().inPortal) << "the front wheel passes through";
    const double clock0 = race().roundedTime;
    wheel(true, entry.get());
    EXPECT_TRUE(race().inPortal);
    EXPECT_EQ(sequence(entry), "portalGo");
    EXPECT_TRUE(engine::audio::isChannelActive(14));
    auto bx = [&] { return race().bodyGroup->x; };
    auto by = [&] { return race().bodyGroup->y; };
    h->advance(60);  // 1 ms, then 20 ms to the entry
    // The world stops for the whole trip and transitions carry the parts, so the car cannot fall
    // or collide on its way. The hidden, sensor-only parts follow from the same hold.
    EXPECT_FALSE(world.isRunning());
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 0);
    EXPECT_TRUE(race().backWheelPhys->isSensor());
    EXPECT_DOUBLE_EQ(race().playerMiniMe->alpha, 0);
    EXPECT_DOUBLE_EQ(bx(), in.x);
    EXPECT_DOUBLE_EQ(race().frontWheel->y, in.y) << "all three parts go to one point";
    h->advance(890);  // held at the entry for 1000 ms
    EXPECT_DOUBLE_EQ(bx(), in.x);
    // At 1150 ms about 130 of the 500 ms of travel have passed, so the body must be at neither
    // end.
    h->advance(200);  // on the way over the exit's moveTime
    EXPECT_TRUE(engine::audio::isChannelActive(15));
    EXPECT_NE(bx(), in.x);
    EXPECT_NE(bx(), out.x);
    h->advance(500);
    EXPECT_DOUBLE_EQ(bx(), out.x);
    EXPECT_DOUBLE_EQ(by(), out.y);
    EXPECT_EQ(sequence(exit), "portalCome");
    // This brings the total to 2500 ms, just before the release at about 2521, and the next 150 ms
    // step over it.
    h->advance(850);  // held at the exit for 1000 ms
    EXPECT_TRUE(race().inPortal);
    EXPECT_FALSE(world.isRunning());
    h->advance(150);
    EXPECT_FALSE(race().inPortal);
    EXPECT_TRUE(world.isRunning());
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 1);
    EXPECT_FALSE(race().bodyPhys->isSensor());
    EXPECT_DOUBLE_EQ(race().playerMiniMe->alpha, 0.5);
    // The clock must have grown by more than 2.6 * 0.59 - 0.1 = 1.434 over the 2650 ms, so
    // stopping the physics must not stop the race time.
    EXPECT_GT(race().roundedTime, clock0 + 2.6 * 0.59 - 0.1) << "the clock ran while the car was held";
    EXPECT_EQ(sequence(entry), "portalGo");
    // The portals' pictures return to rest later than the car is released: the entry still shows
    // portalGo at the release and portalStay 1000 ms on.
    h->advance(1000);
    EXPECT_EQ(sequence(entry), "portalStay");
    EXPECT_EQ(sequence(exit), "portalNorm");
    EXPECT_DOUBLE_EQ(race().playerMiniMe->alpha, 0.5) << "the dot stays at half afterwards";
}

TEST_F(LevelRules, ARaceThatEndsWhileTheCarIsHeldKeepsItsWorldStopped) {
    enter(11);
    toGo();
    wheel(true, (*race().kind<race::Portals>()).portalsIn.front().get());
    // At 500 ms the car is held at the entry, so the race ends with most of the teleport still to
    // run. The teleport must finish and clear inPortal, but must not restart the world of a race
    // that is over.
    h->advance(500);
    race().gameIsActive = RaceActivity::Over;  // as a lost battle's countdown ends it
    h->advance(3000);
    EXPECT_FALSE(race().inPortal);
    EXPECT_FALSE(engine::physics::World::current().isRunning());
}

TEST_F(LevelRules, ArenaPortalsSilenceTheRaceMusicAndGiveTheChannelsBack) {
    // The arguments are level, battle, entry number and whether the hidden path is open. On level
    // 18 entry 6 always qualifies in a battle, but entry 7 only with the last argument true.
    EXPECT_TRUE(race::arenaPortal(9, true, 7, false));
    EXPECT_FALSE(race::arenaPortal(9, false, 7, false)) << "outside the battle";
    EXPECT_TRUE(race::arenaPortal(18, true, 6, false));
    EXPECT_FALSE(race::arenaPortal(18, true, 7, false));
    EXPECT_TRUE(race::arenaPortal(18, true, 7, true));
    battle(18);
    // A setting below full volume lets the end of the test tell a channel restored to the setting
    // from one reset to 1 or left at the fade's 0.
    globals().collectTable.musicVolume = 0.8;
    ASSERT_TRUE(engine::audio::isChannelActive(1));
    ASSERT_GE((*race().kind<race::Portals>()).portalsIn.size(), 6u);
    // Index 5 is entry 6, the one arenaPortal accepts on level 18 without the hidden path.
    wheel(true, (*race().kind<race::Portals>()).portalsIn[5].get());
    h->advance(1000);
    EXPECT_LT(engine::audio::getVolume(1), 0.05) << "faded out over 1000 ms";
    h->advance(200);
    EXPECT_FALSE(engine::audio::isChannelActive(1)) << "the race music stops at the exit";
    h->advance(100);
    EXPECT_FALSE(engine::audio::isChannelActive(31)) << "its second piece does not take over";
    EXPECT_EQ(race().sounds.bgMusicChannel, 0);
    // Both channels get the set volume back although nothing plays on them. Left at zero, the next
    // sound on either would not be heard.
    EXPECT_FLOAT_EQ(engine::audio::getVolume(1), 0.8f);
    EXPECT_FLOAT_EQ(engine::audio::getVolume(31), 0.8f);
}

TEST_F(LevelRules, AnEntryWithoutItsExitLetsTheCarPass) {
    enter(11);
    toGo();
    auto& out = race().kind<race::Portals>()->outPoints;
    const auto kept = out;  // the layout is shared by later races: put it back
    // Removing the last point leaves the last entry with an index that has no exit, which is the
    // case the wheel then touches.
    out.pop_back();
    wheel(true, (*race().kind<race::Portals>()).portalsIn.back().get());
    EXPECT_FALSE(race().inPortal) << "no teleport that could strand the car";
    out = kept;
    // The same contact teleports once the point is back, so the missing exit was the only reason
    // the car passed before.
    wheel(true, (*race().kind<race::Portals>()).portalsIn.back().get());
    EXPECT_TRUE(race().inPortal);
}

TEST_F(LevelRules, LevelElevensEntryThreeStopsAfterItsSwitch) {
    enter(11);
    toGo();
    auto& o = *race().kind<race::Portals>();
    ASSERT_GE(o.portalsIn.size(), 3u);
    body((*race().kind<race::Switches>()).secretSwitches.front().get());
    ASSERT_TRUE(race().level11PortalsMet);
    // Index 2 is entry 3. Its number is still recorded in portalSequence although no teleport
    // begins, so portalSequence alone does not say that the car is in a portal.
    wheel(true, o.portalsIn[2].get());
    EXPECT_FALSE(race().inPortal) << "entry 3 lets the car pass";
    EXPECT_EQ(race().portalSequence, 3);
    wheel(true, o.portalsIn[1].get());
    EXPECT_TRUE(race().inPortal) << "the other entries still teleport";
}

TEST_F(LevelRules, AWheelsContactEndMakesTheCarSolidAgain) {
    enter(3);
    toGo();
    auto& r = race();
    // Puts all three parts in the state a teleport leaves them in while the car is held. The back
    // wheel's end then makes both wheels solid, and the body waits for the front wheel's end.
    for (auto* b : {&r.bodyPhys, &r.backWheelPhys, &r.frontWheelPhys}) (*b)->setSensor(true);
    auto ground = object("ground");
    wheel(true, ground.get(), Phase::Ended);
    EXPECT_FALSE(r.backWheelPhys->isSensor());
    EXPECT_FALSE(r.frontWheelPhys->isSensor());
    EXPECT_TRUE(r.bodyPhys->isSensor()) << "the back wheel's end leaves the body";
    wheel(false, ground.get(), Phase::Ended);
    EXPECT_FALSE(r.bodyPhys->isSensor());
}

TEST_F(LevelRules, TheMirrorZoneShowsACopyRenewedEvery200Ms) {
    enter(15);
    toGo();
    auto& o = *race().kind<race::Bridges>();
    ASSERT_TRUE(o.mirrorReflect1);
    body(o.mirrorReflect1.get());
    EXPECT_TRUE(race().mirrorImageExists);
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 0);
    EXPECT_DOUBLE_EQ(race().frontWheel->alpha, 0);
    // Keeps hold of the first copy, because o.mirrorImageGroup is replaced on each refresh and the
    // old group must still be asked whether it was removed.
    auto first = o.mirrorImageGroup;
    ASSERT_TRUE(first);
    h->advance(250);
    EXPECT_TRUE(first->isRemoved()) << "faded over 200 ms, then rebuilt";
    auto second = o.mirrorImageGroup;
    ASSERT_TRUE(second && !second->isRemoved());
    h->advance(400);
    EXPECT_TRUE(second->isRemoved());
    EXPECT_NE(o.mirrorImageGroup, second);
    // Leaving the zone shows the car again at once, while the last copy still has its fade to
    // finish. The 700 ms cover that fade and would also reveal a refresh that went on.
    body(o.mirrorReflect1.get(), Phase::Ended);
    EXPECT_FALSE(race().mirrorImageExists);
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 1);
    h->advance(700);
    EXPECT_TRUE(o.mirrorImageGroup->isRemoved()) << "no copy is left once the car is out";
    // A teleport ends the cycle at its next refresh.
    body(o.mirrorReflect1.get());
    // The flag is set by hand in place of a teleport, with no Ended contact, so only the refresh
    // itself can stop the cycle. It is cleared afterwards to leave the race consistent.
    race().inPortal = true;
    h->advance(700);
    EXPECT_TRUE(o.mirrorImageGroup->isRemoved());
    race().inPortal = false;
}

TEST_F(LevelRules, LevelNineItemsOpenTheirWallsAndTheRedWheelHalvesCreatureDamage) {
    battle(9);
    auto& g = globals();
    auto wall = race::namedObject(race(), "redWheelWall"), lock1 = race::namedObject(race(), "portalLock1"),
         lock2 = race::namedObject(race(), "portalLock2");
    ASSERT_TRUE(wall && lock1 && lock2);
    auto* b = race::bossBattle();
    ASSERT_TRUE(b);
    auto skull = object("enemySkull");
    // A creature's damage is taken from the coins, so it is measured as the drop from 1000. This
    // touch comes before the red wheel and gives the full amount.
    g.coinsCollected = 1000;
    race::enemyTouch(*b, *skull, true);
    const int full = 1000 - g.coinsCollected;
    // Ends the contact and clears carContact, so that the second touch below counts as a new one
    // and its damage can be compared with the first.
    race::enemyTouch(*b, *skull, false);
    race().carContact = false;
    // The gauntlets need the wheel first.
    body(object("checkPoint2Box").get());
    h->advance(50);
    EXPECT_GT(lock1->y, -7000);
    body(object("checkPoint1Box").get());
    race().checkPoint1Count = 1;  // the lap rules' count
    h->advance(50);
    EXPECT_TRUE(race().redWheelCollected);
    // The red wheel opens its own wall and portalLock2. portalLock1 is left to the gauntlets,
    // which is why it was still in place after the early contact above.
    EXPECT_DOUBLE_EQ(wall->y, -7000);
    EXPECT_DOUBLE_EQ(lock2->y, -7000);
    EXPECT_DOUBLE_EQ(lock2->alpha, 0);
    EXPECT_TRUE(noticed("Red Wheel acquired... Defense Up"));
    // Back to 1000, so both measurements start from the same amount. The expected half is an
    // integer division, which rounds an odd amount down.
    g.coinsCollected = 1000;
    race::enemyTouch(*b, *skull, true);
    EXPECT_EQ(1000 - g.coinsCollected, full / 2) << "the red wheel halves what a creature takes";
    body(object("checkPoint2Box").get());
    h->advance(50);
    EXPECT_TRUE(race().silverArrowCollected);
    EXPECT_DOUBLE_EQ(lock1->y, -7000);
    EXPECT_TRUE(noticed("Silver Gauntlets acquired... The way forward is open"));
}

TEST_F(LevelRules, LevelEighteenItemsAndSwitches) {
    // One item or switch: the contacts that act, the blocker they must move away and the notice
    // they must show.
    struct Case {
        const char* name;
        std::function<void(LevelRules&)> act;
        const char* opened;  // the blocker found by name that must be out of play
        const char* notice;
    };
    // The actions capture nothing and ask currentRace for the sprites when they run. The table is
    // built before any battle is entered and each case gets a new race, so sprites stored here
    // could not be used.
    const Case cases[] = {
        {"chain wheel", [](LevelRules& t) { t.body(t.object("checkPoint1Box").get()); }, "doorLock1",
         "Chain Wheel acquired... The way forward is open"},
        {"wheel switch",
         [](LevelRules& t) { t.body(race::currentRace()->kind<race::Switches>()->wheelSwitchSprite.get()); },
         "doorLock3", "The path to the Chain Wheel is open"},
        {"super switch, by a wheel",
         [](LevelRules& t) {
             t.wheel(true, race::currentRace()->kind<race::Switches>()->superSecretSwitchSprite.get());
         },
         "doorLock4", "The way forward is unlocked"},
        {"super-duper switch",
         [](LevelRules& t) {
             t.body(race::currentRace()->kind<race::Switches>()->superDuperSecretSwitchSprite.get());
         },
         "hiddenPathWall", "A hidden Path is open"},
        {"super switch, then the chain wheel",
         [](LevelRules& t) {
             t.body(race::currentRace()->kind<race::Switches>()->superSecretSwitchSprite.get());
             t.body(t.object("checkPoint1Box").get());
         },
         "doorLock2", "Chain Wheel acquired... The way forward is open"},
    };
    for (const Case& c : cases) {
        battle(18);
        ASSERT_TRUE((*race().kind<race::Switches>()).wheelSwitchSprite &&
                    (*race().kind<race::Switches>()).superSecretSwitchSprite &&
                    (*race().kind<race::Switches>()).superDuperSecretSwitchSprite)
            << c.name;
        auto blocker = race::namedObject(race(), c.opened);
        ASSERT_TRUE(blocker) << c.name;
        // The start position is needed as well as the limits below: a blocker that was out of play
        // from the beginning would otherwise pass without being moved.
        const double x0 = blocker->x, y0 = blocker->y;
        auto door2 = race::namedObject(race(), "doorLock2");
        const double door2x = door2->x;
        c.act(*this);
        h->advance(50);
        EXPECT_TRUE(blocker->x != x0 || blocker->y != y0) << c.name;
        EXPECT_LE(std::abs(blocker->x) + std::abs(blocker->y), 9000 + 9000) << c.name;
        // A blocker is opened by moving it far off, at least 9000 in x or 7000 in y, not by
        // removing it. It can therefore still be found by name afterwards.
        EXPECT_TRUE(std::abs(blocker->x) >= 9000 || std::abs(blocker->y) >= 7000)
            << c.name << ": out of play";
        EXPECT_TRUE(noticed(c.notice)) << c.name;
        // The chain wheel alone opens doorLock1. doorLock2 needs the super switch first, and the
        // last case of the table shows that order working.
        if (std::string(c.name) == "chain wheel") {
            EXPECT_DOUBLE_EQ(door2->x, door2x) << "doorLock2 waits for the super switch";
        }
        leave();
    }
}

TEST_F(LevelRules, LevelEighteenHiddenPathCageAndGravitySwitch) {
    battle(18);
    auto& o = *race().kind<race::Switches>();
    auto& in = race().kind<race::Portals>()->inPoints;
    ASSERT_GE(in.size(), 7u);
    // Entry 5's place is saved as numbers before the contact, because entry 7 is to take it over
    // and both points are read through a reference.
    const double x5 = in[4].x, y5 = in[4].y;
    body(o.superDuperSecretSwitchSprite.get());
    // The end of the contact goes through the same rule chain and must not repeat the effects,
    // which the count of notices below confirms.
    body(o.superDuperSecretSwitchSprite.get(), Phase::Ended);
    h->advance(50);
    // The point and the sprite must move together: the car is sent to the point, while contact
    // happens at the sprite. Entry 5 is hidden so that only entry 7 shows there.
    EXPECT_DOUBLE_EQ(in[6].x, x5);
    EXPECT_DOUBLE_EQ(in[6].y, y5);
    EXPECT_DOUBLE_EQ((*race().kind<race::Portals>()).portalsIn[6]->x, x5)
        << "entry 7 stands on entry 5's spot";
    EXPECT_DOUBLE_EQ((*race().kind<race::Portals>()).portalsIn[6]->alpha, 1);
    EXPECT_DOUBLE_EQ((*race().kind<race::Portals>()).portalsIn[4]->alpha, 0);
    EXPECT_TRUE(race::arenaPortal(18, true, 7, race().superDuperSecretSwitchActivated));
    // Each matching notice adds 1, so a second one would give 2. noticed could not tell one from
    // two.
    int hidden = 0;
    for (const auto& n : notices()) hidden += n == "A hidden Path is open";
    EXPECT_EQ(hidden, 1) << "its effects come once";

    // The cage over the gauntlets.
    ASSERT_FALSE(o.secretSwitches.empty());
    const auto& cage = race().levelLoad->lockBlockTable.front();
    // The cage hangs on the last switch of the list, unlike the other levels' tests, which touch
    // the first.
    body(o.secretSwitches.back().get());
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, cage.blockTransY);
    EXPECT_TRUE(noticed("The Gold Gauntlets are uncaged"));

    // The gravity switch acts only while the boss has it on.
    body(o.gravitySwitchSprite.get());
    EXPECT_EQ(race().gravityMode, "zeroGravity") << "a battle starts in zero gravity";
    // The battle's own mode is already zeroGravity, so the contact above could not show a refusal.
    // From norm, an action would change the text.
    race().gravityMode = "norm";
    body(o.gravitySwitchSprite.get());
    EXPECT_EQ(race().gravityMode, "norm") << "off: nothing";
    // With the switch on, one contact changes the mode and turns the switch off again, so it works
    // once each time it is turned on.
    race().gravitySwitchOn = true;
    body(o.gravitySwitchSprite.get());
    EXPECT_EQ(race().gravityMode, "zeroGravity");
    EXPECT_FALSE(race().gravitySwitchOn);
    EXPECT_EQ(sequence(o.gravitySwitchSprite), "gravityOff");
}

TEST_F(LevelRules, ADeveloperRaceOnEighteenKeepsTheSuperSwitchesShut) {
    // The sprites are built in this kind of race too, so their presence does not mean that they
    // work. The contact must leave both the flag and the switch's type as they were.
    enter({.level = 18, .kind = launch::RaceKind::Developer, .seed = 7});
    h->advance(1100);
    auto& o = *race().kind<race::Switches>();
    ASSERT_TRUE(o.superSecretSwitchSprite) << "built with bossLevel";
    body(o.superSecretSwitchSprite.get());
    EXPECT_FALSE(race().superSecretSwitchActivated);
    EXPECT_EQ(race::objType(o.superSecretSwitchSprite.get()), "superSecretSwitchOff");
}

}  // namespace qv::racetest
