// The world's bodies, deferred changes, the step and the sync of display objects.
#include "engine/physics/world.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/display/display_object.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/units.hpp"

// Box2D times its step, each of its phases and each island it solves with gettimeofday, for a profile
// the engine never reads: about 80 clock reads a frame on a busy level, a twentieth of the race's frame.
// These definitions take the place of its own (its calls go through the dynamic linker), so its step reads
// no clock; the profile stays zero. Nothing of the simulation depends on it.
b2Timer::b2Timer() : m_start_sec(0), m_start_usec(0) {}
void b2Timer::Reset() {}
float b2Timer::GetMilliseconds() const {
    return 0;
}

namespace engine::physics {
namespace {
// Deferred changes may cause events whose listeners defer more changes; this bounds a runaway chain.
constexpr int kMaxSettleRounds = 64;
}  // namespace

double nonNegative(double v) {
    return std::isfinite(v) && v > 0 ? v : 0;
}

World::World(WorldDef def)
    : world_(std::make_unique<b2World>(
          b2Vec2{static_cast<float>(def.gravity.x), static_cast<float>(def.gravity.y)})),
      callbacks_(std::make_unique<Callbacks>(*this)),
      velocityIterations_(def.velocityIterations),
      positionIterations_(def.positionIterations) {
    world_->SetContactListener(callbacks_.get());
    world_->SetDestructionListener(callbacks_.get());
    removeHook_ = DisplayObject::addGlobalRemoveListener([this](DisplayObject& o) { onObjectRemoved(o); });
    if (def.hookFrame) {
        physicsHook_ = FrameHooks::instance().add(FramePhase::Physics, [this](double ms) { step(ms); });
        syncHook_ = FrameHooks::instance().add(FramePhase::Sync, [this](double) { sync(); });
    }
}

World::~World() {
    DisplayObject::removeGlobalRemoveListener(removeHook_);
    if (physicsHook_) FrameHooks::instance().remove(physicsHook_);
    if (syncHook_) FrameHooks::instance().remove(syncHook_);
    // Handles may outlive the world: make them inert before Box2D frees what they point to.
    for (auto& [joint, ptr] : joints_) {
        ptr->joint_ = nullptr;
        ptr->removed_ = true;
    }
    for (auto& body : order_) {
        body->body_ = nullptr;
        body->removed_ = true;
    }
    world_->SetContactListener(nullptr);
    world_->SetDestructionListener(nullptr);
}

World& World::current() {
    static World world;
    return world;
}

bool World::renew() {
    if (!inStep_ && !locked_ && !settling_) settle();  // removals still waiting for the world go first
    if (!deferred_.empty() || !bodies_.empty() || !joints_.empty() || !order_.empty()) return false;
    if (inStep_ || locked_ || settling_) return false;
    const b2Vec2 g = world_->GetGravity();
    world_->SetContactListener(nullptr);
    world_->SetDestructionListener(nullptr);
    world_ = std::make_unique<b2World>(g);
    world_->SetContactListener(callbacks_.get());
    world_->SetDestructionListener(callbacks_.get());
    overrides_.clear();
    queued_.clear();
    return true;
}

void World::setGravity(double gx, double gy) {
    world_->SetGravity({static_cast<float>(gx), static_cast<float>(gy)});
    // Sleeping bodies would not notice a new gravity.
    for (auto& body : order_)
        if (body->body_ && body->def_.type == BodyType::Dynamic) body->body_->SetAwake(true);
}

Vec2 World::gravity() const {
    b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

void World::setIterations(int velocity, int position) {
    velocityIterations_ = std::max(1, velocity);
    positionIterations_ = std::max(1, position);
}

BodyPtr World::addBody(DisplayObject& object, const BodyDef& def) {
    if (object.isRemoved()) {
        log::warn("physics: addBody on a removed object; no body made");
        return nullptr;
    }
    if (auto existing = bodyOf(object)) {
        log::warn("physics: addBody on an object that has a body already; the old one is kept");
        return existing;
    }
    std::weak_ptr<DisplayObject> ref = object.weak_from_this();
    if (ref.expired()) {
        log::warn("physics: addBody on an object not owned by the display tree; no body made");
        return nullptr;
    }
    BodyPtr body(new Body(*this, ref, def));
    body->pieces_ = makePieces(def, object);
    body->elements_ = std::max<int>(1, static_cast<int>(def.fixtures.size()));
    body->sensor_ = !def.fixtures.empty() && std::all_of(def.fixtures.begin(), def.fixtures.end(),
                                                         [](const FixtureDef& f) { return f.isSensor; });
    body->lastX_ = object.x;
    body->lastY_ = object.y;
    body->lastRotation_ = object.rotation;
    bodies_[&object] = body;
    order_.push_back(body);
    if (def.sleepsWhenStill && def.type == BodyType::Dynamic) stillSleepers_.push_back(body.get());
    change([this, body] { createBody(body); });
    return body;
}

void World::createBody(const BodyPtr& body) {
    if (body->removed_ || body->body_) return;
    const BodyDef& d = body->def_;
    b2BodyDef bd;
    bd.type = d.type == BodyType::Static      ? b2_staticBody
              : d.type == BodyType::Kinematic ? b2_kinematicBody
                                              : b2_dynamicBody;
    // The object's transform now, which covers moves made between addBody and a deferred creation.
    if (auto object = body->object_.lock()) {
        body->lastX_ = object->x;
        body->lastY_ = object->y;
        body->lastRotation_ = object->rotation;
    }
    // Box2D asserts on a position that is not a number; such a body starts at the origin instead.
    if (!std::isfinite(body->lastX_) || !std::isfinite(body->lastY_) || !std::isfinite(body->lastRotation_)) {
        log::warn("physics: addBody on an object whose position or rotation is not a number; placed at 0, 0");
        body->lastX_ = body->lastY_ = body->lastRotation_ = 0;
    }
    bd.position = toMetres(Vec2{body->lastX_, body->lastY_});
    bd.angle = toRadians(body->lastRotation_);
    bd.gravityScale = static_cast<float>(std::isfinite(d.gravityScale) ? d.gravityScale : 1);
    bd.linearDamping = static_cast<float>(nonNegative(d.linearDamping));
    bd.angularDamping = static_cast<float>(nonNegative(d.angularDamping));
    bd.fixedRotation = d.isFixedRotation;
    bd.bullet = d.isBullet;
    bd.allowSleep = d.isSleepingAllowed;
    bd.awake = d.isAwake;
    bd.enabled = d.isActive;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(body.get());
    b2Body* b = world_->CreateBody(&bd);
    // A piece whose filter meets nothing (a mask or category of 0) gets no Box2D fixture: it could make no
    // contact, yet the proxy of a moving body is queried against the broad phase every step it moves (the
    // level-18 rope's 30 links, stacked on each other, were a third of the fight's step). Its mass still
    // counts, summed as Box2D sums its fixtures' (newest first), so the body moves exactly as it would.
    const auto meetsNothing = [](const Body::Piece& p) {
        return p.material.filter.maskBits == 0 || p.material.filter.categoryBits == 0;
    };
    bool massOnly = false;
    for (auto& piece : body->pieces_) {
        if (meetsNothing(piece)) {
            massOnly = true;
            continue;
        }
        b2FixtureDef fd = piece.material;
        fd.shape = piece.get();
        b->CreateFixture(&fd);
    }
    if (massOnly) {
        b2MassData total{0, b2Vec2_zero, 0};
        for (auto it = body->pieces_.rbegin(); it != body->pieces_.rend(); ++it) {
            if (it->material.density == 0) continue;
            b2MassData m;
            it->get()->ComputeMass(&m, it->material.density);
            total.mass += m.mass;
            total.center += m.mass * m.center;
            total.I += m.I;
        }
        if (total.mass > 0) total.center *= 1.0f / total.mass;
        body->hasOwnMass_ = true;
        body->ownMass_[0] = total.mass;
        body->ownMass_[1] = total.center.x;
        body->ownMass_[2] = total.center.y;
        body->ownMass_[3] = total.I;
        b->SetMassData(&total);  // a static or kinematic body ignores it
    }
    body->pieces_.clear();
    body->pieces_.shrink_to_fit();
    body->body_ = b;
}

BodyPtr World::bodyOf(const DisplayObject& object) const {
    auto it = bodies_.find(&object);
    return it == bodies_.end() ? nullptr : it->second;
}

bool World::removeBody(DisplayObject& object) {
    BodyPtr body = bodyOf(object);
    if (!body) return false;
    destroyBody(body);
    return true;
}

void World::destroyBody(const BodyPtr& body) {
    if (body->removed_) return;
    body->removed_ = true;  // inert at once: no more events, no more syncing
    auto object = body->object_.lock();
    auto it = object ? bodies_.find(object.get()) : bodies_.end();
    if (it == bodies_.end() || it->second != body)  // the object died without removal: find it by value
        it = std::find_if(bodies_.begin(), bodies_.end(), [&](const auto& kv) { return kv.second == body; });
    if (it != bodies_.end()) bodies_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), body), order_.end());
    stillSleepers_.erase(std::remove(stillSleepers_.begin(), stillSleepers_.end(), body.get()),
                         stillSleepers_.end());
    // Its joints go at once too; Box2D frees them with the body.
    for (b2JointEdge* je = body->body_ ? body->body_->GetJointList() : nullptr; je; je = je->next) {
        auto* joint = reinterpret_cast<Joint*>(je->joint->GetUserData().pointer);
        if (!joint) continue;
        je->joint->GetUserData().pointer = 0;
        joint->joint_ = nullptr;
        joint->removed_ = true;
        forgetJoint(joint);  // may free the joint: not touched after this
    }
    // Box2D's part always waits for the next settling point (at the latest the start of the next step):
    // a removal can come from deep inside the display tree's own removal, where the contact-ended events
    // that Box2D's destruction causes must not run listeners.
    deferred_.push_back([this, body, keep = object] {
        if (!body->body_) return;
        b2Body* b = body->body_;
        body->body_ = nullptr;
        world_->DestroyBody(b);
    });
}

