// The query form of object lookups: the raw query text, `where` filters, `order` and `limit`,
// turned into SQL whose every value is a bound parameter.
#pragma once

#include <SQLiteCpp/Statement.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/answer.hpp"
#include "backend/pattern.hpp"

namespace backend {

using QueryPairs = std::map<std::string, std::string>;

// Splits "a=1&b=2" and undoes %XX escapes. A '+' stays a '+' unless `plusIsSpace` (HTML forms):
// Base64 values are sent unescaped, and their '+' must survive.
QueryPairs parseQueryText(std::string_view text, bool plusIsSpace = false);

// A field name usable in a filter or an order: letters, digits and underscore, as class names.
bool isSafeName(std::string_view name);

struct ObjectQuery {
    std::string where = "1";  // SQL condition on the objects table
    std::vector<Json> params;
    std::string order = "created_at, seq";
    std::optional<long long> limit;
    long long skip = 0;
    // A name search narrows the whole filter: the records are best looked up by its candidates.
    bool byNameCandidates = false;
    // The `$regex` patterns as the filter's check compiled them, for the run to use (PatternsInUse).
    std::vector<CheckedPattern> patterns;
};

// Throws ApiError(InvalidQuery, ...) for malformed JSON, unknown operators or wrong types.
// `namesIndexed`: the class's names are in the name index, which then serves `$regex` searches of
// plain text on `name`.
ObjectQuery buildObjectQuery(const QueryPairs& pairs, bool namesIndexed = false);

// Binds a JSON scalar: text, integer, real, or a boolean as 1/0 (how json_extract reports one).
void bindJson(SQLite::Statement& stmt, int index, const Json& value);

}  // namespace backend
