// Switches and lock blocks: the secret switches (tags by level), level 18's wheel, super, super duper and
// gravity switches, the lock blocks the switches open, and level 5's two backdrops the switch swaps.
#pragma once

#include <string>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Switches : public LevelObject {
  public:
    void build(RaceContext& ctx) override;
    // A car part meets a switch, or a boss level's item (switch_rules.cpp).
    bool contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) override;

    std::vector<SpritePtr> secretSwitches;  // every secret switch in list order (ctx.secretSwitch: the last)
    SpritePtr wheelSwitchSprite, superSecretSwitchSprite, superDuperSecretSwitchSprite, gravitySwitchSprite;
    GroupPtr lockBlockGroup, lockBlockGroup2;
    std::vector<ImagePtr> lockBlocks, lockBlocks2;  // per record of lockBlockTable and lockBlockTable2
    ImagePtr lockBlock, lockBlock2;  // the block built last from each table: the one the rules move
    ImagePtr addedBg, addedBg2;      // level 5

  private:
    void buildSwitches(RaceContext& ctx);
    void buildLockBlocks(RaceContext& ctx);
    void buildLevel5Backdrops(RaceContext& ctx);
};

// The tag of secret switch k (from 1) on a level; empty: no tag.
std::string secretSwitchTag(int level, int k);

}  // namespace qv::race
