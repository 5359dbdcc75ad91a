// The `$regex` matcher: RE2, which matches in time linear in the text, without recursion and within
// a fixed memory budget, so no pattern and no stored text can crash or stall the server.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace re2 {
class RE2;
}

namespace backend {

inline constexpr std::size_t kMaxPatternLength = 256;
inline constexpr long long kPatternMemory = 4ll << 20;  // bytes RE2 may use for one compiled pattern

// Compiles a pattern (POSIX egrep syntax; `options` "i" ignores letter case). Null when RE2 refuses
// it or when it exceeds the length or memory cap; `error` then says why.
std::shared_ptr<const re2::RE2> compilePattern(const std::string& pattern, const std::string& options, std::string& error);

// True when the pattern matches anywhere in the text.
bool patternFinds(const re2::RE2& re, std::string_view text);

}  // namespace backend
