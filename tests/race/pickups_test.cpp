// The shared pickup rules (coins, the letter tile, cannons, the timed gate) and the wheels' contact rules.
#include "race/pickups.hpp"

#include "engine/audio/audio.hpp"
#include "engine/display/display.hpp"
#include "race/driving.hpp"
#include "race/objects/portals.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using race::ContactPart;
using Phase = engine::physics::CollisionPhase;

// The cases set race state by hand and feed single contacts to the rules, so most of them need no
// driving to reach an object.
class Pickups : public RaceTest {
  protected:
    Pickups() { placeholder::registerPlaceholderScenes(); }
    // Stops on the first Running frame. The contact rules are tested from there because before GO
    // a wheel contact gives no jump.
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    // Builds a collision event by hand and passes it straight to the back or front wheel's
    // handler, so the physics world need not produce the contact. The element defaults to 1; the
    // jump case also passes 2 to show that a contact ending on either counts.
    bool wheel(bool back, engine::DisplayObject* other, Phase phase = Phase::Began, int element = 1) {
        engine::physics::CollisionEvent e;
        e.phase = phase;
        e.other = other;
        e.selfElement = element;
        return back ? race::backWheelCollision(race(), e) : race::frontWheelCollision(race(), e);
    }
};

}  // namespace

// The first touch removes the coin, and the two other parts touching it in the same step add
// nothing. The count rises later, between 450 and 550 ms after the touch, and the text on screen
// then reads 1.
TEST_F(Pickups, ACoinCountsWhenItArrivesAndOnceForBodyAndWheel) {
    enter(3);
    toGo();
    auto coin = object("coin");
    touch(ContactPart::Body, coin.get());
    touch(ContactPart::BackWheel, coin.get());  // the same step
    touch(ContactPart::FrontWheel, coin.get());
    EXPECT_TRUE(coin->isRemoved());
    h->advance(450);
    EXPECT_EQ(globals().coinsCollected, 0) << "not before the flying coin arrives";
    h->advance(100);
    EXPECT_EQ(globals().coinsCollected, 1);
    EXPECT_EQ(race().rezurText->text(), "Rezur:  1");
    auto second = object("coin");
    // The 600 ms wait is longer than a coin's flight, so a coin wrongly taken by the ended contact
    // would have been counted by now.
    touch(ContactPart::FrontWheel, second.get(), Phase::Ended);
    h->advance(600);
    EXPECT_EQ(globals().coinsCollected, 1) << "an ended contact takes nothing";
    touch(ContactPart::FrontWheel, second.get());
    h->advance(600);
    EXPECT_EQ(globals().coinsCollected, 2);
}

TEST_F(Pickups, ACoinOverBodyAndWheelsAtOnceCountsOnce) {
    enter(3);
    toGo();
    h->frames(5);
    // A coin big enough to meet the body and both wheels in the same physics step.
    auto coin = engine::display::newRect(race().levelObjectsMiddle.get(), race().bodyGroup->x,
                                         race().bodyGroup->y, 400, 300);
    race::addStaticSensor(*coin, "coin");
    // Here the contacts come from the stepped physics world and not from touch(), and one second
    // leaves time for both the contact and the flight.
    h->advance(1000);
    EXPECT_TRUE(coin->isRemoved());
    EXPECT_EQ(globals().coinsCollected, 1);
}

