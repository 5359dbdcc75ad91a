// The one reader of JSON text that comes from outside the program: backend answers and the texts inside
// their fields, challenge packages, save rows, settings, level and run files.
//
// nlohmann builds a value without recursion, but copying, comparing and dumping one recurse once per
// level, so a text nested a few hundred thousand deep would overflow the stack at its first copy. The
// text is measured before anything is built: too deep or too large is refused with a warning, and the
// deep value never exists.
#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine::store {

using Json = nlohmann::json;

struct JsonLimits {
    // Far deeper than anything the game or its backend writes (the backend's answers nest a record the
    // backend itself held to 64 levels), far shallower than what strains a thread's stack.
    std::size_t maxDepth = 128;
    // Above the largest file or answer the game reads (a level's ghosts, a 4 MiB challenge package).
    std::size_t maxBytes = std::size_t{64} << 20;
};

enum class JsonRefusal { None, Syntax, TooDeep, TooLarge };

// The deepest nesting of arrays and objects in `text` (brackets inside strings do not count); stops
// counting once past `stopAt`.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAt);

// The value of `text`, or a discarded value (is_discarded()) when the text is not JSON or is past the
// limits; the latter also logs a warning naming `source`. `why` says which refusal it was.
Json parseJsonText(std::string_view text, std::string_view source = {}, const JsonLimits& limits = {},
                   JsonRefusal* why = nullptr);

}  // namespace engine::store
