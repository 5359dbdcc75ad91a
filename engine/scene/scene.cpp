// Scene helpers.
#include "engine/scene/scene.hpp"

namespace engine {

// Starts a timer on the current Timers, passing lifetime_ as a weak owner, or an empty owner while
// there is no view.
TimerHandle Scene::performWithDelay(double delayMs, Timers::Callback fn, int iterations) {
    std::weak_ptr<const void> owner;
    if (lifetime_) owner = std::static_pointer_cast<const void>(lifetime_);
    return Timers::current().performWithDelay(delayMs, std::move(fn), iterations, owner);
}

}  // namespace engine
