// The race's opening: the preview, the title cards and the tutorial's intro dialogs.
#include "race/cards.hpp"

#include "engine/audio/audio.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

// The tests step the harness clock to points on the opening's timeline and check the state there,
// often just before and just after a change, to pin down its moment.
class Cards : public RaceTest {
  protected:
    Cards() { placeholder::registerPlaceholderScenes(); }
    // Enters a race whose set-up `tweak` may change after the launcher wrote it.
    void enterWith(const launch::RaceSetup& s, const std::function<void(Globals&)>& tweak) {
        // The tweak has to come after this call, which writes the globals, and before the scene
        // change, so that the race is built from the changed values.
        launch::applyRaceSetup(s, globals());
        tweak(globals());
        engine::composer::gotoScene("game");
        h->frames(1);
    }
    // Time since the show's "did" phase (the race is entered without a scene effect: the first frame).
    void until(double ms) {
        while (h->now() < t0_ + ms) h->frames(1);
    }
    // To be called straight after entering: one frame has already run by then, so the zero point
    // lies one sixtieth of a second back.
    void markShow() { t0_ = h->now() - 1000.0 / 60; }
    // The harness time that until() counts from. A test that enters a second race has to mark it
    // again, or its times would still count from the first.
    double t0_ = 0;
};

}  // namespace

TEST_F(Cards, LevelNinePreviewZoomsOutThenPansToItsEnd) {
    enter(launch::RaceSetup{.level = 9, .kind = RaceKind::Battle});
    markShow();
    // D is the width beyond 640 and kW the width's ratio to 640. A 960 wide screen gives D = 320
    // and kW = 1.5, so the preview starts at scale 0.735, x = 2964 and y = 1618.8.
    const double W = race().W, D = W - 640, kW = W / 640;
    until(200);
    EXPECT_NEAR(race().sceneView->xScale, 0.49 * kW, 1e-9);
    EXPECT_NEAR(race().sceneView->yScale, 0.49 * kW, 1e-9);
    EXPECT_NEAR(race().sceneView->x, 2.95 * D + 2020, 1e-6);
    EXPECT_NEAR(race().sceneView->y, 1.34 * D + 1190, 1e-6);
    until(1400);
    EXPECT_NEAR(race().sceneView->x, 2.95 * D + 2020, 1e-6) << "the pan starts 1500 ms in";
    until(5600);
    // The end position has no D term, so it is the same for every screen width, unlike the start.
    EXPECT_NEAR(race().sceneView->x, 160, 1e-6);
    EXPECT_NEAR(race().sceneView->y, 225, 1e-6);
    EXPECT_NEAR(race().sceneView->xScale, 0.49 * kW, 1e-9) << "the scale stays";
}

TEST_F(Cards, PreviewTable) {
    // Spot checks of the table on a 960 x 640 screen (D = 320, kW = 1.5, kH = 16/9).
    const auto one = race::previewPose(1, 960, 640), two = race::previewPose(2, 960, 640),
               eighteen = race::previewPose(18, 960, 640);
    EXPECT_NEAR(one.scale, 0.15 * 640 / 360, 1e-12);
    // 288 - 523 = -235 at the start and -25.6 - 15 = -40.6 at the end, so level 1 pans 194.4 px
    // sideways.
    EXPECT_NEAR(one.startX, 0.9 * 320 - 523, 1e-9);
    EXPECT_NEAR(one.endX, -0.08 * 320 - 15, 1e-9);
    EXPECT_NEAR(one.startY, one.endY, 1e-9) << "levels scaled by kH pan sideways";
    EXPECT_NEAR(two.startY, 345 * 1.5, 1e-9);
    EXPECT_NEAR(two.startX, two.endX, 1e-9) << "the others up or down";
    EXPECT_NEAR(eighteen.endY, -0.2 * 320 + 230, 1e-9);
}

