// Posting native answers (alert buttons, permission results) to the loop's async phase.
#include "engine/native/engine_state.hpp"

#include "engine/core/main_queue.hpp"

namespace engine::native {

void postToLoop(std::function<void()> fn) {
    if (!Stage::exists()) return;
    std::weak_ptr<DisplayObject> owner = Stage::current().root().self();
    MainQueue::instance().post([owner, fn = std::move(fn)] {
        auto root = owner.lock();
        if (!root || !Stage::exists() || Stage::current().root().self() != root) return;
        fn();
    });
}

}  // namespace engine::native
