// The end credits: which finale a visit shows, and the lines that roll.
#pragma once

#include <string>
#include <vector>

#include "app/state/globals.hpp"

namespace qv::settings {

// 1 opened from the settings (or no flag set), 2 after the Red final boss, 3 after the Blue one, 4 after the
// White one at Xtreme level 0, 5 after the White one in Xtreme mode or after a Developer milestone.
int creditsKind(const Globals& g);
// "Thanks for playing" for kind 1, else "A NEW CHALLENGE AWAITS".
std::string closingText(int kind);
// The 122 lines in rolling order; the last is the closing line with one blank before and after it.
std::vector<std::string> creditLines(int kind);

constexpr int kCreditLineCount = 122;

}  // namespace qv::settings
