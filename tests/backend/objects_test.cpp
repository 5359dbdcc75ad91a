// Objects by class: create, fetch, merge-update, delete, and the query form with its operators.
#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

// Creates records over HTTP and reads them back by id or by query, comparing fields, order and
// error codes. Every test gets its own server and data folder, so records made in one are not seen
// in another. The Objects tests make what they need themselves, while the Queries constructor
// stores four userData records that names() later lists by their name field. Expected lists are
// compared in order, and a query without an order is expected in the order of creation.
class Objects : public BackendTest {};

TEST_F(Objects, CreateFetchMergeAndDelete) {
    Api a = client();
    std::string me = a.signUp("ola@example.com");
    // Mixes value kinds on purpose: "messages" is a string that looks like a JSON array and must
    // come back as a string, while "records" is a real array with a fraction inside.
    Answer made = a.post(
        "/1/objects/userData",
        {{"name", "Ola"}, {"messages", "[]"}, {"newWins", 0}, {"records", Json::array({{{"a", 12.5}}})}});
    ASSERT_TRUE(made.ok()) << made.body;
    std::string id = made.result()["objectId"];
    EXPECT_TRUE(made.result().contains("createdAt"));

    // Sends one field with a new value and one that is new. The fields it leaves out must survive,
    // which the checks on name, messages and records show.
    ASSERT_TRUE(a.put("/1/objects/userData/" + id, {{"newWins", 2}, {"rank", 7}}).ok());
    Answer got = a.get("/1/objects/userData/" + id);
    ASSERT_TRUE(got.ok()) << got.body;
    EXPECT_EQ(got.result()["objectId"], id);
    EXPECT_EQ(got.result()["name"], "Ola");
    EXPECT_EQ(got.result()["messages"], "[]");
    EXPECT_EQ(got.result()["newWins"], 2);
    EXPECT_EQ(got.result()["rank"], 7);
    EXPECT_EQ(got.result()["records"][0]["a"], 12.5);
    // Not part of the body sent: the server fills it with the id of the account that created the
    // record.
    EXPECT_EQ(got.result()["myObjectId"], me);

    ASSERT_TRUE(a.del("/1/objects/userData/" + id).ok());
    EXPECT_EQ(a.get("/1/objects/userData/" + id).code(), 101);
    // A second delete answers 101 like the fetch before it, so deleting is not silently
    // repeatable.
    EXPECT_EQ(a.del("/1/objects/userData/" + id).code(), 101);
}

TEST_F(Objects, SeededRecordsAnswerWithoutASession) {
    Api anon = client();
    Answer up = anon.get("/1/objects/connectionTest/connTest0001");
    ASSERT_TRUE(up.ok()) << up.body;
    EXPECT_EQ(up.result()["status"], "up");
    Answer count = anon.get("/1/objects/customerCount/custCount1");
    ASSERT_TRUE(count.ok());
    EXPECT_EQ(count.result()["trial"], 0);
}

TEST_F(Objects, ClassNamesAreLettersDigitsAndUnderscore) {
    Api a = client();
    a.signUp("pia@example.com");
    // Once decoded, the three names hold a space, a quote and a semicolon.
    for (const char* bad : {"/1/objects/user%20Data", "/1/objects/a'b", "/1/objects/x%3Bdrop"})
        EXPECT_EQ(a.post(bad, Json::object()).code(), 103) << bad;
}

TEST_F(Objects, ChallengeDateRecordsAreKept) {
    Api a = client();
    a.signUp("quin@example.com");
    Json date = {{"year", 2026}, {"month", 12}, {"day", 1},      {"hour", 3},
                 {"min", 4},     {"sec", 5},    {"isdst", false}};
    // Here createdAt is an object supplied by the caller, and it must come back unchanged, with no
    // server time in its place.
    Answer made = a.post("/1/objects/Challenges", {{"friendObjId", "someone"}, {"createdAt", date}});
    ASSERT_TRUE(made.ok()) << made.body;
    Answer got = a.get("/1/objects/Challenges/" + made.result()["objectId"].get<std::string>());
    EXPECT_EQ(got.result()["createdAt"], date);
}

