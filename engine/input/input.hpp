// Routes raw input to listeners: touches by hit test, focus and propagation; taps; keys; device events.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <variant>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/display/stage.hpp"
#include "engine/input/events.hpp"
#include "engine/input/runtime_events.hpp"

namespace engine {

// One finger's raw touch in content coordinates.
struct RawTouch {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;
    int id = 0;
};

class Input {
  public:
    using Event = std::variant<RawTouch, KeyEvent, AccelerometerEvent, SystemEvent, ResizeEvent>;

    Input(Stage& stage, RuntimeEvents& runtime, const Clock& clock);

    // Queued events are dispatched at the loop's input phase, in arrival order.
    void post(Event event) { queue_.push_back(std::move(event)); }
    void dispatchQueued();
    // Dispatches at once (the test harness and the queue use it); true when a listener handled it.
    bool dispatch(const Event& event);

    // Asked before each touch: while it answers false (a scene change runs), touches skip the scenes layer;
    // the stage layer still gets them.
    std::function<bool()> scenesTouchable;

    // Process-wide: every touch is shown to these before it is routed, so a concern of its own (a
    // focused text field ending its editing) can act before the touch reaches its target.
    using TouchObserver = std::function<void(const TouchEvent&)>;
    static std::uint64_t addTouchObserver(TouchObserver observer);
    static void removeTouchObserver(std::uint64_t id);

    // Called for a "back" key-up that no listener handled (the platform then ends the app).
    std::function<void()> onUnhandledBack;
    // Called for every resize before the listeners (the engine refits the content area there).
    std::function<void(const ResizeEvent&)> onResize;

    // Objects under a content point, front to back, as touches see them (a group after its hit children).
    std::vector<DisplayObjectPtr> hitList(Vec2 contentPoint) const;

    // A tap is a touch that ends within this distance (content units) of where it began.
    static constexpr double kTapSlop = 10;
    // The fingers down now and where each last was (content coordinates), in id order: a control rebuilt
    // under a finger hands the touch on from it.
    struct HeldFinger {
        int id;
        double x, y;
    };
    std::vector<HeldFinger> heldFingers() const;
    // Taps closer in time than this (ms) and place count as one multi-tap (the platform's tap delay).
    void setTapDelay(double ms) { tapDelayMs_ = ms; }
    double tapDelay() const { return tapDelayMs_; }

  private:
    bool touch(const RawTouch& t);
    void tap(double x, double y);
    Stage& stage_;
    RuntimeEvents& runtime_;
    const Clock& clock_;
    std::deque<Event> queue_;
    struct Finger {
        double xStart, yStart;
        bool moved;
        double x, y;  // where it last was
    };
    std::map<int, Finger> fingers_;
    double tapDelayMs_ = 300;
    double lastTapTime_ = -1e9, lastTapX_ = 0, lastTapY_ = 0;
    int tapCount_ = 0;
};

}  // namespace engine
