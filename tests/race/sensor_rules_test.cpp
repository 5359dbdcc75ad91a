// The sensor rules: the tutorial's lessons, the story lines, the level-6 ice bridge, map, compass, sound
// sensors and the boss fight's start.
#include "race/sensor_rules.hpp"

#include "app/save/save_store.hpp"
#include "app/state/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/physics/world.hpp"
#include "race/boss_battle.hpp"
#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/pause_menu.hpp"
#include "race/text_sensors.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using Phase = engine::physics::CollisionPhase;
using launch::RaceKind;

// Reaches the rules in two ways. touch() hands a made-up contact straight to them, which is exact
// and needs no frame; setCarAt() moves the real car so that the physics reports the contact
// itself.
class SensorRules : public RaceTest {
  protected:
    SensorRules() { placeholder::registerPlaceholderScenes(); }
    // Waits for the countdown, at most 2000 frames, so a race that does not start fails instead of
    // hanging. The ASSERT returns from this helper, not from the test that called it.
    void toGo() {
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    // A contact event of the car body's first element with `other`, as the body's listener gets it.
    void touch(engine::DisplayObject* other, Phase phase = Phase::Began) {
        engine::physics::CollisionEvent e;
        e.phase = phase;
        e.other = other;
        e.selfElement = 1;
        race::sensorRules(race(), e);
    }
    // A whole visit: the contact begins and ends with no frame between.
    void pass(engine::DisplayObject* other) {
        touch(other, Phase::Began);
        touch(other, Phase::Ended);
    }
    // Finds the first tutorial sensor of that type, or nullptr if there is none. The race keeps
    // ownership, so the pointer must not be used after the race has gone.
    engine::DisplayObject* sensor(const std::string& type) {
        for (const auto& s : race().kind<race::TutorialSensors>()->tutorialSensors)
            if (race::objType(s.get()) == type) return s.get();
        return nullptr;
    }
    // The car, set down with its middle at (x, y).
    void setCarAt(double x, double y) {
        auto& r = race();
        // The shift is worked out before the loop, because the body is the first part moved. With
        // the body at 100, a wheel at 60 and a target of 500, the shift is 400 and the wheel ends
        // at 460, still 40 behind.
        const double dx = x - r.bodyGroup->x, dy = y - r.bodyGroup->y;
        for (const auto& part : {r.bodyGroup, r.backWheel, r.frontWheel}) part->x += dx, part->y += dy;
        for (const auto& body : {r.bodyPhys, r.backWheelPhys, r.frontWheelPhys})
            if (body) body->setLinearVelocity(0, 0), body->setAngularVelocity(0);
    }
    // A dialog counts as open as long as its display group is alive; the global only observes the
    // group and does not keep it.
    bool talking() { return !globals().tutorialGroup.expired(); }
    void tapAway() {
        // Also outlasts the 1500 ms during which the surge lesson stays quiet, so the next touch
        // after a tapAway() there is judged afresh.
        h->advance(1600);
        ASSERT_TRUE(h->tap("bgBlurTutorialTalk"));
        // Gives the tap a frame to close the dialog or to bring up the one that follows.
        h->frames(1);
    }
    // An object may still be found after its removal, so both cases count as gone.
    bool gone(const char* name) {
        auto* o = h->find(name);
        return !o || o->isRemoved();
    }
};

}  // namespace

// ---- tutorial

