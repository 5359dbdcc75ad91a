// Body handles: settings and motion, each change passed through the world so it is safe during a step.
#include "engine/physics/body.hpp"

#include <cmath>
#include <initializer_list>
#include <string>

#include "engine/core/log.hpp"
#include "engine/display/display_object.hpp"
#include "engine/physics/internal.hpp"
#include "engine/physics/units.hpp"

namespace engine::physics {
namespace {

// Motion that is not a number would spread through the whole simulation: refused with a warning.
bool numbers(std::initializer_list<double> values, const char* what) {
    // One bad value refuses the whole call, so a vector is never applied by half.
    for (double v : values)
        if (!std::isfinite(v)) {
            log::warn(std::string("physics: ") + what + " with a value that is not a number; ignored");
            return false;
        }
    return true;
}

}  // namespace

Body::Body(World& world, std::weak_ptr<DisplayObject> object, const BodyDef& def)
    : world_(&world), object_(std::move(object)), raw_(object_.lock().get()), def_(def) {}

Body::~Body() = default;

DisplayObject* Body::object() const {
    if (removed_ || object_.expired()) return nullptr;
    return raw_;
}

void Body::removeSelf() {
    if (removed_) return;
    // `shared_from_this` needs the body to be owned by a shared_ptr, and its result keeps the body
    // alive during the call.
    world_->destroyBody(shared_from_this());
}

// Runs `fn(b2Body&)` once the body exists and the world may change; nothing once the body is removed.
template <class Fn>
void Body::change(Fn fn) {
    if (removed_) return;
    // The change may wait until the step is over, so it holds the body weakly and checks again
    // when it runs. The locked pointer keeps the body alive while `fn` runs, which is why callers
    // may capture `this` in `fn`.
    std::weak_ptr<Body> self = weak_from_this();
    world_->change([self, fn] {
        auto body = self.lock();
        if (body && !body->removed_ && body->body_) fn(*body->body_);
    });
}

void Body::setType(BodyType type) {
    if (removed_) return;
    // Stored at once, so `type()` gives the requested type even while the Box2D change still
    // waits. The other settings kept in `def_` work the same way.
    def_.type = type;
    broadBoxKnown_ = false;  // known for a static body only
    proxy_ = nullptr;
    change([this, type](b2Body& b) {
        b.SetType(type == BodyType::Static      ? b2_staticBody
                  : type == BodyType::Kinematic ? b2_kinematicBody
                                                : b2_dynamicBody);
        // Has to follow `SetType`, which recounts the mass from the fixtures and so would
        // overwrite these values. `ownMass_` is laid out as mass, centre x, centre y, inertia.
        if (hasOwnMass_ && type == BodyType::Dynamic) {
            b2MassData m{ownMass_[0], {ownMass_[1], ownMass_[2]}, ownMass_[3]};
            b.SetMassData(&m);
        }
        b.SetAwake(true);
    });
}

void Body::setSensor(bool sensor) {
    if (removed_) return;
    sensor_ = sensor;
    change([sensor](b2Body& b) {
        // Overrides the `isSensor` each fixture was defined with; the individual values aren't
        // kept.
        for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) f->SetSensor(sensor);
    });
}

void Body::setGravityScale(double scale) {
    if (removed_) return;
    def_.gravityScale = scale;
    change([scale](b2Body& b) {
        b.SetGravityScale(static_cast<float>(scale));
        // Box2D doesn't move a sleeping body, so without this the new gravity would show only once
        // something else woke it.
        b.SetAwake(true);
    });
}

void Body::setLinearDamping(double damping) {
    if (removed_) return;
    def_.linearDamping = damping;
    // `def_` keeps the damping as given and the getter returns that; only the value sent to Box2D
    // goes through `nonNegative`.
    change([d = nonNegative(damping)](b2Body& b) { b.SetLinearDamping(static_cast<float>(d)); });
}

void Body::setAngularDamping(double damping) {
    if (removed_) return;
    def_.angularDamping = damping;
    change([d = nonNegative(damping)](b2Body& b) { b.SetAngularDamping(static_cast<float>(d)); });
}

void Body::setFixedRotation(bool fixed) {
    if (removed_) return;
    def_.isFixedRotation = fixed;
    // Box2D also sets the angular velocity to zero here, so a spinning body stops.
    change([fixed](b2Body& b) { b.SetFixedRotation(fixed); });
}

