// Level 9's boss battle as a person fights it (the player's driver's hands: player.hpp, fightNine). The
// boss's fireballs eat the Rezur the car carries and the one that takes the last of it loses the battle,
// so once the car wears the gauntlets (which kill the other monsters on touch) it fetches the cave's coin
// creatures, 100 Rezur each, and comes to the arena over its lock block. The boss hops round six spots in
// a fixed order and shoots twice at each, half a second and a second after it lands; a boss hit before it
// shoots shoots no more there. So the car learns the round and waits beside the spot the boss lands on
// next, wheels to it: the boss lands on the wheels, or the car goes in as it shows.
#pragma once

#include <optional>
#include <vector>

#include "race/race_state.hpp"
#include "track.hpp"
#include "tracked.hpp"

namespace rivals::nine {

class Tactics {
  public:
    // Before the fight, once both items are taken: where to fly now (a coin creature, or the way over the
    // lock block); none once it is over the arena.
    std::optional<levelgen::Vec> beforeFight(const std::vector<qv::EnemyBox>& enemies, levelgen::Vec p,
                                             double now);

    // In the fight, at a glance: `Fly` through `to` (a way round the rock), `Park` at `to` beside the
    // boss's next spot with the wheels to it, or `Ram` the boss at `to` wheels first.
    enum class Kind { Fly, Park, Ram };
    struct Move {
        Kind kind;
        levelgen::Vec to;
    };
    Move fight(levelgen::Vec p, bool shows, levelgen::Vec boss, int hits, double now);

    // Once the boss is beaten: where to fly on the battle's laps (its two checkpoints, the second under
    // the ceiling, and the finish over the arena), straight across the cave.
    levelgen::Vec afterWin(levelgen::Vec p, levelgen::Vec first, levelgen::Vec second, levelgen::Vec finish,
                           int lapCount, bool firstTaken, bool secondTaken);

  private:
    std::vector<Tracked> givenUp_;  // coin creatures out of reach
    Tracked chased_;
    double chasedSince_ = 0;
    levelgen::Vec bossAt_{0, 0};  // where the boss was seen last
    double landedAt_ = -1;        // when it was first seen there
    int hitsAt_ = 0;              // the hits it had taken when it landed there
    int hitsSeen_ = 0;            // at the last glance
    int lap_ = 0;
    bool underCeiling_ = false, overFinish_ = false;
};

}  // namespace rivals::nine
