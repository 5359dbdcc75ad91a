// A query's records are written from their stored text; the answer must be the very text that reading
// each record into a tree and writing the tree gives, for stored texts of every form.
#include "backend/record_text.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "backend/answer.hpp"
#include "backend/database.hpp"

namespace {

using Json = nlohmann::json;

// Each stored text goes through backend::recordText and, separately, through asTree, a plain parse
// and dump, and the two must give the same bytes. The table also says for each text whether
// recordText answers at all, so falling back to the tree too often or too seldom fails as well.
// Every case runs with private fields hidden and shown, under one fixed id and these two fixed
// times.
constexpr std::int64_t kCreated = 1766880000123, kUpdated = 1766880999456;

// The record as a tree: what the query answered before it wrote records from their text.
std::string asTree(const std::string& data, bool hidePrivate, const std::string& id) {
    // With exceptions off, a failed parse gives a discarded value, which is no object. So "not
    // json", an empty text and [1,2] all end as an empty record that carries just the id and the
    // two dates.
    Json out = Json::parse(data, nullptr, false);
    if (!out.is_object()) out = Json::object();
    if (hidePrivate) backend::hidePrivateFields(out);
    // Set without a check, so a stored "forged" id is replaced. The dates below are filled in only
    // when absent, so a stored "updatedAt":"then" stays.
    out["objectId"] = id;
    if (!out.contains("createdAt")) out["createdAt"] = backend::isoTime(kCreated);
    if (!out.contains("updatedAt")) out["updatedAt"] = backend::isoTime(kUpdated);
    // The tree keeps its keys sorted and dumps without blanks, so {"b":1,"a":2} or { "a" : 1 }
    // can't be copied as it stands. The replace handler writes U+FFFD for bytes that are not
    // UTF-8, where the default would throw.
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Stored {
    const char* what;
    std::string data;
    bool fromText;  // written from the text; otherwise left to the tree
};

TEST(RecordText, WritesEveryStoredFormAsTheTreeDoes) {
    // 18446744073709551615 is the largest unsigned 64-bit value and is copied; one more is read by
    // the tree as a double and dumped in another form.
    const Stored cases[] = {
        {"a player's record",
         R"({"email":"r1@example.com","messages":"[]","myObjectId":"u1","name":"Racer1","newLosses":0,"newWins":0,"rank":3})",
         true},
        {"the device's own dates win",
         R"({"createdAt":{"__type":"Date","iso":"2020-01-01T00:00:00.000Z"},"name":"x","updatedAt":"then"})",
         true},
        {"a stored objectId is replaced", R"({"a":1,"objectId":"forged","z":2})", true},
        {"nested private-looking keys stay",
         R"({"FriendsList":[{"email":"f@x","id":"1"}],"deep":{"email":"kept","pushplayerId":"p"},"z":[1,-2,true,false,null,[],{}]})",
         true},
        {"escapes a dump writes",
         "{\"s\":\"q\\\" b\\\\ n\\n t\\t c\\u0001 d\\u001f \xc3\xa9 \xf0\x9f\x8f\x8e\x7f\"}", true},
        {"numbers a dump writes",
         R"({"big":18446744073709551615,"neg":-9223372036854775808,"t":12.5,"u":1e+100,"v":0.1})", true},
        {"an empty record", "{}", true},
        {"every key before or after the added ones", R"({"AAA":1,"createdAx":2,"objectIc":3,"zzz":4})", true},
        {"blanks", R"({ "a" : 1 })", false},
        {"keys out of order", R"({"b":1,"a":2})", false},
        {"a key twice", R"({"a":1,"a":2})", false},
        {"an escaped key", R"({"k\u0041":1})", false},
        {"an exponent a dump writes otherwise", R"({"a":1E5})", false},
        {"a float a dump writes otherwise", R"({"a":1.50})", false},
        {"a number past 64 bits", R"({"a":18446744073709551616})", false},
        {"minus zero", R"({"a":-0})", false},
        {"a leading zero", R"({"a":007})", false},
        {"an escaped letter", R"({"a":"\u00e9"})", false},
        {"an escaped slash", R"({"a":"\/"})", false},
        {"an upper-case escape", R"({"a":"\u001F"})", false},
        {"a long escape for a short one", R"({"a":"\u000a"})", false},
        {"a raw control character", "{\"a\":\"\x01\"}", false},
        {"bytes that are not UTF-8", "{\"a\":\"\xff\"}", false},
        {"an overlong form", "{\"a\":\"\xc0\xaf\"}", false},
        {"a surrogate", "{\"a\":\"\xed\xa0\x80\"}", false},
        {"text after the record", R"({"a":1}x)", false},
        {"a list, not a record", "[1,2]", false},
        {"not JSON", "not json", false},
        {"nothing", "", false},
        {"nested past the bound", "{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", false},
    };
    for (const auto& c : cases)
        for (bool hide : {true, false}) {
            auto text = backend::recordText(c.data, hide, "abcDEF0123", kCreated, kUpdated);
            EXPECT_EQ(text.has_value(), c.fromText) << c.what;
            // When recordText gives nothing, value_or puts the tree's own text in its place, so
            // this comparison then holds by itself and the check above carries the case.
            EXPECT_EQ(text.value_or(asTree(c.data, hide, "abcDEF0123")), asTree(c.data, hide, "abcDEF0123"))
                << c.what << (hide ? ", private fields hidden" : ", the owner's view");
        }
}

TEST(RecordText, AnIdThatNeedsEscapingIsLeftToTheTree) {
    // The record is plain, so the quote in the id is the one reason for the empty result: JSON
    // must write it as a\"b.
    EXPECT_FALSE(backend::recordText(R"({"a":1})", true, "a\"b", kCreated, kUpdated));
}

}  // namespace
