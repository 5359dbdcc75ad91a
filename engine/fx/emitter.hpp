// The particle emitter display object: particles simulated on the CPU in the emitter's own coordinates
// (so an emitter in a group follows the group) and drawn as one batch of textured quads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/fx/emitter_def.hpp"

namespace engine {

class Group;

class Emitter : public DisplayObject {
  public:
    enum class State { Playing, Stopped, Paused };

    // Playing from the start. A null definition (a file that failed to load) gives an emitter that never
    // shows anything but can still be placed, faded and removed.
    static std::shared_ptr<Emitter> create(std::shared_ptr<const fx::EmitterDef> def);

    // Emits again, its duration counted afresh; after pause() it carries on where it was.
    void start();
    // No new particles; the live ones run out their lives.
    void stop();
    // Freezes the particles where they are until start().
    void pause();
    State state() const { return state_; }

    // Moves the simulation on by `ms` (the frame clock calls it once per frame while not paused).
    void advance(double ms);
    std::size_t particleCount() const { return particles_.size(); }
    const fx::EmitterDef* def() const { return def_.get(); }

    Bounds localBounds() const override;
    bool hitLocal(Vec2) const override { return false; }  // particles never take touches
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "emitter"; }
    void describe(std::ostream& out) const override;

  protected:
    explicit Emitter(std::shared_ptr<const fx::EmitterDef> def);
    void onRemoved() override;

  private:
    struct Particle {
        float x, y;    // in the file's axes (y up), relative to the emitter
        float vx, vy;  // gravity mode
        float radialAccel, tangentialAccel;
        float angle, degreesPerSecond, radius, deltaRadius;  // radial mode (angle in radians)
        float r, g, b, a, dr, dg, db, da;
        float size, deltaSize;
        float rotation, deltaRotation;
        float life;
    };
    void emit();
    float spread();  // uniform in [-1, 1]

    std::shared_ptr<const fx::EmitterDef> def_;
    State state_ = State::Playing;
    std::vector<Particle> particles_;
    double emitCounter_ = 0;
    double elapsed_ = 0;
    std::uint32_t random_ = 1;
    std::vector<Vertex> vertices_;
    std::vector<int> indices_;
};

namespace fx {

// An emitter from a .pex resource file, placed in `parent` (the stage layer when null) at (x, y).
// `texturePath` replaces the texture the file names. A file that cannot be loaded warns once and gives an
// empty emitter.
std::shared_ptr<Emitter> newEmitter(Group* parent, const std::string& pexPath,
                                    const std::string& texturePath = {}, double x = 0, double y = 0);

}  // namespace fx
}  // namespace engine
