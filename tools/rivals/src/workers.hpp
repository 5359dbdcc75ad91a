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

// `spare`, if given, is work an item hands to the workers: before taking its next item a worker calls
// spare(true) until it returns false (work the item will surely use); with no item left to take it calls
// spare(false) again and again while others still work on theirs (any work, also work the item may not
// use). A worker with no item left is stopped as soon as the last item is done, so whatever it does must
// be work an item can do without.
std::vector<WorkResult> inWorkers(std::size_t count, int jobs,
                                  const std::function<WorkResult(std::size_t)>& fn,
                                  const std::function<bool(bool itemsLeft)>& spare = {});

}  // namespace rivals
