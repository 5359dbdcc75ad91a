// Transitions: tweens of display-object properties or free values, with delay, easing, tags and callbacks.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/display/display_object.hpp"
#include "engine/time/easing.hpp"

namespace engine {

struct TransitionHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TransitionHandle&) const = default;
};

// The properties a transition sets; an empty one is left alone.
struct TweenProps {
    std::optional<double> x, y, rotation, alpha, xScale, yScale, width, height;
};

struct TransitionDef {
    TweenProps props;   // to: the end values; from: the start values (the current ones are the end)
    double time = 500;  // ms
    double delay = 0;   // ms before it starts
    easing::Fn easing = easing::linear;
    std::string tag;
    int iterations = 1;  // 0 or less: for ever
    std::function<void(DisplayObject&)> onStart;
    std::function<void(DisplayObject&)> onComplete;
    std::function<void(DisplayObject&)> onCancel;
};

// A tween of free values (a colour, a volume): onUpdate gets the current values every frame.
struct ValueTweenDef {
    std::vector<double> from;
    std::vector<double> to;
    double time = 500;
    double delay = 0;
    easing::Fn easing = easing::linear;
    std::string tag;
    std::function<void(const std::vector<double>&)> onUpdate;
    std::function<void()> onComplete;
    // Ties the tween to an object: cancelling by object, or removing it, ends the tween.
    std::weak_ptr<DisplayObject> target;
};

class Transitions {
  public:
    explicit Transitions(const Clock& clock);
    ~Transitions();

    TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TransitionDef def);
    // Sets the given values at once and tweens back to the current ones.
    TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TransitionDef def);
    TransitionHandle value(ValueTweenDef def);
    // Fades alpha 1 -> 0 -> 1 over `time` ms, for ever, until cancelled.
    TransitionHandle blink(const std::shared_ptr<DisplayObject>& target, double time,
                           const std::string& tag = {});

    // Each returns how many tweens it touched. Cancel does not run onComplete (it runs onCancel).
    int cancel(TransitionHandle handle);
    int cancel(const DisplayObject* target);
    int cancel(const std::string& tag);
    int cancelAll();
    int pause(TransitionHandle handle);
    int pause(const DisplayObject* target);
    int pause(const std::string& tag);
    int pauseAll();
    int resume(TransitionHandle handle);
    int resume(const DisplayObject* target);
    int resume(const std::string& tag);
    int resumeAll();

    bool isActive(TransitionHandle handle) const;
    std::size_t count() const;

    // The loop's transition phase.
    void update();

    static Transitions& current();
    static bool exists();

  private:
    struct Tween;
    TransitionHandle start(std::unique_ptr<Tween> tween);
    template <class Pred>
    int forEach(Pred pred, int action);
    int forHandle(TransitionHandle h, int action);
    bool apply(Tween& t, int action, double now);  // whether it changed the tween
    void sweepAfter(int action, int changed);
    void step(Tween& tween, double now);
    const Clock& clock_;
    std::vector<std::unique_ptr<Tween>> tweens_;
    std::uint64_t nextId_ = 0;
    bool updating_ = false;
    ListenerId removeHook_ = 0;
};

namespace transition {
// Shorthands on the running engine's transitions.
TransitionHandle to(const std::shared_ptr<DisplayObject>& target, TransitionDef def);
TransitionHandle from(const std::shared_ptr<DisplayObject>& target, TransitionDef def);
TransitionHandle value(ValueTweenDef def);
TransitionHandle blink(const std::shared_ptr<DisplayObject>& target, double time,
                       const std::string& tag = {});
int cancel(TransitionHandle handle);
int cancel(const DisplayObject* target);
int cancel(const std::string& tag);
int cancelAll();
int pause(const std::string& tag);
int resume(const std::string& tag);
}  // namespace transition

}  // namespace engine
