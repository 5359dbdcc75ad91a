// Ghost rows 3L+3 to 3L+5: a value per race style, new rows holding the default as JSON text.
#include <algorithm>

#include "engine/store/database.hpp"
#include "save_fixture.hpp"

namespace qv::testing {
namespace {

// Checks how ghosts are stored: a level has three rows, for samples, second samples and car, and a
// row is a JSON object with one entry per race style. writeGhostRecord replaces one style in the
// three rows of a level, and readGhostRow with ghostFor gets it back. Levels 1 to 18 fill ids 6 to
// 59, between the record in row 5 and the account list in row 60. The text functions
// replaceGhostEntry and ghostRowWithEntry are tested directly, because they must keep the other
// styles whatever state the row is in.
TEST(GhostRows, RowIdsPerLevel) {
    EXPECT_EQ(ghostRowId(1, GhostPart::Samples), 6);
    EXPECT_EQ(ghostRowId(1, GhostPart::Car), 8);
    EXPECT_EQ(ghostRowId(18, GhostPart::Samples), 57);
    EXPECT_EQ(ghostRowId(18, GhostPart::Car), 59);
    EXPECT_EQ(raceStyleFromName("Rotation"), RaceStyle::Rotation);
    EXPECT_FALSE(raceStyleFromName("rotation"));
}

TEST_F(SaveStoreTest, NewRowsHoldTheDefaultTextUnderEveryStyle) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto stored = Json::parse(*row(g->email, ghostRowId(5, GhostPart::Samples2)));
    // The default is the two-character text "[]" inside a JSON string, not an empty array.
    // ghostFor has to treat that text as no ghost.
    EXPECT_EQ(stored, (Json{{"normal", "[]"}, {"mirror", "[]"}, {"invert", "[]"}, {"rotation", "[]"}}));

    auto map = store->readGhostRow(5, GhostPart::Samples2);
    ASSERT_TRUE(map);
    for (auto style : {RaceStyle::Normal, RaceStyle::Mirror, RaceStyle::Invert, RaceStyle::Rotation})
        EXPECT_FALSE(ghostFor(map.value(), style).has_value());  // "No Ghost Data"
}

TEST_F(SaveStoreTest, ARecordReplacesOneStyleInTheThreeRowsOfItsLevel) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    auto before = rows(g->email);
    Json samples = Json::array({{{"t", 0.1}, {"x", 10.5}, {"y", -3}}, {{"t", 0.2}, {"x", 11}, {"y", -3}}});
    Json samples2 = Json::array({{{"t", 0.1}, {"m", 1}}});
    Json car = Json::array({3, 12, 7, 2});
    ASSERT_TRUE(store->writeGhostRecord(3, RaceStyle::Mirror, samples, samples2, car));

    auto after = rows(g->email);
    // Level 3 owns rows 12 to 14, so the other 57 rows must be identical to their state before the
    // write.
    for (int id = 1; id <= 60; ++id)
        if (id < 12 || id > 14) {
            EXPECT_EQ(after[id], before[id]) << "row " << id;
        }
    auto carRow = store->readGhostRow(3, GhostPart::Car);
    ASSERT_TRUE(carRow);
    EXPECT_EQ(ghostFor(carRow.value(), RaceStyle::Mirror), car);
    EXPECT_FALSE(ghostFor(carRow.value(), RaceStyle::Normal));
    EXPECT_EQ(ghostFor(store->readGhostRow(3, GhostPart::Samples).value(), RaceStyle::Mirror), samples);

    // A second record of another style keeps the first.
    ASSERT_TRUE(store->writeGhostRecord(3, RaceStyle::Normal, samples2, samples2, Json::array({1, 1, 1, 1})));
    EXPECT_EQ(ghostFor(store->readGhostRow(3, GhostPart::Car).value(), RaceStyle::Mirror), car);
}

