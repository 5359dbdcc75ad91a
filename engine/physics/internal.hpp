// Pieces shared by the physics sources only: the Box2D side of bodies, queued events and listener records.
#pragma once

#include <box2d/box2d.h>

#include <memory>
#include <variant>

#include "engine/physics/world.hpp"

namespace engine::physics {

struct Body::Piece {
    std::variant<b2PolygonShape, b2CircleShape> shape;
    b2FixtureDef material;  // its userData holds the 1-based element number
    const b2Shape* get() const {
        return std::visit([](const auto& s) -> const b2Shape* { return &s; }, shape);
    }
};

struct World::ObjectListeners {
    std::weak_ptr<DisplayObject> object;
    ListenerList<CollisionListener> collision;
    ListenerList<PreCollisionListener> preCollision;
};

// A collision told after the fact (the contact is already gone): the bodies are held until it is told.
struct World::QueuedEvent {
    CollisionPhase phase = CollisionPhase::Began;
    BodyPtr a{}, b{};
    int elementA = 0, elementB = 0;
    Vec2 point{};
    // Held for a queued event: an object whose removal ended the contact may have no other owner left.
    std::shared_ptr<DisplayObject> objectA{}, objectB{};
};

class World::Callbacks : public b2ContactListener, public b2DestructionListener {
  public:
    explicit Callbacks(World& world) : world_(world) {}
    void BeginContact(b2Contact* c) override { world_.beginContact(c); }
    void EndContact(b2Contact* c) override { world_.endContact(c); }
    void PreSolve(b2Contact* c, const b2Manifold*) override { world_.preSolve(c); }
    void SayGoodbye(b2Joint* joint) override;
    void SayGoodbye(b2Fixture*) override {}

  private:
    World& world_;
};

inline Body* bodyOf(b2Fixture* f) {
    return reinterpret_cast<Body*>(f->GetBody()->GetUserData().pointer);
}
inline int elementOf(b2Fixture* f) {
    return static_cast<int>(f->GetUserData().pointer);
}

}  // namespace engine::physics

namespace engine::physics {

// The Box2D fixtures of a body definition, element by element; fixtures that cannot be made are reported
// (one warning each) and left out, so later elements keep their numbers.
std::vector<Body::Piece> makePieces(const BodyDef& def, const DisplayObject& object);

// Damping and such: Box2D asserts on negative or non-number values, so they count as 0.
double nonNegative(double v);

}  // namespace engine::physics
