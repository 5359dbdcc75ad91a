// Bridges and spin blocks: the level-6 ice rows and their "bridgeSensor", rope bridges (end planks static
// anchors, loose planks dynamic, a pivot at each join), the ball pit and its return sensors, level 15's
// "mirrorReflect" zone with the car copy it shows, and the spin blocks.
#pragma once

#include <memory>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

class Bridges : public LevelObject {
  public:
    void build(RaceContext& ctx) override;
    // The spin blocks turn (level 10's turn by their own tweens).
    void frame(RaceContext& ctx, double step) override;
    // The car body in and out of the mirror zone.
    bool contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) override;

    // A copy of the player's car at (x, y), the body turned by `rotation`, the wheels by theirs; it
    // replaces `mirrorImageGroup` and is stacked just below the car.
    GroupPtr makeMirrorImage(RaceContext& ctx, double x, double y, double rotation, double backWheelRotation,
                             double frontWheelRotation);

    std::vector<ObjPtr> bridgeTable, bridgeTable2;  // level 6's ice rows
    ObjPtr bridgeSensor;
    std::vector<ObjPtr> bridgePlanks, bridgePosts;
    std::vector<std::shared_ptr<engine::physics::PivotJoint>> bridgeJoints;
    ObjPtr bridgePost, bridgePost2, bridgeRelease1, bridgeRelease4;  // the bridges that can be let down
    std::vector<ObjPtr> pitBalls;
    ObjPtr ballSensorL, ballSensorR;
    ObjPtr mirrorReflect1;
    GroupPtr mirrorImageGroup;
    std::vector<ObjPtr> spinBlock;

  private:
    void buildIceBridges(RaceContext& ctx);
    void buildRopeBridges(RaceContext& ctx);
    void buildBallPit(RaceContext& ctx);
    void buildMirrorZoneAndSpinBlocks(RaceContext& ctx);
};

// Plank centre x of plank i (from 1) of a bridge, and the joint x between plank i-1 and i.
double plankX(const Bridge& b, int i);

}  // namespace qv::race
