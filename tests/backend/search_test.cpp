// The player search: escaped typed text matched in any case within `name`, served by the name index.
// Its answers must be those a look at every record gives.
#include "backend/database.hpp"
#include "backend/pattern.hpp"
#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

using Names = std::vector<std::string>;

// As the game's client escapes typed text before it searches for it.
std::string escapeTyped(const std::string& text) {
    static const std::string kSpecial = ".[]{}()\\*+?^$|";
    std::string out;
    for (char c : text) {
        if (kSpecial.find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// Accents, scripts with and without case, characters whose other case is outside ASCII (the Kelvin
// sign, the long s) or a different length in UTF-8, pattern characters and quotes.
const Names kNames = {
    "Anna",      "ANNA-Lena", "hannah",      "Jürgen",         "JÜRGEN",
    "jurgen",    "Çelik",     "Ørjan",       "Élodie",         "éLODIE",
    "Straße",    "STRASSE",   "\u212Aarl",   "Karl",           "\u017Fam",
    "Sam",       "ΣΊΣΥΦΟΣ",   "σίσυφος",     "\u2126mega",     "ωmega",
    "İstanbul",  "istanbul",  "ıstanbul",    "王小明",         "a.b racer",
    "a+b c",     "axb",       "Delta \"D\"", "(x) marks",      "ȿrun",
    "\u2C7Erun", "Zoë",       "zoe",         "🏎️ speedy", "ann ann",
};

class Search : public BackendTest {
  protected:
    Search() {
        Api a = client();
        a.signUp("names@example.com");
        for (const auto& n : kNames) {
            Answer r = a.post("/1/objects/userData", {{"name", n}, {"messages", "[]"}});
            EXPECT_TRUE(r.ok()) << r.body;
        }
        // A record of another class and one without a text name are never part of a player search.
        EXPECT_TRUE(a.post("/1/objects/Other", {{"name", "Anna"}}).ok());
        EXPECT_TRUE(a.post("/1/objects/userData", {{"name", 12345}}).ok());
    }

    Names search(const std::string& typed, bool anyCase = true, int limit = 20) {
        Json cond = {{"$regex", escapeTyped(typed)}};
        if (anyCase) cond["$options"] = "i";
        Answer r = client().get("/1/objects/userData?where=" + escape(Json{{"name", cond}}.dump()) +
                                "&limit=" + std::to_string(limit));
        EXPECT_TRUE(r.ok()) << typed << " -> " << r.body;
        Names out;
        if (r.ok())
            for (const auto& o : r.result())
                out.push_back(o["name"].is_string() ? o["name"].get<std::string>() : "?");
        return out;
    }

    // The same search as a look at every name, in the order they were made.
    static Names everyName(const std::string& typed, bool anyCase = true, std::size_t limit = 20) {
        std::string error;
        auto pattern = backend::compilePattern(escapeTyped(typed), anyCase ? "i" : "", error);
        EXPECT_TRUE(pattern) << error;
        Names out;
        for (const auto& n : kNames)
            if (out.size() < limit && pattern &&
                backend::patternFinds(*pattern, n) == backend::PatternResult::Match)
                out.push_back(n);
        return out;
    }
};

TEST_F(Search, AnswersAsALookAtEveryName) {
    const Names typed = {
        "ann",    "ANNA",    "nna-l", "jür",     "JÜR",       "ürg",     "jurg",     "çel",   "ÇELIK",
        "ørj",    "ØRJAN",   "élo",   "ÉLODIE",  "straß",     "STRASSE", "asse",     "kar",   "\u212AAR",
        "sam",    "\u017FA", "ΣΊΣ",   "σίσυφοσ", "ίσυ",       "ωme",     "\u2126ME", "ΩMEGA", "ista",
        "İsta",   "ıst",     "王小",  "小明",    "王小明",    "a.b",     "A+B",      "a+b c", "\"d\"",
        "ta \"",  "(x)",     "x) m",  "ȿru",     "\u2C7ERUN", "zoë",     "ZOË",      "oe",    "🏎️ s",
        "speedy", "n a",     "xyz",   "123",     "an",        "ö",       ""};
    for (const auto& t : typed) {
        EXPECT_EQ(search(t), everyName(t)) << "any case: " << t;
        EXPECT_EQ(search(t, false), everyName(t, false)) << "exact case: " << t;
    }
    EXPECT_EQ(search("ann", true, 2), everyName("ann", true, 2));
}

TEST_F(Search, FollowsRenamesAndDeletes) {
    Api a = client();
    a.signUp("mover@example.com");
    Answer made = a.post("/1/objects/userData", {{"name", "Quentin"}});
    ASSERT_TRUE(made.ok()) << made.body;
    const std::string path = "/1/objects/userData/" + made.result()["objectId"].get<std::string>();
    EXPECT_EQ(search("quent"), Names{"Quentin"});

    ASSERT_TRUE(a.put(path, {{"newWins", 3}}).ok());
    EXPECT_EQ(search("quent"), Names{"Quentin"});
    ASSERT_TRUE(a.put(path, {{"name", "Rosalind"}}).ok());
    EXPECT_EQ(search("quent"), Names{});
    EXPECT_EQ(search("ROSA"), Names{"Rosalind"});
    ASSERT_TRUE(a.del(path).ok());
    EXPECT_EQ(search("rosa"), Names{});
}

// The answers come from the index: a name taken out of it behind the server's back is no longer found,
// and a store whose index is missing or of an older form is indexed afresh when the server starts.
TEST_F(Search, TheIndexServesTheSearchAndIsRebuiltWhenItsFormChanges) {
    const auto dbFile = dir_ / "backend.db3";
    auto exec = [&](const std::string& sql) {
        backend::Database db(dbFile);
        db.write([&](SQLite::Database& con) { con.exec(sql); });
    };
    exec(
        "DELETE FROM name_grams WHERE seq = (SELECT seq FROM objects WHERE class = 'userData' AND "
        "json_extract(data, '$.name') = 'Jürgen')");
    EXPECT_EQ(search("jürgen"), Names{"JÜRGEN"});
    EXPECT_EQ(search("jü"), Names{"JÜRGEN"});

    server_.reset();
    exec("DROP TABLE name_grams");
    startServer();
    EXPECT_EQ(search("jürgen"), (Names{"Jürgen", "JÜRGEN"}));
    EXPECT_EQ(search("jü"), (Names{"Jürgen", "JÜRGEN"}));

    server_.reset();
    exec("DELETE FROM name_grams");
    exec("UPDATE name_search_state SET version = 0");
    startServer();
    EXPECT_EQ(search("ann"), everyName("ann"));
}

// A search reads the records of the part of the typed text that the fewest names keep, by the kept
// counts; counts that drift from the kept parts would send it to read far more records than it needs.
TEST_F(Search, EachPartsCountFollowsEveryWriteAndARebuild) {
    const auto dbFile = dir_ / "backend.db3";
    auto drift = [&] {
        backend::Database db(dbFile);
        return db.read([](SQLite::Database& con) {
            SQLite::Statement st(
                con,
                "SELECT count(*) FROM (SELECT gram, count(*) AS n FROM name_grams GROUP BY gram) k "
                "FULL JOIN name_gram_counts c USING (gram) WHERE k.n IS NOT c.names");
            st.executeStep();
            return st.getColumn(0).getInt();
        });
    };
    Api a = client();
    a.signUp("counts@example.com");
    // A name that holds the same part twice keeps it once, and is counted once.
    Answer made = a.post("/1/objects/userData", {{"name", "abcdefabcdef"}});
    ASSERT_TRUE(made.ok()) << made.body;
    const std::string path = "/1/objects/userData/" + made.result()["objectId"].get<std::string>();
    ASSERT_TRUE(a.put(path, {{"name", "Rosalind Franklin"}}).ok());
    ASSERT_TRUE(a.post("/1/objects/userData", {{"name", "rosalind"}}).ok());
    EXPECT_EQ(drift(), 0);
    ASSERT_TRUE(a.del(path).ok());
    EXPECT_EQ(drift(), 0);
    EXPECT_EQ(search("rosalind"), Names{"rosalind"});

    server_.reset();
    {
        backend::Database db(dbFile);
        db.write([](SQLite::Database& con) {
            con.exec("DROP TABLE name_gram_counts");
            con.exec("UPDATE name_search_state SET version = 1");
        });
    }
    startServer();
    EXPECT_EQ(drift(), 0);
    EXPECT_EQ(search("annA-L"), everyName("annA-L"));
}

}  // namespace
}  // namespace backendtest
