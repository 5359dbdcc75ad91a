// Joints: made through the world once both bodies exist, with settings kept on the handle.
#include "engine/physics/joint.hpp"

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/core/log.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/units.hpp"

namespace engine::physics {

// Makes Box2D joints for the handles the game holds and passes later setting changes on to them. A
// new joint is first validated and registered by addJoint, then createJointLater hands the Box2D
// part to World::change, which may run it later. Until that has run, and again after removal,
// joint_ is null, so readers fall back to zero and changes are skipped. Settings are kept on the
// handle in pixels and degrees and converted on the way to Box2D. Destroying a handle does not
// destroy the Box2D joint; removeSelf does that.
Joint::~Joint() = default;

// Runs fn on the Box2D joint through the world. The capture is weak, so a waiting change does not
// keep the handle alive. Values needed by fn must be captured by value, since the setter has
// returned by the time a deferred change runs.
template <class Fn>
void Joint::change(Fn fn) {
    if (removed_) return;
    world_->change([self = weak_from_this(), fn] {
        // The joint may be gone by the time a deferred change runs.
        auto joint = self.lock();
        if (joint && !joint->removed_ && joint->joint_) fn(*joint->joint_);
    });
}

void Joint::removeSelf() {
    if (removed_) return;
    // Set at once, not in the deferred part, so that a second call does nothing and changes or a
    // creation still waiting are skipped.
    removed_ = true;
    World* w = world_;
    // A strong reference, because erasing the map entry may release the last other owner while
    // self is still in use.
    w->change([self = shared_from_this(), w] {
        w->joints_.erase(self.get());
        // Null when the joint is removed before its creation has run.
        if (self->joint_) {
            b2Joint* j = self->joint_;
            // The links in both directions are cut before the destruction, so neither side can
            // reach the other once Box2D frees the joint.
            self->joint_ = nullptr;
            j->GetUserData().pointer = 0;
            w->world_->DestroyJoint(j);
        }
    });
}

// Gives (0, 0) while there is no Box2D joint, which looks the same as a real anchor at the origin.
Vec2 Joint::anchorA() const {
    return joint_ ? toPixels(joint_->GetAnchorA()) : Vec2{};
}
Vec2 Joint::anchorB() const {
    return joint_ ? toPixels(joint_->GetAnchorB()) : Vec2{};
}

// The definition is updated first, so the getter answers with the new value even while the change
// is waiting. The downcast holds because newPivotJoint creates only revolute joints; the other
// setters here rely on the same pairing.
void PivotJoint::setMotorEnabled(bool on) {
    def_.isMotorEnabled = on;
    change([on](b2Joint& j) { static_cast<b2RevoluteJoint&>(j).EnableMotor(on); });
}

// Converted when called: 180 degrees per second becomes about 3.14 radians per second.
void PivotJoint::setMotorSpeed(double degreesPerSecond) {
    def_.motorSpeed = degreesPerSecond;
    change(
        [w = toRadians(degreesPerSecond)](b2Joint& j) { static_cast<b2RevoluteJoint&>(j).SetMotorSpeed(w); });
}

void PivotJoint::setMaxMotorTorque(double torque) {
    def_.maxMotorTorque = torque;
    change([t = static_cast<float>(torque)](b2Joint& j) {
        static_cast<b2RevoluteJoint&>(j).SetMaxMotorTorque(t);
    });
}

void PivotJoint::setLimitEnabled(bool on) {
    def_.isLimitEnabled = on;
    change([on](b2Joint& j) { static_cast<b2RevoluteJoint&>(j).EnableLimit(on); });
}

void PivotJoint::setRotationLimits(double lower, double upper) {
    // Box2D asserts that lower is not above upper, so (30, -10) is stored and sent as -10 to 30.
    if (lower > upper) std::swap(lower, upper);
    def_.lowerLimit = lower;
    def_.upperLimit = upper;
    change([lo = toRadians(lower), hi = toRadians(upper)](b2Joint& j) {
        static_cast<b2RevoluteJoint&>(j).SetLimits(lo, hi);
    });
}

double PivotJoint::jointAngle() const {
    return joint_ ? toDegrees(static_cast<b2RevoluteJoint*>(joint_)->GetJointAngle()) : 0.0;
}

double PivotJoint::jointSpeed() const {
    return joint_ ? toDegrees(static_cast<b2RevoluteJoint*>(joint_)->GetJointSpeed()) : 0.0;
}

// Length, frequency and damping ratio go to Box2D together, so each of the three setters stores
// its value and calls applySpring.
void DistanceJoint::setLength(double pixels) {
    length_ = std::max(0.0, pixels);
    applySpring();
}

void DistanceJoint::setFrequency(double hertz) {
    def_.frequency = std::max(0.0, hertz);
    applySpring();
}

void DistanceJoint::setDampingRatio(double ratio) {
    def_.dampingRatio = std::max(0.0, ratio);
    applySpring();
}

// Box2D 2.4 speaks stiffness and damping; the game speaks frequency and damping ratio. With frequency 0
// the joint is rigid (min = max = length); a spring needs room between its limits.
void DistanceJoint::applySpring() {
    // Captures the values as they are now; a later setter queues its own change with newer ones.
    change([length = toMetres(length_), f = static_cast<float>(def_.frequency),
            r = static_cast<float>(def_.dampingRatio)](b2Joint& j) {
        auto& d = static_cast<b2DistanceJoint&>(j);
        float stiffness = 0, damping = 0;
        // The stiffness is worked out from the masses the two bodies have when this runs, so the
        // same frequency gives a heavier pair a stiffer spring.
        if (f > 0) b2LinearStiffness(stiffness, damping, f, r, d.GetBodyA(), d.GetBodyB());
        d.SetLength(length);
        d.SetStiffness(stiffness);
        d.SetDamping(damping);
        d.SetMinLength(f > 0 ? 0.0f : length);
        d.SetMaxLength(f > 0 ? FLT_MAX : length);
        // Sleeping bodies are not solved, so without waking them a new length would show no
        // effect.
        d.GetBodyA()->SetAwake(true);
        d.GetBodyB()->SetAwake(true);
    });
}

void WeldJoint::setSpring(double frequency, double dampingRatio) {
    def_.frequency = std::max(0.0, frequency);
    def_.dampingRatio = std::max(0.0, dampingRatio);
    applySpring();
}

// Only the angle can spring, so the stiffness comes from the bodies' rotational inertia. At
// frequency 0 both values stay 0, which Box2D takes as a rigid weld.
void WeldJoint::applySpring() {
    change([f = static_cast<float>(def_.frequency), r = static_cast<float>(def_.dampingRatio)](b2Joint& j) {
        auto& w = static_cast<b2WeldJoint&>(j);
        float stiffness = 0, damping = 0;
        if (f > 0) b2AngularStiffness(stiffness, damping, f, r, w.GetBodyA(), w.GetBodyB());
        w.SetStiffness(stiffness);
        w.SetDamping(damping);
    });
}

// Moves only the upper limit; the lower one was set to 0 at creation, so the rope can go slack.
void RopeJoint::setMaxLength(double pixels) {
    maxLength_ = std::max(0.0, pixels);
    change([m = toMetres(maxLength_)](b2Joint& j) {
        auto& d = static_cast<b2DistanceJoint&>(j);
        d.SetMaxLength(m);
        d.GetBodyA()->SetAwake(true);
        d.GetBodyB()->SetAwake(true);
    });
}

// ---- creation, in the world ----

void World::forgetJoint(Joint* joint) {
    joints_.erase(joint);
}

// A joint whose body went before the joint could be made.
void World::dropJoint(Joint& joint) {
    // Marked as removed so that a handle the game still holds reports it. The caller's own shared
    // pointer keeps the joint alive through the erase.
    joint.removed_ = true;
    forgetJoint(&joint);
}

namespace {
double distance(Vec2 a, Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}
}  // namespace

// Checks the bodies, then makes and registers the handle. On failure it logs and returns null,
// which the newXJoint methods pass on to the game.
template <class J, class Def>
std::shared_ptr<J> World::addJoint(const Def& def, const char* kind) {
    if (!def.bodyA || !def.bodyB || def.bodyA->isRemoved() || def.bodyB->isRemoved() ||
        def.bodyA == def.bodyB) {
        log::warn(std::string("physics: ") + kind +
                  " joint needs two different bodies that are in the world");
        return nullptr;
    }
    // Plain new, because the constructors are private and make_shared could not reach them. The
    // shared pointer must exist before any setter runs, since change depends on weak_from_this.
    std::shared_ptr<J> joint(new J(*this, def));
    joints_[joint.get()] = joint;
    return joint;
}

template <class J, class Def, class Make>
void World::createJointLater(const std::shared_ptr<J>& joint, const Def& def, Make make) {
    // The definition is copied, so its body pointers keep both bodies' handles alive until this
    // runs.
    change([this, weak = std::weak_ptr<J>(joint), def, make] {
        auto self = weak.lock();
        if (!self || self->removed_) return;
        // The bodies were checked in addJoint but may have been removed while this was waiting.
        if (def.bodyA->removed_ || def.bodyB->removed_ || !def.bodyA->body_ || !def.bodyB->body_)
            return dropJoint(*self);
        auto d = make(def.bodyA->body_, def.bodyB->body_);
        d.collideConnected = def.collideConnected;
        // Cast to Joint* before it becomes a number, because the type is lost there and a reader
        // has to cast back to exactly Joint*.
        d.userData.pointer = reinterpret_cast<uintptr_t>(static_cast<Joint*>(self.get()));
        self->joint_ = world_->CreateJoint(&d);
    });
}

std::shared_ptr<PivotJoint> World::newPivotJoint(const PivotJointDef& def) {
    auto joint = addJoint<PivotJoint>(def, "pivot");
    if (!joint) return nullptr;
    createJointLater(joint, def, [def](b2Body* a, b2Body* b) {
        b2RevoluteJointDef d;
        // Initialize turns the world anchor into a local one for each body and takes the current
        // relative angle as zero for jointAngle.
        d.Initialize(a, b, toMetres(def.anchor));
        d.enableMotor = def.isMotorEnabled;
        d.motorSpeed = toRadians(def.motorSpeed);
        d.maxMotorTorque = static_cast<float>(def.maxMotorTorque);
        d.enableLimit = def.isLimitEnabled;
        d.lowerAngle = toRadians(std::min(def.lowerLimit, def.upperLimit));
        d.upperAngle = toRadians(std::max(def.lowerLimit, def.upperLimit));
        return d;
    });
    return joint;
}

std::shared_ptr<DistanceJoint> World::newDistanceJoint(const DistanceJointDef& def) {
    auto joint = addJoint<DistanceJoint>(def, "distance");
    if (!joint) return nullptr;
    // Without a given length the anchors decide: (0, 0) and (30, 40) give 50 pixels.
    joint->length_ = def.length ? std::max(0.0, *def.length) : distance(def.anchorA, def.anchorB);
    createJointLater(joint, def, [def](b2Body* a, b2Body* b) {
        b2DistanceJointDef d;
        d.Initialize(a, b, toMetres(def.anchorA), toMetres(def.anchorB));
        return d;
    });
    // Must come after createJointLater: a change that ran before the creation would find joint_
    // null and be dropped.
    joint->applySpring();
    return joint;
}

std::shared_ptr<WeldJoint> World::newWeldJoint(const WeldJointDef& def) {
    auto joint = addJoint<WeldJoint>(def, "weld");
    if (!joint) return nullptr;
    createJointLater(joint, def, [def](b2Body* a, b2Body* b) {
        b2WeldJointDef d;
        d.Initialize(a, b, toMetres(def.anchor));
        return d;
    });
    joint->applySpring();
    return joint;
}

std::shared_ptr<RopeJoint> World::newRopeJoint(const RopeJointDef& def) {
    auto joint = addJoint<RopeJoint>(def, "rope");
    if (!joint) return nullptr;
    double maxLength = def.maxLength ? std::max(0.0, *def.maxLength) : distance(def.anchorA, def.anchorB);
    createJointLater(joint, def, [def](b2Body* a, b2Body* b) {
        b2DistanceJointDef d;
        d.Initialize(a, b, toMetres(def.anchorA), toMetres(def.anchorB));
        // Initialize sets the minimum to the current anchor distance, which would stop the bodies
        // from coming closer.
        d.minLength = 0;
        d.stiffness = 0;
        return d;
    });
    // Sets the value the getter returns and replaces the maximum that Initialize took from the
    // anchors.
    joint->setMaxLength(maxLength);
    return joint;
}

}  // namespace engine::physics
