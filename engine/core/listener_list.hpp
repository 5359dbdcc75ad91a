// An ordered list of listeners that may be added or removed while it is being dispatched.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <class Fn>
class ListenerList {
  public:
    ListenerId add(Fn fn) {
        ListenerId id = ++nextId_;
        entries_.push_back({id, std::move(fn), true});
        return id;
    }

    // Marks only: a removed listener never runs again, even later in the same dispatch.
    void remove(ListenerId id) {
        for (auto& e : entries_)
            if (e.id == id) e.alive = false;
        sweep();
    }

    void clear() {
        for (auto& e : entries_) e.alive = false;
        sweep();
    }

    bool empty() const {
        return std::none_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.alive; });
    }

    // Calls each listener present when the dispatch began, in registration order; listeners added meanwhile
    // wait for the next dispatch. Stops early when `call` returns true (the event was handled).
    template <class Call>
    bool dispatch(Call&& call) {
        ++depth_;
        bool handled = false;
        std::size_t count = entries_.size();
        for (std::size_t i = 0; i < count && !handled; ++i) {
            if (!entries_[i].alive) continue;
            Fn fn = entries_[i].fn;  // a copy: the listener may remove itself or grow the list
            handled = call(fn);
        }
        --depth_;
        sweep();
        return handled;
    }

  private:
    struct Entry {
        ListenerId id;
        Fn fn;
        bool alive;
    };
    void sweep() {
        if (depth_ > 0) return;
        entries_.erase(
            std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.alive; }),
            entries_.end());
    }
    std::vector<Entry> entries_;
    ListenerId nextId_ = 0;
    int depth_ = 0;
};

}  // namespace engine
