// Boulders: level 14's rolling boulders (roll on to `stopX`, rise or sink to `upY`, run back to
// `restartX`, return to their start height) and the static ones of other levels.
#pragma once

#include <array>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Boulders : public LevelObject {
  public:
    void build(RaceContext& ctx) override;
    void frame(RaceContext& ctx, double step) override;
    void clockStarted(RaceContext&) override { phase_.fill(0); }

    std::vector<ObjPtr> boulder;  // per record of levelBoulder

  private:
    std::array<int, 4> phase_{};  // the first four boulders' step of their cycle
};

}  // namespace qv::race
