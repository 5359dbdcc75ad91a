// The blockers of levels 9 and 18 (hidden walls, the red-wheel wall, portal and door locks), found by
// their names in the display tree (`hiddenWall1`, `portalLock2`, `doorLock3`, ...).
#pragma once

#include <string>
#include <vector>

#include "race/race_context.hpp"

namespace qv::race {

struct BlockerDef {
    std::string name, image;  // no image: an invisible rectangle
    double w = 0, h = 0, x = 0, y = 0, rotation = 0;
    double radius = 0;    // above 0: a circle body instead of the rectangle's
    bool middle = false;  // in levelObjectsMiddle, else levelObjectsFront
};

// The blockers a race of the level builds (doorLock3 and doorLock4 in the boss battle only).
std::vector<BlockerDef> blockerDefs(int level, bool bossMode);

// Registers the extension (once; every race then runs it).
void installBossWalls();

}  // namespace qv::race
