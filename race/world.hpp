// The build steps of the race scene's create, in the order create runs them, and what show starts.
#pragma once

#include <string>

#include "race/race_context.hpp"

namespace qv::race {

// Layers, audio channels, music and the camera zoom (world_layers.cpp).
void insertLayers(RaceContext& ctx);
void loadSounds(RaceContext& ctx);
std::string raceMusicFile(const Globals& g, int level, const LevelLoad& layout);
void installZoom(RaceContext& ctx);
void buildScenery(RaceContext& ctx);

// Where a zoom tweens `sceneView`; unset fields stay as they are. `time` 0: no tween (levels 9 and 18).
struct ViewPose {
    std::optional<double> x, y;
    double xScale = 1, yScale = 1, time = 1000;
};
ViewPose zoomOutPose(const RaceContext& ctx);
std::optional<ViewPose> zoomInPose(const RaceContext& ctx);

// The HUD (hud.cpp).
void buildHud(RaceContext& ctx);
// The minimap dot of a world position (X, Y), in hudGroup coordinates.
engine::Vec2 miniMapDot(const RaceContext& ctx, double X, double Y);

// Terrain bodies and level blocks (terrain.cpp).
void buildTerrain(RaceContext& ctx);
// The fixtures of a body of the level's shape module (a warning and none when it has no such body).
std::vector<engine::physics::FixtureDef> shapeFixtures(const RaceContext& ctx, const std::string& name);

// The lap text on the finish sign (hud.cpp), made after the finish, checkpoints and tutorial sensors (the
// level-object kinds of the `Course` stage, race/objects/).
void buildFinishLapText(RaceContext& ctx);

// Ghost car and holo rivals (rivals.cpp).
void buildGhostCar(RaceContext& ctx);
void buildHoloRivals(RaceContext& ctx);
// The run number of each rival from three draws: a repeat moves on to the next free number (6 then 1).
std::array<int, 3> pickRunNumbers(std::array<int, 3> draws);
// The opponent time: the middle of the times present (of two the slower); unset with none.
std::optional<double> middleTime(std::vector<double> times);

// The player's car (car.cpp): the visual car now, the bodies and joints 1000 ms later.
void buildPlayerCar(RaceContext& ctx);
// Start x of the car: backCar plus the car's offset.
double carStartX(double backCar, int carSelection);
// Sets the distance joint's damping for a gravity mode now, or when the joint is made.
void setWheelDamping(RaceContext& ctx, double ratio);

// Show (camera.cpp): the world layers into `camera`, the per-frame follow with parallax and the
// player's minimap dot.
void showLayers(RaceContext& ctx);
void startCameraFollow(RaceContext& ctx);
void followCamera(RaceContext& ctx);

// Shared car-looks build for the ghost car and the rivals (car_looks.cpp).
struct LooksDef {
    const CarRecord* record = nullptr;
    bool gold = false;
    std::string wheelImage;
    bool directionArrow = false;  // levels 4, 8, 13, 17
};
void buildRivalParts(RaceContext& ctx, CarLooks& looks, const LooksDef& def);
// Decal rule: 1 none, 19 pixelate body, top and wheels, other decals a vivid-light composite on the body.
void applyDecal(const RaceContext& ctx, const ImagePtr& body, const ImagePtr& body2, const ObjPtr& w1,
                const ObjPtr& w2, const std::string& bodyImage, int decal);
void tint(engine::DisplayObject& object, int colorIndex);
// Flame wheels 8, 14 and 20: the sheet of each, else empty.
std::string flameSheet(int wheel);
std::vector<SpritePtr> addFlames(engine::Group& group, const CarRecord& record, int wheel);
// Boost sprite of a car record, playing "noBoost".
SpritePtr boostSprite(engine::Group* parent, const CarRecord& record);
// A sheet layout and sprite sequences as the level and car records hold them, in the engine's terms.
engine::SheetLayout toSheetLayout(const SheetLayout& layout);
std::vector<engine::SpriteSequence> toSpriteSequences(const std::vector<SpriteSequence>& sequences);
// Colour-24 cycle: a step every 1000 ms while the flag is set; the timer dies with the scene.
void startColorCycle(RaceContext& ctx, const ImagePtr& target, bool player);

}  // namespace qv::race
