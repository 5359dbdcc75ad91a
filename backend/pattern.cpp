/*
 * Compiles a pattern into an RE2 set of one, tests texts against it, and folds letter case the way
 * RE2 does. compilePattern gives out a shared Pattern that is const from then on, and patternFinds
 * reads it. foldCase walks a text character by character, and outside ASCII it asks RE2 for the
 * fold and keeps the answer in a map shared by all threads. Matching and folding both take their
 * settings from patternOptions, so the two agree on letter case.
 */
#include "backend/pattern.hpp"

#include <re2/re2.h>
#include <re2/set.h>

#include <cctype>
#include <shared_mutex>
#include <unordered_map>

namespace backend {

class Pattern {
  public:
    explicit Pattern(const re2::RE2::Options& options) : set(options, re2::RE2::UNANCHORED) {}
    // RE2 wants Add, then Compile, then Match, so the set is only given out once compilePattern
    // has done the first two.
    re2::RE2::Set set;
};

namespace {

re2::RE2::Options patternOptions(const std::string& options) {
    re2::RE2::Options o;
    o.set_posix_syntax(true);
    o.set_never_capture(true);
    o.set_log_errors(false);
    o.set_max_mem(kPatternMemory);
    // Other letters are ignored here; checkPattern in query.cpp refuses them before they get this
    // far.
    o.set_case_sensitive(options.find('i') == std::string::npos);
    return o;
}

// One UTF-8 character at `at`: its code point and length; a length of 0 when the bytes are not UTF-8.
std::pair<char32_t, std::size_t> decodeAt(std::string_view text, std::size_t at) {
    // `at` must lie inside the text, because the lead byte is read before any length check.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) return {lead, 1};
    std::size_t length = lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
    if (length == 0 || at + length > text.size()) return {0, 0};
    // The mask keeps the payload bits of the lead byte. For C3 A9 the length is 2 and the mask
    // 0x1F, which leaves 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return {0, 0};
        c = (c << 6) | (byte(at + i) & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are not characters.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[length] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return {0, 0};
    return {c, length};
}

void encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The smallest character an "i" pattern of `c` matches, asked of RE2 itself so that the fold always
// agrees with the matcher's own case tables: the least text the anchored pattern can match.
char32_t smallestEqual(char32_t c) {
    std::string one;
    encode(c, one);
    re2::RE2 re("^" + re2::RE2::QuoteMeta(one), patternOptions("i"));
    std::string least, most;
    // Four bytes hold the longest UTF-8 character. When RE2 gives no range, the character stands
    // for itself.
    if (!re.ok() || !re.PossibleMatchRange(&least, &most, 4) || least.empty()) return c;
    auto [smallest, length] = decodeAt(least, 0);
    if (length == 0) return c;
    // ASCII folds to lower case in foldCase, so an ASCII answer must too: the Kelvin sign U+212A
    // also matches K, and ends up as k.
    return smallest < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(smallest))) : smallest;
}

char32_t foldChar(char32_t c) {
    // Outside ASCII, each character is asked once a process.
    static std::shared_mutex mutex;
    static std::unordered_map<char32_t, char32_t> known;
    {
        std::shared_lock lock(mutex);
        if (auto it = known.find(c); it != known.end()) return it->second;
    }
    // Runs with no lock held, so readers need not wait for RE2. Two threads may work out the same
    // character; both get the same answer and emplace keeps the first.
    char32_t folded = smallestEqual(c);
    std::unique_lock lock(mutex);
    known.emplace(c, folded);
    return folded;
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out += static_cast<char>(b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b);
            ++i;
            continue;
        }
        auto [c, length] = decodeAt(text, i);
        if (length == 0) {
            // A byte that starts no valid character is copied alone, and decoding tries again at
            // the very next byte.
            out += text[i++];
            continue;
        }
        encode(foldChar(c), out);
        i += length;
    }
    return out;
}

std::shared_ptr<const Pattern> compilePattern(const std::string& pattern, const std::string& options,
                                              std::string& error) {
    if (pattern.size() > kMaxPatternLength) {
        error = "The $regex pattern is too long.";
        return nullptr;
    }
    auto compiled = std::make_shared<Pattern>(patternOptions(options));
    std::string why;
    if (compiled->set.Add(pattern, &why) < 0) {
        error = "Invalid $regex pattern: " + why;
        return nullptr;
    }
    if (!compiled->set.Compile()) {
        error = "The $regex pattern is too large.";
        return nullptr;
    }
    return compiled;
}

PatternResult patternFinds(const Pattern& pattern, std::string_view text) {
    re2::RE2::Set::ErrorInfo info{};
    if (pattern.set.Match(re2::StringPiece(text.data(), text.size()), nullptr, &info))
        return PatternResult::Match;
    // Match returns false both for no match and for a spent memory budget; only the error kind
    // tells them apart.
    return info.kind == re2::RE2::Set::kOutOfMemory ? PatternResult::OutOfMemory : PatternResult::NoMatch;
}

}  // namespace backend