// Words and letters count from 1. Letter 5 of 5 in word 2 ends the word, so the result is word 3,
// letter 1, with the prize. At the end of word 4 of 4 the word stays 4 and only the letter goes
// back to 1.
TEST_F(Pickups, LetterCounting) {
    struct Case {
        const char* name;
        int word, letter, words, length;
        int wordAfter, letterAfter;
        bool prize;
    };
    const Case cases[] = {
        {"middle letter", 2, 2, 4, 5, 2, 3, false},
        {"word end", 2, 5, 4, 5, 3, 1, true},
        {"last word's end", 4, 3, 4, 3, 4, 1, true},
        {"single-word list", 1, 1, 1, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        int word = c.word, letter = c.letter;
        bool prize = false;
        // The word, letter and prize are changed in place, so each row works on copies and the
        // table keeps its starting values.
        race::countLetter(word, letter, c.words, c.length, prize);
        EXPECT_EQ(word, c.wordAfter) << c.name;
        EXPECT_EQ(letter, c.letterAfter) << c.name;
        EXPECT_EQ(prize, c.prize) << c.name;
    }
}

// The tile stands at letter 3 of the three-letter second word, which is also the last. The first
// contact takes collect from 3 to 1. If the body's contact counted as well, collect would end at
// 2.
TEST_F(Pickups, TheTileIsTakenOnceAndTheLastWordStaysLast) {
    enter(3);
    toGo();
    auto& g = globals();
    g.letterTable = {{"Q", "U"}, {"A", "B", "C"}};
    g.collectTable.gotQuorBall = false;
    g.collectTable.collectAll = 2;
    g.collectTable.collect = 3;
    g.collectedPrize = false;
    auto tile = object("collectible");
    touch(ContactPart::BackWheel, tile.get());
    touch(ContactPart::Body, tile.get());
    touch(ContactPart::Body, tile.get(), Phase::Ended);
    EXPECT_TRUE(g.tileFound);
    // The flag is optional, and one that was never set reads as false and fails.
    EXPECT_TRUE(g.collectTable.firstTileCollected.value_or(false));
    EXPECT_TRUE(g.collectedPrize);
    EXPECT_EQ(g.collectTable.collectAll, 2) << "held at the last word";
    EXPECT_EQ(g.collectTable.collect, 1);
}

// Sensor 3 touched on lap 1 must do nothing and must not be used up, because the same object has
// to work when it is touched again on lap 2.
TEST_F(Pickups, CannonSensorsWorkOnTheirOwnLapsOnLevelSix) {
    enter(6);
    toGo();
    auto s1 = object("canonSensor1"), s3 = object("canonSensor3");
    race().lapCount = 1;
    touch(ContactPart::Body, s3.get());
    EXPECT_FALSE(race().level6ActivateCanon3) << "sensor 3 on lap 1";
    touch(ContactPart::Body, s1.get());
    EXPECT_TRUE(race().level6ActivateCanon1);
    race().lapCount = 2;
    touch(ContactPart::Body, s3.get());
    EXPECT_TRUE(race().level6ActivateCanon3) << "still there on its own lap";
    EXPECT_FALSE(race().group1Active) << "level 12's groups only";
}

// The left Spec1 cannon depends on level6ActivateCanon1, so with that flag off channel 16 stays
// silent. The plain right cannon starts channel 15 with the flag still off, and a wheel touching
// it next leaves the sound active.
TEST_F(Pickups, AnInactiveSpecCannonIsSilentAndALiveOnePushes) {
    enter(6);
    toGo();
    race().level6ActivateCanon1 = false;
    auto cannon = object("boostCanonLeftSpec1");
    touch(ContactPart::Body, cannon.get());
    EXPECT_FALSE(engine::audio::isChannelActive(16));
    auto right = object("boostCanonRight");
    touch(ContactPart::Body, right.get());
    EXPECT_TRUE(engine::audio::isChannelActive(15));
    touch(ContactPart::BackWheel, right.get());
    EXPECT_TRUE(engine::audio::isChannelActive(15));
}

TEST_F(Pickups, TimerGate) {
    enter(2);
    toGo();
    auto stop = object("timerStop"), start = object("timerStart");
    auto sw = object("secretSwitchOff");
    // Gives the race this switch as its own, so the change the gate makes can be read from the
    // object's type.
    race().secretSwitch = sw;
    touch(ContactPart::Body, stop.get());
    EXPECT_TRUE(race().timerMade);
    EXPECT_FALSE(race().timerComplete) << "a stop without a start counts as in time";
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOff");
    // Forces the state in which a stop would turn the switch. The switch stays off because
    // timerMade was set by the first stop and blocks another in the same lap.
    race().timerComplete = true;
    touch(ContactPart::Body, stop.get());
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOff") << "a second stop in the lap does nothing";
    // A new lap: the start gate's timer runs out before the stop.
    race().timerComplete = race().timerMade = false;
    touch(ContactPart::Body, start.get());
    EXPECT_TRUE(engine::audio::isChannelPlaying(10));
    // Waits for the timer in steps of 100 ms, for at most 60 seconds, and stops as soon as it has
    // run out.
    for (int i = 0; i < 600 && !race().timerComplete; ++i) h->advance(100);
    ASSERT_TRUE(race().timerComplete);
    touch(ContactPart::Body, stop.get());
    EXPECT_EQ(race::objType(sw.get()), "secretSwitchOn") << "the switch is spent for this lap";
}

// Each switch counts only if the count stands just below its number. In the order 2, 1, 3, 4,
// switch 2 finds 0 and is passed over, switch 1 makes it 1, and 3 and 4 then find it too low. The
// portal moves only when the count reaches 4.
TEST_F(Pickups, LevelThirteenSwitchesMovePortalOneOnlyInOrder) {
    for (const auto& order : {std::vector<int>{1, 2, 3, 4}, std::vector<int>{2, 1, 3, 4}}) {
        const bool inOrder = order[0] == 1;
        enter(13);
        toGo();
        ASSERT_FALSE(race().kind<race::Portals>()->inPoints.empty());
        // A reference into the portal list, so the reads after the wait see the moved portal; x0
        // and y0 keep the old place.
        const auto& rec = race().kind<race::Portals>()->inPoints.front();
        const double x0 = rec.x, y0 = rec.y;
        race().checkPoint2Count = 0;
        std::vector<std::shared_ptr<engine::Rect>> switches;
        for (int n : order) {
            switches.push_back(object("secretSwitch" + std::to_string(n)));
            touch(ContactPart::Body, switches.back().get());
            touch(ContactPart::Body, switches.back().get(), Phase::Ended);
            // A touched switch moves its number up by 4, so 1 becomes 5, and it does so even when
            // it came out of order and was not counted.
            EXPECT_EQ(race::objType(switches.back().get()), "secretSwitch" + std::to_string(n + 4))
                << "spent";
        }
        h->advance(1100);
        if (inOrder) {
            EXPECT_EQ(race().level13SwitchCount, 4);
            EXPECT_DOUBLE_EQ(rec.x, 1505);
            EXPECT_DOUBLE_EQ(rec.y, -3025);
            EXPECT_EQ(race().checkPoint2Count, 1);
        } else {
            EXPECT_EQ(race().level13SwitchCount, 1) << "switch 1 still counts; 3 and 4 found it at 1";
            EXPECT_DOUBLE_EQ(rec.x, x0);
            EXPECT_DOUBLE_EQ(rec.y, y0);
            EXPECT_EQ(race().checkPoint2Count, 0);
        }
        race().gameIsActive = RaceActivity::Over;
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
}

// With gravityFlipped at 0 the ground gives the jump back, and with 1 the ceiling does. Both
// wheels reset the same singleJump, but each has its own flag for being able to jump. The touch
// flags follow the surface whichever way gravity pulls.
TEST_F(Pickups, OnlyTheSurfaceGravityPullsToGivesTheJumpsBack) {
    enter(3);
    toGo();
    auto ground = object("ground"), ceiling = object("ceiling");
    race().gravityFlipped = 0;
    race().singleJump = 2;
    // The wrong surface is still noted as touched, but the jump flag stays 0 and the 2 in
    // singleJump is kept.
    wheel(true, ceiling.get());
    EXPECT_EQ(race().backCanJump, 0);
    EXPECT_EQ(race().singleJump, 2);
    EXPECT_TRUE(race().bwceilingTouch);
    wheel(true, ground.get());
    EXPECT_EQ(race().backCanJump, 1);
    EXPECT_EQ(race().singleJump, 0);
    EXPECT_TRUE(race().bwgroundTouch);
    EXPECT_FALSE(race().bwceilingTouch);
    race().gravityFlipped = 1;
    race().singleJump = 3;
    wheel(false, ground.get());
    EXPECT_EQ(race().frontCanJump, 0);
    EXPECT_TRUE(race().fwgroundTouch);
    wheel(false, ceiling.get());
    EXPECT_EQ(race().frontCanJump, 1);
    EXPECT_EQ(race().singleJump, 0);
    // Leaving anything, by either element, takes the jump away.
    auto sensor = object("checkPoint1Box");
    wheel(false, sensor.get(), Phase::Ended, 2);
    EXPECT_EQ(race().frontCanJump, 0);
}

TEST_F(Pickups, WheelRulesWaitForTheStart) {
    enter(3);
    h->frames(70);  // the car is built, the light has not said GO
    auto ground = object("ground");
    // The same contact gives the back wheel its jump in a running race; here it must change
    // nothing.
    wheel(true, ground.get());
    EXPECT_EQ(race().backCanJump, 0);
}

}  // namespace qv::racetest