void World::onObjectRemoved(DisplayObject& object) {
    if (BodyPtr body = bodyOf(object)) destroyBody(body);
    listeners_.erase(&object);
}

void World::change(std::function<void()> fn) {
    if (locked_ > 0 || settling_) {
        deferred_.push_back(std::move(fn));
        return;
    }
    fn();
    settle();
}

void World::settle() {
    if (settling_) return;
    settling_ = true;
    for (int round = 0; round < kMaxSettleRounds && (!queued_.empty() || !deferred_.empty()); ++round) {
        std::vector<QueuedEvent> events;
        events.swap(queued_);
        ++locked_;
        for (const auto& e : events) dispatch(e, nullptr);
        --locked_;
        std::vector<std::function<void()>> ops;
        ops.swap(deferred_);
        for (auto& op : ops) op();
    }
    if (!queued_.empty() || !deferred_.empty()) {
        log::warn("physics: changes kept causing more changes; the rest waits for the next step");
    }
    settling_ = false;
}

// A position that is not a number (a division by zero in game code) counts as no move: Box2D would assert
// on it, and the next sync writes the body's own position back.
bool World::movedByCode(const Body& body, const DisplayObject& object) {
    if (object.x == body.lastX_ && object.y == body.lastY_ && object.rotation == body.lastRotation_)
        return false;
    return std::isfinite(object.x) && std::isfinite(object.y) && std::isfinite(object.rotation);
}

