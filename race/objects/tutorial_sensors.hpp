// The tutorial's sensors ("tutSense1" ..., read by the tutorial's lessons) and its blinking arrow signs,
// made only in the tutorial.
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class TutorialSensors : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<ObjPtr> tutorialSensors;  // per record of tutorialSensor
    std::vector<ObjPtr> arrowSigns;       // per record of arrowSigns
};

}  // namespace qv::race
