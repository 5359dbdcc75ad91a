// The boss battles of levels 9 and 18: countdown, moves, hits, damage, teleport, loss and the arena's build.
#include <cmath>

#include "engine/display/stage.hpp"
#include "engine/native/device.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/boss_battle.hpp"
#include "race/boss_walls.hpp"
#include "race/level_objects.hpp"
#include "race/text_sensors.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;

// Runs the battles of levels 9 and 18 in the race harness and checks what the player and the later
// scenes would see of them. Cases usually enter through fight(), then either advance the harness
// to just before and just after a timed event, or call the hit and touch functions directly to
// leave physics out. A few put an object against the car so that a real contact does the work. The
// battle object holds the boss, rope and fireballs, race() holds flags such as enemyContact,
// gameIsActive and inPortal, and globals() holds the coins and the outcome. Flags must therefore
// be set after fight(), which writes several of them itself.
class StubResults : public engine::Scene {};

class BossBattleTest : public RaceTest {
  protected:
    // A finished battle hands over to the scene named "raceFinished", so an empty scene is
    // registered under that name before any race is entered. The cases can then check the
    // hand-over by the current scene's name alone.
    BossBattleTest() {
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [] { return std::make_unique<StubResults>(); });
    }
    // Enters the battle, waits for the car and starts the fight as the fight start does.
    race::BossBattle& fight(int level, int circuit = 1, int coins = 100000) {
        // The order matters: the scene must exist before its battle can be fetched, and the coins
        // and the two running flags are set before cyclePig() makes the first move. The two frames
        // at the end let that move take effect, so callers find the boss already at spot 1. The
        // fixed seed keeps runs repeatable.
        enter({.level = level, .kind = RaceKind::Battle, .circuit = circuit, .seed = 7});
        h->advance(1100);
        auto* b = race::bossBattle();
        // This throws instead of using ASSERT, because gtest's fatal assertions need a void
        // function and this one returns a reference.
        if (!b) throw std::runtime_error("no battle");
        globals().coinsCollected = coins;
        race().gameIsActive = RaceActivity::Running;
        race().bossFightStarted = true;
        b->cyclePig();
        h->frames(2);
        return *b;
    }
    void onTheBodyOnly(engine::DisplayObject& o, double radius);
    std::string countText() {
        auto* t = dynamic_cast<engine::Text*>(engine::Stage::current().find("countDownText"));
        return t ? t->text() : "<none>";
    }
};