namespace {

void readBox(const b2AABB& box, float out[4]) {
    out[0] = box.lowerBound.x, out[1] = box.lowerBound.y, out[2] = box.upperBound.x,
    out[3] = box.upperBound.y;
}

// The broad-phase proxy of a body's one fixture (a query round its own box), null when not found.
const b2FixtureProxy* findProxy(b2World& world, b2Fixture& f) {
    const b2BroadPhase& broad = world.GetContactManager().m_broadPhase;
    struct Finder {
        const b2BroadPhase& broad;
        const b2Fixture* f;
        const b2FixtureProxy* found = nullptr;
        bool QueryCallback(int32 id) {
            auto* proxy = static_cast<const b2FixtureProxy*>(broad.GetUserData(id));
            if (proxy->fixture != f || proxy->childIndex != 0 || proxy->proxyId != id) return true;
            found = proxy;
            return false;
        }
    } finder{broad, &f};
    broad.Query(&finder, f.GetAABB(0));
    return finder.found;
}

// The broad-phase box of a body's one fixture, read through its kept proxy (found once), false when the
// fixture has none.
bool readBroadBox(b2World& world, b2Fixture& f, const b2FixtureProxy*& proxy, float box[4]) {
    const b2BroadPhase& broad = world.GetContactManager().m_broadPhase;
    if (!proxy || proxy->fixture != &f || proxy->proxyId == b2BroadPhase::e_nullProxy ||
        broad.GetUserData(proxy->proxyId) != proxy)
        proxy = findProxy(world, f);
    if (!proxy) return false;
    readBox(broad.GetFatAABB(proxy->proxyId), box);
    return true;
}

// A shift of a box with `low` and `high` room on its two sides that Box2D's broad phase takes without
// moving the proxy: the box stays inside its broad-phase box, which stays inside the margin it allows
// round the box's new place (b2_aabbExtension, and four times more for a box that got too big). Kept a
// hundredth of a pixel clear of both edges for the float rounding of the box.
bool shiftStaysInPlace(double shift, double low, double high) {
    constexpr double kClear = 0.01;
    const double huge = 5 * toPixels(b2_aabbExtension) - kClear;
    return shift < high - kClear && -shift < low - kClear && low + shift < huge && high - shift < huge;
}

}  // namespace

