// The level objects met by a driven car: the car is set down before (or on) the object and the script
// driver plays its pedal, so the contacts come from the physics world, as in a race.
#include "engine/display/display.hpp"
#include "engine/physics/world.hpp"
#include "engine/testing/script_driver.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/objects/cannons.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

class DrivenRules : public RaceTest {
  protected:
    DrivenRules() { placeholder::registerPlaceholderScenes(); }
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    void leave() {
        race().gameIsActive = RaceActivity::Over;
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
    // Sets the car down, still, with its body at (x, y); the world moves the bodies at its next step.
    void setCarDown(double x, double y) {
        auto& r = race();
        const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
        for (const auto& p : {r.bodyGroup, r.backWheel, r.frontWheel}) p->x += dx, p->y += dy;
        for (auto* b : {&r.bodyPhys, &r.backWheelPhys, &r.frontWheelPhys})
            if (*b) (*b)->setLinearVelocity(0, 0), (*b)->setAngularVelocity(0);
    }
    // Sets the car down at (x, y) and plays the gas pedal for `frames` frames.
    void drive(double x, double y, int frames = 6) {
        setCarDown(x, y);
        std::string error;
        const std::string script =
            "1 touch gasButton began 1\n" + std::to_string(frames) + " touch gasButton ended 1\n";
        ASSERT_TRUE(engine::testing::playScript(*h, script, &error)) << error;
    }
    void over(const SensorBox& s, int frames = 6) { drive(s.x, s.y, frames); }
    // The car set down, still, in a cannon's push zone: whether the cannon sounds on its channel (15 for a
    // right push, 16 for a left) and the car's sideways speed 600 ms later, when a live cannon's 11 pulses
    // have landed. The car then leaves the zone, so the next set-down meets it afresh.
    struct Push {
        bool sounded;
        double vx;
    };
    Push pushIn(const race::ObjPtr& zone, int channel) {
        setCarDown(zone->x, zone->y);
        h->frames(2);
        const bool sounded = engine::audio::isChannelActive(channel);
        h->advance(600);
        const double vx = race().bodyPhys->linearVelocity().x;
        setCarDown(zone->x, zone->y - 3000);
        h->frames(2);
        engine::audio::stop(channel);
        return {sounded, vx};
    }
    const SensorBox& checkPoint(int k) { return race().levelLoad->checkPoints.at(k - 1); }
    // Both checkpoints, then the finish line: the end of a lap.
    void lapEnd() {
        over(checkPoint(1));
        over(checkPoint(2));
        const auto& f = race().levelLoad->finishLine;
        drive(f.x, f.y);
    }
};

}  // namespace

TEST_F(DrivenRules, LevelTwoTimedGate) {
    enter(2);
    toGo();
    auto& o = *race().kind<race::Gates>();
    auto* line = dynamic_cast<engine::Line*>(o.timerGateLine.get());
    ASSERT_TRUE(line);
    const auto sw = (*race().kind<race::Switches>()).secretSwitches.front();
    const auto& L = *race().levelLoad;
    auto gate = [&](const char* type) -> const TimerGate& {
        for (const auto& t : L.timerTable)
            if (t.objType == type) return t;
        throw std::runtime_error(type);
    };
    // In time: line green, the switch shown; the switch sends the block down in 10 ms.
    drive(gate("timerStart").x, gate("timerStart").y);
    EXPECT_TRUE(race().timerComplete == false && engine::audio::isChannelPlaying(10))
        << "the gate timer runs";
    drive(gate("timerStop").x, gate("timerStop").y);
    EXPECT_TRUE(race().timerMade);
    EXPECT_FLOAT_EQ(line->strokeColor.g, 1);
    EXPECT_FLOAT_EQ(line->strokeColor.r, 0);
    EXPECT_DOUBLE_EQ(sw->alpha, 1);
    drive(sw->x, sw->y, 2);
    h->frames(2);
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOn");
    EXPECT_DOUBLE_EQ((*race().kind<race::Switches>()).lockBlock->x, 1600);
    EXPECT_DOUBLE_EQ((*race().kind<race::Switches>()).lockBlock->y, 7000);
    // Lap 1's end re-arms the gate and puts the block home.
    lapEnd();
    ASSERT_EQ(race().lapCount, 2);
    h->frames(2);
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOff");
    EXPECT_DOUBLE_EQ(sw->alpha, 0);
    EXPECT_DOUBLE_EQ((*race().kind<race::Switches>()).lockBlock->y, L.lockBlockTable.front().y);
    EXPECT_FALSE(race().timerMade);
    // Late: the line turns red and the switch is dead for the lap.
    drive(gate("timerStart").x, gate("timerStart").y);
    for (int i = 0; i < 600 && !race().timerComplete; ++i) h->advance(100);
    ASSERT_TRUE(race().timerComplete);
    drive(gate("timerStop").x, gate("timerStop").y);
    EXPECT_FLOAT_EQ(line->strokeColor.r, 1);
    EXPECT_FLOAT_EQ(line->strokeColor.g, 0);
    drive(sw->x, sw->y, 2);
    h->frames(2);
    EXPECT_DOUBLE_EQ((*race().kind<race::Switches>()).lockBlock->y, L.lockBlockTable.front().y)
        << "the dead switch opens nothing";
}