TEST_F(SaveStoreTest, GhostRowsNeverWrittenOrBrokenReadAsNoGhost) {
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    // Rows 9 and 10 are the first two rows of level 2. The missing one reads as an empty result
    // without an alert, while the broken one is an error with one alert.
    sql(g->email, "DELETE FROM times WHERE id = 9; UPDATE times SET fasttime = 'oops' WHERE id = 10");
    auto missing = store->readGhostRow(2, GhostPart::Samples);
    ASSERT_TRUE(missing);
    EXPECT_FALSE(ghostFor(missing.value(), RaceStyle::Normal));
    EXPECT_FALSE(store->readGhostRow(2, GhostPart::Samples2));
    ASSERT_EQ(alerts.size(), 1u);
    // Level 19 would work out to row 60, which holds the account list, so the level has to be
    // checked before the id is used.
    EXPECT_FALSE(store->readGhostRow(19, GhostPart::Samples));

    // Writing a record mends both rows.
    ASSERT_TRUE(
        store->writeGhostRecord(2, RaceStyle::Invert, Json::array({1}), Json::array({2}), Json::array({3})));
    EXPECT_EQ(ghostFor(store->readGhostRow(2, GhostPart::Samples2).value(), RaceStyle::Invert),
              Json::array({2}));
}

}  // namespace
}  // namespace qv::testing

namespace qv::testing {
namespace {

TEST(GhostRows, ReplacingOneEntryKeepsTheOthersByteForByte) {
    // The invert entry holds an escaped quote and brackets inside a string. A scan that counted
    // brackets without following strings and escapes would end the entry too early and damage what
    // comes after it.
    const std::string row =
        R"( {"normal": [{"t":0,"x":1.5}] , "mirror":"[]","invert":[{"s":"a \"}] ,{"}],"rotation":[] ,"later":{"k":[1,{"n":2}]}} )";
    auto out = replaceGhostEntry(row, RaceStyle::Invert, R"([{"t":9}])");
    ASSERT_TRUE(out);
    auto parsed = Json::parse(*out);
    EXPECT_EQ(parsed["invert"], Json::parse(R"([{"t":9}])"));
    EXPECT_EQ(parsed["normal"], Json::parse(R"([{"t":0,"x":1.5}])"));
    EXPECT_EQ(parsed["mirror"], "[]");
    EXPECT_EQ(parsed["later"], Json::parse(R"({"k":[1,{"n":2}]})"));
    EXPECT_NE(out->find(R"([{"t":0,"x":1.5}])"), std::string::npos);

    auto added = replaceGhostEntry(R"({"normal":"[]"})", RaceStyle::Rotation, "[1]");
    ASSERT_TRUE(added);
    EXPECT_EQ(Json::parse(*added), (Json{{"normal", "[]"}, {"rotation", {1}}}));
    // An empty object needs no comma before the new entry, while adding rotation after normal
    // above does.
    EXPECT_EQ(replaceGhostEntry("{}", RaceStyle::Normal, "[1]"), R"({"normal":[1]})");
}

TEST(GhostRows, RowsThatAreNotObjectsAreNotPatched) {
    // The list covers plain junk, an array, wrong or missing punctuation, text after the object,
    // an open string and a missing value. A patch that spliced into one of these would store
    // another broken row.
    for (const char* bad : {"oops", "[1,2]", R"({"normal":[1})", R"({"normal" [1]})", R"({"normal":[1]} x)",
                            R"({"normal":"unterminated})", R"({"normal":})", ""})
        EXPECT_FALSE(replaceGhostEntry(bad, RaceStyle::Normal, "[1]")) << bad;
}

}  // namespace
}  // namespace qv::testing

