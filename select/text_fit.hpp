// Texts of the Grand Prix bracket: the player's name fitted to its box, leg times and totals.
#pragma once

#include <functional>
#include <string>

#include "engine/native/utf8.hpp"

namespace qv::select {

// The longest start of `name` that fits: the whole name (at most 28 characters) when it is no wider than
// `maxWidth`, else the longest start of at most 27 characters that is. Characters are whole UTF-8
// characters, so a cut never splits one; `width` measures a text.
std::string fitPlayerName(const std::string& name, double maxWidth,
                          const std::function<double(const std::string&)>& width);

using engine::native::utf8Length;
using engine::native::utf8Prefix;

// A leg time: "-" for 0, else two decimals.
std::string legTime(double seconds);
// A total: "-" for 0, else the shortest form with up to 14 significant digits ("%.14g").
std::string plainTotal(double seconds);

}  // namespace qv::select
