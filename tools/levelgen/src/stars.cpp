// Star verdicts from the shared state's star table, so that the tool follows that table as it changes.
#include "stars.hpp"

#include <cstdio>

#include "app/state/globals.hpp"

namespace levelgen {

std::string starVerdict(int level, double seconds) {
    const auto table = qv::defaultRecordStarTable();
    if (level < 1 || level > static_cast<int>(table.size())) return "no star times for this level";
    const qv::StarThresholds& s = table[static_cast<std::size_t>(level - 1)];
    int stars = 0;
    for (const auto& limit : {s.c, s.b, s.a})
        if (limit && seconds < *limit) ++stars;
    char buf[160];
    std::snprintf(buf, sizeof buf, "%d star%s (a %.1f s, b %.1f s, c %.1f s)", stars, stars == 1 ? "" : "s",
                  s.a.value_or(0), s.b.value_or(0), s.c.value_or(0));
    return buf;
}

}  // namespace levelgen
