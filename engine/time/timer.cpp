// Timers: due-time order with creation order for ties, safe cancel/pause from inside a callback.
#include "engine/time/timer.hpp"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {
// Holds timers in a plain list and fires the due ones when update() is called. Handles carry only
// an id, looked up anew on each use, because entries move as the list grows or shrinks. Cancelling
// just clears `alive`; update() erases dead entries once its callbacks have run. This pointer
// names the Timers object built last, which the free functions in `timer` use.
Timers* gTimers = nullptr;
}

Timers::Timers(const Clock& clock) : clock_(clock) {
    gTimers = this;
}
Timers::~Timers() {
    // A newer Timers object may have taken over as the current one; destroying the older must not
    // unset it.
    if (gTimers == this) gTimers = nullptr;
}

TimerHandle Timers::performWithDelay(double delayMs, Callback fn, int iterations,
                                     std::weak_ptr<const void> owner) {
    Entry e;
    e.id = ++nextId_;
    // A negative delay counts as 0, due at the next update().
    e.delay = std::max(0.0, delayMs);
    e.due = clock_.nowMs() + e.delay;
    e.iterations = iterations;
    e.count = 0;
    e.paused = false;
    e.remaining = 0;
    // An owner given but already gone still counts: the timer then never fires.
    const std::weak_ptr<const void> none;
    // expired() is true both for an owner that is gone and for none at all. Comparing with an
    // empty weak_ptr by owner_before tells them apart.
    e.hasOwner = owner.owner_before(none) || none.owner_before(owner);
    e.owner = std::move(owner);
    e.fn = std::move(fn);
    e.alive = true;
    entries_.push_back(std::move(e));
    return TimerHandle{nextId_};
}

// Dead entries are passed over, so a cancelled timer looks unknown before it is erased. The
// pointer holds only until entries_ next changes.
Timers::Entry* Timers::findEntry(std::uint64_t id) {
    for (auto& e : entries_)
        if (e.id == id && e.alive) return &e;
    return nullptr;
}

const Timers::Entry* Timers::findEntry(std::uint64_t id) const {
    for (const auto& e : entries_)
        if (e.id == id && e.alive) return &e;
    return nullptr;
}

bool Timers::cancel(TimerHandle h) {
    Entry* e = findEntry(h.id);
    if (!e) return false;
    // Only marked, not erased: the call may come from a callback while update() is at work.
    e->alive = false;
    return true;
}

bool Timers::pause(TimerHandle h) {
    Entry* e = findEntry(h.id);
    if (!e || e->paused) return false;
    e->paused = true;
    // Due at 1500 and paused at 1200 leaves 300; resumed at 5000 it is due at 5300. An overdue
    // timer keeps 0.
    e->remaining = std::max(0.0, e->due - clock_.nowMs());
    return true;
}

bool Timers::resume(TimerHandle h) {
    Entry* e = findEntry(h.id);
    if (!e || !e->paused) return false;
    e->paused = false;
    e->due = clock_.nowMs() + e->remaining;
    return true;
}

bool Timers::isActive(TimerHandle h) const {
    return findEntry(h.id) != nullptr;
}

void Timers::cancelAll() {
    for (auto& e : entries_) e.alive = false;
}

std::size_t Timers::count() const {
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive; }));
}

void Timers::update() {
    const double now = clock_.nowMs();
    // The timers due in this frame, fixed before any of them runs: one created by a callback waits.
    std::vector<std::pair<double, std::uint64_t>> due;
    for (auto& e : entries_) {
        if (!e.alive || e.paused) continue;
        if (e.hasOwner && e.owner.expired()) {
            e.alive = false;
            continue;
        }
        // The small margin lets a timer fire on its frame even if rounding put its due time a hair
        // after `now`.
        if (e.due <= now + 1e-9) due.push_back({e.due, e.id});
    }
    // Pairs sort by due time, then by id; ids rise with creation, which settles ties.
    std::sort(due.begin(), due.end());
    for (const auto& [when, id] : due) {
        Entry* e = findEntry(id);
        // Checked again because an earlier callback in this same pass may have cancelled or paused
        // this timer or dropped its owner.
        if (!e || e->paused || (e->hasOwner && e->owner.expired())) continue;
        ++e->count;
        // The entry is brought up to date before its callback runs, so on the last firing the
        // timer is already inactive inside it. The next due time builds on the old one, not on
        // `now`: due at 1000 with a delay of 100 and fired at 1016, it is due at 1100. The minimum
        // step keeps a zero delay moving forward. A timer fires at most once per update().
        bool last = e->iterations > 0 && e->count >= e->iterations;
        if (last)
            e->alive = false;
        else
            e->due += std::max(e->delay, 1e-6);
        TimerEvent ev{TimerHandle{id}, e->count, now};
        Callback fn = e->fn;  // the entry may move when a callback adds timers
        // `e` must not be used after this call, as the callback may have made the list reallocate.
        fn(ev);
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.alive; }),
                   entries_.end());
}

Timers& Timers::current() {
    // Where there may be no engine, ask exists() first.
    assert(gTimers && "no engine is running");
    return *gTimers;
}
bool Timers::exists() {
    return gTimers != nullptr;
}

namespace timer {
TimerHandle performWithDelay(double delayMs, Timers::Callback fn, int iterations) {
    return Timers::current().performWithDelay(delayMs, std::move(fn), iterations);
}
bool cancel(TimerHandle h) {
    return Timers::current().cancel(h);
}
bool pause(TimerHandle h) {
    return Timers::current().pause(h);
}
bool resume(TimerHandle h) {
    return Timers::current().resume(h);
}
}  // namespace timer

}  // namespace engine
