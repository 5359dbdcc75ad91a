// Worker processes: one engine each. They are forked before this process has made any engine, so each
// starts clean; each takes the next item not yet taken whenever it is free.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace rivals {

struct WorkResult {
    bool done = false;  // false: the worker stopped before it (a crash)
    bool ok = false;
    std::string text;  // the item's result, or why it failed
};

// `idle`, if given, is what a worker with no item left to take does while others still work on theirs:
// called again and again (it returns false when it found nothing to do). Such a worker is stopped as soon
// as the last item is done, so whatever it does must be spare work another item can do without.
std::vector<WorkResult> inWorkers(std::size_t count, int jobs,
                                  const std::function<WorkResult(std::size_t)>& fn,
                                  const std::function<bool()>& idle = {});

}  // namespace rivals