namespace qv::testing {
namespace {

// Stores `text` as it is (NUL bytes included) in row `id` of the account's file.
void putRow(const std::filesystem::path& file, int id, const std::string& text) {
    // The text is bound as a parameter, so quotes and NUL bytes reach the row unchanged, which a
    // pasted SQL literal could not promise. The connection closes on return, before the store
    // opens the file again.
    auto db = engine::store::Database::open(file, engine::store::OpenMode::ReadWrite);
    ASSERT_TRUE(db);
    ASSERT_TRUE(db.value().execute("UPDATE times SET fasttime = ? WHERE id = ?",
                                   {text, static_cast<std::int64_t>(id)}));
}

// What the writer stores, the reader reads, whatever the row held before; the styles that could still be
// read stay.
TEST_F(SaveStoreTest, AGhostWrittenOverADamagedRowReadsBackWithTheOtherStyles) {
    using enum RaceStyle;
    const std::string normal = R"([{"t":0.1,"x":1}])";
    // Ghosts appear in two forms here: normal is a plain array and invert is an array written as
    // text inside a string. Both count as ghosts, while the "[]" of mirror and rotation does not.
    const std::string good =
        R"({"normal":)" + normal + R"(,"mirror":"[]","invert":"[{\"t\":2}]","rotation":"[]"})";
    std::string nulInside = good;
    // find gives the position of the opening bracket, and adding 1 puts the NUL just behind it,
    // inside the invert entry. The normal entry stays readable.
    nulInside.insert(nulInside.find(R"([{\"t\":2}])") + 1, 1, '\0');
    // The explicit lengths 5 and 12 are needed because a string built from a literal would
    // otherwise stop at the NUL. The truncated case counts 14 characters from the i of invert and
    // so ends just after the t of its inner key, leaving the string open. Mirror is not listed in
    // kept because the test overwrites it.
    const struct {
        const char* what;
        std::string row;
        std::vector<RaceStyle> kept;  // the styles besides Mirror with a ghost afterwards
    } cases[] = {
        {"sound", good, {Normal, Invert}},
        {"a NUL byte and junk after the object", good + std::string("\0junk", 5), {Normal, Invert}},
        {"a NUL byte inside an entry", nulInside, {Normal}},
        {"junk for a value", R"({"normal":)" + normal + R"(,"invert":junk})", {Normal}},
        {"a bare NUL for a value", R"({"normal":)" + normal + std::string(",\"invert\":\0}", 12), {Normal}},
        {"truncated in the invert entry", good.substr(0, good.find("invert") + 14), {Normal}},
        {"nested too deep",
         R"({"normal":)" + normal + R"(,"invert":)" + std::string(300, '[') + std::string(300, ']') + "}",
         {Normal}},
        // An entry as deep as a whole row may be cannot sit inside one.
        {"damaged, with an entry at the depth limit",
         R"({"normal":)" + std::string(128, '[') + std::string(128, ']') + R"(,"invert":junk})",
         {}},
        {"not an object", "oops", {}},
        {"empty", "", {}},
    };
    const Json mirror = Json::array({{{"t", 0.5}, {"x", 7}}});
    g->email = "ann@example.com";
    ASSERT_TRUE(store->createDatabase());
    for (const auto& c : cases) {
        for (auto part : {GhostPart::Samples, GhostPart::Samples2, GhostPart::Car})
            putRow(file(g->email), ghostRowId(4, part), c.row);
        ASSERT_TRUE(store->writeGhostRecord(4, Mirror, mirror, mirror, Json::array({1, 2, 3, 4}))) << c.what;
        for (auto part : {GhostPart::Samples, GhostPart::Samples2, GhostPart::Car}) {
            auto back = store->readGhostRow(4, part);
            ASSERT_TRUE(back) << c.what;
            for (auto style : {Normal, Invert, Rotation}) {
                // Rotation is in none of the lists, so it must read as no ghost. An entry that
                // could not be read must be gone, not left behind as damage.
                const bool kept = std::find(c.kept.begin(), c.kept.end(), style) != c.kept.end();
                EXPECT_EQ(ghostFor(back.value(), style).has_value(), kept)
                    << c.what << " " << ghostStyleKey(style);
            }
            const Json written = part == GhostPart::Car ? Json::array({1, 2, 3, 4}) : mirror;
            EXPECT_EQ(ghostFor(back.value(), Mirror), written) << c.what;
        }
        // A kept entry must hold its old samples too, since has_value alone would also accept a
        // wrong one.
        if (std::find(c.kept.begin(), c.kept.end(), Normal) != c.kept.end()) {
            EXPECT_EQ(ghostFor(store->readGhostRow(4, GhostPart::Samples).value(), Normal),
                      Json::parse(normal))
                << c.what;
        }
    }
    // Writing over a damaged row counts as a repair, so neither the writes nor the reads after
    // them may raise an alert.
    EXPECT_TRUE(alerts.empty());
}

// A sound row is patched in place: the other entries keep their bytes, however they were written.
TEST(GhostRows, ASoundRowKeepsItsOtherEntriesByteForByte) {
    // Parsing and dumping this row would turn 1.50 into 1.5 and drop the double space. The patch
    // copies the value's bytes, loses just the space after the colon and adds the new style at the
    // end.
    const std::string row = R"({"normal": [ {"t":0,  "x":1.50} ], "later":{"k":1}})";
    // A null pointer stands for a row that does not exist, and the result is then a new object
    // with the one entry.
    const std::string* none = nullptr;
    auto out = ghostRowWithEntry(&row, RaceStyle::Invert, Json::array({9}));
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, R"({"normal":[ {"t":0,  "x":1.50} ],"later":{"k":1},"invert":[9]})");
    EXPECT_EQ(ghostRowWithEntry(none, RaceStyle::Normal, Json::array({1})), R"({"normal":[1]})");
}

}  // namespace
}  // namespace qv::testing