TEST_F(DrivenRules, LevelsFiveAndTenOpenTheirBlocks) {
    enter(5);
    toGo();
    auto& o = *race().kind<race::Switches>();
    const auto& L = *race().levelLoad;
    drive(o.secretSwitches.front()->x, o.secretSwitches.front()->y, 2);
    EXPECT_DOUBLE_EQ(o.addedBg->alpha, 0) << "the backdrops swap in 10 ms";
    EXPECT_DOUBLE_EQ(o.addedBg2->alpha, 1);
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, L.lockBlockTable.front().blockTransY);
    EXPECT_DOUBLE_EQ(o.lockBlock2->y, L.lockBlockTable2->front().blockTransY);
    lapEnd();
    ASSERT_EQ(race().lapCount, 2);
    h->advance(600);
    EXPECT_DOUBLE_EQ(o.lockBlock->y, L.lockBlockTable.front().y) << "the finish undoes it";
    EXPECT_DOUBLE_EQ(o.lockBlock2->y, L.lockBlockTable2->front().y);
    EXPECT_DOUBLE_EQ(o.addedBg->alpha, 1);
    leave();

    enter(10);
    toGo();
    auto& o10 = *race().kind<race::Switches>();
    const auto& L10 = *race().levelLoad;
    drive(o10.secretSwitches[0]->x, o10.secretSwitches[0]->y, 2);
    drive(o10.secretSwitches[1]->x, o10.secretSwitches[1]->y, 2);
    h->advance(1000);
    EXPECT_DOUBLE_EQ(o10.lockBlock->y, L10.lockBlockTable.front().blockTransY);
    EXPECT_DOUBLE_EQ(o10.lockBlock2->y, L10.lockBlockTable2->front().blockTransY);
    EXPECT_TRUE(race().nineOClock);
    EXPECT_DOUBLE_EQ(race().kind<race::Furniture>()->hourHand->rotation, 270) << "the clock stops at nine";
    EXPECT_DOUBLE_EQ(race().kind<race::Furniture>()->minuteHand->rotation, 90);
    EXPECT_DOUBLE_EQ(race().kind<race::Furniture>()->secondHand->rotation, 0);
}

