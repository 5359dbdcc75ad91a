// The word lists' form and the sign-up's rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "accounts/account_rules.hpp"
#include "accounts/word_lists.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/device_players.hpp"

namespace qv::accounts {
namespace {

// Counts the sorted stretches in a list: it starts at one and adds one wherever a word is smaller
// than the word before it. For ant, bee, ape, cow the only drop is from bee to ape, which gives 2.
// Equal neighbours do not end a stretch, and an empty list also gives 1.
int alphabeticalRuns(const std::vector<std::string>& list) {
    int runs = 1;
    for (std::size_t i = 1; i < list.size(); ++i) runs += list[i] < list[i - 1];
    return runs;
}

// An empty word passes, since all_of holds for an empty range. The list checks therefore test the
// length as well.
bool lettersOnly(const std::string& w) {
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

TEST(WordLists, HaveTheirSizesFormsAndOrder) {
    const auto& a = adjectives();
    ASSERT_EQ(a.size(), 391u);
    // 391 entries but 339 different words: 52 entries are repeats, and they are expected to stay.
    EXPECT_EQ(std::set<std::string>(a.begin(), a.end()).size(), 339u);
    // Five sorted stretches in a row mean that the list as a whole is not sorted, so it must not
    // be searched with binary_search.
    EXPECT_EQ(alphabeticalRuns(a), 5);
    for (const auto& w : a) EXPECT_TRUE(lettersOnly(w) && w.size() >= 3 && w.size() <= 14) << w;

    const auto& n = nouns();
    EXPECT_NEAR(static_cast<double>(n.size()), 3950, 50);
    // The nouns, unlike the adjectives, must be sorted throughout: the binary_search in the next
    // test relies on it.
    EXPECT_TRUE(std::is_sorted(n.begin(), n.end()));
    EXPECT_EQ(std::count_if(n.begin(), n.end(), [](const std::string& w) { return w[0] == 'a'; }), 180);
    EXPECT_EQ(n.back()[0], 'z');
    for (const auto& w : n) EXPECT_TRUE(lettersOnly(w) && w.size() >= 3) << w;

    const auto& b = badList();
    ASSERT_EQ(b.size(), 347u);
    EXPECT_EQ(std::set<std::string>(b.begin(), b.end()).size(), 344u);
    EXPECT_EQ(alphabeticalRuns(b), 6);
    // These entries are not held to letters only, because one contains a space and one an
    // ampersand. Each comparison with npos adds 0 or 1 to its counter.
    int spaces = 0, ampersands = 0;
    for (const auto& w : b) {
        EXPECT_TRUE(w.size() >= 2 && w.size() <= 21) << w;
        spaces += w.find(' ') != std::string::npos;
        ampersands += w.find('&') != std::string::npos;
    }
    EXPECT_EQ(spaces, 1);
    EXPECT_EQ(ampersands, 1);
}

// Every adjective is tried as a prefix, because one may be the beginning of another and the first
// match need not be the right split. In a name such as happyotter, the prefix happy would leave
// otter to look up. starts_with comes first so that substr never begins past the end of the name.
TEST(WordLists, AGeneratedNameIsAnAdjectiveAndANounInLowerCase) {
    // A fixed seed makes the 200 names the same on each run, so a failure can be repeated.
    shell::shellState().random.seed(3);
    for (int i = 0; i < 200; ++i) {
        std::string name = generateUserName();
        EXPECT_TRUE(lettersOnly(name)) << name;
        EXPECT_TRUE(std::any_of(adjectives().begin(), adjectives().end(), [&](const std::string& a) {
            return name.starts_with(a) &&
                   std::binary_search(nouns().begin(), nouns().end(), name.substr(a.size()));
        })) << name;
    }
}

TEST(WordLists, ABadWordIsCaughtInsideWordsAndInCapitals) {
    EXPECT_TRUE(containsBadWord("superSHITlord"));
    EXPECT_TRUE(containsBadWord("Bastards"));
    EXPECT_FALSE(containsBadWord("happyotter"));
}

// One row of a rule table. An empty refusal means the value is accepted. The value is a plain
// string, so a row cannot express a field that was never filled in; the e-mail test checks that
// case separately.
struct RuleCase {
    const char* name;
    std::string value;
    std::optional<std::string> refusal;
};

TEST(SignUpRules, EmailTable) {
    // 38 letters and the 12 characters of the ending make 50, the longest address accepted. One
    // more letter in front gives the 51 that is refused.
    const std::string fifty = std::string(38, 'a') + "@example.com";  // 50 bytes
    ASSERT_EQ(fifty.size(), 50u);
    const std::vector<RuleCase> cases = {
        {"fifty bytes", fifty, std::nullopt},
        {"fifty-one bytes", "b" + fifty, "That email address it too long, maximum 50 characters."},
        {"empty", "", "Please use a proper email format."},
        {"no at sign", "annexample.com", "Please use a proper email format."},
        {"text around an address", "mail me at ann@example.com now", "Please use a proper email format."},
        {"plus and percent", "ann+racing%1@mail.example.org", std::nullopt},
        {"long ending", "ann@example.museum", "Please use a proper email format."},
    };
    // Only the refusal's text is compared, not its title. The row's name is printed because the
    // loop gives no other hint of which row failed.
    for (const auto& c : cases) {
        auto r = emailRule(c.value);
        EXPECT_EQ(r ? std::optional<std::string>(r->text) : std::nullopt, c.refusal) << c.name;
    }
    EXPECT_EQ(emailRule(std::nullopt)->text, "Please use a proper email format.");
}

TEST(SignUpRules, UserNameTable) {
    const std::string tooShort = "That userName it too short, minimum 4 characters.";
    const std::string marks = "Only Letters and Numbers are allowed.  No spaces or special characters.";
    // The length is judged before the characters: "a.b" breaks both rules and gets the length
    // message. The non-ASCII name has four characters in five bytes, long enough by either count,
    // so it can fail only for its marks.
    const std::vector<RuleCase> cases = {
        {"four", "abcd", std::nullopt},
        {"twenty-eight", std::string(28, 'q'), std::nullopt},
        {"three", "abc", tooShort},
        {"twenty-nine", std::string(29, 'q'), "That userName it too long, maximum 28 characters."},
        {"three with a mark", "a.b", tooShort},
        {"a space", "ann smith", marks},
        {"non-ASCII", "ann\xC3\xA9", marks},
        {"a listed word inside", "grassshitter",
         "That userName contains a word that is not allowed by our servers.  "
         "Please try a different userName."},
        {"digits", "racer2026", std::nullopt},
    };
    for (const auto& c : cases) {
        auto r = userNameRule(c.value);
        EXPECT_EQ(r ? std::optional<std::string>(r->text) : std::nullopt, c.refusal) << c.name;
    }
}

// Compares whole refusals, titles included, because missing fields come under "Error" and the
// other refusals under "Sorry". Both inputs are optional, so that an absent field and an empty one
// can be told apart.
TEST(SignUpRules, PasswordTable) {
    struct Case {
        std::optional<std::string> password, confirmation;
        std::optional<Refusal> refusal;
    };
    const Refusal tooShort{"Sorry", "Password is too short, minimum 8 characters."};
    const Refusal tooLong{"Sorry", "Password is too long, maximum 20 characters."};
    const std::string e = "\xC3\xA9";  // two bytes
    // The rows fix the order of the checks: password length, then a missing confirmation, then a
    // mismatch. That is why two absent fields count as too short and not as required. Length is
    // counted in bytes: abc with two accented letters is 3 + 4 = 7 and refused, while abcd with
    // two is 4 + 4 = 8 and passes below.
    const std::vector<Case> cases = {
        {"12345678", "12345678", std::nullopt},
        {std::string(20, 'p'), std::string(20, 'p'), std::nullopt},
        {"1234567", "1234567", tooShort},
        {std::string(21, 'p'), std::string(21, 'p'), tooLong},
        {"abc" + e + e, "abc" + e + e, tooShort},  // five characters, seven bytes
        {std::nullopt, std::nullopt, tooShort},
        {"12345678", std::nullopt, Refusal{"Error", "All fields required"}},
        {"12345678", "", Refusal{"Error", "All fields required"}},
        {"12345678", "12345679", Refusal{"Sorry", "Passwords don't match, please try again."}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(signUpPasswordRule(cases[i].password, cases[i].confirmation), cases[i].refusal) << i;
    EXPECT_FALSE(signUpPasswordRule("abcd" + e + e, "abcd" + e + e)) << "six characters, eight bytes";
}

TEST(AccountPassword, EightDigitsEachTimeAnew) {
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i) {
        std::string p = drawAccountPassword();
        EXPECT_EQ(p.size(), 8u);
        EXPECT_EQ(p.find_first_not_of("0123456789"), std::string::npos);
        seen.insert(p);
    }
    // Asks for at least 46 different values in 50 draws. A chance repeat is tolerated, a constant
    // or short-cycled result is not.
    EXPECT_GT(seen.size(), 45u);
}

}  // namespace
}  // namespace qv::accounts

namespace qv {
namespace {

TEST(DeviceList, AFilesListIsMergedByEmail) {
    auto entry = [](const char* e, std::optional<std::string> p, const char* n) {
        return PlayerEntry{e, std::move(p), n, "false", Json::object()};
    };
    std::vector<PlayerEntry> memory = {entry("a@x.com", "v1", "Ann"), entry("b@x.com", "v2", "Bob")};
    // The file holds its entries in another order than memory and has one more. The merge must
    // match by address, keep memory's order and append the newcomer, so a, b in memory and a, c, b
    // in the file give a, b, c.
    const std::vector<PlayerEntry> file = {entry("a@x.com", std::nullopt, "Annie"),
                                           entry("c@x.com", "v3", "Cy"), entry("b@x.com", "v4", "Bob")};
    mergeDevicePlayers(memory, file);
    ASSERT_EQ(memory.size(), 3u) << "no account loses its entry, none is doubled";
    EXPECT_EQ(memory[0].p, "v1") << "an entry without a verifier does not replace one with";
    EXPECT_EQ(memory[0].n, "Annie");
    EXPECT_EQ(memory[1].p, "v4") << "the file's verifier is the newer one";
    EXPECT_EQ(memory[2].e, "c@x.com");
}

}  // namespace
}  // namespace qv
