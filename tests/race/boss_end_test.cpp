// The boss's hits and the end of a won battle: squeals and hit poses, the second form's bounce, the flip
// counter silenced at the defeat.
#include <cmath>

#include "engine/audio/audio.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/physics/world.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"
#include "race/boss_battle.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using launch::RaceKind;
using launch::RaceStyleKind;

class StubResults : public engine::Scene {};

class BossEndTest : public RaceTest {
  protected:
    BossEndTest() {
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [] { return std::make_unique<StubResults>(); });
    }
    // A battle (mirrored: the flip counter runs from the fight on), its fight started as the fight start
    // does.
    race::BossBattle& mirroredFight(int level, RaceStyleKind style = RaceStyleKind::Mirror) {
        enter({.level = level, .style = style, .kind = RaceKind::Battle, .seed = 7});
        h->advance(1100);
        auto* b = race::bossBattle();
        if (!b) throw std::runtime_error("no battle");
        globals().coinsCollected = 100000;
        race().gameIsActive = RaceActivity::Running;
        race().bossFightStarted = true;
        b->cyclePig();
        h->frames(2);
        return *b;
    }
    void hits(race::BossBattle& b, void (*hit)(race::BossBattle&, engine::physics::Contact*)) {
        for (int k = 1; k <= 5; ++k) {
            race().enemyContact = true;
            if (hit == &race::goldBallHit) race().jointMade = true;
            hit(b, nullptr);
            h->advance(1600);
        }
    }
};

