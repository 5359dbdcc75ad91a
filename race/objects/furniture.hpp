// Furniture and moving obstacles: spinners, the up-down and down-up platforms, bubbles and their parting,
// the level-10 clock, flames (tinted by circuit, solid on 18), waterfalls, the minimap overlays and
// pickups of the boss levels, the creature-sound sensors and the hidden wall of level 18.
#pragma once

#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Furniture : public LevelObject {
  public:
    void build(RaceContext& ctx) override;
    // The spinners turn (levels 10 and 15) and the platforms rise and sink.
    void frame(RaceContext& ctx, double step) override;
    void clockStarted(RaceContext&) override { platformUp_ = true; }

    // The clock hands to the engine clock's time of day (or nine, once stopped).
    void updateClock(const RaceContext& ctx);
    // The bubbles' parting poll (the switch that parts them asks it at once).
    void moveRandomly(RaceContext& ctx);

    std::vector<ObjPtr> spinner, upDown, downUp, bubbleList;
    int bubblePolls = 0;  // polls running (one per cluster until the bubbles part)
    bool bubblesParted = false;
    ImagePtr clockBack, clockFace, hourHand, minuteHand, secondHand, clockCenter;
    std::vector<SpritePtr> flames;  // per record of `flames`
    SpritePtr waterFall, waterFall2;
    ImagePtr miniMapBlue, miniMapCompass, miniMapCompass2, miniMapCompass3, mapItem, compassItem;
    std::vector<ImagePtr> itemFrames;
    ObjPtr soundSensor, soundSensor2, hiddenPathWall;
    bool pigLoopRunning = false;  // one ambient creature-sound loop at a time

  private:
    void buildSpinnersAndPlatforms(RaceContext& ctx);
    void buildBubbles(RaceContext& ctx);
    void buildClock(RaceContext& ctx);
    void buildFlames(RaceContext& ctx);
    void buildWaterfalls(RaceContext& ctx);
    void buildBossLevelFurniture(RaceContext& ctx);
    void buildSoundSensors(RaceContext& ctx);
    void buildHiddenWall(RaceContext& ctx);
    void pigSoundStep(RaceContext& ctx);

    bool platformUp_ = true;  // both platform lists move together
};

// The clock hands' angles (hour, minute, second) for a time of day, or at nine when stopped.
std::array<double, 3> clockAngles(int hour, int minute, int second, bool nineOClock);
// Where bubble k (from 1) of the parting goes.
engine::Vec2 bubbleSlot(int k);

}  // namespace qv::race
