// What the two resets of the settings do to the progress: the fresh lock tables, the block of progress
// that starts over, and the Xtreme level they leave behind.
#pragma once

#include "app/state/globals.hpp"

namespace qv::settings {

enum class ResetKind {
    ResetAll,     // back to the start, out of Xtreme mode
    EnterXtreme,  // back to the start at the next Xtreme level
};

// Applies one reset to the shared table. Rezur, the records, the car stats (only looks beyond the new
// counts go back to 1), the win-loss record, volumes, scheme and account fields are kept; everything that
// records an unlock, a win or a beaten level goes back to what a new account starts with. Reset All also
// gives `extremePermanent` to a player at rank 19 or in Xtreme mode, ends at Xtreme level 0 and shows the
// first-visit popups again; the Xtreme entry sets `extremeLevel` to `xtremeLevel` and keeps the
// first-visit flags.
void applyReset(Globals& g, ResetKind kind, int xtremeLevel = 0);

// Whether the Xtreme button offers the next level: rank 19 or more, or `extremePermanent`.
bool xtremeEntryAllowed(const Globals& g);

}  // namespace qv::settings
