// Portals: the entries and exits, paired by list position, each a spinning sprite with a radius-70 sensor
// whose `myName` is its list position (from 1).
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Portals : public LevelObject {
  public:
    void build(RaceContext& ctx) override;
    // The back wheel's "began" on an entry teleports the car (portal_rules.cpp).
    bool contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) override;

    // The sprite of entry / exit n (from 1); null when there is none.
    SpritePtr entry(int n) const { return at(portalsIn, n); }
    SpritePtr exit(int n) const { return at(portalsOut, n); }

    std::vector<SpritePtr> portalsIn, portalsOut;  // per record (none on level 1 outside the tutorial)
    // Where each entry and exit stands in this race: the layout's records with the race's own places
    // (levels 13, 16 and 18), moved by the switches that move a portal. The layout itself is never written.
    std::vector<PortalRecord> inPoints, outPoints;

  private:
    static SpritePtr at(const std::vector<SpritePtr>& list, int n) {
        return n >= 1 && n <= static_cast<int>(list.size()) ? list[static_cast<std::size_t>(n - 1)] : nullptr;
    }
};

}  // namespace qv::race
