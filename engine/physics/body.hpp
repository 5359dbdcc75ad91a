// A physics body attached to a display object; a handle that stays safe to use after the body is gone.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/memory.hpp"
#include "engine/display/geometry.hpp"
#include "engine/physics/definitions.hpp"

class b2Body;
struct b2FixtureProxy;

namespace engine {
class DisplayObject;
}

namespace engine::physics {

class World;

// Velocities are content pixels per second and degrees per second; impulses, forces and torques are Box2D's
// own units (N s, N, N m), with points of application in world pixels. Changes made while the world is
// stepping or telling its events wait until right after the step, in the order they were made.
class Body : public std::enable_shared_from_this<Body> {
  public:
    ~Body();
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // Null once the body is removed (or its object is gone).
    DisplayObject* object() const;
    bool isRemoved() const { return removed_; }
    // Takes the body out of the world; the display object stays where it is.
    void removeSelf();
    int elementCount() const { return elements_; }
    // Bodies alive in every world, removed ones still held included.
    static std::size_t liveCount() { return LiveCount<Body>::live(); }

    BodyType type() const { return def_.type; }
    void setType(BodyType type);
    // Every fixture at once.
    bool isSensor() const { return sensor_; }
    void setSensor(bool sensor);

    double gravityScale() const { return def_.gravityScale; }
    void setGravityScale(double scale);
    double linearDamping() const { return def_.linearDamping; }
    void setLinearDamping(double damping);
    double angularDamping() const { return def_.angularDamping; }
    void setAngularDamping(double damping);
    bool isFixedRotation() const { return def_.isFixedRotation; }
    void setFixedRotation(bool fixed);
    bool isBullet() const { return def_.isBullet; }
    void setBullet(bool bullet);
    bool isSleepingAllowed() const { return def_.isSleepingAllowed; }
    void setSleepingAllowed(bool allowed);
    bool isAwake() const;
    void setAwake(bool awake);
    bool isActive() const { return def_.isActive; }
    void setActive(bool active);

    Vec2 linearVelocity() const;
    void setLinearVelocity(double vx, double vy);
    double angularVelocity() const;
    void setAngularVelocity(double degreesPerSecond);
    void applyLinearImpulse(double ix, double iy, double atX, double atY);
    void applyForce(double fx, double fy, double atX, double atY);
    void applyTorque(double torque);
    void applyAngularImpulse(double impulse);
    double mass() const;

    // Where the simulation has the body: world pixels and degrees.
    Vec2 position() const;
    double angle() const;

    struct Piece;  // internal: one Box2D fixture to make (an element may take several)

  private:
    friend class World;
    Body(World& world, std::weak_ptr<DisplayObject> object, const BodyDef& def);
    template <class Fn>
    void change(Fn fn);

    World* world_;
    std::weak_ptr<DisplayObject> object_;
    // The same object, read every frame without locking the weak pointer; valid while object_ is not expired.
    DisplayObject* raw_ = nullptr;
    b2Body* body_ = nullptr;
    // What the world reads of every body every frame, kept together (World::followObjects and sync).
    // The object's transform as physics last wrote or read it: a difference means code moved the object.
    double lastX_ = 0, lastY_ = 0, lastRotation_ = 0;
    bool sensor_ = false;
    bool removed_ = false;
    bool broadBoxKnown_ = false;
    // While broadBoxKnown_: a one-piece static sensor's broad-phase box and its fixture's own box (Box2D's
    // metres: lower x, y, upper x, y), both unchanged since found or since the body last moved in place;
    // see World::followObjects.
    float broadBox_[4] = {0, 0, 0, 0};
    float tightBox_[4] = {0, 0, 0, 0};
    // That sensor's one broad-phase proxy (owned by its fixture), found once by
    // a query: its id reads the broad-phase box again after a teleport that moved it, with no query.
    // Dropped where Box2D may make the fixture's proxies anew (a type change, turned off and on).
    const b2FixtureProxy* proxy_ = nullptr;
    BodyDef def_;
    std::vector<Piece> pieces_;  // made when added, turned into fixtures once the world may change
    int elements_ = 0;
    // Mass, centre (x, y) and inertia, Box2D's units, of a body with pieces that meet nothing and so have
    // no Box2D fixture (see World::createBody): given again when a type change makes Box2D recount it.
    float ownMass_[4] = {0, 0, 0, 0};
    bool hasOwnMass_ = false;
    // Seconds the body has been still (see BodyDef::sleepsWhenStill; below 0: not yet looked at since it
    // last slept or moved), where and at what angle that began (metres, radians), and a mark for the
    // group search.
    double stillFor_ = -1;
    float stillFrom_[3] = {0, 0, 0};
    unsigned stillMark_ = 0;
    LiveCount<Body> counted_;
};

using BodyPtr = std::shared_ptr<Body>;

}  // namespace engine::physics