TEST_F(BossBattleTest, CountdownStartsByLevelAndCircuit) {
    struct Case {
        int level, circuit;
        const char* start;
        const char* second;
    };
    for (const Case& c : {Case{9, 1, "90", "89"}, Case{9, 2, "60", "59"}, Case{9, 3, "35", "34"},
                          Case{18, 1, "240", "239"}, Case{18, 2, "180", "179"}, Case{18, 3, "144", "143"}}) {
        // Each row enters a new battle and reads the count twice, at the start and 1000 ms later,
        // so both the starting value and the one-second step are held: level 18 on circuit 2 must
        // show 180, then 179.
        fight(c.level, c.circuit);
        EXPECT_EQ(countText(), c.start) << c.level << "/" << c.circuit;
        h->advance(1000);
        EXPECT_EQ(countText(), c.second) << c.level << "/" << c.circuit;
        EXPECT_TRUE(race().timerStarted);
        // Leaving for the menu ends this battle before the next row enters its own; the two frames
        // let the scene change happen.
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    // Circuits outside 1 to 3 fall back to circuit 1's time: 0 gives level 18 its 240 seconds and
    // 7 gives level 9 its 90.
    EXPECT_EQ(race::countdownSeconds(18, 0), 240);
    EXPECT_EQ(race::countdownSeconds(9, 7), 90);
}

TEST_F(BossBattleTest, APauseKeepsTheCountAndZeroStillEndsTheBattle) {
    // Circuit 3 starts level 9 at 35. Five seconds leave 30, ten paused seconds take nothing, 21
    // more leave 9, shown with two digits as "09", and the last 9 reach zero. A count taken from
    // elapsed time without regard to the pause would have ended ten seconds early.
    fight(9, 3);
    h->advance(5000);
    EXPECT_EQ(countText(), "30");
    race().isPaused = true;
    h->advance(10000);
    EXPECT_EQ(countText(), "30") << "paused seconds are not counted";
    race().isPaused = false;
    h->advance(21000);
    EXPECT_EQ(countText(), "09");
    h->advance(9000);
    EXPECT_EQ(countText(), "They're Gone") << "the count runs until zero however long it was paused";
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
    h->advance(4100);
    EXPECT_EQ(engine::SceneManager::current().currentName(), "raceFinished");
}

TEST_F(BossBattleTest, LevelEighteenTimeRunsOutAsSheIsGone) {
    auto& b = fight(18, 3);
    // Overwriting the running count saves waiting through circuit 3's 144 seconds; the normal tick
    // still brings it from 2 to zero and sets off the loss.
    b.count = 2;
    h->advance(2000);
    EXPECT_EQ(countText(), "She's Gone");
    EXPECT_TRUE(globals().bossBattleLost);
}

TEST_F(BossBattleTest, LevelNineHopsEvery2500MsAndShootsTwice) {
    auto& b = fight(9);
    EXPECT_EQ(b.bossSpot, 1);
    EXPECT_NEAR(b.pig->x, -4010, 1e-6);
    EXPECT_NEAR(b.pig->alpha, 1, 1e-9);
    EXPECT_TRUE(race().enemyContact);
    // The waits bracket each event: no fireball after 440 ms, one by 540, two by 1040, still spot
    // 1 at 2440 and spot 2 at 2540.
    h->advance(440);
    EXPECT_TRUE(b.fireBalls.empty());
    h->advance(100);
    EXPECT_EQ(b.fireBalls.size(), 1u);
    h->advance(500);
    EXPECT_EQ(b.fireBalls.size(), 2u);
    h->advance(1400);
    EXPECT_EQ(b.bossSpot, 1);
    h->advance(100);
    EXPECT_EQ(b.bossSpot, 2);
    EXPECT_NEAR(b.pig->x, -3570, 1e-6);
    // Resume hops at once and takes the pending hop with it: no second chain.
    h->advance(1000);
    // The hop to spot 2 left another one pending, due about 1500 ms from here. If this call did
    // not cancel it, the boss would already be at spot 4 when the check 2400 ms later expects spot
    // 3.
    b.cyclePig();
    h->frames(2);
    EXPECT_EQ(b.bossSpot, 3);
    h->advance(2400);
    EXPECT_EQ(b.bossSpot, 3);
    h->advance(200);
    EXPECT_EQ(b.bossSpot, 4);
}

TEST_F(BossBattleTest, APausedBossNeitherHopsNorShoots) {
    auto& b = fight(9);
    race().isPaused = true;
    // 4000 ms is longer than the 2500 ms between hops and than the time of both shots, so anything
    // that ignored the pause would show here.
    h->advance(4000);
    EXPECT_EQ(b.bossSpot, 1);
    EXPECT_TRUE(b.fireBalls.empty());
}

TEST_F(BossBattleTest, ThePauseHoldsTheCreatureSoundLoopWithoutEndingIt) {
    fight(9);
    ASSERT_TRUE(race().playPigSound);
    race().playPigSound();
    race().isPaused = true;
    // The channel is sampled after every frame and the result is kept, because a short sound could
    // start and stop between two widely spaced checks.
    bool heard = false;
    for (int i = 0; i < 60 * 40; ++i) {  // past two of the loop's longest waits
        h->frames(1);
        heard = heard || engine::audio::isChannelActive(24);
    }
    EXPECT_FALSE(heard) << "no creature sound during the pause";
    race().isPaused = false;
    for (int i = 0; i < 60 * 17 && !heard; ++i) {
        h->frames(1);
        heard = engine::audio::isChannelActive(24);
    }
    EXPECT_TRUE(heard) << "the loop went on through the pause";
}

TEST_F(BossBattleTest, LevelEighteenStaysTenSecondsAndTwoAtSpotThree) {
    auto& b = fight(18);
    // The two waits add up to 10100 ms and so bracket the ten-second stay: 9900 ms is too early,
    // 200 more is enough. Spot 3 is bracketed the same way further down, at 1900 and 2100 ms.
    h->advance(9900);
    EXPECT_EQ(b.bossSpot, 1);
    h->advance(200);
    EXPECT_EQ(b.bossSpot, 2);
    // A hit sends it on at once; the re-armed hits leave its full stay at the new spot.
    race::bossWheelHit(b, nullptr);
    h->frames(2);
    EXPECT_EQ(b.bossSpot, 3);
    EXPECT_EQ(race().pigHit, 1);
    EXPECT_TRUE(race().gravitySwitchOn) << "spot 3 switches the arena gravity on";
    EXPECT_EQ(race().gravityMode, "norm");
    EXPECT_GT(engine::physics::World::current().gravity().y, 0) << "the car falls";
    EXPECT_TRUE(race().MyStick.expired()) << "the pedals, not the stick";
    ASSERT_TRUE((*race().kind<race::Switches>()).gravitySwitchSprite);
    EXPECT_EQ((*race().kind<race::Switches>()).gravitySwitchSprite->sequence(), "gravityOn");
    h->advance(1900);
    EXPECT_EQ(b.bossSpot, 3);
    h->advance(200);
    EXPECT_EQ(b.bossSpot, 4);
    // Hits come back on during this stay. If re-arming them also restarted or shortened the move
    // timer, the boss would leave spot 4 before 9700 ms; it must go only between 9700 and 10100.
    h->advance(9700);
    EXPECT_EQ(b.bossSpot, 4) << "delayContact does not cut the stay short";
    h->advance(400);
    EXPECT_EQ(b.bossSpot, 5);
}

TEST_F(BossBattleTest, LevelNineFiveHitsWinAndTheClockGoesOn) {
    auto& b = fight(9);
    for (int hit = 1; hit <= 4; ++hit) {
        // Each hit turns enemyContact off, so it is switched on by hand to land four hits without
        // waiting. Every hit takes 0.2 from the boss's green: 0.8, 0.6, 0.4, then 0.2.
        race().enemyContact = true;
        race::bossWheelHit(b, nullptr);
        EXPECT_NEAR(b.pig->fill.color.g, 1 - 0.2 * hit, 1e-6) << hit;
        EXPECT_FALSE(race().enemyContact);
    }
    // This touch comes while hits are still off from the fourth, so pigHit stays at 4. The fifth
    // hit that counts is the one after the 1100 ms wait, when the battle has re-armed hits by
    // itself.
    race::bossWheelHit(b, nullptr);
    EXPECT_EQ(race().pigHit, 4) << "no hit while hits are off";
    h->advance(1100);
    EXPECT_TRUE(race().enemyContact) << "delayContact re-arms hits 1000 ms later";
    race::bossWheelHit(b, nullptr);
    EXPECT_TRUE(globals().bossBattleWon);
    h->advance(1000);
    EXPECT_EQ(countText(), "You Saved Them");
    h->advance(2000);
    EXPECT_EQ(countText(), "<none>");
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(b.pig) << "the beaten boss is gone";
}

TEST_F(BossBattleTest, DamageTables) {
    // White circuit, Xtreme 2.
    EXPECT_EQ(race::creatureDamage("enemySkull", 3, 2, false), 64);
    // The last argument halves a creature's damage: the same skull costs 64 without it and 32 with
    // it.
    EXPECT_EQ(race::creatureDamage("enemySkull", 3, 2, true), 32);
    EXPECT_EQ(race::creatureDamage("enemyGhost", 3, 2, false), 88);
    EXPECT_EQ(race::creatureDamage("enemyBats", 3, 2, false), 40);
    EXPECT_EQ(race::fireballDamage(3, 2), 300);
    EXPECT_EQ(race::creatureDamage("enemySkull", 1, 0, false), 16);
    EXPECT_EQ(race::creatureDamage("enemyGhost", 7, 0, false), 24) << "an unknown circuit counts as Red";
    // Circuit 0 is out of range and takes Red's fireball damage of 25, just as circuit 7 takes
    // Red's ghost damage above.
    EXPECT_EQ(race::fireballDamage(0, 0), 25);
    EXPECT_EQ(race::fireballDamage(2, 1), 125);
}

// Puts `o` on the top of the car body, out of both wheels' reach, and lets the physics find the contact.
void BossBattleTest::onTheBodyOnly(engine::DisplayObject& o, double radius) {
    auto& r = race();
    const double top = r.carRecord->carShape[5], turn = r.bodyGroup->rotation * M_PI / 180;
    // The offset is set in the car body's own axes and then turned by the body's rotation, so the
    // object sits on the roof even when the car is tilted. With no rotation and a radius of 20,
    // the centre lies 10 px above the hull's top edge and the circle overlaps the body by 10 px.
    const double lx = 0, ly = top - radius / 2;  // half the circle over the hull's top edge
    o.x = r.bodyGroup->x + std::cos(turn) * lx - std::sin(turn) * ly;
    o.y = r.bodyGroup->y + std::sin(turn) * lx + std::cos(turn) * ly;
    // The wheel radius scales with the race's height; at a height of 640 it would be 30. The check
    // below adds 2 px to both radii, since a wheel touching as well would make a second contact
    // and the callers count on exactly one.
    const double wheel = 0.046875 * r.H;
    for (const race::GroupPtr& w : {r.backWheel, r.frontWheel})
        ASSERT_GT(std::hypot(w->x - o.x, w->y - o.y), radius + wheel + 2) << "a wheel would touch it too";
    h->frames(2);
}

TEST_F(BossBattleTest, TheCarBodyMeetsMonstersThroughRealContacts) {
    struct Case {
        const char* type;
        int damage;
    };
    // White, Xtreme 2.
    for (const Case& c : {Case{"enemySkull", 64}, Case{"enemyGhost", 88}, Case{"enemyBats", 40}}) {
        // Every creature gets its own battle, so the carContact, damping or carry left by one
        // cannot hide or alter the next one's effect.
        fight(9, 3, 1000);
        globals().collectTable.extremeLevel = 2;
        std::shared_ptr<engine::DisplayObject> m;
        // The table holds weak pointers, so each entry is locked before use, and the shared
        // pointer kept in m holds the chosen monster alive. When several match, the last one is
        // taken.
        for (const auto& e : race().kind<race::BossEnemies>()->enemyTable)
            if (auto o = e.enemy.lock(); o && race::objType(o.get()) == c.type) m = o;
        ASSERT_TRUE(m) << c.type;
        // The vibration count is read before the contact and compared as a difference, because the
        // device state may already hold earlier buzzes. The check then demands exactly one more.
        const int buzzes = engine::native::deviceState().vibrations;
        onTheBodyOnly(*m, 20);
        EXPECT_EQ(globals().coinsCollected, 1000 - c.damage) << c.type;
        EXPECT_EQ(engine::native::deviceState().vibrations, buzzes + 1)
            << c.type << ": the phone buzzes with the hit";
        EXPECT_TRUE(race().carContact) << c.type;
        const std::string type = c.type;
        if (type == "enemySkull") {
            EXPECT_NEAR(race().bodyPhys->linearDamping(), 8, 1e-9);
        } else if (type == "enemyGhost") {
            EXPECT_NEAR(race().bodyPhys->linearDamping(), 9, 1e-9);
        } else {
            // The coins and the buzz are there as soon as the contact is handled, but the carry is
            // checked two frames later.
            h->frames(2);
            EXPECT_TRUE(race().inPortal) << "the bat carries the car";
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
        // Xtreme level 2 was set only for this row's damage, so it goes back to 0 before the next
        // battle is entered.
        globals().collectTable.extremeLevel = 0;
    }
}

TEST_F(BossBattleTest, AMonsterTakingTheLastRezurFromTheBodySendsTheCarBack) {
    // 16 coins is exactly what a skull costs on Red without Xtreme, so a single contact brings the
    // total to zero. The race is held at once, and the teleport is found running two frames later.
    fight(9, 1, 16);
    std::shared_ptr<engine::DisplayObject> skull;
    for (const auto& e : race().kind<race::BossEnemies>()->enemyTable)
        if (auto o = e.enemy.lock(); o && race::objType(o.get()) == "enemySkull") skull = o;
    ASSERT_TRUE(skull);
    onTheBodyOnly(*skull, 20);
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    h->frames(2);
    EXPECT_TRUE(race::bossBattle()->teleportBusy);
}

TEST_F(BossBattleTest, AFireballMeetingTheCarBodyCostsItsDamage) {
    auto& b = fight(9, 2, 1000);
    h->advance(540);
    ASSERT_EQ(b.fireBalls.size(), 1u);
    auto ball = b.fireBalls.front();
    auto& world = engine::physics::World::current();
    ASSERT_TRUE(world.bodyOf(*ball));
    // The ball is stopped first; otherwise its own speed could carry it off the car body before
    // the contact is found.
    world.bodyOf(*ball)->setLinearVelocity(0, 0);
    const int buzzes = engine::native::deviceState().vibrations;
    onTheBodyOnly(*ball, 18);
    EXPECT_EQ(globals().coinsCollected, 1000 - 75) << "a Blue-circuit fireball";
    EXPECT_EQ(engine::native::deviceState().vibrations, buzzes + 1) << "the phone buzzes with the hit";
    // The last Rezur to a fireball loses the battle.
    ball->removeSelf();
    // This wait does two jobs: it passes the 400 ms in which further fireballs cost nothing, and
    // it lets the boss fire its second ball.
    h->advance(450);
    // 75 is the price of one Blue fireball, so the next hit lands on exactly zero, which with a
    // fireball means a lost battle and not a teleport.
    globals().coinsCollected = 75;
    ASSERT_FALSE(b.fireBalls.empty());
    auto next = b.fireBalls.back();
    ASSERT_NE(next, ball);
    world.bodyOf(*next)->setLinearVelocity(0, 0);
    onTheBodyOnly(*next, 18);
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_EQ(countText(), "Rezur Depleted");
}

TEST_F(BossBattleTest, AFireballTakingTheLastRezurLosesTheBattle) {
    auto& b = fight(9, 1, 60);
    // A plain rectangle is enough here because fireballTouch() is called directly. On Red each
    // ball costs 25: 60 falls to 35, the second touch is free, and after the wait a total of 25
    // falls to zero.
    auto ball = engine::display::newRect(race().levelObjectsFront.get(), 10, 20, 5, 5);
    race::fireballTouch(b, *ball, nullptr);
    EXPECT_EQ(globals().coinsCollected, 35);
    race::fireballTouch(b, *ball, nullptr);
    EXPECT_EQ(globals().coinsCollected, 35) << "a fireball within 400 ms bounces free";
    h->advance(450);
    globals().coinsCollected = 25;
    race::fireballTouch(b, *ball, nullptr);
    EXPECT_EQ(globals().coinsCollected, 0);
    auto* shown = dynamic_cast<engine::Text*>(engine::Stage::current().find("affectCoinsText"));
    ASSERT_TRUE(shown);
    EXPECT_EQ(countText(), "Rezur Depleted");
    EXPECT_TRUE(globals().bossBattleLost);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Over);
}

TEST_F(BossBattleTest, FireballsCostNothingOnceTheBossIsBeaten) {
    // 30 coins is more than a Red fireball's 25, so a wrongly charged hit would show as 5.
    auto& b = fight(9, 1, 30);
    globals().bossBattleWon = true;
    auto ball = engine::display::newRect(race().levelObjectsFront.get(), 0, 0, 5, 5);
    race::fireballTouch(b, *ball, nullptr);
    EXPECT_EQ(globals().coinsCollected, 30);
    EXPECT_FALSE(globals().bossBattleLost);
}

TEST_F(BossBattleTest, AMonsterTakingTheLastRezurTeleportsTheCar) {
    // The skull costs 64 here and the car has only 40, so the total must stop at zero and not go
    // negative.
    auto& b = fight(9, 3, 40);
    globals().collectTable.extremeLevel = 2;
    auto skull = engine::display::newRect(race().levelObjectsFront.get(), 0, 0, 5, 5);
    race::setObjType(*skull, "enemySkull");
    race::enemyTouch(b, *skull, true);
    EXPECT_EQ(globals().coinsCollected, 0);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    h->frames(2);
    EXPECT_TRUE(b.teleportBusy);
    EXPECT_TRUE(race().inPortal);
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    race::teleportToStart(b);  // a second call changes nothing
    // Counted from the start of the teleport, the car has faded out by 1600 ms, stands at the
    // start by 3100, is visible again with its message by 3700 and has its 100 coins by 6300. It
    // stays held until some point before 8400, when driving, physics and the busy flag are back to
    // normal.
    h->advance(1600);
    EXPECT_NEAR(race().bodyGroup->alpha, 0, 1e-9);
    h->advance(1500);
    EXPECT_NEAR(race().bodyGroup->x, 0, 1e-3);
    EXPECT_NEAR(race().bodyGroup->y, -150, 1e-3);
    h->advance(600);
    EXPECT_TRUE(engine::Stage::current().find("teleportMessage"));
    EXPECT_NEAR(race().bodyGroup->alpha, 1, 1e-9);
    h->advance(2600);
    EXPECT_EQ(globals().coinsCollected, 100);
    EXPECT_EQ(race().rezurText->text(), "Rezur:  100");
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    h->advance(2100);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(race().inPortal);
    EXPECT_FALSE(b.teleportBusy);
    EXPECT_FALSE(engine::Stage::current().find("teleportMessage"));
}

TEST_F(BossBattleTest, ASkullMetAgainDuringItsContactCostsNothing) {
    auto& b = fight(9, 1, 500);
    auto skull = engine::display::newRect(race().levelObjectsFront.get(), 0, 0, 5, 5);
    race::setObjType(*skull, "enemySkull");
    // The first touch costs 16 and sets carContact, which makes the second one free. About two
    // seconds later the flag clears and the damping of 8 returns to 0, so both have to be undone
    // together.
    race::enemyTouch(b, *skull, true);
    EXPECT_EQ(globals().coinsCollected, 484);
    race::enemyTouch(b, *skull, true);
    EXPECT_EQ(globals().coinsCollected, 484);
    EXPECT_NEAR(race().bodyPhys->linearDamping(), 8, 1e-9);
    h->advance(2100);
    EXPECT_FALSE(race().carContact);
    EXPECT_NEAR(race().bodyPhys->linearDamping(), 0, 1e-9) << "the car's own damping comes back";
}

TEST_F(BossBattleTest, ALevelNineSkullSlowsTheMusicAndItsRestoreSpeedsItUp) {
    auto& b = fight(9, 1, 500);
    auto skull = engine::display::newRect(race().levelObjectsFront.get(), 0, 0, 5, 5);
    race::setObjType(*skull, "enemySkull");
    race::enemyTouch(b, *skull, true);
    EXPECT_NEAR(engine::audio::getPitch(1), 0.9, 1e-6) << "the first step at once";
    // The pitch is down to 0.4 within 100 ms, still there at 1950 ms and back at 1.0 by 2100.
    h->advance(100);
    EXPECT_NEAR(engine::audio::getPitch(1), 0.4, 1e-6);
    h->advance(1850);
    EXPECT_NEAR(engine::audio::getPitch(1), 0.4, 1e-6);
    h->advance(150);
    EXPECT_NEAR(engine::audio::getPitch(1), 1.0, 1e-6);
    EXPECT_FALSE(race().audioSlowDown);
}

TEST_F(BossBattleTest, GauntletsKillACreatureOnceWhateverTouchesIt) {
    auto& b = fight(9, 1, 500);
    // This flag makes a touch kill the creature instead of costing coins. Two touches stand for
    // both wheels meeting it in turn, and only one dropped coin may come of them.
    race().silverArrowCollected = true;
    auto ghost = engine::display::newRect(race().levelObjectsFront.get(), 30, 40, 5, 5);
    race::setObjType(*ghost, "enemyGhost");
    race::enemyTouch(b, *ghost, true);
    race::enemyTouch(b, *ghost, true);  // the other wheel
    h->advance(800);
    int dropped = 0;
    for (const auto& c : race().levelObjectsFront->children())
        if (c->name == "droppedCoin") ++dropped;
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(globals().coinsCollected, 500);
}

TEST_F(BossBattleTest, ALostBattleClosesTheRunAndHandsOver) {
    auto& b = fight(9);
    race().nitroLeft = 2;
    // The position and rotation are chosen for their rounding: to one decimal, 12.25 becomes 12.3,
    // -12.25 becomes -12.2 and -0.04 becomes 0.
    race().bodyGroup->x = 12.25;
    race().bodyGroup->y = -12.25;
    race().bodyGroup->rotation = -0.04;
    race().roundedTime = 41.5;
    race::battleLostFinish(b);
    race::battleLostFinish(b);  // once only
    ASSERT_EQ(globals().ghostTable.size(), 1u);
    EXPECT_DOUBLE_EQ(globals().ghostTable[0]["x"].get<double>(), 12.3);
    EXPECT_DOUBLE_EQ(globals().ghostTable[0]["y"].get<double>(), -12.2);
    EXPECT_DOUBLE_EQ(globals().ghostTable2[0]["r"].get<double>(), 0);
    EXPECT_EQ(globals().carTable(globals().CAR_SELECTION).NITRO_FILL, 2);
    EXPECT_EQ(race().timeText->text(), "Time: 41.50");
    EXPECT_DOUBLE_EQ(*globals().levelTime, 41.5);
    EXPECT_FALSE(globals().bossBattleFirst);
    // The hand-over is bracketed: the race is still the current scene at 3900 ms and the results
    // are by 4600.
    h->advance(3900);
    EXPECT_EQ(engine::SceneManager::current().currentName(), "game");
    h->advance(700);
    EXPECT_EQ(engine::SceneManager::current().currentName(), "raceFinished");
}

TEST_F(BossBattleTest, ClosingRowsRoundHalvesUpward) {
    struct Case {
        double in, out;
    };
    // Halves go towards plus infinity, as in floor(10 * v + 0.5) / 10: -12.25 gives floor(-122) /
    // 10 = -12.2. std::round would go away from zero and give -12.3.
    for (const Case& c : {Case{12.25, 12.3}, Case{-12.25, -12.2}, Case{-0.04, 0}, Case{3.14159, 3.1}})
        EXPECT_DOUBLE_EQ(race::roundClosing(c.in), c.out) << c.in;
}

// Adds up the group sizes, counting groups from 1. A skip or upTo of 0 switches that filter off,
// and a missing list counts as zero. With sizes 3, 4 and 5, skipping group 2 gives 8 and stopping
// at group 2 gives 7.
int groupMonsters(const std::optional<std::vector<EnemyGroup>>& l, int skip = 0, int upTo = 0) {
    int n = 0;
    if (!l) return 0;
    for (int i = 1; i <= static_cast<int>(l->size()); ++i)
        if (i != skip && (!upTo || i <= upTo)) n += (*l)[i - 1].amount;
    return n;
}

TEST_F(BossBattleTest, ARestartedLevelEighteenBattleLeavesOutTwoGroups) {
    // The flag must be set before entering, because the monsters are built on entry. A restart
    // leaves out group 5 of the first list and group 4 of the second, but takes two groups of
    // enemyCoins where a first visit takes one.
    globals().justRestarted = true;
    enter({.level = 18, .kind = RaceKind::Battle});
    const LevelLoad& L = *race().levelLoad;
    const int expected = groupMonsters(L.enemyLoad, 5) + groupMonsters(L.enemyLoad2, 4) +
                         groupMonsters(L.enemyLoad3) + groupMonsters(L.enemyCoins, 0, 2);
    EXPECT_EQ(static_cast<int>(race().kind<race::BossEnemies>()->enemyTable.size()), expected);
    EXPECT_FALSE(globals().bossBattleFirst);
    engine::composer::gotoScene("menu");
    h->frames(2);
    globals().justRestarted = false;
    enter({.level = 18, .kind = RaceKind::Battle});
    const int fresh = groupMonsters(L.enemyLoad) + groupMonsters(L.enemyLoad2) + groupMonsters(L.enemyLoad3) +
                      groupMonsters(L.enemyCoins, 0, 1);
    EXPECT_EQ(static_cast<int>(race().kind<race::BossEnemies>()->enemyTable.size()), fresh);
}

TEST_F(BossBattleTest, OutsideTheBattleTheBossSitsCaged) {
    for (int level : {9, 18}) {
        enter({.level = level, .kind = RaceKind::Holo});
        EXPECT_FALSE(race::bossBattle());
        EXPECT_TRUE(engine::Stage::current().find("cagedBoss")) << level;
        EXPECT_TRUE(race().kind<race::BossEnemies>()->enemyTable.empty());
        EXPECT_FALSE(engine::Stage::current().find("pig"));
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    enter(4);
    EXPECT_FALSE(engine::Stage::current().find("cagedBoss"));
}

TEST_F(BossBattleTest, MonstersWanderInsideTheirBoxesOnceStarted) {
    auto& b = fight(9);
    // fight() does not set the monsters wandering, so it is done here. The 20 seconds give them
    // time to reach the edges of their boxes, which run xMax and yMax to either side of each home
    // point.
    race().startEnemies();
    h->advance(20000);
    int checked = 0;
    for (const auto& e : race().kind<race::BossEnemies>()->enemyTable) {
        auto m = e.enemy.lock();
        if (!m || !m->parent()) continue;
        EXPECT_LE(std::abs(m->x - e.x), e.xMax + 1e-6);
        EXPECT_LE(std::abs(m->y - e.y), e.yMax + 1e-6);
        ++checked;
    }
    // Without this, a table of dead or removed monsters would pass with nothing checked.
    EXPECT_GT(checked, 0);
    (void)b;
}

// The first form's five wheel hits, each after hits are on again.
void beatFirstForm(race::BossBattle& b) {
    for (int hit = 1; hit <= 5; ++hit) {
        // Hits are switched on by hand each time, which spares the 1000 ms re-arm wait between
        // them.
        race::currentRace()->enemyContact = true;
        race::bossWheelHit(b, nullptr);
    }
}

TEST_F(BossBattleTest, LevelEighteenChangesFormOffTheClock) {
    auto& b = fight(18);
    beatFirstForm(b);
    EXPECT_TRUE(race().bossTransforming);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    EXPECT_EQ(race().pigHit, 0);
    const std::string before = countText();
    // The change takes about six seconds in all: at 2100 ms the new form is still small and dark,
    // by 5100 it has full size and colour, and by 6100 the car may drive again. Later cases wait
    // 6100 ms for this reason.
    h->advance(2100);
    ASSERT_TRUE(b.pig);
    EXPECT_NEAR(b.pig->xScale, 0.75, 0.02) << "the second form grows from 0.75";
    EXPECT_NEAR(b.pig->fill.color.g, 0.3, 0.03);
    h->advance(3000);
    EXPECT_NEAR(b.pig->xScale, 1, 1e-9);
    EXPECT_NEAR(b.pig->fill.color.g, 1, 1e-6);
    EXPECT_EQ(race().bossForm, 2);
    EXPECT_FALSE(race().bossTransforming);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    h->advance(1000);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_EQ(countText(), before) << "the stand-still is not counted";
    EXPECT_EQ(race().gravityMode, "zeroGravity");
}

TEST_F(BossBattleTest, TheSecondThemeLoopsOnChannel28WhichCoinsLeaveAlone) {
    auto& b = fight(18);
    // The sound has to be in place before the first form falls, because the second theme starts
    // during the change of form.
    race().sounds.bossFightSound2 = engine::audio::loadSound("sounds/punch.ogg");  // any sound will do
    beatFirstForm(b);
    h->advance(6100);
    EXPECT_TRUE(engine::audio::isChannelActive(28));
    EXPECT_FALSE(engine::audio::isChannelActive(12));
    EXPECT_EQ(race().bossFightChannel2, 28);
    // A coin's sound plays on channel 12 and leaves the theme playing.
    engine::audio::PlayDef d;
    d.channel = 12;
    engine::audio::play(race().sounds.tileCollectSound, d);
    h->frames(2);
    EXPECT_TRUE(engine::audio::isChannelActive(28));
    h->advance(5000);
    EXPECT_TRUE(engine::audio::isChannelActive(28)) << "it loops";
}

TEST_F(BossBattleTest, ResumeSendsTheBossOnAtOnce) {
    auto& b = fight(9);
    ASSERT_TRUE(race().cyclePig) << "the pause menu's Resume calls it";
    EXPECT_EQ(b.bossSpot, 1);
    race().cyclePig();
    h->frames(2);
    EXPECT_EQ(b.bossSpot, 2);
}

TEST_F(BossBattleTest, RopesAreRefusedInNormalGravityWithOneOnAndAfterTheFifthHit) {
    auto& b = fight(18);
    ASSERT_TRUE(b.goldBall);
    race().gravityMode = "norm";
    // The three refusals are checked one at a time. By the last one the gravity mode allows ropes
    // and the old rope is gone, so only pigHit can be the reason.
    EXPECT_FALSE(race::makeRope(b, b.goldBall, 0));
    race().gravityMode = "zeroGravity";
    const double x = b.goldBall->x, y = b.goldBall->y;
    EXPECT_TRUE(race::makeRope(b, b.goldBall, 0));
    EXPECT_EQ(b.rope->numChildren(), 30u);
    // The roped ball goes on top of the front layer, the rope just beneath it, and stays where it was.
    auto& front = *race().levelObjectsFront;
    ASSERT_GE(front.numChildren(), 2u);
    EXPECT_EQ(front.child(front.numChildren() - 1), b.goldBall.get());
    EXPECT_EQ(front.child(front.numChildren() - 2), b.rope.get());
    EXPECT_DOUBLE_EQ(b.goldBall->x, x);
    EXPECT_DOUBLE_EQ(b.goldBall->y, y);
    EXPECT_FALSE(race::makeRope(b, b.ballDoor, 0)) << "one rope at a time";
    race::dropRope(b);
    h->advance(150);
    EXPECT_FALSE(b.rope);
    EXPECT_FALSE(race().jointMade);
    race().pigHit = 5;
    EXPECT_FALSE(race::makeRope(b, b.goldBall, 0));
}

TEST_F(BossBattleTest, TheGoldBallBeatsTheSecondFormAndSheIsSaved) {
    auto& b = fight(18);
    beatFirstForm(b);
    h->advance(6100);
    ASSERT_EQ(race().bossForm, 2);
    for (double g : {0.6, 0.5, 0.4, 0.3}) {
        // goldBallHit() needs both a roped ball and hits switched on, so both flags are set by
        // hand for each blow. Green goes from 1 to 0.6 on the first and then falls by 0.1 a blow,
        // reaching 0.2 on the fifth.
        race().jointMade = race().enemyContact = true;
        race::goldBallHit(b, nullptr);
        EXPECT_NEAR(b.pig->fill.color.g, g, 1e-6);
        EXPECT_EQ(b.pig->sequence(), "hurt");
        EXPECT_DOUBLE_EQ(b.pig->width(), 369) << "the hurt sheet's frame, not an idle one";
        h->advance(1600);
    }
    race().jointMade = race().enemyContact = true;
    race::goldBallHit(b, nullptr);
    EXPECT_EQ(race().pigHit, 5);
    EXPECT_NEAR(b.pig->fill.color.g, 0.2, 1e-6);
    h->advance(1550);
    EXPECT_TRUE(globals().bossBattleWon);
    EXPECT_EQ(race().gameIsActive, RaceActivity::Held);
    EXPECT_EQ(b.pig->sequence(), "frozen");
    EXPECT_DOUBLE_EQ(b.pig->width(), 488) << "the death sheet's first frame";
    // The sum spans the steps of the rescue scene, after which the car must stand turned by 90
    // degrees at its place beside the boss. Only after the next 5000 ms may it drive again.
    h->advance(2000 + 1000 + 600 + 1550);
    EXPECT_NEAR(race().bodyGroup->x, -200, 1);
    EXPECT_NEAR(race().bodyGroup->y, -2924, 1);
    EXPECT_NEAR(race().bodyGroup->rotation, 90, 0.01);
    h->advance(1000 + 4000);
    EXPECT_EQ(countText(), "You Saved Her");
    EXPECT_EQ(race().gameIsActive, RaceActivity::Running);
    EXPECT_FALSE(b.pig);
    h->advance(2100);
    EXPECT_EQ(countText(), "<none>");
}

TEST_F(BossBattleTest, TextSensorsTypeTheirLineBesideTheirCharacter) {
    enter({.level = 18, .kind = RaceKind::Battle});
    const LevelLoad& L = *race().levelLoad;
    ASSERT_FALSE(L.textSensors.empty());
    auto* sensor = engine::Stage::current().find(L.textSensors[0].objType);
    ASSERT_TRUE(sensor);
    EXPECT_EQ(sensor->alpha, 0);
    const std::string line = L.textSensors[0].objType;
    // The sensor's name ends in its speaker's digit, which picks the line to type, the character
    // it stands beside and the hit flag it sets.
    const int n = line.back() - '0';
    race::typeLine(race(), n);
    const auto& text = L.textSensors[0].text;
    // Letters appear 50 ms apart, so the wait grows with the line: 40 letters need 2000 ms, plus
    // 100 to spare.
    h->advance(50.0 * text.size() + 100);
    auto* group = race::typedTextGroup();
    ASSERT_TRUE(group);
    ASSERT_EQ(group->numChildren(), text.size());
    const auto& who = L.characterLoad[n - 1];
    const double x0 = who.x - (n == 3 ? 320 : 360);
    // Letters stand 10 px apart counting from 1, so index 11 is 120 px from the line's start.
    // Shorter lines have no such letter and skip the check.
    if (text.size() >= 12) {
        EXPECT_NEAR(group->children()[11]->x, x0 + 120, 1e-9) << "character 12 stands 120 px right";
    }
    const auto* first = dynamic_cast<const engine::Text*>(group->children()[0].get());
    ASSERT_TRUE(first);
    EXPECT_NEAR(first->def().color.g, n == 1 ? 0.3 : 1.0, 1e-6) << "on level 18 speaker 1 is grey";
    EXPECT_TRUE(n == 1   ? race().textSensor1Hit
                : n == 2 ? race().textSensor2Hit
                : n == 3 ? race().textSensor3Hit
                         : race().textSensor4Hit);
    EXPECT_TRUE(engine::Stage::current().find("character"));
}

TEST_F(BossBattleTest, OutsideTheBattleTheSensorsStandButNoCharacters) {
    enter({.level = 9, .kind = RaceKind::Holo});
    ASSERT_FALSE(race().levelLoad->textSensors.empty());
    EXPECT_TRUE(engine::Stage::current().find(race().levelLoad->textSensors[0].objType));
    EXPECT_FALSE(engine::Stage::current().find("character"));
}

TEST_F(BossBattleTest, LevelEighteensCageStandsOverTheGauntletsWithItsSwitchBefore) {
    enter({.level = 18, .kind = RaceKind::Battle});
    const LevelLoad& L = *race().levelLoad;
    ASSERT_EQ(L.checkPoints.size(), 2u);
    ASSERT_FALSE(L.lockBlockTable.empty());
    EXPECT_NEAR(L.lockBlockTable[0].x, L.checkPoints[1].x, 1);
    EXPECT_NEAR(L.lockBlockTable[0].y, L.checkPoints[1].y, 1);
    ASSERT_EQ(L.secretSwitch.size(), 1u);
    EXPECT_GT(L.secretSwitch[0].x, L.checkPoints[1].x)
        << "the ceiling is driven towards -x: the switch comes first";
}

TEST_F(BossBattleTest, LevelNineLinesAreWhite) {
    enter({.level = 9, .kind = RaceKind::Battle});
    auto t = race::typeLetter(race(), "Q", 100, 200, 3, 1);
    ASSERT_TRUE(t);
    EXPECT_NEAR(t->def().color.g, 1, 1e-9);
    // The letter's place is its number times 10 px from the start: 100 + 3 * 10 = 130.
    EXPECT_NEAR(t->x, 130, 1e-9);
}

TEST_F(BossBattleTest, AWheelHeldOnTheHiddenWallForFourSecondsOpensBoth) {
    enter(9);
    h->advance(1100);
    auto* wall = engine::Stage::current().find("hiddenWall1");
    auto* wall2 = engine::Stage::current().find("hiddenWall2");
    ASSERT_TRUE(wall && wall2);
    auto& world = engine::physics::World::current();
    // A wheel that stays on the wall: a floating sensor tagged as the back wheel.
    auto probe = [&] {
        auto p = engine::display::newRect(race().levelObjectsFront.get(), wall->x, wall->y, 30, 30);
        auto body = world.addBody(*p, engine::physics::BodyType::Dynamic,
                                  {engine::physics::FixtureDef::circle(15).sensor()});
        // Without gravity the probe stays where it is put, and as a sensor it is not pushed off
        // the wall, so its contact lasts until the case removes it.
        body->setGravityScale(0);
        race::setObjType(*p, "backWheel");
        return p;
    };
    auto first = probe();
    h->advance(3500);
    first->removeSelf();
    // Together with the 3500 ms before it, this passes four seconds since first touch. The wall
    // staying solid shows that leaving it cancels the wait, and the second probe has to start from
    // zero.
    h->advance(1500);
    EXPECT_FALSE(world.bodyOf(*wall)->isSensor()) << "3.5 s on the wall opens nothing";
    auto second = probe();
    h->advance(3900);
    EXPECT_FALSE(world.bodyOf(*wall)->isSensor());
    h->advance(300);
    EXPECT_TRUE(world.bodyOf(*wall)->isSensor());
    EXPECT_TRUE(world.bodyOf(*wall2)->isSensor());
}

TEST_F(BossBattleTest, BlockersByLevelAndMode) {
    EXPECT_EQ(race::blockerDefs(9, false).size(), 5u);
    EXPECT_EQ(race::blockerDefs(18, false).size(), 3u) << "doorLock3 and doorLock4 only in the battle";
    EXPECT_EQ(race::blockerDefs(18, true).size(), 5u);
    EXPECT_TRUE(race::blockerDefs(4, true).empty());
    enter({.level = 18, .kind = RaceKind::Battle});
    for (const char* name : {"doorLock1", "doorLock2", "doorLock3", "doorLock4", "doorLock5", "ballRope"})
        EXPECT_TRUE(engine::Stage::current().find(name)) << name;
}

TEST_F(BossBattleTest, LevelNinesPortalLocksCoverTheirPortalEntries) {
    enter({.level = 9, .kind = RaceKind::Battle});
    const auto& in = race().levelLoad->portalsIn;
    ASSERT_GE(in.size(), 5u);
    for (auto [lock, entry] : {std::pair{"portalLock1", 5}, std::pair{"portalLock2", 4}}) {
        auto* o = engine::Stage::current().find(lock);
        ASSERT_TRUE(o) << lock;
        const auto& p = in[entry - 1];
        // A circle of radius 70 at the entry must fit inside one of 118 at the lock, so their
        // centres may be at most 48 px apart. Entries count from 1, hence the index one lower.
        EXPECT_LE(std::hypot(p.x - o->x, p.y - o->y) + 70, 118)
            << lock << " leaves portal entry " << entry << " open";
    }
}

TEST_F(BossBattleTest, LevelNineFireballsLive1190Ms) {
    auto& b = fight(9);
    h->advance(600);
    ASSERT_EQ(b.fireBalls.size(), 1u);
    // A weak pointer is used so that the case does not itself keep the fireball alive after the
    // battle lets go of it.
    std::weak_ptr<engine::DisplayObject> first = b.fireBalls.front();
    h->advance(1050);  // 1150 ms after its launch
    EXPECT_TRUE(first.lock() && first.lock()->parent());
    h->advance(150);
    EXPECT_FALSE(first.lock() && first.lock()->parent());
}

TEST_F(BossBattleTest, ADoorBallFadesOnlyPast400Px) {
    auto& b = fight(18);
    ASSERT_TRUE(b.ballDoor);
    ASSERT_TRUE(race::makeRope(b, b.ballDoor, 0));
    race().carJoinedGoldBall1 = true;
    // With physics running, the rope could pull the ball and change the distance, which must be
    // exactly 400 px and then 401.
    engine::physics::World::current().pause();  // hold everything where it is set
    b.ballDoor->x = race().bodyGroup->x + 400;
    b.ballDoor->y = race().bodyGroup->y;
    h->advance(300);
    ASSERT_TRUE(b.ballDoor) << "at 400 px it stays";
    b.ballDoor->x += 1;
    h->advance(150);
    EXPECT_FALSE(b.ballDoor);
    EXPECT_FALSE(b.rope);
    EXPECT_FALSE(race().jointMade);
    EXPECT_FALSE(race().carJoinedGoldBall1);
}

TEST_F(BossBattleTest, ABatCarriesTheCarToTheFarSideOfItsBoxHoldingInPortalUntilTheRelease) {
    auto& b = fight(18, 1, 500);
    std::shared_ptr<engine::DisplayObject> bat;
    for (const auto& e : race().kind<race::BossEnemies>()->enemyTable)
        if (auto m = e.enemy.lock(); m && race::objType(m.get()) == "enemyBats") bat = m;
    ASSERT_TRUE(bat);
    // A bat's name is its group's number counting from 1, so "3" means entry 2 of the third list.
    const auto& home = (*race().levelLoad->enemyLoad3)[std::stoi(race::myName(bat.get())) - 1];
    // The side the bat is on decides where it drops the car: at home.x + 10 it is to the right, so
    // the car ends at home.x - home.xMax. The car is there by 400 ms, but inPortal holds and
    // physics stays stopped until the release, before 900.
    bat->x = home.x + 10;  // right of its home: dropped on the left edge
    race::enemyTouch(b, *bat, true);
    EXPECT_EQ(globals().coinsCollected, 492);
    h->frames(2);
    EXPECT_TRUE(race().inPortal);
    EXPECT_FALSE(engine::physics::World::current().isRunning());
    h->advance(400);
    EXPECT_TRUE(race().inPortal) << "no shake pauses mid-carry";
    EXPECT_NEAR(race().bodyGroup->x, home.x - home.xMax, 1e-6);
    EXPECT_NEAR(race().bodyGroup->y, home.y, 1e-6);
    h->advance(500);
    EXPECT_FALSE(race().inPortal);
    EXPECT_TRUE(engine::physics::World::current().isRunning());
    EXPECT_NEAR(race().bodyGroup->alpha, 1, 1e-9);
}

TEST(BossRaceArgs, NineColonBossIsTheBattle) {
    // Both the one-colon and the two-colon form must work, with or without a circuit after the
    // kind. On levels 9 and 18 the word boss means the battle, while level 4 reads it as a Grand
    // Prix leg and refuses battle altogether.
    for (const char* arg : {"9:boss", "18:boss", "9::boss", "18::battle-white"}) {
        auto s = launch::parseRaceArg(arg);
        ASSERT_TRUE(s) << arg;
        EXPECT_EQ(s->kind, RaceKind::Battle) << arg;
    }
    EXPECT_EQ(launch::parseRaceArg("18::battle-white")->circuit, 3);
    EXPECT_EQ(launch::parseRaceArg("4::boss")->kind, RaceKind::Boss) << "elsewhere boss is a Grand Prix leg";
    EXPECT_EQ(launch::parseRaceArg("4:boss")->kind, RaceKind::Boss);
    EXPECT_FALSE(launch::parseRaceArg("4:battle")) << "no battle off the boss levels";
}

}  // namespace
}  // namespace qv::racetest
