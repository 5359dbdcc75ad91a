// Particle simulation in the two modes of the emitter format (gravity and radial) and its drawing.
#include "engine/fx/emitter.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/display/display.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/image.hpp"
#include "engine/fx/emitter_clock.hpp"

namespace engine {
namespace {

constexpr float kDegToRad = static_cast<float>(M_PI / 180.0);

// Applied twice: in emit() after a variance is added, and again when drawing, where float steps
// may have drifted a little past 0 or 1.
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

}  // namespace

std::shared_ptr<Emitter> Emitter::create(std::shared_ptr<const fx::EmitterDef> def) {
    // The constructor is protected, which rules out make_shared and leaves this factory as the way
    // in, so each emitter gets a seed and joins the clock.
    std::shared_ptr<Emitter> e(new Emitter(std::move(def)));
    // Each emitter its own repeatable sequence, so that two flames side by side differ.
    e->random_ = EmitterClock::instance().nextSeed();
    // Must come after nextSeed(), which restarts its count when the clock's list is empty;
    // watching first would mean the list never is. The clock keeps a weak pointer, so the caller
    // still owns the emitter.
    EmitterClock::instance().watch(e);
    return e;
}

Emitter::Emitter(std::shared_ptr<const fx::EmitterDef> def) : def_(std::move(def)) {
    // advance() stops emitting at this size, so push_back in emit() normally never has to
    // reallocate.
    if (def_) particles_.reserve(static_cast<std::size_t>(def_->maxParticles));
}

void Emitter::start() {
    // Resuming keeps both counters: with a duration of 2 s and a pause at 1.5 s, 0.5 s of emission
    // is left. Particles already alive stay in either case.
    if (state_ != State::Paused) {
        elapsed_ = 0;
        emitCounter_ = 0;
    }
    state_ = State::Playing;
}

void Emitter::stop() {
    state_ = State::Stopped;
}

void Emitter::pause() {
    state_ = State::Paused;
}

// A removed emitter may still be held by its owner, so the memory is given back here; clear()
// alone would keep the capacity. advance() ignores removed emitters, so the list stays empty.
void Emitter::onRemoved() {
    particles_.clear();
    particles_.shrink_to_fit();
}

float Emitter::spread() {
    // xorshift32: cheap, and the same run gives the same particles.
    random_ ^= random_ << 13;
    random_ ^= random_ >> 17;
    random_ ^= random_ << 5;
    // Dividing by 2^32 - 1 gives 0 to 1, then stretched to -1 to 1: 4294967295 becomes 1, and
    // 2147483648 lands almost exactly on 0.
    return static_cast<float>(random_ / 4294967295.0 * 2.0 - 1.0);
}

// Adds at most one particle. Needs a definition, which advance() has checked. Changes over time
// are stored as amounts per second, so advance() only multiplies by the frame time.
void Emitter::emit() {
    const fx::EmitterDef& d = *def_;
    Particle p{};
    p.life = static_cast<float>(std::max(0.0, d.lifespan + d.lifespanVariance * spread()));
    // The rates below divide by the life, so zero must leave here. A lifespan of 1 with variance 2
    // and a spread of -0.6 gives -0.2, clamped to 0: no particle, though advance() still counts it
    // as emitted.
    if (p.life <= 0) return;
    p.x = static_cast<float>(d.sourcePositionVariance.x * spread());
    p.y = static_cast<float>(d.sourcePositionVariance.y * spread());
    // Draw order of the spreads is fixed, so a definition always gives the same particles.
    float angle = static_cast<float>(d.angle + d.angleVariance * spread()) * kDegToRad;
    float speed = static_cast<float>(d.speed + d.speedVariance * spread());
    // Still in y-up axes: angle 90 and speed 100 give vy = 100, upwards, and drawSelf() turns the
    // sign for the screen.
    p.vx = std::cos(angle) * speed;
    p.vy = std::sin(angle) * speed;
    p.radialAccel = static_cast<float>(d.radialAcceleration + d.radialAccelVariance * spread());
    p.tangentialAccel = static_cast<float>(d.tangentialAcceleration + d.tangentialAccelVariance * spread());

    // Radial values are drawn in gravity mode too; advance() picks the set it needs. The radius
    // runs from the maximum to the minimum: 100 to 0 over 2 s is -50 per second, so particles move
    // inwards.
    float startRadius = static_cast<float>(d.maxRadius + d.maxRadiusVariance * spread());
    float endRadius = static_cast<float>(d.minRadius + d.minRadiusVariance * spread());
    p.angle = angle;
    p.radius = startRadius;
    p.deltaRadius = (endRadius - startRadius) / p.life;
    p.degreesPerSecond =
        static_cast<float>(d.rotatePerSecond + d.rotatePerSecondVariance * spread()) * kDegToRad;

    // Takes one random number per call. The calls stay in separate declarators because the order
    // of function arguments is unspecified, which could swap the channels' numbers.
    auto channel = [&](float base, float var) { return clamp01(base + var * spread()); };
    float sr = channel(d.startColor.r, d.startColorVariance.r),
          sg = channel(d.startColor.g, d.startColorVariance.g);
    float sb = channel(d.startColor.b, d.startColorVariance.b),
          sa = channel(d.startColor.a, d.startColorVariance.a);
    float er = channel(d.finishColor.r, d.finishColorVariance.r),
          eg = channel(d.finishColor.g, d.finishColorVariance.g);
    float eb = channel(d.finishColor.b, d.finishColorVariance.b),
          ea = channel(d.finishColor.a, d.finishColorVariance.a);
    p.r = sr, p.g = sg, p.b = sb, p.a = sa;
    p.dr = (er - sr) / p.life, p.dg = (eg - sg) / p.life, p.db = (eb - sb) / p.life,
    p.da = (ea - sa) / p.life;

    float startSize = std::max(0.0f, static_cast<float>(d.startSize + d.startSizeVariance * spread()));
    // The exact comparison works because parsePex() lets -1 through unchanged. In that case the
    // finish variance is ignored and no random number is taken.
    float endSize = d.finishSize == -1
                        ? startSize
                        : std::max(0.0f, static_cast<float>(d.finishSize + d.finishSizeVariance * spread()));
    p.size = startSize;
    p.deltaSize = (endSize - startSize) / p.life;

    float startRot = static_cast<float>(d.rotationStart + d.rotationStartVariance * spread());
    float endRot = static_cast<float>(d.rotationEnd + d.rotationEndVariance * spread());
    p.rotation = startRot;
    p.deltaRotation = (endRot - startRot) / p.life;
    particles_.push_back(p);
}

void Emitter::advance(double ms) {
    // Stopped is not in this list: the live particles must still move and die.
    if (!def_ || state_ == State::Paused || isRemoved() || ms <= 0) return;
    const fx::EmitterDef& d = *def_;
    const float dt = static_cast<float>(ms / 1000.0);

    if (state_ == State::Playing) {
        double rate = d.rate();
        const std::size_t cap = static_cast<std::size_t>(d.maxParticles);
        // Also guards the division below. While the emitter is full the counter stands still.
        if (rate > 0 && particles_.size() < cap) {
            double every = 1.0 / rate;
            emitCounter_ += dt;
            // At 10 per second a frame of 0.25 s emits two and carries 0.05 s over to the next, so
            // the rate holds whatever the frame length.
            while (particles_.size() < cap && emitCounter_ > every) {
                emit();
                emitCounter_ -= every;
            }
            // A full emitter does not save up particles to burst out later.
            if (particles_.size() >= cap) emitCounter_ = 0;
        }
        elapsed_ += dt;
        // Checked after emitting, so the frame that crosses the end still emits: with a duration
        // of 1 and frames of 0.4 s, the third frame emits and then stops. A duration of 0 emits
        // during one frame.
        if (d.duration != -1 && elapsed_ > d.duration) state_ = State::Stopped;
    }

    const bool radial = d.type == fx::EmitterDef::Type::Radial;
    const float gx = static_cast<float>(d.gravity.x), gy = static_cast<float>(d.gravity.y);
    // No increment in the header: when particle 1 of 4 dies, particle 3 takes its slot, and the
    // same index must be looked at again.
    for (std::size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.life -= dt;
        if (p.life <= 0) {
            // Order does not matter for additive flames, and swapping keeps removal O(1).
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        if (radial) {
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            // The position is rebuilt from angle and radius, so velocity, gravity and the source
            // variance play no part in this mode. The minus signs put angle 0 to the left: radius
            // 10 gives x = -10.
            p.x = -std::cos(p.angle) * p.radius;
            p.y = -std::sin(p.angle) * p.radius;
        } else {
            float len = std::sqrt(p.x * p.x + p.y * p.y);
            float rx = 0, ry = 0;
            // A particle exactly on the source has no outward direction; dividing by zero would
            // turn its position into NaN for good.
            if (len > 0) rx = p.x / len, ry = p.y / len;
            // The outward direction turned a quarter: at (3, 4) the outward unit is (0.6, 0.8) and
            // the tangent (-0.8, 0.6).
            float tx = -ry, ty = rx;
            float ax = rx * p.radialAccel + tx * p.tangentialAccel + gx;
            float ay = ry * p.radialAccel + ty * p.tangentialAccel + gy;
            // Velocity changes before position, so the new acceleration already counts in this
            // frame's move.
            p.vx += ax * dt;
            p.vy += ay * dt;
            p.x += p.vx * dt;
            p.y += p.vy * dt;
        }
        p.r += p.dr * dt, p.g += p.dg * dt, p.b += p.db * dt, p.a += p.da * dt;
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        p.rotation += p.deltaRotation * dt;
        ++i;
    }
}

Bounds Emitter::localBounds() const {
    if (particles_.empty()) return {};
    const float flip = def_ && def_->yCoordFlipped ? 1.0f : -1.0f;
    // Starts inside out so that the first particle sets all four sides; the empty case has
    // returned above.
    Bounds b{1e30, 1e30, -1e30, -1e30};
    for (const Particle& p : particles_) {
        double h = p.size / 2, y = p.y * flip;
        b.xMin = std::min(b.xMin, p.x - h);
        b.xMax = std::max(b.xMax, p.x + h);
        b.yMin = std::min(b.yMin, y - h);
        b.yMax = std::max(b.yMax, y + h);
    }
    return b;
}

void Emitter::drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) {
    if (!def_ || particles_.empty() || alpha <= 0) return;
    TexturePtr tex;
    // A texture carried in the file comes before any path, which is why loadPex() drops it when
    // the caller names another.
    if (def_->embedded) {
        tex = ctx.renderer().cached(def_->embeddedKey, [&] { return *def_->embedded; });
    } else if (int w = 0, h = 0; !def_->texturePath.empty() && imageFileSize(def_->texturePath, w, h)) {
        tex = ctx.renderer().imageTexture(def_->texturePath);
    }
    // Without a texture (one warning, at the file) the particles show as plain squares of their colour.
    const float flip = def_->yCoordFlipped ? 1.0f : -1.0f;
    const float a = static_cast<float>(alpha);
    // Cleared rather than rebuilt, so the buffers keep their capacity from frame to frame.
    vertices_.clear();
    indices_.clear();
    for (const Particle& p : particles_) {
        if (p.size <= 0 || p.a <= 0) continue;
        Color c{clamp01(p.r), clamp01(p.g), clamp01(p.b), clamp01(p.a) * a};
        float h = p.size / 2;
        float rad = p.rotation * kDegToRad;
        // Already scaled by half the size, so corners are plain sums. Size 10 unrotated gives cs =
        // 5, sn = 0 and corners 5 away on each axis; at 90 degrees sn = 5 and the first corner
        // moves from top left to top right.
        float cs = std::cos(rad) * h, sn = std::sin(rad) * h;
        float cx = p.x, cy = p.y * flip;
        int base = static_cast<int>(vertices_.size());
        // Corners turned clockwise by the particle's rotation (y grows downwards here).
        vertices_.push_back(ctx.vertex(toContent, {cx - cs + sn, cy - sn - cs}, c, 0, 0));
        vertices_.push_back(ctx.vertex(toContent, {cx + cs + sn, cy + sn - cs}, c, 1, 0));
        vertices_.push_back(ctx.vertex(toContent, {cx + cs - sn, cy + sn + cs}, c, 1, 1));
        vertices_.push_back(ctx.vertex(toContent, {cx - cs - sn, cy - sn + cs}, c, 0, 1));
        // Two triangles sharing the diagonal from the first to the third corner; the second quad
        // uses 4, 5, 6 and 4, 6, 7. This relies on the order of the four pushes above.
        indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    // The object's own blend mode, when code set one, wins over the file's.
    BlendMode blend = blendMode != BlendMode::Normal ? blendMode : def_->blendMode();
    if (!indices_.empty()) ctx.triangles(vertices_, indices_, tex.get(), blend);
}

void Emitter::describe(std::ostream& out) const {
    DisplayObject::describe(out);
    // Indexed by the enum's value, so the order must follow State.
    static const char* names[] = {"playing", "stopped", "paused"};
    out << " particles=" << particles_.size() << " state=" << names[static_cast<int>(state_)];
    if (!def_) out << " empty";
}

namespace fx {

std::shared_ptr<Emitter> newEmitter(Group* parent, const std::string& pexPath, const std::string& texturePath,
                                    double x, double y) {
    // Emitters of the same file share one read-only definition; particles, counters and random
    // state belong to each emitter.
    auto e = Emitter::create(loadPex(pexPath, texturePath));
    e->x = x;
    e->y = y;
    return display::place(parent, e);
}

}  // namespace fx
}  // namespace engine