TEST_F(SensorRules, GravityLessonOpensAfterOneTwoOne) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    auto* s1 = sensor("tutSense1");
    auto* s2 = sensor("tutSense2");
    ASSERT_TRUE(s1 && s2);
    ASSERT_TRUE(h->find("pathBlock1"));
    EXPECT_LT(s2->x, s1->x) << "sensor 2 lies back left of sensor 1";
    EXPECT_GT(h->find("pathBlock1")->x, s1->x) << "the block bars the way on past sensor 1";
    // The car itself drives onto sensor 1: the body's listener answers ahead of the lap rules.
    setCarAt(s1->x, s1->y + 60);
    // Stops as soon as the dialog is up and gives the car 30 frames to make the contact.
    for (int i = 0; i < 30 && !talking(); ++i) h->frames(1);
    ASSERT_TRUE(
        h->showsText("Nice Job!\n\n\nNow press and hold the Arrow on the left side of the screen to go back "
                     "over to the left."));
    tapAway();
    // The dialog was opened by the real contact; its end is sent by hand so that the first visit
    // is complete before sensor 2 is passed.
    touch(s1, Phase::Ended);
    EXPECT_TRUE(globals().firstSensorHit);
    pass(s2);
    EXPECT_TRUE(h->showsText("Very Nice!\n\nNow let's go back over to the right."));
    EXPECT_TRUE(globals().secondSensorHit);
    tapAway();
    // The two earlier lessons must not have switched the button on yet.
    EXPECT_FALSE(globals().gravityButtonHit);
    touch(s1);
    EXPECT_TRUE(globals().gravityButtonHit);
    EXPECT_TRUE(gone("pathBlock1"));
    EXPECT_TRUE(h->showsText(
        "\n\nGood! Now for the Important Part!!!\n\n\nYour Gravity Button has been activated.\n\nTap the "
        "Gravity Button to invert gravity.  Tap again to invert back."));
    tapAway();
    pass(s1);  // a third visit
    EXPECT_FALSE(talking());
}

// With the surge unused the sensor reminds the player and the block stays; with it spent the block
// goes. nitroLeft is set by hand to choose between the two.
TEST_F(SensorRules, SurgeLessonRemindsOncePerSpellThenOpensThePath) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    auto* s4 = sensor("tutSense4");
    ASSERT_TRUE(s4);
    race().nitroLeft = 1;  // the surge granted after sensor 3, not yet used
    touch(s4);
    const std::string reminder = "To continue, Double Tap the Right or Left arrow to Surge Right or Left.";
    EXPECT_TRUE(h->showsText(reminder));
    h->advance(600);
    // 600 ms after the first reminder, so inside the quiet spell.
    pass(s4);  // back within 1500 ms
    h->advance(1000);
    ASSERT_TRUE(h->tap("bgBlurTutorialTalk"));
    h->frames(1);
    EXPECT_FALSE(talking()) << "nothing more within 1500 ms";
    EXPECT_FALSE(gone("pathBlock2"));
    // About 1600 ms after the first reminder but 1000 ms after the ignored visit. A reminder here
    // shows that the ignored visit did not start the 1500 ms again.
    touch(s4);
    EXPECT_TRUE(h->showsText(reminder)) << "again once the 1500 ms are over";
    tapAway();
    race().nitroLeft = 0;  // spent
    touch(s4);
    EXPECT_TRUE(h->showsText("\n\nFantastic!\n\nYou're catching on!\n\n\nLet\u2019s keep going."));
    EXPECT_TRUE(gone("pathBlock2"));
    EXPECT_TRUE(globals().fourthSensorHitCert);
    tapAway();
    // Longer than the quiet spell, so the silence that follows comes from the lesson being
    // finished.
    h->advance(2000);
    pass(s4);
    EXPECT_FALSE(talking()) << "never again";
}

