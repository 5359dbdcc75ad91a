// The boss levels' enemies: in the battle the arena's monsters (skulls, ghosts, bats and coin carriers of
// the `enemyLoad` lists), which wander their boxes from the fight's start and feed on the car's Rezur; in
// the other races of levels 9 and 18 the caged boss. Built inside the boss build, after the boss and its
// forms (stage `Enemies`). Their contacts come through the battle's listeners on the body and both wheels,
// with the boss's and the fireballs' (`enemyTouch`), not through the level rules' chain.
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

struct BossBattle;

class BossEnemies : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<EnemyBox> enemyTable;  // the battle's monsters, each with the box it wanders in
    bool enemiesStarted = false;       // the wander began (once a battle)
};

// A monster met a car part (`began`: the contact's start); other objects are let be.
void enemyTouch(BossBattle& b, engine::DisplayObject& enemy, bool began);
// The car out of Rezur goes back to the arena's start and is given 100 (once at a time).
void teleportToStart(BossBattle& b);
// The monsters begin to wander (once).
void startEnemies(BossBattle& b);

}  // namespace qv::race