TEST_F(DrivenRules, LevelElevenPortalStepsReachTheHiddenExitFour) {
    enter(11);
    toGo();
    const auto& L = *race().levelLoad;
    ASSERT_GE(L.portalsIn.size(), 4u);
    const auto& exit4 = L.portalsOut[3];
    ASSERT_DOUBLE_EQ(exit4.alpha.value_or(1), 0);
    // The back wheel over entry 4 (the car a little ahead of it).
    const double back = race().bodyGroup->x - race().backWheel->x;
    setCarDown(L.portalsIn[3].x + back, L.portalsIn[3].y);
    h->frames(2);
    ASSERT_TRUE(race().inPortal);
    EXPECT_EQ(race().portalSequence, 4);
    h->advance(40);  // 1 + 20 ms
    EXPECT_DOUBLE_EQ(race().bodyGroup->x, L.portalsIn[3].x);
    h->advance(950);
    EXPECT_DOUBLE_EQ(race().bodyGroup->x, L.portalsIn[3].x) << "held 1000 ms at the entry";
    h->advance(600);  // moveTime 500
    EXPECT_DOUBLE_EQ(race().bodyGroup->x, exit4.x);
    EXPECT_DOUBLE_EQ(race().bodyGroup->y, exit4.y);
    EXPECT_TRUE(race().inPortal);
    h->advance(1000);
    EXPECT_FALSE(race().inPortal) << "released 1000 ms after arriving";
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 1);
}

TEST_F(DrivenRules, LevelThirteenSwitchesMoveEntryOneOnlyInOrder) {
    for (const auto& order : {std::vector<int>{1, 2, 3, 4}, std::vector<int>{2, 1, 3, 4}}) {
        enter(13);
        toGo();
        auto& o = *race().kind<race::Switches>();
        const auto& rec = race().kind<race::Portals>()->inPoints.front();
        const double x0 = rec.x;
        for (int n : order) {
            const auto& sw = o.secretSwitches.at(n - 1);
            drive(sw->x, sw->y, 2);
            EXPECT_EQ(race::objType(sw.get()), "secretSwitch" + std::to_string(n + 4));
        }
        h->advance(900);
        EXPECT_DOUBLE_EQ(rec.x, x0) << "not before 1000 ms after the fourth";
        h->advance(700);
        if (order[0] == 1) {
            EXPECT_DOUBLE_EQ(rec.x, 1505);
            EXPECT_DOUBLE_EQ(rec.y, -3025);
            EXPECT_DOUBLE_EQ((*race().kind<race::Portals>()).portalsIn.front()->x, 1505)
                << "the sprite followed over 500 ms";
            EXPECT_EQ(race().checkPoint2Count, 1);
        } else {
            EXPECT_DOUBLE_EQ(rec.x, x0) << "order 2, 1, 3, 4 never moves it";
        }
        leave();
    }
}

}  // namespace qv::racetest

namespace qv::racetest {

TEST_F(DrivenRules, LevelFourteenBouldersRunTheirCircuits) {
    enter(14);
    toGo();
    const auto& L = *race().levelLoad;
    const std::size_t n = std::min<std::size_t>(4, L.levelBoulder.size());
    ASSERT_EQ(race().kind<race::Boulders>()->boulder.size(), n);
    std::vector<double> maxX(n, -1e9), lastX(n);
    std::vector<bool> back(n, false);
    for (int f = 0; f < 60 * 20; ++f) {
        h->frames(1);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& b = race().kind<race::Boulders>()->boulder[i];
            ASSERT_TRUE(b);
            maxX[i] = std::max(maxX[i], b->x);
            // Back at its restart point after having rolled out to its stop.
            if (maxX[i] > L.levelBoulder[i].stopX && b->x <= L.levelBoulder[i].restartX + 5) back[i] = true;
            lastX[i] = b->x;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_GT(maxX[i], L.levelBoulder[i].stopX) << "boulder " << i + 1 << " rolls to its stop";
        EXPECT_TRUE(back[i]) << "boulder " << i + 1 << " returns to its restart point";
    }
}

TEST_F(DrivenRules, LevelFifteenSwitchPitAndMirror) {
    enter(15);
    toGo();
    auto& o = *race().kind<race::Switches>();
    // Lap 2's switch drops the bridge ends.
    lapEnd();
    ASSERT_EQ(race().lapCount, 2);
    drive(o.secretSwitches.front()->x, o.secretSwitches.front()->y, 2);
    h->advance(1500);  // every contact event on the switch starts the 500 ms drop again
    EXPECT_DOUBLE_EQ((*race().kind<race::Bridges>()).bridgeRelease1->y, -4652);
    EXPECT_DOUBLE_EQ((*race().kind<race::Bridges>()).bridgeRelease4->y, -1640);
    // A pit ball in a return sensor fades over 3000 ms and is back in the pit. The sensors reach up out of
    // the rock beside the trench: the ball lies on the ledge by the right one, its lower part in it.
    const auto& pit = race().levelLoad->ballPit.front();
    ASSERT_FALSE((*race().kind<race::Bridges>()).pitBalls.empty());
    auto ball = (*race().kind<race::Bridges>()).pitBalls.front();
    ball->x = (*race().kind<race::Bridges>()).ballSensorR->x;
    ball->y = (*race().kind<race::Bridges>()).ballSensorR->y - 125 - pit.radius + 10;
    h->advance(2900);
    EXPECT_GT(ball->alpha, 0) << "still fading";
    h->advance(300);
    EXPECT_NEAR(ball->x, pit.x, 25) << "back in the pit (and rolling there)";
    EXPECT_NEAR(ball->y, pit.y, 25);
    EXPECT_DOUBLE_EQ(ball->alpha, 1);
    // Inside the mirror zone the car is a copy renewed every 200 ms.
    setCarDown((*race().kind<race::Bridges>()).mirrorReflect1->x,
               (*race().kind<race::Bridges>()).mirrorReflect1->y - 300);
    std::vector<const engine::DisplayObject*> copies;
    for (int f = 0; f < 40; ++f) {
        h->frames(1);
        const auto* c = (*race().kind<race::Bridges>()).mirrorImageGroup.get();
        if (c && (copies.empty() || copies.back() != c)) copies.push_back(c);
    }
    EXPECT_TRUE(race().mirrorImageExists);
    EXPECT_DOUBLE_EQ(race().bodyGroup->alpha, 0);
    EXPECT_GE(copies.size(), 2u) << "one copy after another, 200 ms apart with the fade";
}

}  // namespace qv::racetest