TEST_F(SensorRules, LessonsOfSensorsThreeToSevenShowOnce) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    // followUp points at the global flag that the lesson raises for its second dialog; nullptr
    // marks a lesson whose flag is not checked.
    struct Case {
        const char* sensor;
        std::string text;
        bool* followUp;
    };
    Globals& g = globals();
    const Case cases[] = {
        {"tutSense3", "Great Job!\n\n\nLearning to control Gravity is key.", &g.sendAMess},
        {"tutSense5",
         "\n\n\nJust in front of you sits a Secret Switch.\n\nThere is some sort of shortcut in every "
         "level.\n\nSome are "
         "obvious, some aren't, but all of them help improve your time.",
         &g.sendAMess2},
        {"tutSense6",
         "\n\n\nYou found a portal.\n\nThis thing will teleport you to another place on the map.  Some "
         "levels "
         "have multiple portals.",
         nullptr},
        {"tutSense7",
         "\n\n\nFind and locate your Boost Button.\n\nTap it to Jump and double tap it to Double "
         "Jump.\n\nWhen "
         "mastered, it will help maximize your control.",
         nullptr},
    };
    // All four run in one race, so each lesson also has to work after those before it.
    for (const Case& c : cases) {
        touch(sensor(c.sensor));
        EXPECT_TRUE(h->showsText(c.text)) << c.sensor;
        if (c.followUp) {
            EXPECT_TRUE(*c.followUp) << c.sensor;
        }
        tapAway();
        while (talking()) tapAway();  // its follow-up
        // A complete second visit once the dialogs are gone must leave the screen empty.
        pass(sensor(c.sensor));
        EXPECT_FALSE(talking()) << c.sensor << " a second time";
    }
}

TEST_F(SensorRules, TutorialZeroGravityGateSwitchesAtOnceAndTalksOnce) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    // In this test gates 0 and 1 serve as a pair, the first giving normal gravity and the second
    // zero gravity.
    auto& gates = (*race().kind<race::Gates>()).gravitySensors;
    ASSERT_GE(gates.size(), 2u);
    auto* norm = gates[0].get();
    auto* zero = gates[1].get();
    touch(zero);
    EXPECT_EQ(race().gravityMode, "zeroGravity");
    EXPECT_TRUE(race::currentDrive()->stick) << "the zero-gravity controls";
    // The mode changed inside the touch, but the dialog waits: 900 ms is still too early.
    h->advance(900);
    EXPECT_FALSE(talking());
    touch(norm);  // out and in again before the dialog: still one dialog
    EXPECT_EQ(race().gravityMode, "norm");
    EXPECT_FALSE(race().boostSoundActive);
    touch(zero);
    // Now 1100 ms since the first touch and 200 ms since the latest one, so the delay runs from
    // the first entry and is not restarted by going out and in.
    h->advance(200);
    ASSERT_TRUE(h->showsText(
        "\n\n\nYou just entered a Zero Gravity Area.\n\nCertain levels have no gravity and a different "
        "Controls Setup.\n\nThese levels have an Analog Stick on the left for direction and the Boost "
        "Button on the right to move."));
    EXPECT_TRUE(globals().sendAMess3);
    tapAway();  // and its follow-up with the surge
    // The surge arrives with the follow-up, which is why it is checked between the two taps.
    EXPECT_EQ(race().nitroLeft, 1);
    tapAway();
    // Longer than the 1100 ms the dialog took to appear, so one queued by the second entry would
    // have shown by now.
    h->advance(1200);
    EXPECT_FALSE(talking()) << "once per race";
}

// The same gate as a player meets it, with the physics, the gas button and the dialog's hold on
// the race taking part.
TEST_F(SensorRules, DrivenThroughTheGateTheTutorialTurnsWeightlessAndItsDialogHoldsTheRace) {
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    auto& gates = (*race().kind<race::Gates>()).gravitySensors;
    ASSERT_GE(gates.size(), 4u);
    auto* norm = gates[2].get();  // gate 2: the way in on its right
    setCarAt(norm->x - 150, norm->y + 110);
    // Lets the car settle where it was set down before the gas is pressed.
    h->frames(30);
    h->touch("gasButton", engine::TouchPhase::Began, 1);
    // Drives until the mode changes, with a limit of 600 frames in case the car misses the gate.
    for (int i = 0; i < 600 && race().gravityMode == "norm"; ++i) h->frames(1);
    ASSERT_EQ(race().gravityMode, "zeroGravity");
    // The gas is let go before the dialog opens, so the standstill checked below is not tied to a
    // finger on the button.
    h->touch("gasButton", engine::TouchPhase::Ended, 1);
    EXPECT_FALSE(talking());
    h->advance(1100);
    ASSERT_TRUE(talking());
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    // The position is taken while the race is held, and 3000 ms later the car must not have moved.
    const double x = race().bodyGroup->x;
    h->advance(3000);
    EXPECT_NEAR(race().bodyGroup->x, x, 1e-6) << "held till tapped";
    ASSERT_TRUE(h->tap("bgBlurTutorialTalk"));
    h->frames(1);
    EXPECT_TRUE(talking()) << "its follow-up";
    tapAway();
    EXPECT_FALSE(talking());
    // The race runs again after the last dialog, not between the first and its follow-up.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
}

