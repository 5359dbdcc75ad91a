// Joints between two bodies: pivot (with motor and limits), distance, weld and rope.
#pragma once

#include <memory>
#include <optional>

#include "engine/display/geometry.hpp"
#include "engine/physics/body.hpp"

class b2Joint;

namespace engine::physics {

// Anchors are world pixels; angles degrees; motor speeds degrees per second; torques N m.
struct PivotJointDef {
    BodyPtr bodyA{}, bodyB{};
    Vec2 anchor{};
    bool isMotorEnabled = false;
    double motorSpeed = 0;
    double maxMotorTorque = 0;
    bool isLimitEnabled = false;
    double lowerLimit = 0, upperLimit = 0;
    bool collideConnected = false;
};

// Frequency 0 holds the length rigidly; above 0 the joint is a spring of that frequency (Hz).
struct DistanceJointDef {
    BodyPtr bodyA{}, bodyB{};
    Vec2 anchorA{}, anchorB{};
    std::optional<double> length{};  // default: the anchors' distance now
    double frequency = 0;
    double dampingRatio = 0;
    bool collideConnected = false;
};

struct WeldJointDef {
    BodyPtr bodyA{}, bodyB{};
    Vec2 anchor{};
    double frequency = 0;  // 0: rigid; above 0 the angle springs
    double dampingRatio = 0;
    bool collideConnected = false;
};

// Keeps the anchors at most `maxLength` apart and lets them come as close as they like.
struct RopeJointDef {
    BodyPtr bodyA{}, bodyB{};
    Vec2 anchorA{}, anchorB{};
    std::optional<double> maxLength{};  // default: the anchors' distance now
    bool collideConnected = true;
};

class World;

// The world owns every joint; a handle stays safe after the joint is gone (removed, or one of its bodies
// was). Setters keep their value at once and reach the simulation right after the step when called during
// one.
class Joint : public std::enable_shared_from_this<Joint> {
  public:
    virtual ~Joint();
    Joint(const Joint&) = delete;
    Joint& operator=(const Joint&) = delete;

    void removeSelf();
    bool isRemoved() const { return removed_; }
    const BodyPtr& bodyA() const { return a_; }
    const BodyPtr& bodyB() const { return b_; }
    // Anchor positions now, in world pixels.
    Vec2 anchorA() const;
    Vec2 anchorB() const;

  protected:
    Joint(World& world, BodyPtr a, BodyPtr b) : world_(&world), a_(std::move(a)), b_(std::move(b)) {}
    template <class Fn>
    void change(Fn fn);
    friend class World;
    World* world_;
    BodyPtr a_, b_;
    b2Joint* joint_ = nullptr;
    bool removed_ = false;
};

class PivotJoint : public Joint {
  public:
    bool isMotorEnabled() const { return def_.isMotorEnabled; }
    void setMotorEnabled(bool on);
    double motorSpeed() const { return def_.motorSpeed; }
    void setMotorSpeed(double degreesPerSecond);
    double maxMotorTorque() const { return def_.maxMotorTorque; }
    void setMaxMotorTorque(double torque);
    bool isLimitEnabled() const { return def_.isLimitEnabled; }
    void setLimitEnabled(bool on);
    void setRotationLimits(double lower, double upper);
    double lowerLimit() const { return def_.lowerLimit; }
    double upperLimit() const { return def_.upperLimit; }
    // Body B's angle relative to body A since the joint was made, and its rate.
    double jointAngle() const;
    double jointSpeed() const;

  private:
    friend class World;
    PivotJoint(World& world, const PivotJointDef& def) : Joint(world, def.bodyA, def.bodyB), def_(def) {}
    PivotJointDef def_;
};

class DistanceJoint : public Joint {
  public:
    double length() const { return length_; }
    void setLength(double pixels);
    double frequency() const { return def_.frequency; }
    void setFrequency(double hertz);
    double dampingRatio() const { return def_.dampingRatio; }
    void setDampingRatio(double ratio);

  private:
    friend class World;
    DistanceJoint(World& world, const DistanceJointDef& def)
        : Joint(world, def.bodyA, def.bodyB), def_(def) {}
    void applySpring();
    DistanceJointDef def_;
    double length_ = 0;
};

class WeldJoint : public Joint {
  public:
    double frequency() const { return def_.frequency; }
    double dampingRatio() const { return def_.dampingRatio; }
    void setSpring(double frequency, double dampingRatio);

  private:
    friend class World;
    WeldJoint(World& world, const WeldJointDef& def) : Joint(world, def.bodyA, def.bodyB), def_(def) {}
    void applySpring();
    WeldJointDef def_;
};

class RopeJoint : public Joint {
  public:
    double maxLength() const { return maxLength_; }
    void setMaxLength(double pixels);

  private:
    friend class World;
    RopeJoint(World& world, const RopeJointDef& def) : Joint(world, def.bodyA, def.bodyB), def_(def) {}
    RopeJointDef def_;
    double maxLength_ = 0;
};

using JointPtr = std::shared_ptr<Joint>;

}  // namespace engine::physics
