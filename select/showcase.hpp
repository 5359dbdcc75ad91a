// `quorvex --select-popup WHAT`: for the screenshot script, a sample progress and one popup of the level
// select opened once start-up has decided. WHAT is "screen", "circuit:C", "cup:C:N", "boss:C:L" or
// "gp:C:N" with C 1-3 (Red, Blue, White), N a cup 1-4 and L 9 or 18. The sample progress lives in memory
// only; it is saved only if the player saves.
#pragma once

#include <string>

namespace qv::select {

// False (with the reason) when WHAT names no popup.
bool showPopupAfterStartUp(const std::string& what, std::string* error = nullptr);

}  // namespace qv::select