namespace qv::racetest {

// Each activation sensor, met by the driven car on its own lap, turns its cannons from grey to blinking
// and their zones from dead to pushing (to the right for the "Right" cannons, to the left for "Left").
TEST_F(DrivenRules, ActivationSensorsSwitchTheGreyCannonsOn) {
    struct Sensor {
        const char* tag;
        std::vector<std::size_t> cannons;
    };
    struct Level {
        int level;
        std::vector<Sensor> sensors;
    };
    const Level levels[] = {{6, {{"canonSensor1", {0}}, {"canonSensor3", {2}}}},
                            {12, {{"canonSensor1", {0, 1, 2}}, {"canonSensor3", {3, 4}}}}};
    for (const Level& lv : levels) {
        enter(lv.level);
        toGo();
        auto& o = *race().kind<race::Cannons>();
        ASSERT_EQ(o.canonSensors.size(), 2u) << lv.level;
        for (const Sensor& s : lv.sensors) {
            race::ObjPtr sensor;
            for (const auto& c : o.canonSensors)
                if (race::objType(c.get()) == s.tag) sensor = c;
            ASSERT_TRUE(sensor) << lv.level << " " << s.tag;
            EXPECT_DOUBLE_EQ(sensor->alpha, 0);
            const race::ObjPtr zone = o.canonZones.at(s.cannons.front());
            const bool right = race::objType(zone.get()).find("Right") != std::string::npos;
            for (std::size_t i : s.cannons)
                EXPECT_EQ(o.canonStates.at(i), race::CanonState::Grey) << lv.level << " cannon " << i + 1;
            const int channel = right ? 15 : 16;
            const Push dead = pushIn(zone, channel);
            EXPECT_FALSE(dead.sounded) << lv.level << " " << s.tag << ": a grey cannon is silent";
            // Level 6's second sensor works on lap 2 only.
            if (lv.level == 6 && std::string(s.tag) == "canonSensor3") {
                drive(sensor->x, sensor->y);
                EXPECT_EQ(o.canonStates.at(2), race::CanonState::Grey) << "sensor 3 on lap 1";
                lapEnd();
                ASSERT_EQ(race().lapCount, 2);
            }
            drive(sensor->x, sensor->y);
            for (std::size_t i : s.cannons)
                EXPECT_EQ(o.canonStates.at(i), race::CanonState::Blink) << lv.level << " cannon " << i + 1;
            // The same set-down again: only the push differs.
            const Push live = pushIn(zone, channel);
            EXPECT_TRUE(live.sounded) << lv.level << " " << s.tag;
            const double gained = right ? live.vx - dead.vx : dead.vx - live.vx;
            EXPECT_GT(gained, 5) << lv.level << " " << s.tag << ": the live cannon pushes, vx " << dead.vx
                                 << " then " << live.vx;
        }
        leave();
    }
}

}  // namespace qv::racetest