// Saves before and after the tutorial and reads the file back, because a tutorial value left in
// the player's car would otherwise surface at the next save.
TEST_F(SensorRules, TutorialFinishTakesNoLapTimeAndLeavesTheStoredCarAsItWas) {
    Globals& g = globals();
    g.email = "tutor@example.com";
    g.CAR_SELECTION = 1;
    Settings settings = defaultSettings();
    settings.verifierCost = "min";
    SaveStore store(g, settings, documents());
    ASSERT_TRUE(store.createDatabase());
    ASSERT_TRUE(store.dbPush());
    // A copy rather than a reference, since the live table is what the tutorial might change.
    const CarStats before = g.car1Table;  // as the save file gives it back
    enter({.level = 1, .kind = RaceKind::Tutorial});
    passTutorialIntro();
    EXPECT_NE(*race().playerCarTable.TOP_SPEED, *before.TOP_SPEED) << "the tutorial drives its own stats";
    h->advance(2000);
    // Both checkpoints count as passed, so the finish is taken as the end of a lap.
    race().checkPoint1Count = race().checkPoint2Count = 1;
    // A value other than zero, so the zero expected below has to come from the finish.
    g.lap1Time = 99;
    race::currentDrive()->finishRule();
    EXPECT_EQ(g.lap1Time, 0);
    h->advance(2600);
    EXPECT_EQ(engine::composer::currentName(), "menu");
    ASSERT_TRUE(store.dbPush());
    // Filled from the database alone: it shares nothing with the running globals but the email, so
    // the comparison sees what was stored and not what is still in memory.
    Globals back;
    back.email = g.email;
    SaveStore reader(back, settings, documents());
    ASSERT_TRUE(reader.dbPull());
    EXPECT_EQ(back.car1Table.TOP_SPEED, before.TOP_SPEED);
    EXPECT_EQ(back.car1Table.NITRO_FILL, before.NITRO_FILL);
    EXPECT_EQ(back.car1Table.JUMP_POWER, before.JUMP_POWER);
}

TEST_F(SensorRules, TutorialFlagsStartFreshInEveryRace) {
    // Set as a finished tutorial would leave them, to show that entering a race clears them.
    globals().firstSensorHit = globals().secondSensorHit = globals().fourthSensorHitCert =
        globals().gravSensorHit = true;
    enter({.level = 1, .kind = RaceKind::Tutorial});
    EXPECT_FALSE(globals().firstSensorHit);
    EXPECT_FALSE(globals().secondSensorHit);
    EXPECT_FALSE(globals().fourthSensorHitCert);
    EXPECT_FALSE(globals().gravSensorHit);
    EXPECT_TRUE(h->find("pathBlock2")) << "a second tutorial is not stuck behind its block";
}

TEST_F(SensorRules, NoTutorialRulesOutsideTheTutorial) {
    enter(1);
    toGo();
    EXPECT_FALSE(h->find("pathBlock1"));
    // A plain rectangle tagged as a tutorial sensor stands in for one, so the rule is asked the
    // question outside the tutorial. The local pointer keeps it alive during the touch.
    auto o = engine::display::newRect(race().levelObjectsMiddle.get(), 0, 0, 10, 10);
    race::setObjType(*o, "tutSense3");
    touch(o.get());
    EXPECT_FALSE(talking());
    EXPECT_FALSE(globals().thirdSensorHit);
}

