// Level 18's battle driven as a person drives it, on the real race: the cave's own way to the arena and
// the boss's first form.
#include <gtest/gtest.h>

#include <vector>

#include "app/state/globals.hpp"
#include "commands.hpp"
#include "race/race_context.hpp"
#include "recorder.hpp"

namespace rivals {
namespace {

const std::filesystem::path kRoot = QUORVEX_RESOURCE_DIR;

// With the car a player has when the battle opens, each starter car: the coin creatures' Rezur, both
// items and the sound sensor in the first lap (the finish, which would end it, kept clear of), then the
// first form beaten, every change of input 12 frames or more after the last.
TEST(BattleEighteen, TheDriverComesThroughTheCaveToTheFightAndBeatsTheFirstForm) {
    struct Case {
        int car;
        std::uint32_t seed;
    };
    for (const Case c : {Case{2, 1}, Case{4, 2}}) {
        RaceOrder o;
        o.level = 18, o.car = c.car, o.battle = true, o.player = true, o.playerSeed = c.seed;
        o.stats = circuitCar(18);
        bool fight = false, secondForm = false;
        int lapAtFight = 0, itemsAtFight = 0, rezurAtFight = 0;
        std::vector<engine::testing::ScriptStep> steps;
        o.meddle = [&](int, engine::testing::ScriptRecorder& rec) {
            steps = rec.steps();
            const qv::Globals& g = qv::globals();
            const qv::race::RaceContext* race = qv::race::currentRace();
            if (!race) return;
            if (race->bossFightStarted && !fight) {
                fight = true;
                lapAtFight = race->lapCount;
                itemsAtFight = (race->redWheelCollected ? 1 : 0) + (race->silverArrowCollected ? 1 : 0);
                rezurAtFight = g.coinsCollected;
            }
            secondForm = secondForm || (fight && race->bossForm == 2);
        };
        const Recording r = record(o, kRoot);
        ASSERT_TRUE(fight) << "car " << c.car << ": the driver reaches the arena's sound sensor";
        EXPECT_EQ(lapAtFight, 1) << c.car;
        EXPECT_EQ(itemsAtFight, 2) << c.car << ": the chain wheel and the gold gauntlets";
        EXPECT_GE(rezurAtFight, 200) << c.car << ": both coin creatures";
        EXPECT_TRUE(secondForm) << c.car << ": the first form takes its five wheel hits";
        if (!r.bossBeaten) {
            EXPECT_FALSE(r.ok) << c.car;
        }
        int lastChange = -1000;
        for (const auto& st : steps) {
            if (st.frame != lastChange) {
                EXPECT_GE(st.frame - lastChange, 12) << c.car << " at frame " << st.frame;
            }
            lastChange = st.frame;
        }
    }
}

}  // namespace
}  // namespace rivals
