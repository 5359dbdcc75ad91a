// App-wide listeners (the game's Runtime): enterFrame, key, accelerometer, system and resize.
#pragma once

#include <functional>

#include "engine/core/listener_list.hpp"
#include "engine/input/events.hpp"

namespace engine {

// Holds one listener list per kind of app-wide event, so each listener is called with its own
// event type. Code registers through an add method, keeps the returned id, and gives it to the
// matching remove method. The owner of the events calls the dispatch methods, which run the
// listeners before they return. Only key listeners answer back, and their answers are merged into
// one result. The runtime functions below do the same on whichever object is current.
class RuntimeEvents {
  public:
    using FrameListener = std::function<void(const FrameEvent&)>;
    using KeyListener = std::function<bool(const KeyEvent&)>;  // true: handled, the platform does nothing
    using AccelerometerListener = std::function<void(const AccelerometerEvent&)>;
    using SystemListener = std::function<void(const SystemEvent&)>;
    using ResizeListener = std::function<void(const ResizeEvent&)>;

    // Makes this object the current one, replacing an earlier one.
    RuntimeEvents();
    ~RuntimeEvents();

    // The listener is moved into the list, and the id is the only means here of removing it again.
    ListenerId addEnterFrame(FrameListener fn) { return frame_.add(std::move(fn)); }
    void removeEnterFrame(ListenerId id) { frame_.remove(id); }
    ListenerId addKey(KeyListener fn) { return key_.add(std::move(fn)); }
    void removeKey(ListenerId id) { key_.remove(id); }
    ListenerId addAccelerometer(AccelerometerListener fn) { return accel_.add(std::move(fn)); }
    void removeAccelerometer(ListenerId id) { accel_.remove(id); }
    ListenerId addSystem(SystemListener fn) { return system_.add(std::move(fn)); }
    void removeSystem(ListenerId id) { system_.remove(id); }
    ListenerId addResize(ResizeListener fn) { return resize_.add(std::move(fn)); }
    void removeResize(ListenerId id) { resize_.remove(id); }

    void dispatchFrame(const FrameEvent& e);
    // Every key listener sees the event; true when any of them handled it.
    bool dispatchKey(const KeyEvent& e);
    void dispatchAccelerometer(const AccelerometerEvent& e);
    void dispatchSystem(const SystemEvent& e);
    void dispatchResize(const ResizeEvent& e);

    // Requires a live object; the reference must not be kept beyond that object's life.
    static RuntimeEvents& current();
    static bool exists();

  private:
    // Each kind has its own list, so an id must go back to the remove method of the kind it came
    // from.
    ListenerList<FrameListener> frame_;
    ListenerList<KeyListener> key_;
    ListenerList<AccelerometerListener> accel_;
    ListenerList<SystemListener> system_;
    ListenerList<ResizeListener> resize_;
};

namespace runtime {
// Shorthands on the running engine's app-wide listeners.
ListenerId addEnterFrame(RuntimeEvents::FrameListener fn);
void removeEnterFrame(ListenerId id);
ListenerId addKey(RuntimeEvents::KeyListener fn);
void removeKey(ListenerId id);
ListenerId addAccelerometer(RuntimeEvents::AccelerometerListener fn);
void removeAccelerometer(ListenerId id);
ListenerId addSystem(RuntimeEvents::SystemListener fn);
void removeSystem(ListenerId id);
ListenerId addResize(RuntimeEvents::ResizeListener fn);
void removeResize(ListenerId id);
}  // namespace runtime

}  // namespace engine