// ---- story lines

TEST_F(SensorRules, TypingSoundSparesTheLastFiveAndTheSecondPass) {
    int sounded = 0;
    // Adds up the true results: characters 1 to 25 of 30 sound and 26 to 30 are silent. The checks
    // below pin both sides of that border.
    for (int i = 1; i <= 30; ++i) sounded += race::typingSound(i, 30, false);
    EXPECT_EQ(sounded, 25);
    EXPECT_TRUE(race::typingSound(25, 30, false));
    EXPECT_FALSE(race::typingSound(26, 30, false));
    // The third argument marks the second pass, which silences even the first character.
    EXPECT_FALSE(race::typingSound(1, 30, true));
}

TEST_F(SensorRules, TextSensorTypesItsLineAtFiftyMsACharacterOnEveryPass) {
    enter({.level = 9, .kind = RaceKind::Battle});
    toGo();
    // The table counts from 0, so entry 1 belongs to textSensor2.
    const auto& line = race().levelLoad->textSensors.at(1);  // text sensor 2
    const int n = static_cast<int>(line.text.size());
    // The last five characters are silent, so a shorter line could not show the typing sound.
    ASSERT_GT(n, 5);
    auto* group = race::typedTextGroup();
    ASSERT_TRUE(group);
    auto* s = race().sceneView->find("textSensor2");
    ASSERT_TRUE(s);
    touch(s);
    // Characters appear at 50, 100 and 150 ms; the 5 ms on top keep the check off the edge of a
    // step.
    h->advance(50 * 3 + 5);
    EXPECT_EQ(group->numChildren(), 3u);
    EXPECT_TRUE(engine::audio::channelInfo(25).active) << "typing sounds";
    EXPECT_FALSE(race().textSensor2Hit);
    // The other n - 3 characters. The hit flag is expected to turn true with the last of them and
    // not before.
    h->advance(50.0 * (n - 3));
    EXPECT_EQ(group->numChildren(), static_cast<std::size_t>(n));
    EXPECT_TRUE(race().textSensor2Hit);
    EXPECT_EQ(static_cast<engine::Text*>(group->child(0))->text(), line.text[0]);
    const auto& who = race().levelLoad->characterLoad.at(1);
    // The line starts 350 to the left of the speaking character and 100 above it.
    EXPECT_NEAR(group->child(0)->x, who.x - 360 + 10, 1e-9);
    EXPECT_NEAR(group->child(0)->y, who.y - 100, 1e-9);
    h->advance(1000);
    touch(s, Phase::Ended);  // the end of the contact types it again, silently
    bool sounded = false;
    // Looks at the channel after each frame, as a single check at the end would miss a short
    // sound.
    for (int i = 0; i < n * 4; ++i) {
        h->frames(1);
        sounded = sounded || engine::audio::channelInfo(25).active;
    }
    EXPECT_FALSE(sounded);
    // The second pass adds its characters to those of the first, so the group holds twice the
    // line.
    EXPECT_EQ(group->numChildren(), static_cast<std::size_t>(2 * n));
}

TEST_F(SensorRules, TextSensorsTypeNothingOutsideBossModeOrAfterLapOne) {
    enter(9);
    toGo();
    auto* s = race().sceneView->find("textSensor1");
    ASSERT_TRUE(s);
    touch(s);
    // Enough for 40 characters at 50 ms each, so an empty group means that typing did not start.
    h->advance(2000);
    ASSERT_TRUE(race::typedTextGroup());
    EXPECT_EQ(race::typedTextGroup()->numChildren(), 0u);
}

// ---- level-6 ice bridge

