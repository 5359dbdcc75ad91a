// The finish line: its picture, the invisible "finishBox" sensor the lap rules count, level 17's coloured
// overlays (lit as its flags are taken) and the finish sign among the front objects. Built with the
// checkpoints and the tutorial sensors, after the terrain and before every other level object.
#pragma once

#include "race/objects/level_object.hpp"

namespace qv::race {

class Finish : public LevelObject {
  public:
    void build(RaceContext& ctx) override;

    ImagePtr finishImage;   // the picture, faded in (half seen on the boss levels outside the battle)
    ImagePtr finishSensor;  // "finishBox": the layout's place, level 9's lower in the battle, the arenas' own
    ImagePtr finishLineRed, finishLineBlue, finishLineYellow, finishLineGreen;  // level 17 only
};

}  // namespace qv::race