void World::followObjects() {
    // A static sensor touches nothing while its broad-phase box meets no moving body's (Box2D makes no
    // contact for it): such a body drifting by code (a bobbing coin: 250 of them on level 1) needs no
    // teleport, and costs no fixture update and broad-phase move, for as long as its shift leaves the
    // broad phase as it is. It is teleported, exactly where its object is, as soon as it has a contact,
    // the shift would move its proxy, or a moving body was teleported this frame (which could meet it in
    // the very next step): so every contact, event and broad-phase change is what it would be otherwise.
    auto idleSensorStaysInPlace = [this](Body& body, const DisplayObject& object) {
        if (!body.sensor_ || object.rotation != body.lastRotation_) return false;
        b2Body& b = *body.body_;
        if (b.GetType() != b2_staticBody || b.GetContactList()) return false;
        // Read again after a teleport that may have moved it, through the fixture's proxy (found once
        // by a query), and only for a body that drifts slowly: one that moves a pixel a frame or more
        // (level 13's circling coins, the boss's wandering monsters) is teleported every frame, so its
        // body stays within a pixel of its picture for code that reads it. Its one fixture's box is kept
        // with it: a static body's moves only when the body is teleported, which reads it again.
        if (!body.broadBoxKnown_) {
            b2Fixture* f = b.GetFixtureList();
            if (!f || f->GetNext() || f->GetShape()->GetChildCount() != 1) return false;
            constexpr double kSlowDrift = 1;  // pixels since the teleport
            if (std::abs(object.x - body.lastX_) >= kSlowDrift ||
                std::abs(object.y - body.lastY_) >= kSlowDrift)
                return false;
            body.broadBoxKnown_ = readBroadBox(*world_, *f, body.proxy_, body.broadBox_);
            if (!body.broadBoxKnown_) return false;
            readBox(f->GetAABB(0), body.tightBox_);
        }
        const float* tight = body.tightBox_;
        const float* fat = body.broadBox_;
        return shiftStaysInPlace(object.x - body.lastX_, toPixels(tight[0] - fat[0]),
                                 toPixels(fat[2] - tight[2])) &&
               shiftStaysInPlace(object.y - body.lastY_, toPixels(tight[1] - fat[1]),
                                 toPixels(fat[3] - tight[3]));
    };
    // Kept between frames: this runs every frame with up to a few hundred entries.
    static thread_local std::vector<Body*> idle;
    idle.clear();
    bool movedAMovingBody = false;
    // `inPlace`: a move known to leave the proxy (and so the broad-phase box) as it is.
    auto teleport = [](Body& body, DisplayObject& object, bool inPlace) {
        body.lastX_ = object.x;
        body.lastY_ = object.y;
        body.lastRotation_ = object.rotation;
        body.body_->SetTransform(toMetres(Vec2{object.x, object.y}), toRadians(object.rotation));
        body.broadBoxKnown_ = body.broadBoxKnown_ && inPlace;
        if (body.broadBoxKnown_) readBox(body.body_->GetFixtureList()->GetAABB(0), body.tightBox_);
    };
    std::vector<BodyPtr> gone;
    for (const BodyPtr& body : order_) {
        // A plain pointer once the weak one is known alive: this runs for every body every frame. An object
        // taken out of the display tree has lost its body already (onObjectRemoved), so is not met here:
        // its removed flag, a cache line of its own, is not read.
        DisplayObject* object = body->object_.expired() ? nullptr : body->raw_;
        if (!object) {
            gone.push_back(body);
            continue;
        }
        if (!body->body_ || !movedByCode(*body, *object)) continue;
        if (idleSensorStaysInPlace(*body, *object)) {
            idle.push_back(body.get());
            continue;
        }
        teleport(*body, *object, false);
        if (body->body_->GetType() == b2_dynamicBody) movedAMovingBody = true;
        if (body->def_.type != BodyType::Static) body->body_->SetAwake(true);
        // Box2D leaves sleeping bodies where they were when a static body moves away under them, or moves
        // the end of a chain they hang on.
        for (b2ContactEdge* e = body->body_->GetContactList(); e; e = e->next) e->other->SetAwake(true);
        for (b2JointEdge* e = body->body_->GetJointList(); e; e = e->next) e->other->SetAwake(true);
    }
    // None of these moves its proxy, so their order among the other teleports changes nothing. Any
    // teleport also has Box2D look for new contacts at the start of the step (for bodies made or touched
    // since the last one): one of them is made for that, as it would be had they all moved.
    if (movedAMovingBody)
        for (Body* body : idle) teleport(*body, *body->raw_, true);
    else if (!idle.empty())
        teleport(*idle.front(), *idle.front()->raw_, true);
    for (const BodyPtr& body : gone) destroyBody(body);
}

