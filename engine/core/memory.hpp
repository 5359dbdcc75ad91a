// The engine's own counts of live objects (textures, sounds, bodies, display objects) and the hand-back of
// freed memory once a scene has gone.
#pragma once

#include <atomic>
#include <cstddef>

namespace engine {

// A member of a counted class: one more while an object of it lives. Relaxed atomics: the count is read
// by tests and leak hunts, never to order anything.
template <class Tag>
class LiveCount {
  public:
    LiveCount() { counter().fetch_add(1, std::memory_order_relaxed); }
    LiveCount(const LiveCount&) : LiveCount() {}
    LiveCount& operator=(const LiveCount&) { return *this; }
    ~LiveCount() { counter().fetch_sub(1, std::memory_order_relaxed); }

    static std::size_t live() { return counter().load(std::memory_order_relaxed); }

  private:
    static std::atomic<std::size_t>& counter() {
        static std::atomic<std::size_t> n{0};
        return n;
    }
};

// Gives the pages of freed memory back to the system. glibc keeps them in its arenas otherwise, so the
// pictures of a race left (hundreds of MB) stayed in the resident set although nothing used them.
void returnFreedMemory();

}  // namespace engine
