// Timers on the virtual clock: one-shot and repeating, fired in due-time order, ties in creation order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/clock.hpp"

namespace engine {

struct TimerHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TimerHandle&) const = default;
};

struct TimerEvent {
    TimerHandle source;  // cancel(source) inside the callback stops further iterations
    int count = 0;       // 1 on the first firing
    double time = 0;     // engine ms of the frame
};

class Timers {
  public:
    using Callback = std::function<void(const TimerEvent&)>;

    explicit Timers(const Clock& clock);
    ~Timers();

    // Fires `delayMs` from now (at the first frame at or after that time), `iterations` times;
    // 0 or less repeats until cancelled. With `owner` the timer dies when the owner is gone.
    TimerHandle performWithDelay(double delayMs, Callback fn, int iterations = 1,
                                 std::weak_ptr<const void> owner = {});

    // Each returns false for an unknown, finished or cancelled timer.
    bool cancel(TimerHandle handle);
    bool pause(TimerHandle handle);   // keeps the time left
    bool resume(TimerHandle handle);  // due again after the time left
    bool isActive(TimerHandle handle) const;
    void cancelAll();
    std::size_t count() const;

    // The loop's timer phase.
    void update();

    // The timers of the running engine.
    static Timers& current();
    static bool exists();

  private:
    struct Entry {
        std::uint64_t id;
        double due;
        double delay;
        int iterations;
        int count;
        bool paused;
        double remaining;
        bool hasOwner;
        std::weak_ptr<const void> owner;
        Callback fn;
        bool alive;
    };
    Entry* findEntry(std::uint64_t id);
    const Entry* findEntry(std::uint64_t id) const;
    const Clock& clock_;
    std::vector<Entry> entries_;
    std::uint64_t nextId_ = 0;
};

namespace timer {
// Shorthands on the running engine's timers.
TimerHandle performWithDelay(double delayMs, Timers::Callback fn, int iterations = 1);
bool cancel(TimerHandle handle);
bool pause(TimerHandle handle);
bool resume(TimerHandle handle);
}  // namespace timer

}  // namespace engine