TEST_F(Cards, RaceKindTexts) {
    struct Case {
        const char* name;
        void (*set)(Globals&);
        const char* text;
    };
    // The ghost row also sets holoRace, which pins that the ghost text wins over the holo ones.
    // With no flag set the text is a single space, not an empty string.
    const Case cases[] = {
        {"plain", [](Globals&) {}, " "},
        {"practice run", [](Globals& g) { g.soloLevel = true; }, "Practice Run"},
        {"ghost race",
         [](Globals& g) {
             g.ghostLevel = true;
             g.holoRace = true;
         },
         "Ghost Race"},
        {"mirror challenge", [](Globals& g) { g.challengeRace = g.mirrorLevel = true; },
         "Mirror Challenge Race"},
        {"invert challenge", [](Globals& g) { g.challengeRace = g.invertLevel = true; },
         "Invert Challenge Race"},
        {"rotation challenge", [](Globals& g) { g.challengeRace = g.rotationLevel = true; },
         "Rotation Challenge Race"},
        {"challenge", [](Globals& g) { g.challengeRace = true; }, "Challenge Race"},
        {"record challenge", [](Globals& g) { g.challengeData.recordChallenge = true; },
         "Friend Record Challenge Race"},
        {"red holo", [](Globals& g) { g.holoRace = g.redHolo = true; }, "Red Holo Race"},
        {"blue holo", [](Globals& g) { g.holoRace = g.blueHolo = true; }, "Blue Holo Race"},
        {"white holo", [](Globals& g) { g.holoRace = g.whiteHolo = true; }, "White Holo Race"},
    };
    for (const Case& c : cases) {
        // New globals for each case keep one row's flags from reaching the next.
        Globals g;
        c.set(g);
        EXPECT_EQ(race::raceKindText(g), c.text) << c.name;
    }
}

TEST_F(Cards, BossCardLines) {
    Globals g;
    g.bossLevel = true;
    g.ghostBossLevel = 2;
    // The same globals serve the calls up to level 18, so the differences between those cards come
    // from the level number alone.
    auto gp = race::bossCard(g, 6);
    EXPECT_EQ(gp.circuit, "Blue Flame");
    EXPECT_EQ(gp.cup, "Mediocre Cup");
    EXPECT_EQ(gp.main, "Grand Prix");
    EXPECT_EQ(gp.track, "Track 2");
    EXPECT_EQ(gp.pex, "emitters/fire2.pex");
    EXPECT_EQ(race::bossCard(g, 13).track, "Track 4");
    EXPECT_EQ(race::bossCard(g, 14).cup, "Pwn Cup");
    EXPECT_EQ(race::bossCard(g, 18).main, "Boss Battle");
    EXPECT_TRUE(race::bossCard(g, 18).cup.empty());
    // The boss flags from above are still set, so this also shows that a developer race takes
    // precedence over them.
    g.developerRace = true;
    auto dev = race::bossCard(g, 3);
    EXPECT_EQ(dev.circuit, "Developer Ghost");
    EXPECT_EQ(dev.main, "Race");
    EXPECT_EQ(dev.pex, "emitters/jellyfish2.pex");
}

TEST_F(Cards, MirrorHoloRaceShowsMirrorRaceMirrored) {
    enter({.level = 2, .style = RaceStyleKind::Mirror, .kind = RaceKind::Holo, .circuit = 1});
    markShow();
    // Absent at 5900 and present at 6100 places the card's arrival at about 6000 ms.
    until(5900);
    EXPECT_FALSE(h->isShown(race::kTitleCard));
    until(6100);
    ASSERT_TRUE(h->showsText("Mirror Race"));
    auto* card = h->find(race::kTitleCard);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->xScale, -1) << "drawn mirrored";
    until(9850);
    EXPECT_EQ(race().sceneView->xScale, -1);
    // A scale of -1 mirrors the view about its own origin, so it has to be moved right by the full
    // width to stay on screen: a point at x = 100 then lands at W - 100.
    EXPECT_EQ(race().sceneView->x, race().W);
    EXPECT_EQ(race().flipGroup->xScale, -1);
    EXPECT_FALSE(h->isShown(race::kTitleCard)) << "gone 3500 ms after it showed";
}

