// The end of a won boss battle: the flip counter silenced at the defeat.
#include "engine/audio/audio.hpp"
#include "engine/scene/scene_manager.hpp"
#include "race/boss_battle.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

using race::RaceKind;
using race::RaceStyleKind;

class StubResults : public engine::Scene {};

class BossEndTest : public RaceTest {
protected:
    BossEndTest() {
        engine::SceneManager::current().registerScene("raceFinished", [] { return std::make_unique<StubResults>(); });
    }
    // A mirrored battle, its fight started as the fight start does: the flip counter runs from then on.
    race::BossBattle& mirroredFight(int level) {
        enter({.level = level, .style = RaceStyleKind::Mirror, .kind = RaceKind::Battle, .seed = 7});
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

// Both defeats mute channel 25 and let go of the counter sound; a counter that was not playing is left
// alone on the channel.
TEST_F(BossEndTest, TheDefeatSilencesTheFlipCounter) {
    for (int level : {9, 18}) {
        auto& b = mirroredFight(level);
        ASSERT_TRUE(globals().counterSoundChannel) << level << ": the mirror race's counter plays";
        EXPECT_GT(engine::audio::getVolume(25), 0) << level;
        if (level == 18) {
            hits(b, &race::bossWheelHit);  // the first form
            for (int i = 0; i < 60 * 10 && (globals().bossForm != 2 || globals().gameIsActive != 1); ++i) h->frames(1);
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
