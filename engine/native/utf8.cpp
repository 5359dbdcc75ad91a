// UTF-8 checks: malformed bytes are dropped, characters counted, cut and removed whole.
#include "engine/native/utf8.hpp"

namespace engine::native {
namespace {
// Filters and cuts UTF-8 by looking at lead and continuation bytes. validUtf8 does the full check;
// the counting and cutting functions only tell continuation bytes from others, so they give whole
// characters for text that went through it first.
bool isContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}
}  // namespace

std::string validUtf8(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The top bits of the lead byte give the length; 0 marks a byte that cannot start a
        // character.
        std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (std::size_t k = 1; ok && k < len; ++k) ok = isContinuation(static_cast<unsigned char>(s[i + k]));
        if (ok && len > 1) {
            // Overlong forms, surrogates and values past U+10FFFF are not characters.
            unsigned char c1 = static_cast<unsigned char>(s[i + 1]);
            if (len == 2 && c < 0xC2) ok = false;
            if (len == 3 && ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0))) ok = false;
            if (len == 4 && ((c == 0xF0 && c1 < 0x90) || c > 0xF4 || (c == 0xF4 && c1 >= 0x90))) ok = false;
        }
        if (ok) {
            out.append(s, i, len);
            i += len;
        } else {
            // Only one byte is skipped, so a good character after a broken one survives: E2 82 41
            // loses two bytes and keeps "A".
            ++i;
        }
    }
    return out;
}

std::size_t utf8Length(std::string_view s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if (!isContinuation(c)) ++n;
    return n;
}

std::string utf8Prefix(std::string_view s, std::size_t n) {
    std::size_t count = 0, i = 0;
    for (; i < s.size(); ++i) {
        if (!isContinuation(static_cast<unsigned char>(s[i]))) {
            // Stops at the lead byte after the nth character, so that character's continuation
            // bytes are included: two characters of "aéb" are three bytes.
            if (count == n) break;
            ++count;
        }
    }
    return std::string(s.substr(0, i));
}

std::string dropLastCharacter(const std::string& s) {
    if (s.empty()) return s;
    std::size_t end = s.size() - 1;
    while (end > 0 && isContinuation(static_cast<unsigned char>(s[end]))) --end;
    return s.substr(0, end);
}

}  // namespace engine::native
