// Text sensors and the talking characters of the boss levels: an invisible sensor per `textSensors` record
// (every race), the characters of `characterLoad` (the battle only), and the group the story lines are
// typed into (race/text_sensors.hpp types them).
#pragma once

#include <memory>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class TextSensors : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    std::vector<ObjPtr> sensors;         // per record of textSensors
    std::vector<ImagePtr> characters;    // per record of characterLoad, in the battle
    std::weak_ptr<engine::Group> typed;  // "typedTextGroup", in levelBlockBlueGroup
};

}  // namespace qv::race
