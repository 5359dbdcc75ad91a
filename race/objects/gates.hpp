// Gates: the timed gates (each start and stop gate with its line) and the gravity gates, a picture with a
// "gravityNorm" and a "gravityZero" sensor on either side.
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Gates : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<ObjPtr> timerGates;                    // per record of timerTable
    ObjPtr timerGateLine;                              // the last start/stop gate's line
    std::vector<ObjPtr> gravityGates, gravitySensors;  // gravitySensors: norm, zero per gate
};

}  // namespace qv::race