TEST_F(Cards, APlainRaceShowsAnEmptyCardAndComesHome) {
    // With soloLevel on, raceKindText gives "Practice Run"; turning it off leads to the blank
    // text.
    enterWith({.level = 3}, [](Globals& g) { g.soloLevel = false; });
    markShow();
    until(6100);
    auto* card = h->find(race::kTitleCard);
    ASSERT_TRUE(card);
    EXPECT_TRUE(h->showsText(" "));
    EXPECT_FALSE(h->showsText("Practice Run"));
    until(9850);
    EXPECT_NEAR(race().sceneView->xScale, 1, 1e-9);
    EXPECT_NEAR(race().sceneView->x, 0, 1e-9);
    EXPECT_NEAR(race().backgroundGroup->alpha, 1, 1e-9);
}

TEST_F(Cards, BlueGrandPrixLegOnLevelSix) {
    // The boss's run is written before the race is entered, so that it is already there when the
    // scene loads.
    writeRun(6, "bossBlue", 1, runText(0, -100, 60, 5));
    enter({.level = 6, .kind = RaceKind::Boss, .circuit = 2});
    markShow();
    ASSERT_TRUE(race().emitter3());
    EXPECT_EQ(race().emitter3()->alpha, 0) << "the boss ghost's flame is out until its card";
    until(6100);
    for (const char* line : {"Blue Flame", "Mediocre Cup", "Grand Prix", "Track 2"})
        EXPECT_TRUE(h->showsText(line)) << line;
    EXPECT_TRUE(h->isShown("bossCardEmitter"));
    EXPECT_NE(race().bossSoundChannel, 0);
    EXPECT_GT(race().bossSoundChannel, 20);
    // A boss card stays 4500 ms where a plain one stays 3500. Its end at 10,500 ms is checked 50
    // ms to either side: the flame sound starts, the card goes and the ghost's flame lights up at
    // half alpha.
    until(6000 + 4500 - 50);
    EXPECT_EQ(race().flameOnChannel, 0);
    until(6000 + 4500 + 50);
    EXPECT_EQ(race().flameOnChannel, 24);
    EXPECT_FALSE(h->isShown(race::kTitleCard));
    EXPECT_EQ(race().emitter3()->alpha, 0.5);
    // The view is home by 10,850 ms, 1000 ms later than the same check in a plain race, in step
    // with the longer card.
    until(6000 + 4800 + 50);
    EXPECT_NEAR(race().sceneView->xScale, 1, 1e-9);
}

TEST_F(Cards, InvertRaceFlipGroupByControlScheme) {
    for (int scheme : {1, 5}) {
        enter({.level = 3, .style = RaceStyleKind::Invert, .controls = scheme});
        markShow();
        until(6050);
        EXPECT_TRUE(h->showsText("Invert Race"));
        until(6300);
        // The flip group's offset depends on the control scheme: with H = 640 it is about 1020.4
        // for scheme 1 and 340.5 for scheme 5.
        EXPECT_NEAR(race().flipGroup->y, (scheme == 1 ? 1.5944444 : 0.532) * race().H, 1e-6) << scheme;
        EXPECT_EQ(race().flipGroup->yScale, -1);
        auto* ground = race().groundGroup->child(0);
        ASSERT_TRUE(ground);
        EXPECT_FALSE(ground->fill.source) << "the scenery inverts 500 ms after the card";
        until(6600);
        EXPECT_TRUE(ground->fill.source);
        until(9850);
        // Flipping about the top edge would put the picture above the screen; the shift by H
        // brings it back, so y = 100 shows at H - 100.
        EXPECT_EQ(race().sceneView->y, race().H);
        EXPECT_EQ(race().sceneView->yScale, -1);
        engine::composer::gotoScene("menu");
        h->advance(600);
    }
}

