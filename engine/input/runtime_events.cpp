// App-wide listener lists and the event names.
#include "engine/input/runtime_events.hpp"

#include <cassert>

namespace engine {
namespace {
// Sends app-wide events to their listeners and lets free functions reach the engine's listener
// object without being handed it. The constructor puts the object into this pointer, and the
// destructor takes it out. The runtime functions look it up through current() on each call, so
// they need a live RuntimeEvents. Each dispatch method walks one list with a callback that passes
// the event on and returns false, so no listener ends the walk.
RuntimeEvents* gEvents = nullptr;
}

const char* systemEventName(SystemEventType type) {
    switch (type) {
        case SystemEventType::ApplicationStart:
            return "applicationStart";
        case SystemEventType::ApplicationSuspend:
            return "applicationSuspend";
        case SystemEventType::ApplicationResume:
            return "applicationResume";
        case SystemEventType::ApplicationExit:
            return "applicationExit";
    }
    return "?";
}

// Compares with the strings systemEventName gives, so both directions share one spelling. An
// unknown name leaves `type` as it was.
bool systemEventFromName(const std::string& name, SystemEventType& type) {
    for (auto t : {SystemEventType::ApplicationStart, SystemEventType::ApplicationSuspend,
                   SystemEventType::ApplicationResume, SystemEventType::ApplicationExit}) {
        if (name == systemEventName(t)) {
            type = t;
            return true;
        }
    }
    return false;
}

const char* keyPhaseName(KeyPhase phase) {
    return phase == KeyPhase::Down ? "down" : "up";
}

RuntimeEvents::RuntimeEvents() {
    gEvents = this;
}
RuntimeEvents::~RuntimeEvents() {
    // A newer object may have taken the pointer already: if A is built, then B, destroying A must
    // leave B current.
    if (gEvents == this) gEvents = nullptr;
}

void RuntimeEvents::dispatchFrame(const FrameEvent& e) {
    frame_.dispatch([&](FrameListener& fn) {
        fn(e);
        return false;
    });
}

bool RuntimeEvents::dispatchKey(const KeyEvent& e) {
    bool handled = false;
    key_.dispatch([&](KeyListener& fn) {
        // The listener is called before the flag is looked at, so one that handles the key doesn't
        // keep later ones from seeing it.
        if (fn(e)) handled = true;
        return false;
    });
    return handled;
}

void RuntimeEvents::dispatchAccelerometer(const AccelerometerEvent& e) {
    accel_.dispatch([&](AccelerometerListener& fn) {
        fn(e);
        return false;
    });
}

void RuntimeEvents::dispatchSystem(const SystemEvent& e) {
    system_.dispatch([&](SystemListener& fn) {
        fn(e);
        return false;
    });
}

void RuntimeEvents::dispatchResize(const ResizeEvent& e) {
    resize_.dispatch([&](ResizeListener& fn) {
        fn(e);
        return false;
    });
}

RuntimeEvents& RuntimeEvents::current() {
    // With NDEBUG this check is compiled out, so code that may run without an engine must ask
    // exists() first.
    assert(gEvents && "no engine is running");
    return *gEvents;
}
bool RuntimeEvents::exists() {
    return gEvents != nullptr;
}

namespace runtime {
ListenerId addEnterFrame(RuntimeEvents::FrameListener fn) {
    return RuntimeEvents::current().addEnterFrame(std::move(fn));
}
// The id is looked up in the object that is current now, which need not be the one that issued it.
void removeEnterFrame(ListenerId id) {
    RuntimeEvents::current().removeEnterFrame(id);
}
ListenerId addKey(RuntimeEvents::KeyListener fn) {
    return RuntimeEvents::current().addKey(std::move(fn));
}
void removeKey(ListenerId id) {
    RuntimeEvents::current().removeKey(id);
}
ListenerId addAccelerometer(RuntimeEvents::AccelerometerListener fn) {
    return RuntimeEvents::current().addAccelerometer(std::move(fn));
}
void removeAccelerometer(ListenerId id) {
    RuntimeEvents::current().removeAccelerometer(id);
}
ListenerId addSystem(RuntimeEvents::SystemListener fn) {
    return RuntimeEvents::current().addSystem(std::move(fn));
}
void removeSystem(ListenerId id) {
    RuntimeEvents::current().removeSystem(id);
}
ListenerId addResize(RuntimeEvents::ResizeListener fn) {
    return RuntimeEvents::current().addResize(std::move(fn));
}
void removeResize(ListenerId id) {
    RuntimeEvents::current().removeResize(id);
}
}  // namespace runtime

}  // namespace engine
