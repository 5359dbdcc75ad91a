// State that belongs to the running engine: made afresh when a new engine (a new stage) is seen.
#pragma once

#include <functional>
#include <memory>

#include "engine/display/stage.hpp"

namespace engine::native {

// The state of type T for the current engine. Keyed on the stage's root, so a later engine never sees what
// an earlier one left (tests run many engines in one process).
template <class T>
T& perEngine() {
    static std::weak_ptr<DisplayObject> owner;
    static std::unique_ptr<T> state;
    if (!Stage::exists()) {
        static T detached;
        return detached;
    }
    DisplayObjectPtr root = Stage::current().root().self();
    if (!state || owner.lock() != root) {
        state = std::make_unique<T>();
        owner = root;
    }
    return *state;
}

// Runs `fn` at the next async phase of the same engine; dropped if that engine is gone by then.
void postToLoop(std::function<void()> fn);

}  // namespace engine::native
