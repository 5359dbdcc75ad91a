// Collision and pre-collision events: from Box2D's callbacks to the objects' and the global listeners.
#include <algorithm>

#include "engine/display/display_object.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/units.hpp"

namespace engine::physics {
namespace {

// The touching point in world pixels; sensors have no manifold, so they get the middle of the overlap.
Vec2 contactPoint(b2Contact* c) {
    if (c->GetManifold()->pointCount > 0) {
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        b2Vec2 sum{0, 0};
        // The manifold's one or two points are averaged in Box2D's units and converted once at the
        // end: (1, 2) and (3, 2) give (2, 2).
        int n = c->GetManifold()->pointCount;
        for (int i = 0; i < n; ++i) sum += wm.points[i];
        return toPixels(b2Vec2{sum.x / n, sum.y / n});
    }
    const b2AABB& a = c->GetFixtureA()->GetAABB(c->GetChildIndexA());
    const b2AABB& b = c->GetFixtureB()->GetAABB(c->GetChildIndexB());
    // The larger lower bound and the smaller upper bound frame the overlap: x spans 0..4 and 3..9
    // give lo 3 and hi 4, so the middle is 3.5. If the boxes have already parted, the same sum
    // gives the middle of the gap between them.
    b2Vec2 lo = b2Max(a.lowerBound, b.lowerBound), hi = b2Min(a.upperBound, b.upperBound);
    return toPixels(0.5f * (lo + hi));
}

}  // namespace

bool Contact::isTouching() const {
    return contact_->IsTouching();
}
bool Contact::isEnabled() const {
    return contact_->IsEnabled();
}
// Box2D enables a contact again at every update, so switching it off holds for the current step
// only; a pre-collision listener has to repeat it in each step.
void Contact::setEnabled(bool enabled) {
    contact_->SetEnabled(enabled);
}
double Contact::friction() const {
    return contact_->GetFriction();
}
double Contact::bounce() const {
    return contact_->GetRestitution();
}

// A negative friction is stored as 0, and so is NaN, because std::max keeps its first argument
// when the comparison fails. On a lasting contact, the kind beginContact hands out, the value also
// goes into overrides_, from where preSolve puts it back after each reset until endContact erases
// it.
void Contact::setFriction(double friction) {
    float f = static_cast<float>(std::max(0.0, friction));
    contact_->SetFriction(f);
    if (lasting_) {
        // The lookup creates the entry on first use. Friction and bounce carry separate flags, so
        // overriding one leaves the other at Box2D's mixed value.
        auto& o = world_.overrides_[contact_];
        o.hasFriction = true;
        o.friction = f;
    }
}

void Contact::setBounce(double bounce) {
    float b = static_cast<float>(std::max(0.0, bounce));
    contact_->SetRestitution(b);
    if (lasting_) {
        auto& o = world_.overrides_[contact_];
        o.hasBounce = true;
        o.bounce = b;
    }
}

// Box2D calls this when a joint goes because one of its bodies was destroyed. The b2Joint is freed
// right after, so the wrapper has to lose its pointer here; j is not touched again after
// forgetJoint.
void World::Callbacks::SayGoodbye(b2Joint* joint) {
    auto* j = reinterpret_cast<Joint*>(joint->GetUserData().pointer);
    if (!j) return;
    j->joint_ = nullptr;
    j->removed_ = true;
    world_.forgetJoint(j);
}

// Entries are keyed by raw address and also hold a weak pointer to the object, which proves that
// the address still means the same object. The result is shared, so a caller's list stays alive
// even if the map entry is erased while a listener runs.
std::shared_ptr<World::ObjectListeners> World::listenersOf(const DisplayObject* object, bool make) {
    auto it = listeners_.find(object);
    if (it != listeners_.end()) {
        // A key whose object died unremoved may have been reused by a new object at the same address.
        auto owner = it->second->object.lock();
        if (owner && owner.get() == object) return it->second;
        listeners_.erase(it);
    }
    if (!make) return nullptr;
    auto entry = std::make_shared<ObjectListeners>();
    // The object must already be owned by a shared_ptr: otherwise this weak pointer is empty and
    // the next lookup throws the entry away.
    entry->object = const_cast<DisplayObject*>(object)->weak_from_this();
    listeners_[object] = entry;
    return entry;
}

ListenerId World::addCollisionListener(DisplayObject& object, CollisionListener fn) {
    if (object.isRemoved()) return 0;
    return listenersOf(&object, true)->collision.add(std::move(fn));
}

void World::removeCollisionListener(DisplayObject& object, ListenerId id) {
    // Looked up without make, so removing from an object that has no listeners creates no entry.
    if (auto l = listenersOf(&object, false)) l->collision.remove(id);
}

ListenerId World::addPreCollisionListener(DisplayObject& object, PreCollisionListener fn) {
    if (object.isRemoved()) return 0;
    return listenersOf(&object, true)->preCollision.add(std::move(fn));
}

void World::removePreCollisionListener(DisplayObject& object, ListenerId id) {
    if (auto l = listenersOf(&object, false)) l->preCollision.remove(id);
}

// Lets beginContact and endContact leave early when nobody would hear the event. The global list
// is tested first because it needs no map lookup.
bool World::anyCollisionListener(Body* a, Body* b) {
    if (!collision_.empty()) return true;
    auto la = listenersOf(a->object(), false), lb = listenersOf(b->object(), false);
    return (la && !la->collision.empty()) || (lb && !lb->collision.empty());
}

void World::beginContact(b2Contact* c) {
    QueuedEvent e{CollisionPhase::Began,       nullptr, nullptr, elementOf(c->GetFixtureA()),
                  elementOf(c->GetFixtureB()), {}};
    Body* a = physics::bodyOf(c->GetFixtureA());
    Body* b = physics::bodyOf(c->GetFixtureB());
    // One removed body is enough to drop a began contact, whereas endContact gives up only when
    // both are removed.
    if (a->removed_ || b->removed_ || !anyCollisionListener(a, b)) return;
    e.a = a->shared_from_this();
    e.b = b->shared_from_this();
    e.point = contactPoint(c);
    // Told at once, inside the step, so that a bounce or friction set now acts on this very impact.
    Contact contact(*this, c, true);
    dispatch(e, &contact);
}

void World::endContact(b2Contact* c) {
    // Erased before any early return: Box2D may reuse the contact's memory, and a stale entry
    // would then hand its friction and bounce to an unrelated contact at the same address.
    overrides_.erase(c);
    Body* a = physics::bodyOf(c->GetFixtureA());
    Body* b = physics::bodyOf(c->GetFixtureB());
    if ((a->removed_ && b->removed_) || !anyCollisionListener(a, b)) return;
    QueuedEvent e{CollisionPhase::Ended,       a->shared_from_this(),       b->shared_from_this(),
                  elementOf(c->GetFixtureA()), elementOf(c->GetFixtureB()), contactPoint(c)};
    if (inStep_) {
        Contact contact(*this, c, false);
        dispatch(e, &contact);
    } else {
        // Ended by a removal or a change outside the step: told once that change is complete.
        e.objectA = e.a->object_.lock();
        e.objectB = e.b->object_.lock();
        // No Contact goes into the queue, since c is valid only during this callback.
        queued_.push_back(std::move(e));
    }
}

void World::preSolve(b2Contact* c) {
    Body* a = physics::bodyOf(c->GetFixtureA());
    Body* b = physics::bodyOf(c->GetFixtureB());
    if (a->removed_ || b->removed_) return;
    auto la = listenersOf(a->object(), false), lb = listenersOf(b->object(), false);
    bool any =
        (la && !la->preCollision.empty()) || (lb && !lb->preCollision.empty()) || !preCollision_.empty();
    // Leaving here without a reset is enough to keep an override: Box2D holds a contact's friction
    // and restitution until they are set or reset.
    if (!any) return;
    // Start from the mixed values (and any lasting override), so this step's listeners decide afresh.
    c->ResetFriction();
    c->ResetRestitution();
    if (auto it = overrides_.find(c); it != overrides_.end()) {
        if (it->second.hasFriction) c->SetFriction(it->second.friction);
        if (it->second.hasBounce) c->SetRestitution(it->second.bounce);
    }
    // These strong references keep both objects alive through all three rounds below, because the
    // events carry raw pointers.
    auto oa = a->object_.lock(), ob = b->object_.lock();
    if (!oa || !ob) return;
    Vec2 p = contactPoint(c);
    // Not lasting, so what a listener sets here stays out of overrides_. With an override of 0.1
    // and a listener setting 0.9, the next step's listeners start from 0.1 again.
    Contact contact(*this, c, false);
    int ea = elementOf(c->GetFixtureA()), eb = elementOf(c->GetFixtureB());
    if (la) {
        PreCollisionEvent ev{oa.get(), ob.get(), ea, eb, &contact, p.x, p.y};
        la->preCollision.dispatch([&](PreCollisionListener& fn) { return fn(ev); });
    }
    if (lb && !a->removed_ && !b->removed_) {
        // Objects and elements are swapped so that each listener's own object comes first in the
        // event.
        PreCollisionEvent ev{ob.get(), oa.get(), eb, ea, &contact, p.x, p.y};
        lb->preCollision.dispatch([&](PreCollisionListener& fn) { return fn(ev); });
    }
    // Tested again before each further round, as a listener just called may have removed either
    // object.
    if (!a->removed_ && !b->removed_) {
        PreCollisionEvent ev{oa.get(), ob.get(), ea, eb, &contact, p.x, p.y};
        preCollision_.dispatch([&](PreCollisionListener& fn) { return fn(ev); });
    }
}

// A began contact is told only while both bodies live (a removed object takes part in nothing more); an
// ended one is also told to the side that outlives the other, so it learns the contact is over.
void World::dispatch(const QueuedEvent& e, Contact* contact) {
    auto oa = e.a->object_.lock(), ob = e.b->object_.lock();
    auto alive = [](const BodyPtr& body, const std::shared_ptr<DisplayObject>& o) {
        return !body->removed_ && o && !o->isRemoved();
    };
    bool began = e.phase == CollisionPhase::Began;
    auto tell = [&](const BodyPtr& self, const std::shared_ptr<DisplayObject>& so, int se,
                    const BodyPtr& other, const std::shared_ptr<DisplayObject>& oo, int oe) {
        // An ended event still needs the other side's object to exist, though it may already be
        // marked removed, because the event points at it.
        if (!alive(self, so) || !oo || (began && !alive(other, oo))) return;
        auto l = listenersOf(so.get(), false);
        if (!l || l->collision.empty()) return;
        CollisionEvent ev{e.phase, so.get(), oo.get(), se, oe, contact, e.point.x, e.point.y};
        l->collision.dispatch([&](CollisionListener& fn) { return fn(ev); });
    };
    // A counter rather than a flag, so a nested dispatch would undo only its own increment.
    ++locked_;
    tell(e.a, oa, e.elementA, e.b, ob, e.elementB);
    tell(e.b, ob, e.elementB, e.a, oa, e.elementA);
    // The global listeners need both sides alive in either phase, so when one side is gone the end
    // is told only to the survivor's own listeners.
    if (alive(e.a, oa) && alive(e.b, ob) && !collision_.empty()) {
        CollisionEvent ev{e.phase, oa.get(), ob.get(), e.elementA, e.elementB, contact, e.point.x, e.point.y};
        collision_.dispatch([&](CollisionListener& fn) { return fn(ev); });
    }
    --locked_;
}

}  // namespace engine::physics
