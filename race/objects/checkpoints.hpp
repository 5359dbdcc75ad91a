// The checkpoints: an invisible sensor per `checkPoints` record ("checkPoint1Box", ...). In the boss battle
// they are made again at the size of the items drawn on them (the red or chain wheel on the first, the
// silver arrow on the second); on level 17 the first four carry the spinning flags, the blue and yellow
// ones with a sensor of their own that the switches fly away.
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Checkpoints : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<ObjPtr> checkPointSensors;  // per record, in the layout's order
    ImagePtr redWheel, silverArrow;         // the battle's items on checkpoints 1 and 2
    ImagePtr redFlagColl, greenFlagColl, blueFlagColl, yellowFlagColl;  // level 17's flags
    ObjPtr blueFlagSensor, yellowFlagSensor;
};

}  // namespace qv::race
