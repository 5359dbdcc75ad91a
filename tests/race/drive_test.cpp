// Driving a race headless: the start light and its verdicts, the clock and the ghost rows, the replay's
// timing, the controls, the pedal ramp and surges, laps and the race end.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>

#include "app/save/ghost_sample.hpp"
#include "app/shell/shell_state.hpp"
#include "engine/audio/audio.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "engine/time/transition.hpp"
#include "race/driving.hpp"
#include "race/objects/boulders.hpp"
#include "race/objects/checkpoints.hpp"
#include "tests/race/race_fixture.hpp"
#include "tests/support/placeholder/placeholder_scenes.hpp"

namespace qv::racetest {

namespace {

using engine::TouchPhase;

// Adds to the race fixture the moments these tests steer by, GO and a time in the countdown, both
// reached by stepping single frames, and hand-made collision events that are passed straight to
// the drive, so a test can put contacts in the order it wants without driving the car there.
class DriveTest : public RaceTest {
  protected:
    DriveTest() { placeholder::registerPlaceholderScenes(); }
    // Looks the drive up at every call, because a reference kept across a scene change can dangle:
    // once the results are up there is no current drive. Throwing turns a missing drive into a
    // test failure instead of a null dereference.
    race::Drive& drive() {
        auto* d = race::currentDrive();
        if (!d) throw std::runtime_error("no drive");
        return *d;
    }
    // Frames until the light says GO (the frame of GO included).
    void toGo() {
        // The cap of 2,000 frames, about 33 s at 60 frames a second, keeps a countdown that never
        // reaches GO from hanging the run. The ASSERT after the loop leaves this helper alone, not
        // the calling test, which goes on with its next line.
        for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
        ASSERT_EQ(race().gameIsActive, RaceActivity::Running);
    }
    // Frames until `ms` after the countdown began.
    void toCountdown(double ms) {
        // countdownStartedAt is negative until the countdown begins. The time is measured from
        // that start and not from the call, so toCountdown(2500) followed by toCountdown(3800)
        // waits about 1,300 ms the second time. A moment already past returns at once.
        for (int i = 0; i < 2000 && drive().countdownStartedAt < 0; ++i) h->frames(1);
        ASSERT_GE(drive().countdownStartedAt, 0);
        while (h->now() < drive().countdownStartedAt + ms) h->frames(1);
    }
    // Builds a contact between the car's body group and a new 10 by 10 object of the given type.
    // Physics takes no part: the caller hands the event to carBodyCollision itself.
    engine::physics::CollisionEvent hit(const std::string& type, bool began = true) {
        auto o = engine::display::newRect(race().loopObjects.get(), 0, 0, 10, 10);
        race::setObjType(*o, type);
        // The event holds plain pointers, so the object is kept here to outlive the event after
        // `o` goes out of scope.
        keep_.push_back(o);
        engine::physics::CollisionEvent e;
        e.phase = began ? engine::physics::CollisionPhase::Began : engine::physics::CollisionPhase::Ended;
        e.self = race().bodyGroup.get();
        e.other = o.get();
        e.selfElement = 1;
        return e;
    }
    std::vector<std::shared_ptr<engine::Rect>> keep_;
};

}  // namespace

// Both roundings send a half upwards, towards plus infinity, and not away from zero: -2.125 is
// -212.5 hundredths and becomes -212, while 2.125 becomes 213. The inputs 2.125 and 2.25 are exact
// in binary, so these are true halves and not values lying a little to one side.
TEST_F(DriveTest, GhostRoundingsAndRowFormat) {
    struct Case {
        double v, two, one;
    };
    for (const Case& c : {Case{2.125, 2.13, 2.1}, Case{-2.125, -2.12, -2.1}, Case{2.25, 2.25, 2.3},
                          Case{-2.25, -2.25, -2.2}}) {
        EXPECT_DOUBLE_EQ(roundTwo(c.v), c.two) << c.v;
        EXPECT_DOUBLE_EQ(roundOne(c.v), c.one) << c.v;
    }
    GhostRecording rec;
    GhostState s;
    s.x = 2.125, s.y = -2.125, s.r = 400.004, s.b = -7.005, s.f = 1, s.a = 1, s.j = 2, s.g = 1, s.m = 0;
    EXPECT_TRUE(rec.sample(s));
    s.t = 0.1;
    EXPECT_FALSE(rec.sample(s));  // not more than 0.1 after the last row
    s.t = 0.11;
    EXPECT_TRUE(rec.sample(s));
    // This row comes just 0.01 after the last one, which sample would refuse. close also rounds x
    // and y to one decimal where sample keeps two: 2.25 is stored as 2.3 and -2.25 as -2.2.
    s.t = 0.12, s.x = 2.25, s.y = -2.25;
    rec.close(s);  // whatever the spacing
    ASSERT_EQ(rec.rows.size(), 3u);
    ASSERT_EQ(rec.rows2.size(), 3u);
    EXPECT_DOUBLE_EQ(rec.rows[0].x, 2.13);
    EXPECT_DOUBLE_EQ(rec.rows[0].y, -2.12);
    // The turn is rounded to two decimals but not folded into one circle: 400.004 is stored as
    // 400, not 40.
    EXPECT_DOUBLE_EQ(rec.rows2[0].r, 400);
    EXPECT_DOUBLE_EQ(rec.rows[2].x, 2.3);
    EXPECT_DOUBLE_EQ(rec.rows[2].y, -2.2);
    // The rows pass the replay's checks on a round trip through JSON text.
    const Json a = ghostTableJson(rec.rows), b = ghostTable2Json(rec.rows2);
    // A row is split over two lists that belong together by index: t, x, y, j and g in the first,
    // r, b, f, a and m in the second. The check joins them again, so three rows in both give three
    // samples.
    EXPECT_EQ(a[0].size(), 5u);
    EXPECT_TRUE(a[0].contains("t") && a[0].contains("g") && b[0].contains("r") && b[0].contains("m"));
    auto checked = checkGhostLists(Json(a.dump()), Json(b.dump()));
    ASSERT_TRUE(checked) << checked.error;
    EXPECT_EQ(checked.run->samples.size(), 3u);
}

TEST_F(DriveTest, ReplayTiming) {
    GhostRun run;
    run.samples.resize(500);
    run.samples.back().t = 55.0;
    // 55.0 s over 500 samples is 0.11 s a row, and the lead is 0.3125 of that: 0.034375 s.
    EXPECT_DOUBLE_EQ(race::replayLead(run), 0.034375);
    // The result is in milliseconds: the gap between the first two times, plus the first time less
    // the third, less the lead. Here that is 110 + 100 - 34.375 = 175.625. With 10.05 as the third
    // time the middle part is -50, which shortens the step to 25.625.
    EXPECT_NEAR(race::replayDuration(10.00, 9.89, 9.90, 0.034375), 175.625, 1e-9);
    EXPECT_NEAR(race::replayDuration(10.00, 9.89, 10.05, 0.034375), 25.625, 1e-9);
    int turns = 0;
    // The turn goes the short way round, even if the target leaves 0 to 360: from 10 to 350 it is
    // 20 degrees back to -10, and from 350 to 10 it is 20 degrees on to 370. Aiming at the plain
    // angle would spin the car through 340 degrees.
    EXPECT_DOUBLE_EQ(race::replayTarget(10, 350, turns), -10);
    turns = 0;
    EXPECT_DOUBLE_EQ(race::replayTarget(350, 10, turns), 370);
    struct Fold {
        double in, out;
    };
    // Values from 0 to 360 stay as they are, both ends included, so 360 stays 360 while 720 folds
    // to 0. Negative angles come up into the range: -30 gives 330 and -361 gives 359.
    for (const Fold& f :
         {Fold{725, 5}, Fold{-30, 330}, Fold{-360, 0}, Fold{720, 0}, Fold{360, 360}, Fold{-361, 359}})
        EXPECT_DOUBLE_EQ(race::foldCarRotation(f.in), f.out) << f.in;
}

// The vector's parts add up to 90 * k in size, so its tip runs along a diamond and not a circle.
// With k at 0.5, 45 degrees gives (22.5, -22.5): right and up, as y grows downwards. The other
// three angles are the same direction one or two turns away and must not lengthen it.
TEST_F(DriveTest, DiamondKeepsItsLengthPastAFullTurn) {
    const double k = 0.5;
    for (double a : {45.0, 405.0, -315.0, 765.0}) {
        const auto d = race::diamond(a, k);
        EXPECT_NEAR(std::abs(d.x) + std::abs(d.y), 90 * k, 1e-9) << a;
        EXPECT_NEAR(d.x, 45 * k, 1e-9) << a;
        EXPECT_NEAR(d.y, -45 * k, 1e-9) << a;
    }
    EXPECT_NEAR(race::diamond(180, k).y, 90 * k, 1e-9);
}

// The clock runs at 0.59 of real time, and its first counted frame stands at 0.00. Frame 3,600 is
// therefore 3,599 steps on, 59.983 s, which shows as 35.39; one more frame makes 60 s and 35.40.
TEST_F(DriveTest, ClockCountsFromTheFirstFrameAfterGo) {
    enter(3);
    toGo();
    h->frames(1);
    EXPECT_EQ(race().timeText->text(), "Time: 0.00");
    // The first counted frame also writes the first ghost row, at time 0, so a recording starts
    // together with the clock.
    ASSERT_EQ(drive().ghost.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(drive().ghost.rows[0].t, 0);
    h->frames(3599);  // 3,600 counted frames
    EXPECT_EQ(race().timeText->text(), "Time: 35.39");
    h->frames(1);  // 3,601: 60 s after the first
    EXPECT_EQ(race().timeText->text(), "Time: 35.40");
    const auto& rows = drive().ghost.rows;
    EXPECT_EQ(rows.size(), drive().ghost.rows2.size());
    for (std::size_t i = 1; i < rows.size(); ++i) {
        // A frame adds about 0.0098 to the clock, so a row falls due after ten or eleven frames,
        // and with times in hundredths the gap is 0.10 or 0.11. Rounding the difference first
        // removes the subtraction's error, which is what lets == work on doubles here.
        const double gap = std::round((rows[i].t - rows[i - 1].t) * 100) / 100;
        EXPECT_TRUE(gap == 0.10 || gap == 0.11) << i << " " << gap;
    }
}

TEST_F(DriveTest, PausedTimeIsNotCounted) {
    enter(3);
    toGo();
    h->frames(61);
    const double t = race().roundedTime;
    race().gameIsActive = RaceActivity::Held;
    h->advance(10000);
    drive().resumeRace();
    h->frames(1);
    EXPECT_NEAR(race().roundedTime, t + 0.01, 0.006);
}

TEST_F(DriveTest, TutorialClockStaysAtZero) {
    enter(launch::RaceSetup{.level = 1, .kind = launch::RaceKind::Tutorial});
    for (int i = 0; i < 400 && !drive().clockOn; ++i) h->frames(1);
    ASSERT_TRUE(drive().clockOn);
    // In a timed race these two seconds would show more than a second on the clock. Here clockOn
    // is set and yet the text stays at zero, no ghost row is written and the start gets no
    // verdict.
    h->frames(120);
    EXPECT_EQ(race().timeText->text(), "Time: 0.00");
    EXPECT_TRUE(drive().ghost.rows.empty());
    EXPECT_EQ(race().started, 0);
}

// One press of the start control, with both times counted from the start of the countdown. The
// last two fields have defaults, so a row names a zone or a level only where it differs from the
// gas button on level 3.
struct StartCase {
    const char* name;
    double pressAt, releaseAt;  // ms after startCountdown
    bool mirror;
    int started;
    const char* zone = "gasButton";
    int level = 3;
};

// The verdict lands in `started`: 1 for a perfect start, 6 for a control held from early on, 5 for
// one let go before yellow, 0 for none of these. The same times give 1 or 0 depending on the zone:
// in mirror style the brake is the start control, so the gas earns nothing.
TEST_F(DriveTest, StartLightVerdicts) {
    const StartCase cases[] = {
        {"perfect", 2500, 3800, false, 1},
        {"held from before three", 200, 3800, false, 6},
        {"only before yellow", 500, 1000, false, 5},
        {"last 500 ms", 3000, 3800, false, 0},
        {"mirror: gas is not the start control", 2500, 3800, true, 0},
        {"mirror: the brake starts", 2500, 3800, true, 1, "brakeButton"},
        {"zero gravity: the boost zone starts", 2500, 3800, false, 1, "gasButton", 4},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        enter(launch::RaceSetup{
            .level = c.level,
            .style = c.mirror ? launch::RaceStyleKind::Mirror : launch::RaceStyleKind::Normal});
        toCountdown(c.pressAt);
        h->touch(c.zone, TouchPhase::Began, 1);
        toCountdown(c.releaseAt);
        h->touch(c.zone, TouchPhase::Ended, 1);
        EXPECT_EQ(race().started, c.started);
        if (c.started == 1) {
            h->frames(1);
            EXPECT_FALSE(race().perfectStart);  // consumed by the first ramp step after GO
        }
        // Leaving for the menu ends this case's race, so that the next case enters a new one with
        // its own countdown and verdict.
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// Follows the flag through its short life: not yet set at GO, set by the press check one frame
// later, cleared by the next ramp step. `boosted` is a separate mark that is still 0 when the flag
// is spent and turns 1 about a second after.
TEST_F(DriveTest, PerfectStartPushesEachWheelOnce) {
    enter(3);
    toCountdown(2500);
    h->touch("gasButton", TouchPhase::Began, 1);
    toGo();
    EXPECT_FALSE(race().perfectStart);  // the press check runs from the frame after GO
    h->frames(1);
    EXPECT_EQ(race().started, 1);
    EXPECT_TRUE(race().perfectStart);
    h->advance(250);  // the next ramp step consumes it
    EXPECT_FALSE(race().perfectStart);
    EXPECT_EQ(race().boosted, 0);
    h->advance(1100);
    EXPECT_EQ(race().boosted, 1);
}

TEST_F(DriveTest, WipeOutStartSlowsOnlyTheRaceCopyAndAlwaysRestores) {
    // `stored` refers to the saved car table itself while `before` is a copied number, so a write
    // to the saved stats during the race would show in the last comparison.
    auto& stored = globals().carTable(globals().CAR_SELECTION);
    const double before = *stored.TOP_SPEED;
    enter(3);
    toCountdown(200);
    h->touch("gasButton", TouchPhase::Began, 1);
    toGo();
    h->advance(250);  // the first step after the press check consumes the flag
    EXPECT_EQ(race().started, 6);
    EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, before * 0.1);
    // A control rebuild inside the 2000 ms does not make the tenth the speed to come back to.
    drive().controllerSetup();
    drive().attachControls();
    // Passes the 2,000 ms after which the race's own copy gets its full speed back.
    h->advance(2100);
    EXPECT_DOUBLE_EQ(*race().playerCarTable.TOP_SPEED, before);
    EXPECT_DOUBLE_EQ(*stored.TOP_SPEED, before);
}

// The first ramp step is taken by the press itself, before another frame runs: 160.19 is 0.083 of
// the top speed of 1,930. From there the speed climbs in timed steps, and the one that reaches the
// top falls between 1,140 and 1,180 ms after the press.
TEST_F(DriveTest, TutorialRampSteps) {
    enter(launch::RaceSetup{.level = 1, .kind = launch::RaceKind::Tutorial});
    passTutorialIntro();
    ASSERT_EQ(*race().playerCarTable.TOP_SPEED, 1930);
    const double t0 = h->now();
    h->touch("gasButton", TouchPhase::Began, 1);
    EXPECT_NEAR(race().moveSpeed, 160.19, 1e-9);
    while (h->now() < t0 + 1140) h->frames(1);  // 1,150 ms: step 11
    EXPECT_LT(race().moveSpeed, 1930);
    while (h->now() < t0 + 1180) h->frames(1);
    EXPECT_DOUBLE_EQ(race().moveSpeed, 1930);
}

// The second press must follow within 300 ms: 200 ms spends one fill of three, 400 ms spends none.
// With no fills a quick pair leaves the count at 0 and does not take it below.
TEST_F(DriveTest, SurgeNeedsAQuickPairAndAFill) {
    struct Case {
        double gapMs;
        int fills;
        int left;
    };
    for (const Case& c : {Case{200, 3, 2}, Case{400, 3, 3}, Case{200, 0, 0}}) {
        SCOPED_TRACE(c.gapMs);
        // The fills are set before entering, as the race takes its count from the car table when
        // it is set up.
        globals().carTable(globals().CAR_SELECTION).NITRO_FILL = c.fills;
        enter(3);
        toGo();
        h->tap("gasButton", 2);
        h->advance(c.gapMs);
        h->tap("gasButton", 2);
        h->frames(1);
        EXPECT_EQ(race().nitroLeft, c.left);
        EXPECT_EQ(race().nitroText->text(), "= " + std::to_string(c.left));
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// The ratio is an argument of its own and picks the widths: 0.5625 gives pedals of 0.23125 of the
// width, 111 of 480, and 0.75 gives 0.2 of it, 96. Schemes 5 and 6 use half of scheme 1's gravity
// width and set it against the middle line, to the right in 5 and to the left in 6.
TEST_F(DriveTest, SchemeLayouts) {
    const double W = 480, H = 270;
    struct Case {
        int scheme;
        double ratio;
        double gravityW, gravityX, gravityY;
        double gasW, gasY;
    };
    const Case cases[] = {
        {1, 0.5625, 0.671875 * W, 0.5 * W, 0.505556 * H / 2, 0.23125 * W, 0.5 * H},
        {1, 0.75, 0.734 * W, 0.5 * W, 0.505556 * H / 2, 0.2 * W, 0.5 * H},
        {2, 0.5625, 0.671875 * W, 0.5 * W, H - 0.49 * 0.505556 * H, 0.23125 * W, 0.5 * H},
        {3, 0.5625, 0.23125 * W, W - 0.23125 * W / 2, 0.3 * H, 0.23125 * W, 0.75 * H},
        {3, 0.75, 0.2 * W, W - 0.1 * W, 0.3 * H, 0.2 * W, 0.75 * H},
        {4, 0.5625, 0.23125 * W, 0.23125 * W / 2, 0.3 * H, 0.23125 * W, 0.75 * H},
        {5, 0.5625, 0.3359375 * W, 0.5 * W + 0.3359375 * W / 2, H - 0.49 * 0.505556 * H, 0.23125 * W,
         0.5 * H},
        {6, 0.75, 0.367 * W, 0.5 * W - 0.367 * W / 2, H - 0.49 * 0.505556 * H, 0.2 * W, 0.5 * H},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scheme);
        const auto L = race::schemeLayout(c.scheme, W, H, c.ratio);
        EXPECT_NEAR(L.gravity.w, c.gravityW, 1e-9);
        EXPECT_NEAR(L.gravity.x, c.gravityX, 1e-9);
        EXPECT_NEAR(L.gravity.y, c.gravityY, 1e-9);
        EXPECT_NEAR(L.gas.w, c.gasW, 1e-9);
        EXPECT_NEAR(L.gas.y, c.gasY, 1e-9);
        // A zone's x is its middle, so half a pedal's width puts the brake flush with the left
        // edge. The gas uses the same picture mirrored, hence its xScale of -1.
        EXPECT_NEAR(L.brake.x, c.gasW / 2, 1e-9);
        EXPECT_EQ(L.gas.xScale, -1);
    }
    EXPECT_EQ(race::schemeLayout(5, W, H, 0.5625).gravity.xScale, -1);
    EXPECT_EQ(race::schemeLayout(5, W, H, 0.5625).gravity.yScale, -1);
    const auto Z = race::zeroGLayout(W, H, 0.75);
    EXPECT_NEAR(Z.gas.w, 0.2 * W, 1e-9);
    EXPECT_NEAR(Z.stick.x, 0.115 * W, 1e-9);
    EXPECT_NEAR(Z.crossHair.w, 0.175 * W, 1e-9);
}

// The contacts are handed over directly to try orders a drive would not give. Checkpoint 2 does
// not count before checkpoint 1, and the finish line without both leaves the lap at 1; the right
// order then completes it.
TEST_F(DriveTest, LapsNeedBothCheckpointsInOrder) {
    enter(1);  // two laps
    toGo();
    h->frames(120);
    auto& d = drive();
    auto& g = globals();
    d.carBodyCollision(hit("checkPoint2Box"));
    d.carBodyCollision(hit("finishBox"));
    EXPECT_EQ(race().lapCount, 1);
    EXPECT_EQ(race().checkPoint2Count, 0);
    d.carBodyCollision(hit("checkPoint1Box"));
    d.carBodyCollision(hit("checkPoint2Box"));
    d.carBodyCollision(hit("finishBox"));
    EXPECT_EQ(race().lapCount, 2);
    EXPECT_EQ(race().lapText->text(), "Lap 2 of 2");
    const double lap1 = g.lap1Time;
    // Gives the second lap a length of its own, so the sum of the laps checked below is not just
    // the first lap's time.
    h->frames(120);
    // In this lap the checkpoints are reported as Ended contacts alone, and the finish still
    // completes the race.
    d.carBodyCollision(hit("checkPoint1Box", false));
    d.carBodyCollision(hit("checkPoint2Box", false));
    d.carBodyCollision(hit("finishBox"));
    EXPECT_EQ(race().lapText->text(), "Finished");
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    ASSERT_TRUE(g.levelTime);
    EXPECT_NEAR(lap1 + g.lap2Time, *g.levelTime, 1e-9);
    // The two ghost lists are handed over together and must match row by row. At least two rows
    // are there: the one at time 0 and the closing one.
    EXPECT_EQ(g.ghostTable.size(), g.ghostTable2.size());
    EXPECT_GE(g.ghostTable.size(), 2u);
}

TEST_F(DriveTest, Level17FlagsCountInAnyOrderAndOnlyWhenBuilt) {
    enter(17);
    toGo();
    auto& d = drive();
    race().kind<race::Checkpoints>()->redFlagColl.reset();  // a flag object that is missing
    // Starts the four counts from zero, so that the sum below comes from these hits alone.
    race().checkPoint1Count = race().checkPoint2Count = race().checkPoint3Count = race().checkPoint4Count = 0;
    d.carBodyCollision(hit("checkPoint1Box"));
    EXPECT_EQ(race().checkPoint1Count, 0);
    d.carBodyCollision(hit("yellowFlag"));
    d.carBodyCollision(hit("checkPoint2Box"));
    d.carBodyCollision(hit("blueFlag"));
    // The hits mix flag and box types and come out of order, yet the three checkpoints that still
    // have their flag are counted. The sum is compared, so the test does not depend on which hit
    // feeds which counter.
    EXPECT_EQ(race().checkPoint2Count + race().checkPoint3Count + race().checkPoint4Count, 3);
}

TEST_F(DriveTest, RaceEndHandsOverAndLeavesNothingRunning) {
    struct Case {
        bool holo;
        std::optional<double> bossTime;
        int fills, used;
    };
    for (const Case& c : {Case{false, 1.0, 3, 2}, Case{true, std::nullopt, 3, 0}}) {
        globals().carTable(globals().CAR_SELECTION).NITRO_FILL = c.fills;
        enter(3);
        toGo();
        // Stands in for surges used on the way. finishRace writes what is left back to the car
        // table: 3 less 2 leaves 1 in the first case, and 3 stay in the second.
        race().nitroLeft -= c.used;
        globals().bossTime = c.bossTime;
        drive().finishRace();
        EXPECT_EQ(*globals().carTable(globals().CAR_SELECTION).NITRO_FILL, c.fills - c.used);
        EXPECT_NE(race().raceWinJingleChannel, 0);  // no opponent time, or none to lose to
        h->advance(3500);
        EXPECT_EQ(engine::composer::currentName(), "raceFinished");
        EXPECT_EQ(race::currentDrive(), nullptr);  // the results removed the hidden race
        // A timer that outlived the race could fire into a scene that no longer has one, so its
        // handle must be back at 0.
        EXPECT_EQ(shell::shellState().myTimer, 0u);
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// No frame runs between copying the race's rounded time and finishing, so both times are the same
// number. The win jingle's channel is set and the lose jingle's is not: a tie counts for the
// player.
TEST_F(DriveTest, EqualTimeWins) {
    enter(launch::RaceSetup{.level = 3, .kind = launch::RaceKind::Holo, .circuit = 1});
    toGo();
    h->frames(30);
    globals().bossTime = race().roundedTime;
    drive().finishRace();
    EXPECT_NE(race().raceWinJingleChannel, 0);
    EXPECT_EQ(race().raceLoseJingleChannel, 0);
}

// A tutorial finish pays out the coins but leaves no trace of a race: no ghost is handed over, the
// car's stats stay as they were, no results loop is started and the way leads to the menu instead
// of the results.
TEST_F(DriveTest, TutorialFinishKeepsTheRecord) {
    auto& stored = globals().carTable(globals().CAR_SELECTION);
    const CarStats before = stored;
    const long long money = globals().CURRENCY;
    enter(launch::RaceSetup{.level = 1, .kind = launch::RaceKind::Tutorial});
    passTutorialIntro();
    globals().coinsCollected = 7;
    drive().finishRace();
    EXPECT_TRUE(globals().ghostTable.empty());
    EXPECT_EQ(globals().CURRENCY, money + 7);
    EXPECT_TRUE(globals().cameFromTutorial);
    EXPECT_EQ(stored.NITRO_FILL, before.NITRO_FILL);
    EXPECT_EQ(stored.TOP_SPEED, before.TOP_SPEED);
    EXPECT_EQ(globals().raceFinishedChannel, 0);
    h->advance(2600);
    EXPECT_EQ(engine::composer::currentName(), "menu");
}

// The rectangle has no parent in the race, and its 5,000 ms fade is begun while the race is on.
// onComplete runs only if hiding the race leaves the fade alone, so a call that cancelled every
// transition would fail here.
TEST_F(DriveTest, HideCancelsOnlyTheRacesTransitions) {
    enter(3);
    toGo();
    auto other = engine::display::newRect(nullptr, 0, 0, 10, 10);
    engine::TransitionDef def;
    def.props.alpha = 0;
    def.time = 5000;
    bool done = false;
    def.onComplete = [&done](engine::DisplayObject&) { done = true; };
    engine::transition::to(other, def);
    engine::composer::gotoScene("menu");
    h->advance(5200);
    EXPECT_TRUE(done);
    other->removeSelf();
}

}  // namespace qv::racetest

namespace qv::racetest {

TEST_F(DriveTest, KeysPressTheZonesAsExtraFingers) {
    globals().carTable(globals().CAR_SELECTION).NITRO_FILL = 3;
    enter(3);
    toGo();
    h->key("right", engine::KeyPhase::Down);
    EXPECT_EQ(race().gasPressed1, 1);
    h->key("left", engine::KeyPhase::Down);  // both pedals at once: a key is a finger of its own
    EXPECT_EQ(race().brakePressed1, 1);
    h->key("left", engine::KeyPhase::Up);
    h->key("right", engine::KeyPhase::Up);
    EXPECT_EQ(race().gasPressed1, 0);
    EXPECT_EQ(race().brakePressed1, 0);
    // The key flips gravity, so the state is compared with the one before it and not with a fixed
    // value.
    const bool floor = race().gravityOn;
    h->key("down");
    EXPECT_NE(race().gravityOn, floor);
    // A second press of a pedal key within 300 ms is a surge.
    const int fills = race().nitroLeft;
    h->key("right");
    h->advance(100);
    h->key("right");
    EXPECT_EQ(fills, 3);
    EXPECT_EQ(race().nitroLeft, 2);
}

// Angles run clockwise from straight up: right and up together give 45, right alone 90. The keys
// push the stick to its full reach, and lifting the last one lets it spring back over timed steps.
// Space feeds gasPressed, the boost, and not the pedal's gasPressed1.
TEST_F(DriveTest, ZeroGravityArrowsAimTheStickAndSpaceBoosts) {
    enter(4);
    auto& d = drive();
    ASSERT_TRUE(d.stick);
    h->key("right", engine::KeyPhase::Down);
    h->key("up", engine::KeyPhase::Down);
    EXPECT_DOUBLE_EQ(d.stick->getPercent(), 1);
    EXPECT_EQ(d.stick->getAngle(), 45);
    h->key("up", engine::KeyPhase::Up);
    EXPECT_EQ(d.stick->getAngle(), 90);
    h->key("right", engine::KeyPhase::Up);
    for (int i = 0; i < 6; ++i) h->advance(33);
    EXPECT_EQ(d.stick->getPercent(), 0);  // sprung back
    h->key("space", engine::KeyPhase::Down);
    EXPECT_EQ(race().gasPressed, 1);
    h->key("space", engine::KeyPhase::Up);
    EXPECT_EQ(race().gasPressed, 0);
}

// The stick turns the body at rest on level 13's start into the ground; physics pushes it back out at its
// next step. Each row must be a pose the body stood in at a frame's end, not the aim with the old place.
TEST_F(DriveTest, GhostRowsHoldThePoseTheBodyStoodIn) {
    enter(13);
    toGo();
    // Rounds the pose with the same function the recorder uses, so that an exact lookup in the set
    // of doubles can succeed.
    auto pose = [&] {
        const auto& b = *race().bodyPhys;
        return std::array<double, 3>{roundTwo(b.position().x), roundTwo(b.position().y), roundTwo(b.angle())};
    };
    // The pose at GO goes in first, because a row can hold the place the body had before the first
    // frame of the loop.
    std::set<std::array<double, 3>> stood{pose()};
    h->key("right", engine::KeyPhase::Down);
    for (int i = 0; i < 60; ++i) {
        // Six frames with up held and six without: the aim is 45 degrees for frames 0 to 5 and 90
        // for 6 to 11. Changing it this often keeps the body turning while rows are taken.
        h->key("up", (i / 6) % 2 ? engine::KeyPhase::Up : engine::KeyPhase::Down);  // aim 45, then 90, ...
        h->frames(1);
        stood.insert(pose());
    }
    const auto& rows = drive().ghost.rows;
    const auto& rows2 = drive().ghost.rows2;
    ASSERT_GE(rows.size(), 5u);
    bool turned = false;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        turned = turned || rows2[i].r != 0;
        EXPECT_TRUE(stood.count({rows[i].x, rows[i].y, rows2[i].r}))
            << "row " << i + 1 << " (" << rows[i].x << ", " << rows[i].y << ", " << rows2[i].r << ")";
    }
    // Without a turn every row would match the resting pose and the check above would prove
    // nothing.
    EXPECT_TRUE(turned) << "the stick turned the body";
}

// The stick reaches 80 from its middle: a finger 200 away is held at 80, and one 40 below gives 40
// / 80 = 0.5 at 180 degrees.
TEST_F(DriveTest, StickDragAndSnapBack) {
    enter(4);
    auto& s = *drive().stick;
    engine::Vec2 c = s.group()->localToContent({0, 0});
    h->touchAt(c.x, c.y, TouchPhase::Began, 5);
    h->touchAt(c.x + 200, c.y, TouchPhase::Moved, 5);
    EXPECT_DOUBLE_EQ(s.distance(), 80);
    EXPECT_DOUBLE_EQ(s.angle(), 90);
    h->touchAt(c.x, c.y + 40, TouchPhase::Moved, 5);
    EXPECT_DOUBLE_EQ(s.getPercent(), 0.5);
    EXPECT_DOUBLE_EQ(s.angle(), 180);
    h->touchAt(c.x + 80, c.y, TouchPhase::Moved, 5);
    h->touchAt(c.x + 80, c.y, TouchPhase::Ended, 5);
    // Every step keeps a fifth of the push: 1, 0.2, 0.04, 0.008. The next would be 0.0016, which
    // is cut to exactly 0, so the stick comes to rest instead of creeping towards the middle.
    const double expected[] = {0.2, 0.04, 0.008, 0};
    for (double p : expected) {
        s.snapStep();
        EXPECT_NEAR(s.getPercent(), p, 1e-9);
    }
}

}  // namespace qv::racetest

namespace qv::racetest {

// Gravity changes in straight lines between the quarter turns, by 0.1667 for each degree, not
// along a circle. At 90 that makes 15.003 across and 15 - 15.003 = -0.003 down, which is why the
// quarter turns are a little off 15 and 0. The surge pair runs the same way with a total size of
// 10: at 45 it is 5 and -5.
TEST_F(DriveTest, RotationLevelsTurnGravityAndTheSurgePair) {
    struct Case {
        double r, gx, gy, px, py;
    };
    for (const Case& c :
         {Case{0, 0, 15, 0, -10}, Case{90, 15.003, -0.003, 10, 0}, Case{180, -0.006, -15.006, 0, 10},
          Case{270, -15.009, 0.009, -10, 0}, Case{45, 7.5015, 7.4985, 5, -5}}) {
        const auto g = race::rotationGravity(c.r);
        const auto p = race::rotationPair(c.r);
        EXPECT_NEAR(g.x, c.gx, 1e-9) << c.r;
        EXPECT_NEAR(g.y, c.gy, 1e-9) << c.r;
        EXPECT_NEAR(p.x, c.px, 1e-9) << c.r;
        EXPECT_NEAR(p.y, c.py, 1e-9) << c.r;
    }
    enter(launch::RaceSetup{.level = 3, .style = launch::RaceStyleKind::Rotation});
    toGo();
    EXPECT_NEAR(race().rotation, 0, 1e-9);
    // Ten seconds turn the level by about 45 degrees, 4.5 a second. Gravity across is then 45 *
    // 0.1667, about 7.5, and the world's own gravity must have followed.
    h->advance(10100);
    EXPECT_NEAR(race().rotation, 45, 1.0);
    const auto grav = engine::physics::World::current().gravity();
    EXPECT_NEAR(grav.x, 7.5, 0.2);
}

}  // namespace qv::racetest

namespace qv::racetest {

// The pictures the README shows, checked for their basics: the lamp lit, the clock, the lap line and the
// car near the middle of the screen, for each scheme; and the stand-in results.
TEST_F(DriveTest, ScreensShowTheirBasics) {
    for (int scheme = 1; scheme <= 6; ++scheme) {
        SCOPED_TRACE(scheme);
        // The scheme is chosen before entering, since the controls are laid out when the race is
        // built.
        globals().collectTable.currentControls = scheme;
        enter(1);
        toCountdown(1500);
        EXPECT_TRUE(h->isShown("stopLightRed"));
        EXPECT_FALSE(h->isShown("stopLightGreen"));
        EXPECT_TRUE(h->screenshot(h->dataDir() + "/countdown.png"));
        toGo();
        EXPECT_TRUE(h->isShown("stopLightGreen"));
        h->frames(120);
        EXPECT_EQ(h->find("stopLightGroup"), nullptr);  // gone a second after GO
        EXPECT_EQ(race().timeText->text().rfind("Time: ", 0), 0u);
        EXPECT_NE(race().timeText->text(), "Time: 0.00");
        EXPECT_TRUE(h->showsText("Lap 1 of 2"));
        // The car's own origin in screen coordinates: the view follows the car, so it stays within
        // a tenth of the screen from the middle wherever the car is in the level.
        const auto at = race().bodyGroup->localToContent({0, 0});
        EXPECT_NEAR(at.x, race().W / 2, 0.1 * race().W);
        EXPECT_NEAR(at.y, race().H / 2, 0.1 * race().H);
        for (const char* zone : {"gravity", "jumpButton", "gasButton", "brakeButton"}) {
            engine::Vec2 c;
            EXPECT_TRUE(h->centreOf(zone, c)) << zone;
        }
        EXPECT_TRUE(h->screenshot(h->dataDir() + "/hud.png"));
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    enter(3);
    toGo();
    drive().finishRace();
    h->advance(3500);
    EXPECT_EQ(engine::composer::currentName(), "raceFinished");
    char time[32];
    std::snprintf(time, sizeof time, "Time: %.2f", *globals().levelTime);
    EXPECT_TRUE(h->showsText(time));
    EXPECT_TRUE(h->tap(placeholder::kResultsMenuButton));
}

}  // namespace qv::racetest

namespace qv::racetest {

// In zero gravity the push comes from the stick's step, which runs with the frames, so two of them
// are enough to set the flag and spend it. The change in speed is summed over both axes because
// the push follows the body's direction.
TEST_F(DriveTest, ZeroGravityPerfectStartPushesAlongTheBody) {
    enter(4);
    toCountdown(2500);
    h->touch("gasButton", TouchPhase::Began, 1);
    toGo();
    const auto before = race().backWheelPhys->linearVelocity();
    h->frames(2);  // the press check, then joyStick spends the flag
    EXPECT_EQ(race().started, 1);
    EXPECT_FALSE(race().perfectStart);
    EXPECT_EQ(race().boosted, 0);
    const auto after = race().backWheelPhys->linearVelocity();
    EXPECT_GT(std::abs(after.x - before.x) + std::abs(after.y - before.y), 1.0);
    h->advance(1100);
    EXPECT_EQ(race().boosted, 1);
}

}  // namespace qv::racetest

namespace qv::racetest {

// Eight seconds reach well past the change to the results. The race is gone by then, but channel 2
// must still play: the loop belongs to the results, and cleaning up the race must not stop it.
TEST_F(DriveTest, FinishedLoopPlaysOnIntoTheResults) {
    enter(3);
    toGo();
    drive().finishRace();
    EXPECT_TRUE(engine::audio::isChannelActive(9));  // the jingle
    h->advance(8000);
    EXPECT_EQ(engine::composer::currentName(), "raceFinished");
    EXPECT_EQ(race::currentRace(), nullptr);
    EXPECT_TRUE(engine::audio::isChannelActive(2));
    EXPECT_NE(globals().raceFinishedChannel, 0);
}

}  // namespace qv::racetest

namespace qv::racetest {

TEST_F(DriveTest, ExtremeModeScalesHoloRowsNotTheLeadNorAChallengeGhost) {
    for (int n = 1; n <= 6; ++n) writeRun(3, "normalRed", n, runText(10.0 * n, -80, 40, 30));
    // The factor the load takes from the Xtreme level, set straight after it.
    race::addRaceExtension("xtreme", [](race::RaceContext&) { globals().collectTable.extremeMode = 0.9; });
    // Removes the extension on every way out, a failed ASSERT included; left in place it would go
    // on setting the factor in later tests.
    struct Drop {
        ~Drop() { race::removeRaceExtension("xtreme"); }
    } drop;
    launch::applyRaceSetup({.level = 3, .kind = launch::RaceKind::Holo, .circuit = 1}, globals());
    engine::composer::gotoScene("game");
    h->frames(1);
    toGo();
    int replayed = 0;
    for (const auto& r : drive().holoReplay) {
        if (!r.run) continue;
        ++replayed;
        // The factor scales a replayed row's values, while the lead is taken from the recorded
        // times and must not shrink with it.
        EXPECT_DOUBLE_EQ(r.scale, 0.9);
        EXPECT_DOUBLE_EQ(r.lead, race::replayLead(*r.run));  // from the recorded times
    }
    EXPECT_EQ(replayed, 3);
    h->advance(4000);
    for (const auto& r : drive().holoReplay) {
        if (r.run) {
            EXPECT_GT(r.k, 10);  // stepping through its rows with the clock
        }
    }
    engine::composer::gotoScene("menu");
    h->frames(2);

    // The friend's two lists are put in place before the scene is entered, where the load picks
    // them up.
    launch::applyRaceSetup({.level = 3}, globals());
    globals().challengeRace = true;
    const Json run = Json::parse(runText(300, -80, 40, 30));
    globals().challengeData.friendsGhostTable = run["ghostTable"];
    globals().challengeData.friendsGhostTable2 = run["ghostTable2"];
    engine::composer::gotoScene("game");
    h->frames(1);
    toGo();
    ASSERT_TRUE(drive().ghostReplay.run);
    // The factor is still 0.9 here, so the scale of 1 below means that the challenge ghost is left
    // out of it, not that the factor was missing.
    EXPECT_DOUBLE_EQ(globals().collectTable.extremeMode.value_or(0), 0.9);
    EXPECT_DOUBLE_EQ(drive().ghostReplay.scale, 1);
}

TEST_F(DriveTest, ARefusedGhostListIsNotReplayed) {
    launch::applyRaceSetup({.level = 3}, globals());
    // `t` falls: the list is refused as a whole.
    globals().challengeData.friendsGhostTable =
        Json::array({{{"t", 1}, {"x", 0}, {"y", 0}, {"j", 0}, {"g", 0}},
                     {{"t", 0.5}, {"x", 5}, {"y", 0}, {"j", 0}, {"g", 0}}});
    // The second list is well formed and as long as the first, so the falling time is the sole
    // reason to refuse the pair. The race itself still starts and runs without a ghost.
    globals().challengeData.friendsGhostTable2 =
        Json::array({{{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}},
                     {{"r", 0}, {"b", 0}, {"f", 0}, {"a", 1}, {"m", 0}}});
    engine::composer::gotoScene("game");
    h->frames(1);
    toGo();
    EXPECT_FALSE(drive().ghostReplay.run);
    EXPECT_FALSE(drive().ghostReplay.running);
}

}  // namespace qv::racetest

namespace qv::racetest {

TEST_F(DriveTest, ObstaclesMoveOnlyWhileTheClockCounts) {
    enter(14);
    // The level objects' rules build the boulders; one stands in here, at its layout place.
    ASSERT_FALSE(race().levelLoad->levelBoulder.empty());
    const auto& entry = race().levelLoad->levelBoulder.front();
    auto boulder = engine::display::newRect(race().levelObjectsBack.get(), entry.x, entry.y, 20, 20);
    race::setObjType(*boulder, "ground");
    race().kind<race::Boulders>()->boulder = {boulder};
    // The test moves the boulder 24 px in all, so 30 px of free way means that it does not reach
    // its stopping place and the distances stay a plain 2 px a frame.
    ASSERT_LT(entry.x + 30, entry.stopX);
    const double x0 = boulder->x;
    for (int i = 0; i < 2000 && race().gameIsActive != RaceActivity::Running; ++i) h->frames(1);
    EXPECT_DOUBLE_EQ(boulder->x, x0);  // still before GO
    h->frames(11);                     // ten counted frames after the first
    EXPECT_NEAR(boulder->x, x0 + 2 * 11, 1e-6);
    // Frames go on while the race is held, but the boulder must not: after 30 of them it is still
    // 22 px from its start.
    race().gameIsActive = RaceActivity::Held;
    h->frames(30);
    EXPECT_NEAR(boulder->x, x0 + 22, 1e-6);
    drive().resumeRace();
    h->frames(1);  // the first frame after a stop counts as one frame, not the stop
    EXPECT_NEAR(boulder->x, x0 + 24, 1e-6);
}

}  // namespace qv::racetest

namespace qv::racetest {

// singleJump counts presses since the last landing. The first two push the car up, the third is
// counted but gives nothing, and touching the ground sets the count back to 0 so that both jumps
// are there again.
TEST_F(DriveTest, JumpDoubleJumpAndLandingGivesThemBack) {
    enter(3);
    toGo();
    h->frames(30);
    const double y = race().bodyGroup->y;
    h->tap("jumpButton", 2);
    EXPECT_EQ(race().singleJump, 1);
    h->frames(10);
    // y grows downwards, so a smaller y is higher up.
    EXPECT_LT(race().bodyGroup->y, y - 5);  // up it goes
    h->tap("jumpButton", 2);
    EXPECT_EQ(race().singleJump, 2);
    h->tap("jumpButton", 2);
    EXPECT_EQ(race().singleJump, 3);  // no third push
    h->advance(3000);
    EXPECT_EQ(race().singleJump, 0);  // landed
}

}  // namespace qv::racetest