TEST_F(Cards, TheCountdownKeepsItsTimeline) {
    enter({.level = 3});
    markShow();
    until(9750);
    // A negative start time means that the countdown has not begun.
    EXPECT_LT(race::currentDrive()->countdownStartedAt, 0);
    until(9850);
    // The start is stored in harness time, hence the subtraction of t0_. The tolerance of 20 ms is
    // a little more than one frame of 16.7 ms.
    EXPECT_NEAR(race::currentDrive()->countdownStartedAt - t0_, 9800, 20);
    // GO follows the countdown's start by 3400 ms: 9800 + 3400 = 13,200.
    until(13150);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    until(13250);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running) << "GO at 13,200 ms";
}

TEST_F(Cards, LevelEighteenBattleMusicAndFinishSign) {
    enter({.level = 18, .kind = RaceKind::Battle});
    markShow();
    until(100);
    EXPECT_TRUE(engine::audio::isChannelPlaying(1));
    until(1100);
    EXPECT_EQ(race().finishLineSign->alpha, 0);
    EXPECT_EQ(race().finishLapText->alpha, 0);
    until(6100);
    EXPECT_TRUE(h->showsText("Boss Battle"));
    // The first piece plays once; its end starts the second piece's loop on channel 31.
    const double first = engine::audio::getDuration(race().sounds.bgSound);
    ASSERT_GT(first, 0);
    EXPECT_FALSE(engine::audio::isChannelPlaying(31));
    h->advance(first);
    EXPECT_TRUE(engine::audio::isChannelPlaying(31));
}

TEST_F(Cards, RotationRaceCardTurns) {
    enter({.level = 5, .style = RaceStyleKind::Rotation});
    markShow();
    until(6050);
    ASSERT_TRUE(h->showsText("Rotation Race"));
    until(7550);
    auto* card = h->find(race::kTitleCard);
    ASSERT_TRUE(card);
    // About 1550 ms after its arrival the card is near half a turn; the 10 degrees leave room for
    // the exact frame on which until() stops.
    EXPECT_NEAR(card->rotation, 180, 10);
}

// ---- the tutorial's opening

TEST_F(Cards, TutorialWelcomesAfterTheHudAndIgnoresEarlyTaps) {
    const std::string welcome = "Welcome to the Quorvex Racing tutorial!\n\n\nTap to get started.";
    const std::string second =
        "Press and hold the Arrow on the right side of the screen to move your car over to the right.";
    enter({.level = 1, .kind = RaceKind::Tutorial});
    markShow();
    until(750);
    EXPECT_FALSE(h->showsText(welcome));
    EXPECT_NEAR(race().sceneView->xScale, 1, 1e-9) << "no preview";
    until(850);
    ASSERT_TRUE(h->showsText(welcome));
    ASSERT_TRUE(h->isShown("bgBlurTutorialTalk"));
    EXPECT_TRUE(race::currentDrive()->clockOn) << "the race started under its dialog";
    // The clock and the activity are separate states: the clock already runs while the race is
    // held and the physics world stands still.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    // The dialog opened at about 800 ms, so its deaf time ends near 1300: the tap at 1250 falls
    // inside it and the one at 1400 after it.
    until(1250);
    h->tap("bgBlurTutorialTalk");
    h->frames(1);
    EXPECT_TRUE(h->showsText(welcome)) << "taps in its first 500 ms do nothing";
    until(1400);
    h->tap("bgBlurTutorialTalk");
    h->frames(1);
    EXPECT_FALSE(h->showsText(welcome));
    ASSERT_TRUE(h->showsText(second));
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    h->tap("bgBlurTutorialTalk");  // the second listens at once
    h->frames(1);
    EXPECT_FALSE(h->isShown("bgBlurTutorialTalk"));
    // Closing the last dialog has to release both the activity and the physics world, which were
    // held together.
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_TRUE(engine::physics::World::current().isRunning());
    // This lies past the usual times of the card (6000), the countdown (9800) and GO (13,200), so
    // a late one would be noticed.
    until(14000);
    EXPECT_FALSE(h->isShown(race::kTitleCard));
    EXPECT_LT(race::currentDrive()->countdownStartedAt, 0) << "no countdown";
    EXPECT_FALSE(race::currentDrive()->stopLightGroup);
}

}  // namespace qv::racetest