void Body::setBullet(bool bullet) {
    if (removed_) return;
    def_.isBullet = bullet;
    change([bullet](b2Body& b) { b.SetBullet(bullet); });
}

void Body::setSleepingAllowed(bool allowed) {
    if (removed_) return;
    def_.isSleepingAllowed = allowed;
    change([allowed](b2Body& b) { b.SetSleepingAllowed(allowed); });
}

bool Body::isAwake() const {
    // Until the b2Body exists the answer is the requested state; a removed body without one is
    // never awake.
    return body_ ? body_->IsAwake() : (!removed_ && def_.isAwake);
}

void Body::setAwake(bool awake) {
    if (removed_) return;
    def_.isAwake = awake;
    // Putting a body to sleep also clears its velocities and pending forces in Box2D, so waking it
    // doesn't resume the old motion.
    change([awake](b2Body& b) { b.SetAwake(awake); });
}

void Body::setActive(bool active) {
    if (removed_) return;
    def_.isActive = active;
    broadBoxKnown_ = false;  // Box2D makes its proxies anew when it is enabled again
    proxy_ = nullptr;
    change([this, active](b2Body& b) {
        b.SetEnabled(active);
        // Cleared a second time because the change may have waited, and a box or proxy found
        // meanwhile would outlive the proxies that `SetEnabled(false)` destroys.
        broadBoxKnown_ = false;
        proxy_ = nullptr;
    });
}

Vec2 Body::linearVelocity() const {
    return body_ ? toPixels(body_->GetLinearVelocity()) : Vec2{};
}

void Body::setLinearVelocity(double vx, double vy) {
    // No check for a removed body is needed in the motion calls, as `change` makes it. Unlike the
    // settings, motion isn't stored in `def_`, so the getter shows a waiting change only after it
    // is applied.
    if (!numbers({vx, vy}, "setLinearVelocity")) return;
    change([v = toMetres(Vec2{vx, vy})](b2Body& b) { b.SetLinearVelocity(v); });
}

double Body::angularVelocity() const {
    return body_ ? toDegrees(body_->GetAngularVelocity()) : 0.0;
}

void Body::setAngularVelocity(double degreesPerSecond) {
    if (!numbers({degreesPerSecond}, "setAngularVelocity")) return;
    change([w = toRadians(degreesPerSecond)](b2Body& b) { b.SetAngularVelocity(w); });
}

void Body::applyLinearImpulse(double ix, double iy, double atX, double atY) {
    if (!numbers({ix, iy, atX, atY}, "applyLinearImpulse")) return;
    b2Vec2 impulse{static_cast<float>(ix), static_cast<float>(iy)};
    // Only the point is converted from pixels; the impulse is already in Box2D's units. The final
    // true wakes a sleeping body, which would otherwise ignore the push.
    change([impulse, at = toMetres(Vec2{atX, atY})](b2Body& b) { b.ApplyLinearImpulse(impulse, at, true); });
}

void Body::applyForce(double fx, double fy, double atX, double atY) {
    if (!numbers({fx, fy, atX, atY}, "applyForce")) return;
    b2Vec2 force{static_cast<float>(fx), static_cast<float>(fy)};
    // By default Box2D clears forces after a step, so a lasting push has to be applied again for
    // each one; an impulse changes the velocity at once.
    change([force, at = toMetres(Vec2{atX, atY})](b2Body& b) { b.ApplyForce(force, at, true); });
}

void Body::applyTorque(double torque) {
    if (!numbers({torque}, "applyTorque")) return;
    change([t = static_cast<float>(torque)](b2Body& b) { b.ApplyTorque(t, true); });
}

void Body::applyAngularImpulse(double impulse) {
    if (!numbers({impulse}, "applyAngularImpulse")) return;
    change([i = static_cast<float>(impulse)](b2Body& b) { b.ApplyAngularImpulse(i, true); });
}

double Body::mass() const {
    // Box2D gives static bodies a mass of 0, the same answer as for a body that isn't in the
    // simulation.
    return body_ ? body_->GetMass() : 0.0;
}

Vec2 Body::position() const {
    // Without a b2Body this falls back to the object's transform as physics last recorded it,
    // already in pixels; `angle` does the same in degrees.
    return body_ ? toPixels(body_->GetPosition()) : Vec2{lastX_, lastY_};
}

double Body::angle() const {
    return body_ ? toDegrees(body_->GetAngle()) : lastRotation_;
}

}  // namespace engine::physics