class Queries : public BackendTest {
  protected:
    // The rows are chosen for the cases below: two share rank 3 to test ties, one address has
    // capitals, one name holds quotes, and the tags contain characters that mean something in a
    // pattern.
    Queries() {
        // Each record comes from its own account, made in this order.
        const Json rows[] = {
            {{"name", "Alpha"}, {"email", "alpha@mail.com"}, {"rank", 3}, {"tag", "a+b c"}},
            {{"name", "beta"}, {"email", "Beta.Max@mail.com"}, {"rank", 5}, {"tag", "(x)"}},
            {{"name", "Gamma"}, {"email", "gamma@other.org"}, {"rank", 3}, {"tag", "a.b"}},
            {{"name", "Delta \"D\""}, {"email", "delta@mail.com"}, {"rank", 9}, {"tag", "axb"}},
        };
        int n = 0;
        for (const auto& row : rows) {
            Api a = client();
            // Keeps ids in step with the rows, so ids[2] is the account that made Gamma.
            ids.push_back(a.signUp("user" + std::to_string(n++) + "@example.com"));
            Answer r = a.post("/1/objects/userData", row);
            // Not fatal, since ASSERT macros return from the function and cannot be used in a
            // constructor.
            EXPECT_TRUE(r.ok()) << r.body;
        }
    }

    // Asks without a session and keeps the order of the answer. The query brings its own "?". A
    // failed query is recorded as a failure and gives an empty list.
    std::vector<std::string> names(const std::string& query) {
        Api a = client();
        Answer r = a.get("/1/objects/userData" + query);
        EXPECT_TRUE(r.ok()) << query << " -> " << r.body;
        std::vector<std::string> out;
        if (r.ok())
            for (const auto& o : r.result()) out.push_back(o["name"]);
        return out;
    }
    std::string where(const Json& filter) { return "?where=" + escape(filter.dump()); }

    std::vector<std::string> ids;
};

using Names = std::vector<std::string>;

TEST_F(Queries, EachOperatorOrderAndLimit) {
    // Fields side by side must all match, so rank 3 with name Gamma leaves one record. $or lists
    // Alpha before Delta although its clause comes second, as the order of creation holds. With
    // rank,-createdAt the tie at rank 3 goes to the newer record: Gamma, Alpha, then beta with 5
    // and Delta with 9.
    struct Case {
        std::string query;
        Names expected;
    } cases[] = {
        {"", {"Alpha", "beta", "Gamma", "Delta \"D\""}},
        {"?", {"Alpha", "beta", "Gamma", "Delta \"D\""}},
        {where({{"rank", 3}}), {"Alpha", "Gamma"}},
        {where({{"name", "Delta \"D\""}}), {"Delta \"D\""}},
        {where({{"email", {{"$eq", "gamma@other.org"}}}}), {"Gamma"}},
        {where({{"rank", {{"$in", {5, 9}}}}}), {"beta", "Delta \"D\""}},
        {where({{"rank", {{"$in", Json::array()}}}}), {}},
        {where({{"email", {{"$regex", "GAMMA@other\\.ORG"}, {"$options", "i"}}}}), {"Gamma"}},
        {where({{"email", {{"$regex", "GAMMA@other\\.ORG"}}}}), {}},
        {where({{"name", {{"$regex", "^[ab]"}, {"$options", "i"}}}}), {"Alpha", "beta"}},
        {where({{"$or", {{{"rank", 9}}, {{"name", "Alpha"}}}}}), {"Alpha", "Delta \"D\""}},
        {where({{"rank", 3}, {"name", "Gamma"}}), {"Gamma"}},
        {where({{"myObjectId", {{"$in", Json::array()}}}}), {}},
        {"?order=-createdAt", {"Delta \"D\"", "Gamma", "beta", "Alpha"}},
        {"?order=createdAt", {"Alpha", "beta", "Gamma", "Delta \"D\""}},
        {"?order=-createdAt&limit=2", {"Delta \"D\"", "Gamma"}},
        {where({{"rank", 3}}) + "&order=-createdAt&limit=1", {"Gamma"}},
        {"?limit=0", {}},
        {"?order=rank,-createdAt", {"Gamma", "Alpha", "beta", "Delta \"D\""}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.query), c.expected) << c.query;
}