namespace qv::racetest {

// Level 10's sand from GO on: a ball from each spawner on the first counted frame and the next 308 frames
// later; the oldest fades over 300 ms from 1000 ms after the count completes; the hide takes what is left.
TEST_F(DrivenRules, LevelTenDropsSandFromBothSpawners) {
    enter(10);
    toGo();
    EXPECT_TRUE(race().sandTable.empty() && race().sandTable2.empty()) << "nothing before GO";
    h->frames(1);
    ASSERT_EQ(race().sandTable.size(), 1u);
    ASSERT_EQ(race().sandTable2.size(), 1u);
    auto up = std::dynamic_pointer_cast<engine::Image>(race().sandTable[0].lock());
    auto down = std::dynamic_pointer_cast<engine::Image>(race().sandTable2[0].lock());
    ASSERT_TRUE(up && down);
    EXPECT_NEAR(up->x, -4350, 1);
    EXPECT_NEAR(up->y, -3450, 1);
    EXPECT_NEAR(down->x, 1700, 1);
    EXPECT_NEAR(down->y, -4640, 1);
    EXPECT_EQ(up->parent(), race().levelObjectsBack.get());
    auto& world = engine::physics::World::current();
    ASSERT_TRUE(world.bodyOf(*up) && world.bodyOf(*down));
    EXPECT_EQ(world.bodyOf(*up)->type(), engine::physics::BodyType::Dynamic);
    EXPECT_DOUBLE_EQ(world.bodyOf(*up)->gravityScale(), -1) << "spawner 1's balls fall upwards";
    EXPECT_DOUBLE_EQ(world.bodyOf(*down)->gravityScale(), 1);
    h->frames(30);
    EXPECT_LT(up->y, -3455);
    EXPECT_GT(down->y, -4635);
    h->frames(306 - 30);
    EXPECT_EQ(race().sandTable.size(), 1u) << "306 counts give 2.9988";
    h->frames(1);  // the count completes: the oldest ball's fade is 1000 ms off
    EXPECT_EQ(race().sandTable.size(), 1u);
    h->frames(1);
    ASSERT_EQ(race().sandTable.size(), 2u);
    ASSERT_EQ(race().sandTable2.size(), 2u);
    auto second = race().sandTable[1].lock();
    h->advance(950);
    EXPECT_DOUBLE_EQ(up->alpha, 1) << "still waiting for its fade";
    h->advance(400);
    EXPECT_TRUE(up->isRemoved() && down->isRemoved()) << "faded over 300 ms and gone";
    EXPECT_TRUE(race().sandTable[0].expired());
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->isRemoved());
    // Never more than two balls of a spawner at once.
    for (int f = 0; f < 3 * 308; ++f) {
        h->frames(1);
        for (const auto* list : {&race().sandTable, &race().sandTable2}) {
            int live = 0;
            for (const auto& r : *list) live += !r.expired();
            ASSERT_LE(live, 2) << "frame " << f;
        }
    }
    std::vector<race::ObjPtr> standing;
    for (const auto* list : {&race().sandTable, &race().sandTable2})
        for (const auto& r : *list)
            if (auto b = r.lock()) standing.push_back(b);
    ASSERT_FALSE(standing.empty());
    engine::composer::gotoScene("menu");
    h->advance(600);
    for (const auto& b : standing) EXPECT_TRUE(b->isRemoved()) << "the hide takes the standing balls";
}

}  // namespace qv::racetest
