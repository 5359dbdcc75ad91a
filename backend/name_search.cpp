#include "backend/name_search.hpp"

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "backend/database.hpp"
#include "backend/pattern.hpp"

namespace backend {

namespace {

// Raised when the fold or the kept parts change, so that a store made before is indexed afresh.
// 2: each part's count of names is kept.
constexpr int kNameSearchVersion = 2;

// A long text is weighed by this many of its parts, spread evenly over it.
constexpr std::size_t kMaxProbes = 16;

bool startsCharacter(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
}

// Where each character of the text starts, and the text's size last.
std::vector<std::size_t> characterStarts(const std::string& text) {
    std::vector<std::size_t> starts;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (startsCharacter(text[i])) starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    std::string folded =
        foldCase(std::string_view(value, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

// qv_name_grams(name): the kept parts of the folded name as a JSON list, each once; NULL for a
// value that is not text. The triggers read it with json_each.
void gramsFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(ctx);
        return;
    }
    const char* value = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string folded =
        foldCase(std::string_view(value, static_cast<std::size_t>(sqlite3_value_bytes(argv[0]))));
    const std::vector<std::size_t> starts = characterStarts(folded);
    std::vector<std::string> grams;
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        std::size_t end = starts[std::min(i + kNameGramLength, starts.size() - 1)];
        grams.push_back(folded.substr(starts[i], end - starts[i]));
    }
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    const std::string list =
        nlohmann::json(grams).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    sqlite3_result_text(ctx, list.data(), static_cast<int>(list.size()), SQLITE_TRANSIENT);
}

}  // namespace

void registerNameSearchFunctions(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    sqlite3_create_function_v2(db, "qv_fold", 1, flags, nullptr, foldFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "qv_name_grams", 1, flags, nullptr, gramsFunction, nullptr, nullptr,
                               nullptr);
}

// The index follows every write of the objects table, whoever makes it.
void createNameSearch(SQLite::Database& db) {
    const std::string cls = std::string("'") + kNameSearchClass + "'";
    auto add = [](const std::string& row) {
        return "INSERT OR IGNORE INTO name_grams(gram, seq) SELECT value, " + row +
               ".seq FROM json_each(qv_name_grams("
               "json_extract(" +
               row + ".data, '$.name')));";
    };
    auto drop = [](const std::string& row) {
        return "DELETE FROM name_grams WHERE seq = " + row +
               ".seq AND gram IN (SELECT value FROM json_each("
               "qv_name_grams(json_extract(" +
               row + ".data, '$.name'))));";
    };
    bool existed = false;
    {
        SQLite::Statement st(db,
                             "SELECT count(*) = 2 FROM sqlite_master WHERE name IN ('name_grams', "
                             "'name_gram_counts')");
        existed = st.executeStep() && st.getColumn(0).getInt() == 1;
    }
    db.exec(
        "CREATE TABLE IF NOT EXISTS name_grams(gram TEXT NOT NULL, seq INTEGER NOT NULL, PRIMARY KEY(gram, "
        "seq)) "
        "WITHOUT ROWID");
    // How many names keep each part, so that a search picks its rarest part with one look-up a part.
    db.exec(
        "CREATE TABLE IF NOT EXISTS name_gram_counts(gram TEXT PRIMARY KEY, names INTEGER NOT NULL) WITHOUT "
        "ROWID");
    db.exec("CREATE TABLE IF NOT EXISTS name_search_state(version INTEGER NOT NULL)");
    db.exec("CREATE TRIGGER IF NOT EXISTS name_grams_insert AFTER INSERT ON objects WHEN new.class = " + cls +
            " BEGIN " + add("new") + " END");
    db.exec("CREATE TRIGGER IF NOT EXISTS name_grams_delete AFTER DELETE ON objects WHEN old.class = " + cls +
            " BEGIN " + drop("old") + " END");
    // Most updates of a player's record leave the name alone; those do not touch the index.
    db.exec("CREATE TRIGGER IF NOT EXISTS name_grams_update AFTER UPDATE ON objects WHEN (old.class = " +
            cls + " OR new.class = " + cls +
            ") AND (old.class IS NOT new.class OR old.seq IS NOT new.seq OR "
            "json_extract(old.data, '$.name') IS NOT json_extract(new.data, '$.name')) BEGIN " +
            drop("old") +
            " INSERT OR IGNORE INTO name_grams(gram, seq) SELECT value, new.seq FROM json_each(qv_name_grams("
            "json_extract(new.data, '$.name'))) WHERE new.class = " +
            cls + "; END");
    int version = 0;
    {
        SQLite::Statement st(db, "SELECT version FROM name_search_state");
        if (st.executeStep()) version = st.getColumn(0).getInt();
    }
    if (!existed || version != kNameSearchVersion) {
        // Counted once at the end rather than a part at a time.
        db.exec("DROP TRIGGER IF EXISTS name_gram_counts_insert");
        db.exec("DROP TRIGGER IF EXISTS name_gram_counts_delete");
        db.exec("DELETE FROM name_grams");
        db.exec(
            "INSERT OR IGNORE INTO name_grams(gram, seq) SELECT g.value, o.seq FROM objects o, "
            "json_each(qv_name_grams(json_extract(o.data, '$.name'))) g WHERE o.class = " +
            cls);
        db.exec("DELETE FROM name_gram_counts");
        db.exec(
            "INSERT INTO name_gram_counts(gram, names) SELECT gram, count(*) FROM name_grams GROUP BY gram");
        db.exec("DELETE FROM name_search_state");
        db.exec("INSERT INTO name_search_state(version) VALUES (" + std::to_string(kNameSearchVersion) + ")");
    }
    // A part ignored as already kept for the name is not counted twice: OR IGNORE inserts no row.
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS name_gram_counts_insert AFTER INSERT ON name_grams BEGIN "
        "INSERT INTO name_gram_counts(gram, names) VALUES (new.gram, 1) "
        "ON CONFLICT(gram) DO UPDATE SET names = names + 1; END");
    db.exec(
        "CREATE TRIGGER IF NOT EXISTS name_gram_counts_delete AFTER DELETE ON name_grams BEGIN "
        "DELETE FROM name_gram_counts WHERE gram = old.gram AND names <= 1; "
        "UPDATE name_gram_counts SET names = names - 1 WHERE gram = old.gram; END");
}

