// The `$regex` matcher: RE2, which never backtracks and never recurses per character, within a fixed
// memory budget. Matching runs RE2's DFA alone (a set of one pattern, which keeps no match order in its
// states), so the time grows linearly with the text; a text for which the DFA cannot stay within the
// budget makes the query fail instead of falling back to a slower matcher.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace backend {

inline constexpr std::size_t kMaxPatternLength = 256;
inline constexpr long long kPatternMemory = 4ll << 20;  // bytes RE2 may use for one compiled pattern

class Pattern;

// Compiles a pattern (POSIX egrep syntax; `options` "i" ignores letter case). Null when RE2 refuses
// it (bad syntax, repetition counts over its limit, a program over the memory budget) or when it is
// longer than kMaxPatternLength; `error` then says why.
std::shared_ptr<const Pattern> compilePattern(const std::string& pattern, const std::string& options,
                                              std::string& error);

// A pattern of a query with the options it is compiled with, as the query's check compiled it.
struct CheckedPattern {
    std::string text, options;
    std::shared_ptr<const Pattern> compiled;
};

enum class PatternResult { NoMatch, Match, OutOfMemory };

// Whether the pattern matches anywhere in the text.
PatternResult patternFinds(const Pattern& pattern, std::string_view text);

// The text with every character replaced by the smallest one that an "i" pattern treats as the same
// (ASCII letters by their lower case), so that an "i" pattern of plain characters matches a text exactly
// when its folded form is part of the text's folded form. Bytes that are not UTF-8 are kept.
std::string foldCase(std::string_view text);

}  // namespace backend