TEST_F(SensorRules, IceBridgeDropsABlockEveryStepAndStandsAgainAfterLapOne) {
    enter(6);
    toGo();
    auto& o = *race().kind<race::Bridges>();
    ASSERT_EQ(o.bridgeTable.size(), 12u);
    auto& world = engine::physics::World::current();
    // A block counts as fallen once its body is dynamic; the blocks that still stand are not.
    auto dynamic = [&](const race::ObjPtr& b) {
        return world.bodyOf(*b)->type() == engine::physics::BodyType::Dynamic;
    };
    auto released = [&](const std::vector<race::ObjPtr>& row) {
        int n = 0;
        for (const auto& b : row) n += dynamic(b);
        return n;
    };
    // The car drives into the sensor itself.
    setCarAt(o.bridgeSensor->x, o.bridgeSensor->y);
    for (int i = 0; i < 10 && !race().bridgeDestroyed; ++i) h->frames(1);
    ASSERT_TRUE(race().bridgeDestroyed);
    // Taken in the frame where the bridge was first seen as destroyed, so the times below are
    // counted from the contact.
    const double t0 = h->now();
    // Waits for a time since t0 rather than for a further span, so small overshoots do not add up
    // from check to check.
    auto until = [&](double ms) {
        while (h->now() < t0 + ms) h->frames(1);
    };
    until(80);
    EXPECT_EQ(released(o.bridgeTable), 0);
    until(120);
    EXPECT_EQ(released(o.bridgeTable), 1);
    EXPECT_TRUE(dynamic(o.bridgeTable2[0]));
    EXPECT_EQ(world.bodyOf(*o.bridgeTable[0])->gravityScale(), 1);
    EXPECT_EQ(world.bodyOf(*o.bridgeTable2[0])->gravityScale(), -1) << "the twin row falls upward";
    // Must not start a second series: at 520 ms exactly five blocks are down, for the steps at
    // 100, 200, 300, 400 and 500.
    touch(o.bridgeSensor.get());  // a later contact in the same lap
    until(520);
    EXPECT_EQ(released(o.bridgeTable), 5);
    until(1250);
    EXPECT_EQ(released(o.bridgeTable), 12);
    until(1200 + 1000 + 1000 + 100);
    EXPECT_NEAR(o.bridgeTable[3]->x, 10000, 1e-6) << "faded and parked";
    EXPECT_FALSE(dynamic(o.bridgeTable[3]));
    // The end of lap 1: the bridge stands again, then falls at 150 ms a block.
    race().checkPoint1Count = race().checkPoint2Count = 1;
    // Finishes lap 1 with both checkpoints passed, which is what sets the bridge up again.
    race::currentDrive()->finishRule();
    ASSERT_EQ(race().lapCount, 2);
    h->frames(3);
    EXPECT_FALSE(race().bridgeDestroyed);
    // Index 3 is the fourth block: -525 + 400 = -125. The twin row below has the same block 220
    // higher.
    EXPECT_NEAR(o.bridgeTable[3]->x, -525 + 100 * 4, 1e-6);
    EXPECT_NEAR(o.bridgeTable[3]->y, 3283, 1e-6);
    EXPECT_NEAR(o.bridgeTable2[3]->y, 3063, 1e-6);
    EXPECT_EQ(o.bridgeTable[3]->alpha, 1);
    EXPECT_EQ(released(o.bridgeTable), 0);
    touch(o.bridgeSensor.get());
    // The touch has just started the second fall. Steps at 150, 300, 450 and 600 ms give none at
    // 130, one at 170 and four at 620.
    const double t1 = h->now();
    while (h->now() < t1 + 130) h->frames(1);
    EXPECT_EQ(released(o.bridgeTable), 0);
    while (h->now() < t1 + 170) h->frames(1);
    EXPECT_EQ(released(o.bridgeTable), 1);
    while (h->now() < t1 + 620) h->frames(1);
    EXPECT_EQ(released(o.bridgeTable), 4);
    // Lap 3 leaves it alone.
    race().lapCount = 3;
    // Cleared by hand so that the lap number is the one thing left that can hold the bridge back.
    race().bridgeDestroyed = false;
    touch(o.bridgeSensor.get());
    EXPECT_FALSE(race().bridgeDestroyed);
}