std::optional<NameCandidates> nameCandidates(const std::string& literal) {
    // A NUL does not survive the index's JSON lists; such text is looked for in every record.
    if (literal.empty() || literal.find('\0') != std::string::npos) return std::nullopt;
    std::string folded = foldCase(literal);
    const std::vector<std::size_t> starts = characterStarts(folded);
    if (starts.size() - 1 >= kNameGramLength) {
        // Every name holding the text keeps each of its parts: the records of its rarest part are the
        // fewest to read. The query picks that part from the kept counts itself (a part no name keeps
        // counts 0 and leaves nothing to read).
        const std::size_t parts = starts.size() - kNameGramLength;  // starts holds the end as well
        const std::size_t probes = std::min(parts, kMaxProbes);
        std::vector<std::string> grams;
        for (std::size_t k = 0; k < probes; ++k) {
            std::size_t i = probes == 1 ? 0 : k * (parts - 1) / (probes - 1);
            grams.push_back(folded.substr(starts[i], starts[i + kNameGramLength] - starts[i]));
        }
        // min() hands its row's value on without sorting the parts (of equal counts, the first).
        return NameCandidates{
            "seq IN (SELECT seq FROM name_grams WHERE gram = (SELECT value FROM (SELECT value, "
            "min(coalesce((SELECT names FROM name_gram_counts WHERE gram = value), 0)) FROM json_each(?))))",
            {nlohmann::json(grams).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}};
    }
    // Every kept part that starts with the text: the parts after it lie below the text with its last
    // byte raised (UTF-8 never holds 0xFF, so the raised byte cannot overflow).
    std::string high = folded;
    high.back() = static_cast<char>(static_cast<unsigned char>(high.back()) + 1);
    return NameCandidates{"seq IN (SELECT seq FROM name_grams WHERE gram >= ? AND gram < ?)", {folded, high}};
}

}  // namespace backend