void World::step(double frameMs) {
    // Also while paused, so that bodies of removed objects go and held bodies stay where code puts them.
    followObjects();
    settle();
    if (!running_) return;
    double dt = timeStep_ > 0 ? timeStep_ : timeStep_ < 0 ? 1.0 / 60.0 : frameMs / 1000.0;
    if (dt <= 0) return;
    ++locked_;
    inStep_ = true;
    world_->Step(static_cast<float>(dt), velocityIterations_, positionIterations_);
    inStep_ = false;
    --locked_;
    stepDt_ = dt;
    stepped_ = true;
    settle();
}

void World::sleepStillGroups(double dt) {
    // Still by where the body is, not by the solver's velocity: a chain of pivots whose error the position
    // solver never closes keeps a velocity of a pixel a second or so while it creeps by a few hundredths
    // of a pixel a second. A body is still while it stays within a tenth of the distance (and turn) Box2D's
    // sleep thresholds allow over Box2D's sleep time of where its stillness began; moving further begins
    // it again from there. A tenth: a bridge still sagging by a fifth of a pixel a second has not reached
    // the shape a car will meet, and put to sleep there it would hold a step at its post for a car to hang
    // on.
    const float linear = 0.1f * b2_linearSleepTolerance * b2_timeToSleep;
    const float angular = 0.1f * b2_angularSleepTolerance * b2_timeToSleep;
    bool anyStill = false;
    for (Body* body : stillSleepers_) {
        b2Body* b = body->body_;
        if (!b || !b->IsAwake() || !b->IsEnabled() || b->GetType() != b2_dynamicBody) {
            body->stillFor_ = -1;
            continue;
        }
        const b2Vec2 at = b->GetPosition();
        const float angle = b->GetAngle();
        const b2Vec2 moved = at - b2Vec2(body->stillFrom_[0], body->stillFrom_[1]);
        if (body->stillFor_ < 0 || b2Dot(moved, moved) > linear * linear ||
            std::abs(angle - body->stillFrom_[2]) > angular) {
            body->stillFrom_[0] = at.x, body->stillFrom_[1] = at.y, body->stillFrom_[2] = angle;
            body->stillFor_ = 0;
            continue;
        }
        body->stillFor_ += dt;
        anyStill = anyStill || body->stillFor_ >= b2_timeToSleep;
    }
    if (!anyStill) return;
    // A group is what Box2D solves together: moving bodies linked by joints or touching contacts. It
    // sleeps whole, or Box2D would wake the rest at once through the link.
    static thread_local std::vector<b2Body*> group, stack;
    ++stillMark_;
    for (Body* seed : stillSleepers_) {
        if (seed->stillMark_ == stillMark_ || seed->stillFor_ < b2_timeToSleep) continue;
        group.clear();
        stack.assign(1, seed->body_);
        seed->stillMark_ = stillMark_;
        bool sleeps = true;
        auto visit = [&](b2Body* other) {
            if (other->GetType() == b2_staticBody) return;
            auto* o = reinterpret_cast<Body*>(other->GetUserData().pointer);
            if (!o || !o->def_.sleepsWhenStill || o->stillFor_ < b2_timeToSleep) sleeps = false;
            if (!o || o->stillMark_ == stillMark_) return;
            o->stillMark_ = stillMark_;
            stack.push_back(other);
        };
        while (!stack.empty()) {
            b2Body* b = stack.back();
            stack.pop_back();
            group.push_back(b);
            for (b2JointEdge* e = b->GetJointList(); e; e = e->next) visit(e->other);
            for (b2ContactEdge* e = b->GetContactList(); e; e = e->next)
                if (e->contact->IsTouching() && e->contact->IsEnabled() &&
                    !e->contact->GetFixtureA()->IsSensor() && !e->contact->GetFixtureB()->IsSensor())
                    visit(e->other);
        }
        if (!sleeps) continue;
        for (b2Body* b : group) {
            b->SetAwake(false);
            reinterpret_cast<Body*>(b->GetUserData().pointer)->stillFor_ = -1;
        }
    }
}

void World::sync() {
    if (!stepped_) return;
    stepped_ = false;
    for (const BodyPtr& body : order_) {
        b2Body* b = body->body_;
        if (!b || b->GetType() == b2_staticBody || !b->IsAwake()) continue;
        DisplayObject* object = body->object_.expired() ? nullptr : body->raw_;
        if (!object) continue;
        // Moved by code during the step: the next step teleports the body there instead.
        if (movedByCode(*body, *object)) continue;
        Vec2 p = toPixels(b->GetPosition());
        object->x = body->lastX_ = p.x;
        object->y = body->lastY_ = p.y;
        object->rotation = body->lastRotation_ = toDegrees(b->GetAngle());
    }
    // After the objects took the step's places: a body put to sleep is synced no more.
    if (!stillSleepers_.empty()) sleepStillGroups(stepDt_);
}

}  // namespace engine::physics
