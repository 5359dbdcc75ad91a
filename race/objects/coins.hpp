// Coins and the letter tile: the coin rows (bobbing, collision category 2) and, 19 races in 100, the tile of
// the next missing letter of the current word at one of the level's `collTable` places.
#pragma once

#include <optional>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Coins : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<ObjPtr> coins;      // the rows' coins, horizontal rows first
    ObjPtr collected;               // the letter tile
    TextPtr collectText;            // its letter
    std::optional<int> letterDraw;  // the 1-100 draw of this race (none on 9, 18 and in the tutorial)

  private:
    void placeLetterTile(RaceContext& ctx);
};

// Sets a coin bobbing for as long as it exists: 4 px down over 1000 ms, 4 px up over 1000 ms, and again.
void bobCoin(RaceContext& ctx, const ObjPtr& coin);
// Sets the coins bobbing as bobCoin does each, in step with each other, through one tween for them all.
void bobTogether(RaceContext& ctx, const std::vector<ObjPtr>& coins);
// The coins of one row: n coins 60 apart after the row's own point.
std::vector<engine::Vec2> coinRowPoints(const CoinRow& row, bool vertical);

}  // namespace qv::race
