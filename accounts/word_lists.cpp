// The lists are compiled in from accounts/words/, one word a line.
#include "accounts/word_lists.hpp"

#include "accounts/ui.hpp"
#include "app/shell/shell_state.hpp"

namespace qv::accounts {
namespace words_text {
// Splits three newline-separated texts into word lists, each once inside a function-local static,
// then draws from two of them to build a name and searches a chosen name for entries of the third.
extern const char* const kAdjectives;
extern const char* const kNouns;
extern const char* const kBadList;
}  // namespace words_text
namespace {

// Empty lines are dropped: "ab\n\ncd" gives "ab" and "cd". The bad list depends on this, as an
// empty entry would be found in every name.
std::vector<std::string> lines(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace

const std::vector<std::string>& adjectives() {
    static const std::vector<std::string> list = lines(words_text::kAdjectives);
    return list;
}

const std::vector<std::string>& nouns() {
    static const std::vector<std::string> list = lines(words_text::kNouns);
    return list;
}

const std::vector<std::string>& badList() {
    static const std::vector<std::string> list = lines(words_text::kBadList);
    return list;
}

std::string generateUserName() {
    const auto& a = adjectives();
    const auto& n = nouns();
    // Draws run from 1 to the list's size, so 1 comes off for the index; both lists must be
    // non-empty.
    std::string name = a[static_cast<std::size_t>(shell::randomInt(1, static_cast<int>(a.size())) - 1)];
    return name + n[static_cast<std::size_t>(shell::randomInt(1, static_cast<int>(n.size())) - 1)];
}

bool containsBadWord(std::string_view name) {
    // Only the name is lower-cased, so a list entry with a capital would never match.
    const std::string lower = lowerCase(std::string(name));
    for (const auto& word : badList())
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace qv::accounts