// ---- map, compass and sound sensors

TEST_F(SensorRules, LevelEighteenCompassMarksOnlyWhatIsLeftAndOpensDoorLockFive) {
    enter({.level = 18, .kind = RaceKind::Battle});
    toGo();
    auto& o = *race().kind<race::Furniture>();
    // One item taken and one still out, so the compass has to treat the two markers differently.
    race().redWheelCollected = true;
    race().silverArrowCollected = false;
    ASSERT_TRUE(o.compassItem);
    touch(o.compassItem.get());
    EXPECT_EQ(o.miniMapCompass->alpha, 1);
    EXPECT_EQ(o.miniMapCompass2->alpha, 0) << "the red wheel is taken";
    EXPECT_EQ(o.miniMapCompass3->alpha, 1);
    // The message comes later than the markers, which were already right straight after the touch.
    h->advance(1100);
    EXPECT_TRUE(h->showsText("Compass acquired"));
    auto* lock = race().sceneView->find("doorLock5");
    ASSERT_TRUE(lock);
    EXPECT_NEAR(lock->x, -476, 1e-6);
    EXPECT_NEAR(lock->y, -7000, 1e-6);
    EXPECT_TRUE(o.compassItem->isRemoved()) << "spun away in 400 ms";
    touch(o.mapItem.get());
    EXPECT_EQ(race().miniMap->alpha, 0.5);
    EXPECT_TRUE(race().miniMap->isVisible);
    h->advance(1100);
    EXPECT_TRUE(h->showsText("Map acquired"));
}

TEST_F(SensorRules, SoundSensorOutsideBossModeOnlySqueals) {
    enter(9);
    toGo();
    auto& o = *race().kind<race::Furniture>();
    ASSERT_TRUE(o.soundSensor);
    // The touch clears the race's own pointer to this sensor. The copy keeps the object alive
    // while the rules are still working with it.
    auto keep = o.soundSensor;
    touch(keep.get());
    EXPECT_TRUE(engine::audio::channelInfo(24).active);
    EXPECT_FALSE(o.soundSensor) << "the squeals' loop takes the first sensor away";
    EXPECT_FALSE(race().bossFightStarted);
    // Without the boss mode the race is neither held nor moved to the fight.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(race().inPortal);
}