TEST_F(Queries, PlainValuesAndRegexAreLiteralThroughEscaping) {
    // Typed search text is escaped by the caller; the pattern characters then match themselves.
    struct Case {
        // A pattern may match anywhere in the value: a\+b finds the tag "a+b c". Unescaped a.b
        // also finds "a.b" and "axb", so it returns three records where a\.b returns one.
        std::string pattern;
        Names expected;
    } cases[] = {
        {"a\\+b", {"Alpha"}},
        {"a\\.b", {"Gamma"}},
        {"a.b", {"Alpha", "Gamma", "Delta \"D\""}},  // unescaped, "." matches anything
        {"\\(x\\)", {"beta"}},
        {"a\\+b c", {"Alpha"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(names(where({{"tag", {{"$regex", c.pattern}, {"$options", "i"}}}})), c.expected)
            << c.pattern;
    // A plain value is compared as a whole, and its plus needs no escaping.
    EXPECT_EQ(names(where({{"tag", "a+b c"}})), Names{"Alpha"});
}

TEST_F(Queries, ObjectIdIsAFilterField) {
    Api a = client();
    Answer all = a.get("/1/objects/userData");
    // Without an order the oldest record comes first, which is Alpha.
    std::string first = all.result()[0]["objectId"];
    EXPECT_EQ(names(where({{"objectId", first}})), Names{"Alpha"});
    EXPECT_EQ(names(where({{"myObjectId", ids[2]}})), Names{"Gamma"});
}

TEST_F(Queries, AQueryValueKeepsItsPlus) {
    // The game's client sends some values unescaped; '+' must not turn into a space.
    Api a = client();
    // Only the space is escaped; braces, quotes and the plus go out as they are. Read as a space,
    // the plus would give "a b c", which no tag equals.
    Answer raw = a.get("/1/objects/userData?where={\"tag\":\"a+b%20c\"}");
    ASSERT_TRUE(raw.ok()) << raw.body;
    ASSERT_EQ(raw.result().size(), 1u);
    EXPECT_EQ(raw.result()[0]["name"], "Alpha");
}

TEST_F(Queries, MalformedQueriesAnswerAnError) {
    // Covers broken JSON, a filter that is not an object, operators that are not supported,
    // operands of the wrong type, patterns that do not compile, $options without $regex, and bad
    // field names, orders and limits.
    struct Case {
        std::string query;
        int code;
    } cases[] = {
        {"?where=" + escape("{\"rank\":"), 102},
        {"?where=" + escape("[1,2]"), 102},
        {where({{"rank", {{"$gt", 3}}}}), 102},
        {where({{"$and", Json::array()}}), 102},
        {where({{"rank", {{"$in", 5}}}}), 102},
        {where({{"name", {{"$regex", 5}}}}), 102},
        {where({{"name", {{"$regex", "a"}, {"$options", "x"}}}}), 102},
        {where({{"name", {{"$regex", "(a"}}}}), 102},
        {where({{"name", {{"$regex", "(a)\\1"}}}}), 102},
        {where({{"name", {{"$options", "i"}}}}), 102},
        {where({{"$or", "x"}}), 102},
        {where({{"bad-field", 1}}), 102},
        {where({{"name", {{"a", 1}}}}), 102},
        {"?order=" + escape("name;drop"), 102},
        {"?limit=ten", 102},
        {"?limit=-1", 102},
    };
    Api a = client();
    for (const auto& c : cases) {
        Answer r = a.get("/1/objects/userData" + c.query);
        // A refused query still has HTTP status 200; the error is told by the code in the body.
        EXPECT_EQ(r.status, 200) << c.query;
        EXPECT_EQ(r.code(), c.code) << c.query << " -> " << r.body;
    }
}

TEST_F(Queries, ALongStoredValueIsMatchedSafely) {
    Api a = client();
    a.signUp("long@example.com");
    // Makes a fifth record whose tag is 300001 characters long, a length at which a matcher that
    // recurses for each repeat could run out of stack.
    ASSERT_TRUE(
        a.post("/1/objects/userData", {{"name", "Long"}, {"tag", std::string(300000, 'a') + "Z"}}).ok());
    // The star has to pass 300000 letters before it reaches the Z, which matches z through option
    // i. No other tag contains a z, so one name is expected.
    EXPECT_EQ(names(where({{"tag", {{"$regex", "(a|b)*z"}, {"$options", "i"}}}})), Names{"Long"});
}

}  // namespace
}  // namespace backendtest
