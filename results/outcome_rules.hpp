// The helpers the results' outcome files share: the lock letters per circuit, the cup blocks, the
// circuit of a holo or mode race and the catalogue sizes. Only the outcome files include it.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/state/globals.hpp"
#include "app/state/seconds_text.hpp"
#include "levels/level_facts.hpp"

namespace qv::results::detail {

using Letter = std::optional<bool> LockRecord::*;

// Letters per circuit 1-3: open, done, first place.
inline constexpr Letter kOpen[] = {&LockRecord::a, &LockRecord::b, &LockRecord::c};
inline constexpr Letter kDone[] = {&LockRecord::d, &LockRecord::e, &LockRecord::f};
inline constexpr Letter kFirst[] = {&LockRecord::i, &LockRecord::j, &LockRecord::k};

inline bool on(const std::optional<bool>& b) {
    return b.value_or(false);
}

inline LockRecord& rec(std::vector<LockRecord>& table, int level) {
    if (static_cast<int>(table.size()) < kLevelCount) table.resize(kLevelCount);
    return table[static_cast<std::size_t>(std::clamp(level, 1, kLevelCount) - 1)];
}

// The circuit of a holo or mode race: 1 Red, 2 Blue, 3 White, 0 none.
inline int holoCircuit(const Globals& g) {
    if (g.redHolo) return 1;
    if (g.blueHolo) return 2;
    if (g.whiteHolo) return 3;
    return 0;
}
inline bool isModeRace(const Globals& g) {
    return g.mirrorLevel || g.invertLevel || g.rotationLevel;
}

inline const char* modeWord(int circuit) {
    return circuit == 1 ? "Mirror" : circuit == 2 ? "Invert" : "Rotation";
}

inline int decalTableSize(const Globals& g) {
    return g.decalTable.empty() ? kDecalCount : static_cast<int>(g.decalTable.size());
}
inline int colorTableSize(const Globals& g) {
    return g.colorTable.empty() ? kColorCount : static_cast<int>(g.colorTable.size());
}

inline std::string cupName(int level) {
    switch (firstLevelOfCup(cupOfLevel(level))) {
        case 1:
            return "Noob Cup";
        case 5:
            return "Mediocre Cup";
        case 10:
            return "Pro Cup";
        default:
            return "Pwn Cup";
    }
}

// The long text of a first completion in first or second place.

}  // namespace qv::results::detail
