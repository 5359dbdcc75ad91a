// The boss's hits and the end of a won battle: squeals and hit poses, the second form's bounce, the flip
// counter silenced at the defeat.
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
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
        globals().gameIsActive = 1;
        globals().bossFightStarted = true;
        b->cyclePig();
        h->frames(2);
        return *b;
    }
    void hits(race::BossBattle& b, void (*hit)(race::BossBattle&, engine::physics::Contact*)) {
        for (int k = 1; k <= 5; ++k) {
            globals().enemyContact = true;
            if (hit == &race::goldBallHit) globals().jointMade = true;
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
            globals().enemyContact = true;
            race::bossWheelHit(b, nullptr);
            ASSERT_TRUE(b.pig);
            // Level 18's boss hops on to its next spot at once, which takes its idle sequence again.
            if (c.level == 9) {
                EXPECT_EQ(b.pig->sequence(), c.pose) << "hit " << hit;
            }
            const auto squeal = engine::audio::channelInfo(24);
            EXPECT_TRUE(squeal.active) << c.level << " hit " << hit;
            EXPECT_TRUE(squeal.sound == race().sounds.pigSquealSound)
                << c.level << " hit " << hit << ": the squeal";
            EXPECT_TRUE(engine::audio::channelInfo(30).active) << "the punch";
            EXPECT_DOUBLE_EQ(b.pig->alpha, 0);
            race::bossWheelHit(b, nullptr);
            EXPECT_EQ(globals().pigHit, hit) << "locked until delayContact";
            h->advance(1600);
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

// Level 18's second form takes no wheel hits: every contact bounces off with its sound, with no lock.
TEST_F(BossEndTest, TheSecondFormBouncesEveryWheelContact) {
    auto& b = mirroredFight(18, RaceStyleKind::Normal);
    hits(b, &race::bossWheelHit);
    for (int i = 0; i < 60 * 10 && (globals().bossForm != 2 || globals().gameIsActive != 1); ++i)
        h->frames(1);
    ASSERT_EQ(globals().bossForm, 2);
    for (bool open : {true, false}) {
        engine::audio::stop(20);
        globals().enemyContact = open;
        race::bossWheelHit(b, nullptr);
        EXPECT_TRUE(engine::audio::channelInfo(20).active) << "enemyContact " << open;
        EXPECT_TRUE(engine::audio::channelInfo(20).sound == race().sounds.bossBounceSound);
        EXPECT_EQ(globals().pigHit, 0);
        EXPECT_EQ(globals().enemyContact, open) << "no lock";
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
    globals().timerStarted = true;  // as the countdown's start sets it
    h->advance(6100);
    EXPECT_FALSE(b->pig->isPlaying()) << "no replay once the countdown runs";
}

// A monster killed with the gauntlets leaves a coin that bobs like the level's: 4 px down over 1000 ms,
// back up over the next 1000 ms.
TEST_F(BossEndTest, ADroppedCoinBobs) {
    auto& b = mirroredFight(9, RaceStyleKind::Normal);
    globals().silverArrowCollected = true;
    race::ObjPtr monster;
    for (const auto& e : globals().enemyTable)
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

// Both defeats mute channel 25 and let go of the counter sound; a counter that was not playing is left
// alone on the channel.
TEST_F(BossEndTest, TheDefeatSilencesTheFlipCounter) {
    for (int level : {9, 18}) {
        auto& b = mirroredFight(level);
        ASSERT_TRUE(globals().counterSoundChannel) << level << ": the mirror race's counter plays";
        EXPECT_GT(engine::audio::getVolume(25), 0) << level;
        if (level == 18) {
            hits(b, &race::bossWheelHit);  // the first form
            for (int i = 0; i < 60 * 10 && (globals().bossForm != 2 || globals().gameIsActive != 1); ++i)
                h->frames(1);
            ASSERT_EQ(globals().bossForm, 2);
            hits(b, &race::goldBallHit);
        } else {
            hits(b, &race::bossWheelHit);
        }
        ASSERT_TRUE(globals().bossBattleWon) << level;
        EXPECT_EQ(globals().counterSoundChannel, 0) << level;
        EXPECT_FLOAT_EQ(engine::audio::getVolume(25), 0) << level;
        EXPECT_FALSE(engine::audio::channelInfo(25).active) << level;
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
}

}  // namespace
}  // namespace qv::racetest