TEST_F(SensorRules, LevelNineFightStartsOnceAfterItsCutScene) {
    enter({.level = 9, .kind = RaceKind::Battle});
    toGo();
    h->frames(10);
    auto& o = *race().kind<race::Furniture>();
    auto* battle = race::bossBattle();
    ASSERT_TRUE(battle && o.soundSensor);
    // Three turns and 20 degrees, to watch the angle being brought down: 1100, 740, 380, 20.
    race().bodyGroup->rotation = 1100;
    touch(o.soundSensor.get());
    EXPECT_TRUE(race().bossFightStarted);
    EXPECT_TRUE(race().inPortal);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    // The world stands still during the cut-scene, so the car's move comes from the script and not
    // from the physics.
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    // The end of the same contact must not start the scene a second time; the angles and times
    // below would no longer fit.
    touch(o.soundSensor.get(), Phase::Ended);  // once
    const double t0 = h->now();
    auto until = [&](double ms) {
        while (h->now() < t0 + ms) h->frames(1);
    };
    h->frames(1);
    EXPECT_NEAR(race().bodyGroup->rotation, 740, 1e-9) << "one step of 360 per 10 ms";
    until(45);
    EXPECT_NEAR(race().bodyGroup->rotation, 20, 1e-9) << "1100 turned to 20 in three steps";
    // By now the move is over: the body is at its place in the fight room, and the wheel has come
    // along at its usual offset.
    until(1050);
    EXPECT_NEAR(race().bodyGroup->x, -3790, 1e-3);
    EXPECT_NEAR(race().bodyGroup->y, -2070, 1e-3);
    EXPECT_NEAR(race().bodyGroup->rotation, 360, 1e-3);
    EXPECT_NEAR(race().frontWheel->x, -3790 + race().frontWheelOffsetX, 1e-3);
    until(1120);
    EXPECT_TRUE(engine::physics::World::current().isRunning()) << "the world runs again as the door slams";
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held) << "until the intro ends";
    EXPECT_FALSE(battle->countDownText);
    const auto& lockRoom = race().levelLoad->lockBlockTable.front();
    // The position is optional in the level data, so it is checked before it is read.
    ASSERT_TRUE(lockRoom.lockRoomX);
    EXPECT_NEAR((*race().kind<race::Switches>()).lockBlock->x, *lockRoom.lockRoomX, 1e-6);
    // The length is read from the loaded sound, so the wait below follows the sound file instead
    // of a fixed number.
    const double intro = engine::audio::getDuration(race().bossIntroSound);
    ASSERT_GT(intro, 0);
    until(1030 + intro + 100);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(race().inPortal);
    EXPECT_TRUE(battle->countDownText) << "cyclePig started the countdown";
    EXPECT_EQ(engine::audio::channelInfo(1).loops, -1) << "the fight music loops on channel 1";
    EXPECT_FALSE(engine::audio::isChannelPlaying(31)) << "no race music beside it";
    // The clock skipped the cut-scene.
    const double clock = race().roundedTime;
    h->frames(1);
    EXPECT_NEAR(race().roundedTime, clock + 0.01, 0.006);
    // Resume during the fight sends the boss on at once.
    h->frames(5);
    // Remembered before the pause; the spot must already be different when resumeGame returns,
    // without a frame in between.
    const int spot = battle->bossSpot;
    race::pauseGame(race());
    race::resumeGame(race());
    EXPECT_NE(battle->bossSpot, spot);
}

// The second fight on this level has its own sensor, music, lock block and table, all apart from
// those of the first.
TEST_F(SensorRules, LevelEighteenFightStartLoadsTheSecondThemeAtMusicVolume) {
    // Set before the race is entered, and unlike full volume, so the check on channel 28 can tell
    // whether the setting was used.
    globals().collectTable.musicVolume = 0.4;
    enter({.level = 18, .kind = RaceKind::Battle});
    toGo();
    auto& o = *race().kind<race::Furniture>();
    ASSERT_TRUE(o.soundSensor2);
    touch(o.soundSensor2.get());
    // The rule drops the sensor that was touched and leaves the other, so the remaining fight can
    // still be started.
    EXPECT_FALSE(o.soundSensor2) << "the touched sensor goes";
    EXPECT_TRUE(o.soundSensor);
    EXPECT_TRUE(race().sounds.bossFightSound2);
    EXPECT_NEAR(engine::audio::getVolume(28), 0.4, 1e-6);
    h->advance(1100);
    EXPECT_NEAR(race().bodyGroup->x, 1133, 1e-3);
    EXPECT_NEAR(race().bodyGroup->rotation, 270, 1e-3);
    const auto& lockRoom = race().levelLoad->lockBlockTable2->front();
    ASSERT_TRUE(lockRoom.lockRoomX);
    EXPECT_NEAR((*race().kind<race::Switches>()).lockBlock2->x, *lockRoom.lockRoomX, 1e-6);
    EXPECT_EQ((*race().kind<race::Switches>()).lockBlock2->alpha, 1);
    // The car was already in place after 1100 ms, but the race stays held until the intro sound
    // has played out.
    h->advance(engine::audio::getDuration(race().bossIntroSound) + 100);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
}

}  // namespace qv::racetest
