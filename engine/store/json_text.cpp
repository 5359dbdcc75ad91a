// The bounded JSON text reader.
#include "engine/store/json_text.hpp"

#include <string>

#include "engine/core/log.hpp"

namespace engine::store {

// Only counts brackets and does not check that they match: "[{}]" gives 2. One pass with no
// recursion, so the input's depth costs no stack.
std::size_t jsonNestingDepth(std::string_view text, std::size_t stopAt) {
    std::size_t depth = 0, deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // Returns stopAt + 1 as soon as the limit is passed: with 128, at the 129th open
            // level.
            if (++depth > deepest && (deepest = depth) > stopAt) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

Json parseJsonText(std::string_view text, std::string_view source, const JsonLimits& limits,
                   JsonRefusal* why) {
    auto refuse = [&](JsonRefusal r, const std::string& warning) {
        if (why) *why = r;
        if (!warning.empty())
            log::warn("JSON refused" + (source.empty() ? std::string() : " (" + std::string(source) + ")") +
                      ": " + warning);
        return Json(Json::value_t::discarded);
    };
    // The cheap size test runs first, so an oversized text is never scanned.
    if (text.size() > limits.maxBytes)
        return refuse(JsonRefusal::TooLarge, std::to_string(text.size()) + " bytes, more than the " +
                                                 std::to_string(limits.maxBytes) + " allowed");
    if (jsonNestingDepth(text, limits.maxDepth) > limits.maxDepth)
        return refuse(JsonRefusal::TooDeep,
                      "nested deeper than " + std::to_string(limits.maxDepth) + " levels");
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    // The empty warning keeps plain syntax errors out of the log; the caller learns of them
    // through `why` and the discarded value.
    if (value.is_discarded()) return refuse(JsonRefusal::Syntax, "");
    // Written on success too, so a caller may reuse a variable that holds an earlier refusal.
    if (why) *why = JsonRefusal::None;
    return value;
}

}  // namespace engine::store
