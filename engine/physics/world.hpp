// The physics world: bodies on display objects, joints, collision events and the per-frame step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/frame_hooks.hpp"
#include "engine/core/listener_list.hpp"
#include "engine/display/geometry.hpp"
#include "engine/physics/body.hpp"
#include "engine/physics/contact.hpp"
#include "engine/physics/definitions.hpp"
#include "engine/physics/joint.hpp"

class b2World;
class b2Contact;

namespace engine {
class DisplayObject;
}

namespace engine::physics {

struct WorldDef {
    Vec2 gravity{0, 15};  // metres per second squared, y downwards
    int velocityIterations = 8;
    int positionIterations = 3;
    // Run step() and sync() from the frame's Physics and Sync phases.
    bool hookFrame = true;
};

// Positions are the display objects' own x and y (relative to their parent group): bodies that meet should
// live in groups that share one origin, such as the layers of one camera group. Scale is not applied
// (a Bounds fixture takes the object's scaled size once, when the body is made).
//
// Each frame: step() first teleports bodies whose objects code or a transition moved (a static body
// follows its object), steps the simulation telling collision events as they happen, then makes the
// changes that listeners asked for meanwhile. sync() then moves the objects of moving bodies.
class World {
  public:
    explicit World(WorldDef def = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The running engine's world (made on first use, hooked into the frame).
    static World& current();

    // A new world does not step until started. pause() keeps every body as it is; start() continues.
    void start() { running_ = true; }
    void resume() { running_ = true; }
    void pause() { running_ = false; }
    bool isRunning() const { return running_; }

    void setGravity(double gx, double gy);
    Vec2 gravity() const;
    void setIterations(int velocity, int position);
    int velocityIterations() const { return velocityIterations_; }
    int positionIterations() const { return positionIterations_; }
    // 0: each step covers the frame's time; below 0: one frame of 1/60 s; above 0: that many seconds.
    void setTimeStep(double seconds) { timeStep_ = seconds; }
    double timeStep() const { return timeStep_; }

    // The body takes the object's x, y and rotation. An object that already has a body keeps it (with a
    // warning); a removed object gets none. Fixtures that cannot be made are left out, one warning each.
    BodyPtr addBody(DisplayObject& object, const BodyDef& def);
    // The short form: a type and the fixtures (for a level body, every piece of it in one call).
    BodyPtr addBody(DisplayObject& object, BodyType type, std::vector<FixtureDef> fixtures = {}) {
        BodyDef def;
        def.type = type;
        def.fixtures = std::move(fixtures);
        return addBody(object, def);
    }
    BodyPtr bodyOf(const DisplayObject& object) const;
    bool removeBody(DisplayObject& object);
    std::size_t bodyCount() const { return bodies_.size(); }

    // Null (and a warning) when a body is missing or already removed.
    std::shared_ptr<PivotJoint> newPivotJoint(const PivotJointDef& def);
    std::shared_ptr<DistanceJoint> newDistanceJoint(const DistanceJointDef& def);
    std::shared_ptr<WeldJoint> newWeldJoint(const WeldJointDef& def);
    std::shared_ptr<RopeJoint> newRopeJoint(const RopeJointDef& def);
    std::size_t jointCount() const { return joints_.size(); }

    // Per-object listeners may be added before the object has a body; they go when the object is removed.
    ListenerId addCollisionListener(DisplayObject& object, CollisionListener fn);
    void removeCollisionListener(DisplayObject& object, ListenerId id);
    ListenerId addPreCollisionListener(DisplayObject& object, PreCollisionListener fn);
    void removePreCollisionListener(DisplayObject& object, ListenerId id);
    ListenerId addCollisionListener(CollisionListener fn) { return collision_.add(std::move(fn)); }
    void removeCollisionListener(ListenerId id) { collision_.remove(id); }
    ListenerId addPreCollisionListener(PreCollisionListener fn) { return preCollision_.add(std::move(fn)); }
    void removePreCollisionListener(ListenerId id) { preCollision_.remove(id); }

    // The frame's physics phase and sync phase (called by the frame hooks unless hookFrame was off).
    void step(double frameMs);
    void sync();

    // Starts the simulation afresh (same gravity, step and iterations) when no body or joint is left, so
    // that a new run does not depend on what earlier ones left in the solver (tree shape, proxy ids, the
    // order contacts are made in). False, changing nothing, while any body or joint remains or mid-step.
    bool renew();

    // True while stepping or telling events: changes made now are deferred to right after the step.
    bool isLocked() const { return locked_ > 0; }

  private:
    friend class Body;
    friend class Joint;
    friend class Contact;
    friend class DistanceJoint;
    friend class WeldJoint;
    friend class RopeJoint;
    class Callbacks;
    struct ObjectListeners;
    struct QueuedEvent;
    struct Override {
        bool hasFriction = false, hasBounce = false;
        float friction = 0, bounce = 0;
    };

    // Runs `fn` now when the world may change, else right after the step; then tells any events it caused.
    void change(std::function<void()> fn);
    void settle();
    void followObjects();
    void sleepStillGroups(double dt);
    static bool movedByCode(const Body& body, const DisplayObject& object);
    void destroyBody(const BodyPtr& body);
    void createBody(const BodyPtr& body);
    void onObjectRemoved(DisplayObject& object);
    template <class J, class Def>
    std::shared_ptr<J> addJoint(const Def& def, const char* kind);
    // Makes the Box2D joint from `make(bodyA, bodyB)` once the world may change and both bodies exist.
    template <class J, class Def, class Make>
    void createJointLater(const std::shared_ptr<J>& joint, const Def& def, Make make);
    void forgetJoint(Joint* joint);
    void dropJoint(Joint& joint);

    std::shared_ptr<ObjectListeners> listenersOf(const DisplayObject* object, bool make);
    bool anyCollisionListener(Body* a, Body* b);
    void beginContact(b2Contact* contact);
    void endContact(b2Contact* contact);
    void preSolve(b2Contact* contact);
    void dispatch(const QueuedEvent& event, Contact* contact);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<Callbacks> callbacks_;
    bool running_ = false;
    double timeStep_ = 0;
    int velocityIterations_, positionIterations_;
    int locked_ = 0;
    bool inStep_ = false;
    bool settling_ = false;
    bool stepped_ = false;
    double stepDt_ = 0;

    std::vector<BodyPtr> order_;        // in the order they were added: a fixed order keeps runs repeatable
    std::vector<Body*> stillSleepers_;  // bodies with sleepsWhenStill, in the same order
    unsigned stillMark_ = 0;
    std::unordered_map<const DisplayObject*, BodyPtr> bodies_;
    std::unordered_map<Joint*, JointPtr> joints_;
    std::unordered_map<const DisplayObject*, std::shared_ptr<ObjectListeners>> listeners_;
    ListenerList<CollisionListener> collision_;
    ListenerList<PreCollisionListener> preCollision_;
    std::unordered_map<b2Contact*, Override> overrides_;
    std::vector<std::function<void()>> deferred_;
    std::vector<QueuedEvent> queued_;

    ListenerId removeHook_ = 0;
    FrameHooks::Id physicsHook_ = 0, syncHook_ = 0;
};

}  // namespace engine::physics
