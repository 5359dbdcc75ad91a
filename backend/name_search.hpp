// The index of the players' names that serves the player search (`$regex` of escaped typed text on
// `name`, in any case) without reading every record.
//
// Each `userData` name is folded (see foldCase) and every position of it is kept with the next
// kNameGramLength characters (fewer at its end) in `name_grams(gram, seq)`. Folded text shorter than
// kNameGramLength occurs in a folded name exactly when a kept part of the name starts with it; longer
// text occurs only in names for which each of its parts of kNameGramLength characters is kept. The
// query takes the records of the shorter text's parts, or of the longer text's rarest part (by the count
// of names kept for each part in `name_gram_counts`), and lets the pattern decide each one.
#pragma once

#include <SQLiteCpp/Database.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace backend {

inline constexpr std::size_t kNameGramLength = 6;

// Adds qv_fold(text) and qv_name_grams(text) to a connection: the triggers that keep the index need them.
void registerNameSearchFunctions(sqlite3* db);

// Creates the index and its triggers, and fills it from the stored records when it is new or of an
// older form. Runs inside the schema's transaction.
void createNameSearch(SQLite::Database& db);

// Where the records whose name may hold `literal` (plain text, before folding) come from: `sql` is
// "seq IN (...)" with a placeholder for each of `params`.
struct NameCandidates {
    std::string sql;
    std::vector<std::string> params;
};

// Nothing for the empty text, which every name holds, and for text the index cannot hold (a NUL).
std::optional<NameCandidates> nameCandidates(const std::string& literal);

}  // namespace backend
