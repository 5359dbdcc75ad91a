// UTF-8 text counted and cut by characters, never inside one: the one set of helpers for typed text,
// player names and messages. Counting takes every byte that is not a continuation byte as a character.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine::native {

// Valid characters only: malformed bytes, overlong forms and surrogates are dropped.
std::string validUtf8(const std::string& s);
std::size_t utf8Length(std::string_view s);
// The first `n` characters.
std::string utf8Prefix(std::string_view s, std::size_t n);
std::string dropLastCharacter(const std::string& s);

}  // namespace engine::native
