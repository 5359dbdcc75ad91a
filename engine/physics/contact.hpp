// Collision and pre-collision events, and the contact they carry.
#pragma once

#include <functional>

class b2Contact;

namespace engine {
class DisplayObject;
}

namespace engine::physics {

class World;

// The touching pair of an event; valid only while the listener runs. Overrides set in a collision "began"
// last for the whole contact; those set in a pre-collision event last for the coming step only, so a rule
// that stops setting them gives the contact back the friction and bounce mixed from its two fixtures.
class Contact {
  public:
    bool isTouching() const;
    bool isEnabled() const;
    void setEnabled(bool enabled);  // Box2D enables every contact again at each step
    double friction() const;
    void setFriction(double friction);
    double bounce() const;
    void setBounce(double bounce);

  private:
    friend class World;
    Contact(World& world, b2Contact* contact, bool lasting)
        : world_(world), contact_(contact), lasting_(lasting) {}
    World& world_;
    b2Contact* contact_;
    bool lasting_;
};

enum class CollisionPhase { Began, Ended };

// Told to each body's object (self is that object) and then to the global listeners (self is the first
// body of the pair). Elements are the 1-based fixture numbers of each body, in the order they were given.
struct CollisionEvent {
    CollisionPhase phase = CollisionPhase::Began;
    DisplayObject* self = nullptr;
    DisplayObject* other = nullptr;
    int selfElement = 0;
    int otherElement = 0;
    // Null when the contact ended because a body was removed, switched off or changed type.
    Contact* contact = nullptr;
    // Where the two touch, in world pixels (the coordinates of the bodies' display objects); for a sensor,
    // the middle of the overlap of the two fixtures' boxes.
    double x = 0, y = 0;

    const char* phaseName() const { return phase == CollisionPhase::Began ? "began" : "ended"; }
};

// Before each step, for every touching pair that is not a sensor.
struct PreCollisionEvent {
    DisplayObject* self = nullptr;
    DisplayObject* other = nullptr;
    int selfElement = 0;
    int otherElement = 0;
    Contact* contact = nullptr;
    double x = 0, y = 0;
};

// Returning true stops the later listeners of the same object (or of the global list) for this event.
using CollisionListener = std::function<bool(const CollisionEvent&)>;
using PreCollisionListener = std::function<bool(const PreCollisionEvent&)>;

}  // namespace engine::physics
