// The boss levels' battle world is built in create's order: the boss set-up with its monsters and the
// text sensors after the level furniture and before the ghost car; level 18's hidden wall after the
// ball doors.
#include "engine/scene/scene_manager.hpp"
#include "race/boss_battle.hpp"
#include "race/level_objects.hpp"
#include "tests/race/race_fixture.hpp"

namespace qv::racetest {
namespace {

class StubResults : public engine::Scene {};

class BossBuildOrder : public RaceTest {
  protected:
    BossBuildOrder() {
        engine::SceneManager::current().registerScene("raceFinished",
                                                      [] { return std::make_unique<StubResults>(); });
    }
};

// What stood when the level objects' last build step ran, just before the ghost car and the rivals.
struct Seen {
    bool run = false, pig = false, enemies = false, textSensors = false, characters = false, caged = false,
         holo = false;
};

int indexIn(const engine::Group& g, const engine::DisplayObject* o) {
    for (std::size_t i = 0; i < g.numChildren(); ++i)
        if (g.child(i) == o) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST_F(BossBuildOrder, BossMonstersAndTextSensorsStandBeforeTheRivals) {
    auto seen = std::make_shared<Seen>();
    race::addRaceExtension("buildOrderProbe", [seen](race::RaceContext& c) {
        c.hooks.levelObjects.push_back([seen](race::RaceContext& r) {
            seen->run = true;
            race::BossBattle* b = race::bossBattle();
            seen->pig = b && b->pig;
            seen->enemies = !r.kind<race::BossEnemies>()->enemyTable.empty();
            const auto& sensors = r.levelLoad->textSensors;
            seen->textSensors = !sensors.empty() && r.levelObjectsBack->find(sensors.front().objType);
            seen->characters = r.levelObjectsFront->find("character") != nullptr;
            seen->caged = r.levelObjectsFront->find("cagedBoss") != nullptr;
            seen->holo = r.holo[0].body != nullptr;
        });
    });
    struct Drop {
        ~Drop() { race::removeRaceExtension("buildOrderProbe"); }
    } drop;
    for (int level : {9, 18}) {
        SCOPED_TRACE(level);
        *seen = Seen{};
        enter({.level = level, .kind = launch::RaceKind::Battle, .seed = 7});
        ASSERT_TRUE(seen->run);
        EXPECT_TRUE(seen->pig);
        EXPECT_TRUE(seen->enemies);
        EXPECT_TRUE(seen->textSensors);
        EXPECT_TRUE(seen->characters);
        if (level == 18) {
            auto* b = race::bossBattle();
            ASSERT_TRUE(b && b->ballDoor2);
            auto* o = race().kind<race::Furniture>();
            ASSERT_TRUE(o && o->hiddenPathWall && o->hiddenPathWall->parent() == b->ballDoor2->parent());
            auto& layer = *o->hiddenPathWall->parent();
            EXPECT_GT(indexIn(layer, o->hiddenPathWall.get()), indexIn(layer, b->ballDoor2.get()))
                << "the hidden wall follows the ball doors";
        }
        engine::composer::gotoScene("menu");
        h->frames(2);
    }
    // Outside the battle: the caged boss and the text sensors stand before the holo rivals are built.
    for (int n = 1; n <= 6; ++n) writeRun(9, "normalRed", n, runText(10.0 * n, -80, 40, 30));
    *seen = Seen{};
    enter({.level = 9, .kind = launch::RaceKind::Holo, .circuit = 1, .seed = 7});
    ASSERT_TRUE(seen->run);
    EXPECT_TRUE(seen->caged);
    EXPECT_TRUE(seen->textSensors);
    EXPECT_FALSE(seen->holo) << "the rivals come after them";
    EXPECT_TRUE(race().holo[0].body) << "and are built";
}

}  // namespace qv::racetest