// Hits 1-4 on level 9 and on level 18's first form: the punch, the hit pose (level 9's shows), a fresh
// squeal on channel 24 (the one still running stopped first), the boss hidden and locked for 1000 ms.
TEST_F(BossEndTest, WheelHitsSquealAndShowTheHitPose) {
    struct Case {
        int level;
        const char* pose;
    };
    for (const Case c : {Case{9, "getHit"}, Case{18, "hurt"}}) {
        auto& b = mirroredFight(c.level, RaceStyleKind::Normal);
        for (int hit = 1; hit <= 4; ++hit) {
            race().enemyContact = true;
            race::bossWheelHit(b, nullptr);
            ASSERT_TRUE(b.pig);
            EXPECT_EQ(b.pig->sequence(), c.pose) << c.level << " hit " << hit;
            const auto squeal = engine::audio::channelInfo(24);
            EXPECT_TRUE(squeal.active) << c.level << " hit " << hit;
            EXPECT_TRUE(squeal.sound == race().sounds.pigSquealSound)
                << c.level << " hit " << hit << ": the squeal";
            EXPECT_TRUE(engine::audio::channelInfo(30).active) << "the punch";
            EXPECT_DOUBLE_EQ(b.pig->alpha, 0);
            race::bossWheelHit(b, nullptr);
            EXPECT_EQ(race().pigHit, hit) << "locked until delayContact";
            h->advance(1600);
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// A wheel meeting level 18's first form: the boss hops on at once and shows its hurt pose at the next spot,
// then idles again once the pose has played.
TEST_F(BossEndTest, LevelEighteensFirstFormShowsItsHurtPoseAtItsNextSpot) {
    auto& b = mirroredFight(18, RaceStyleKind::Normal);
    h->advance(100);
    ASSERT_EQ(b.bossSpot, 1);
    ASSERT_TRUE(race().enemyContact);
    auto* pig = dynamic_cast<engine::Sprite*>(h->find("pig"));
    ASSERT_TRUE(pig);
    EXPECT_EQ(pig->sequence(), "idle");
    // Its box (130 x 100, centred 65 below its origin) set over the back wheel.
    pig->x = race().backWheel->x;
    pig->y = race().backWheel->y - 65;
    h->frames(3);
    ASSERT_EQ(race().pigHit, 1) << "the wheel met the boss";
    h->advance(300);
    EXPECT_EQ(b.bossSpot, 2);
    EXPECT_DOUBLE_EQ(pig->alpha, 1) << "shown at its next spot";
    EXPECT_EQ(pig->sequence(), "hurt");
    EXPECT_TRUE(pig->isPlaying());
    EXPECT_NE(h->dump().find("sequence=\"hurt\""), std::string::npos);
    // Shots turn it to its fire pose; held to no shot, the ended hurt pose gives way to the idle one.
    for (auto t : b.shots) engine::timer::cancel(t);
    h->advance(1800);
    EXPECT_EQ(pig->sequence(), "idle");
    EXPECT_TRUE(pig->isPlaying());
}

// Level 18's second form takes no wheel hits: every contact bounces off with its sound, with no lock.
TEST_F(BossEndTest, TheSecondFormBouncesEveryWheelContact) {
    auto& b = mirroredFight(18, RaceStyleKind::Normal);
    hits(b, &race::bossWheelHit);
    for (int i = 0; i < 60 * 10 && (race().bossForm != 2 || race().gameIsActive != RaceActivity::Running);
         ++i)
        h->frames(1);
    ASSERT_EQ(race().bossForm, 2);
    for (bool open : {true, false}) {
        engine::audio::stop(20);
        race().enemyContact = open;
        race::bossWheelHit(b, nullptr);
        EXPECT_TRUE(engine::audio::channelInfo(20).active) << "enemyContact " << open;
        EXPECT_TRUE(engine::audio::channelInfo(20).sound == race().sounds.bossBounceSound);
        EXPECT_EQ(race().pigHit, 0);
        EXPECT_EQ(race().enemyContact, open) << "no lock";
    }
}

// Level 9's boss, shown once through its idle pose at the build, plays it again 20 s later and then every
// 2-6 s while the countdown has not started.
TEST_F(BossEndTest, LevelNinesBossReplaysItsIdlePoseUntilTheCountdown) {
    enter({.level = 9, .kind = RaceKind::Battle, .seed = 7});
    h->frames(2);
    auto* b = race::bossBattle();
    ASSERT_TRUE(b && b->pig);
    h->advance(19000);
    EXPECT_FALSE(b->pig->isPlaying()) << "the build's idle pose has run once";
    h->advance(1100);
    EXPECT_TRUE(b->pig->isPlaying()) << "20 s after the build";
    EXPECT_EQ(b->pig->sequence(), "idle");
    int replays = 0;
    bool wasPlaying = true;
    for (int f = 0; f < 60 * 20; ++f) {
        h->frames(1);
        replays += b->pig->isPlaying() && !wasPlaying;
        wasPlaying = b->pig->isPlaying();
    }
    EXPECT_GE(replays, 20 / 6) << "every 2-6 s";
    EXPECT_LE(replays, 20 / 2);
    race().timerStarted = true;  // as the countdown's start sets it
    h->advance(6100);
    EXPECT_FALSE(b->pig->isPlaying()) << "no replay once the countdown runs";
}

// A monster killed with the gauntlets leaves a coin that bobs like the level's: 4 px down over 1000 ms,
// back up over the next 1000 ms.
TEST_F(BossEndTest, ADroppedCoinBobs) {
    auto& b = mirroredFight(9, RaceStyleKind::Normal);
    race().silverArrowCollected = true;
    race::ObjPtr monster;
    for (const auto& e : race().kind<race::BossEnemies>()->enemyTable)
        if (auto m = e.enemy.lock(); m && race::objType(m.get()) == "enemySkull") monster = m;
    ASSERT_TRUE(monster);
    const double x = monster->x, y = monster->y;
    race::enemyTouch(b, *monster, true);
    h->advance(800);  // "die" 500 ms, the coin 250 ms later
    race::ObjPtr coin;
    for (const auto& c : race().levelObjectsFront->children())
        if (c->name == "droppedCoin") coin = c;
    ASSERT_TRUE(coin);
    EXPECT_NEAR(coin->x, x, 60) << "where the monster died";
    const double y0 = coin->y;
    EXPECT_NEAR(y0, y, 60);
    h->advance(1000);
    EXPECT_NEAR(coin->y - y0, 4 - 4 * 0.05, 0.5) << "on its way down";
    h->advance(1000);
    EXPECT_LT(coin->y - y0, 1) << "and back up";
}

// Wandering monsters hit where they are drawn: each body is on its picture after every frame, and every
// most have moved off their starts within three seconds.
TEST_F(BossEndTest, WanderingMonstersKeepTheirBodiesOnTheirPictures) {
    mirroredFight(18, RaceStyleKind::Normal);
    race().startEnemies();
    auto& world = engine::physics::World::current();
    std::vector<std::pair<race::ObjPtr, engine::Vec2>> monsters;
    for (const auto& e : race().kind<race::BossEnemies>()->enemyTable)
        if (auto m = e.enemy.lock()) monsters.push_back({m, {m->x, m->y}});
    ASSERT_GT(monsters.size(), 30u);
    for (int frame = 0; frame < 180; ++frame) {
        h->frames(1);
        for (const auto& [m, start] : monsters) {
            if (!m->parent()) continue;
            auto body = world.bodyOf(*m);
            ASSERT_TRUE(body) << race::objType(m.get());
            const auto at = body->position();
            ASSERT_NEAR(at.x, m->x, 0.01) << race::objType(m.get()) << " frame " << frame;
            ASSERT_NEAR(at.y, m->y, 0.01) << race::objType(m.get()) << " frame " << frame;
        }
    }
    std::size_t moved = 0;
    for (const auto& [m, start] : monsters) moved += std::hypot(m->x - start.x, m->y - start.y) > 1;
    EXPECT_GT(moved, monsters.size() / 2) << "the monsters wander";
}

// Both defeats mute channel 25 and let go of the counter sound; a counter that was not playing is left
// alone on the channel.
TEST_F(BossEndTest, TheDefeatSilencesTheFlipCounter) {
    for (int level : {9, 18}) {
        auto& b = mirroredFight(level);
        ASSERT_TRUE(race().counterSoundChannel) << level << ": the mirror race's counter plays";
        EXPECT_GT(engine::audio::getVolume(25), 0) << level;
        if (level == 18) {
            hits(b, &race::bossWheelHit);  // the first form
            for (int i = 0;
                 i < 60 * 10 && (race().bossForm != 2 || race().gameIsActive != RaceActivity::Running); ++i)
                h->frames(1);
            ASSERT_EQ(race().bossForm, 2);
            hits(b, &race::goldBallHit);
        } else {
            hits(b, &race::bossWheelHit);
        }
        ASSERT_TRUE(globals().bossBattleWon) << level;
        EXPECT_EQ(race().counterSoundChannel, 0) << level;
        EXPECT_FLOAT_EQ(engine::audio::getVolume(25), 0) << level;
        EXPECT_FALSE(engine::audio::channelInfo(25).active) << level;
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

}  // namespace
}  // namespace qv::racetest
