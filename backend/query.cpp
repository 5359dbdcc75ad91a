// Translation of the query form into SQL.
#include "backend/query.hpp"

#include <cctype>
#include <charconv>
#include <optional>

#include "backend/name_search.hpp"
#include "backend/pattern.hpp"

namespace backend {

namespace {

constexpr std::size_t kMaxInValues = 500;
// With kPatternMemory at 4 MiB, the patterns of one accepted query stay within 8 * 4 = 32 MiB.
constexpr std::size_t kMaxPatterns = 8;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Decodes once, left to right: "%41" becomes "A", while "%2541" becomes "%41" and stays so. A
// broken or cut-off escape such as "%zz" or a final "%4" is kept as it stands. An escaped plus,
// "%2B", remains a plus even when plusIsSpace is set, since decoded characters skip that test.
std::string decode(std::string_view text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(plusIsSpace && c == '+' ? ' ' : c);
    }
    return out;
}

[[noreturn]] void invalid(const std::string& text) {
    throw ApiError(ErrorCode::InvalidQuery, text);
}

// The name becomes part of the SQL text, not a bound parameter, so isSafeName has to pass first:
// it lets no quote, dot or bracket through. "score" gives json_extract(data, '$.score').
std::string fieldExpr(const std::string& field) {
    if (field == "objectId") return "object_id";
    if (!isSafeName(field)) invalid("Invalid field name in query: '" + field + "'.");
    return "json_extract(data, '$." + field + "')";
}

std::string compare(const std::string& expr, const Json& value, std::vector<Json>& params) {
    // In SQL "= NULL" is never true, hence IS NULL. json_extract gives NULL for a missing field as
    // well as for a JSON null, so a null in the filter matches both.
    if (value.is_null()) return expr + " IS NULL";
    if (value.is_structured()) invalid("A query value must be a text, number or boolean.");
    params.push_back(value);
    return expr + " = ?";
}

std::shared_ptr<const Pattern> checkPattern(const std::string& pattern, const std::string& options) {
    for (char c : options)
        if (c != 'i') invalid(std::string("Unknown $options letter '") + c + "'.");
    // Steps over escaped pairs, so that a digit after an escaped backslash is not taken for a
    // back-reference: \1 is refused, \\1 is a literal backslash followed by 1.
    for (std::size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '\\') continue;
        if (std::isdigit(static_cast<unsigned char>(pattern[i + 1])))
            invalid("Back-references are not supported in $regex.");
        ++i;
    }
    std::string error;
    auto compiled = compilePattern(pattern, options, error);
    if (!compiled) invalid(error);
    return compiled;
}

// The text a pattern of escaped characters stands for; nothing when it uses any pattern character.
std::optional<std::string> literalOf(const std::string& pattern) {
    static const std::string kSpecial = ".[]{}()\\*+?^$|";
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c == '\\') {
            // Only an escaped special character counts as literal: a\.b gives "a.b", while \d or a
            // lone backslash at the end gives nothing, and the pattern is then treated as a real
            // one.
            if (i + 1 == pattern.size() || kSpecial.find(pattern[i + 1]) == std::string::npos)
                return std::nullopt;
            out += pattern[++i];
        } else if (kSpecial.find(c) != std::string::npos) {
            return std::nullopt;
        } else {
            out += c;
        }
    }
    return out;
}

// What building a filter needs to know beyond its parameters.
struct FilterState {
    // The query being built; nested filters all append to its one list of parameters and patterns.
    ObjectQuery& q;
    bool namesIndexed;
};

// Turns one operator record into conditions joined by AND. Parameters are bound by position, so
// each branch must push its values in the order in which its question marks appear in the SQL.
// `exactOnly` marks a private field, and `topLevel` says that the condition holds for the whole
// query, not just for one branch of an $or.
std::string operatorSql(const std::string& expr, const Json& ops, FilterState& state, bool exactOnly,
                        bool nameIndexed, bool topLevel) {
    std::vector<Json>& params = state.q.params;
    std::vector<std::string> parts;
    for (auto it = ops.begin(); it != ops.end(); ++it) {
        const std::string& op = it.key();
        const Json& arg = it.value();
        if (op == "$eq") {
            parts.push_back(compare(expr, arg, params));
        } else if (op == "$in") {
            if (!arg.is_array()) invalid("$in needs a list.");
            if (arg.size() > kMaxInValues) invalid("$in list is too long.");
            if (arg.empty()) {
                // An empty list can match nothing, so the condition is the constant false.
                parts.push_back("0");
                continue;
            }
            std::string sql = expr + " IN (";
            for (std::size_t i = 0; i < arg.size(); ++i) {
                if (arg[i].is_structured() || arg[i].is_null())
                    invalid("$in values must be texts or numbers.");
                params.push_back(arg[i]);
                sql += i ? ",?" : "?";
            }
            parts.push_back(sql + ")");
        } else if (op == "$regex") {
            if (!arg.is_string()) invalid("$regex needs a text.");
            std::string options;
            if (auto o = ops.find("$options"); o != ops.end()) {
                if (!o->is_string()) invalid("$options must be a text.");
                options = o->get<std::string>();
            }
            // Comes before the private-field branch, so syntax and options are checked there too,
            // although that branch has no use for the compiled pattern.
            auto compiled = checkPattern(arg.get<std::string>(), options);
            if (exactOnly) {
                // A private field is never searched: a pattern could read it out letter by letter.
                auto literal = literalOf(arg.get<std::string>());
                if (!literal) invalid("This field is matched exactly: send the whole text, escaped.");
                params.push_back(*literal);
                // Compares the whole value instead of searching in it: a\.b finds only the value
                // "a.b", not "xa.b". NOCASE ignores case for ASCII letters only.
                parts.push_back(expr + (options.empty() ? " = ?" : " = ? COLLATE NOCASE"));
                continue;
            }
            // Plain text on an indexed name: the index gives every record whose folded name may hold the
            // folded text, which includes all that an "i" search matches; the pattern decides each one.
            std::string candidates;
            // If the name has no index, the pattern is not plain text or nameCandidates finds
            // nothing to offer, `candidates` stays empty and the pattern alone decides.
            if (nameIndexed)
                if (auto literal = literalOf(arg.get<std::string>()))
                    if (auto found = nameCandidates(*literal)) {
                        // The candidate SQL stands to the left of qv_regex, so its parameters go
                        // in before the pattern and its options.
                        for (auto& p : found->params) params.push_back(p);
                        candidates = found->sql + " AND ";
                        // Set only for a top-level condition, which each result must meet. Under
                        // $or, another branch may let in records that are not among the
                        // candidates.
                        state.q.byNameCandidates = state.q.byNameCandidates || topLevel;
                    }
            state.q.patterns.push_back({arg.get<std::string>(), options, std::move(compiled)});
            params.push_back(arg);
            params.push_back(options);
            parts.push_back(candidates + "qv_regex(?, ?, " + expr + ")");
        } else if (op == "$options") {
            if (!ops.contains("$regex")) invalid("$options is only allowed with $regex.");
        } else {
            invalid("Unknown query operator '" + op + "'.");
        }
    }
    if (parts.empty()) return "1";
    std::string sql;
    for (std::size_t i = 0; i < parts.size(); ++i) sql += (i ? " AND " : "") + parts[i];
    // The parentheses keep the AND group whole when the caller joins it with others.
    return "(" + sql + ")";
}

// A record counts as operators only if each key starts with '$'. An empty or mixed record is taken
// as a plain value instead, which compare then refuses as structured.
bool isOperatorRecord(const Json& value) {
    if (!value.is_object() || value.empty()) return false;
    for (auto it = value.begin(); it != value.end(); ++it)
        if (it.key().empty() || it.key()[0] != '$') return false;
    return true;
}

// Builds the SQL for one filter and calls itself for each branch of an $or.
// {"$or":[{"a":1},{"b":2}]} becomes two json_extract comparisons, each in parentheses and joined
// by OR, with 1 and 2 added to the parameters in that order.
std::string filterSql(const Json& filter, FilterState& state, bool topLevel) {
    std::vector<Json>& params = state.q.params;
    if (!filter.is_object()) invalid("A where filter must be a JSON object.");
    std::vector<std::string> parts;
    for (auto it = filter.begin(); it != filter.end(); ++it) {
        const std::string& key = it.key();
        const Json& value = it.value();
        if (key == "$or") {
            if (!value.is_array() || value.empty()) invalid("$or needs a non-empty list of filters.");
            std::string sql;
            for (std::size_t i = 0; i < value.size(); ++i)
                sql += (i ? " OR " : "") + filterSql(value[i], state, false);
            parts.push_back("(" + sql + ")");
        } else if (!key.empty() && key[0] == '$') {
            invalid("Unknown query operator '" + key + "'.");
        } else if (isOperatorRecord(value)) {
            // Private fields may be queried, but their patterns are held to exact comparison. Only
            // "name" can use the name index.
            parts.push_back(operatorSql(fieldExpr(key), value, state, isPrivateField(key),
                                        state.namesIndexed && key == "name", topLevel));
        } else {
            parts.push_back(compare(fieldExpr(key), value, params));
        }
    }
    // The empty filter {} matches every record.
    if (parts.empty()) return "1";
    std::string sql;
    for (std::size_t i = 0; i < parts.size(); ++i) sql += (i ? " AND " : "") + parts[i];
    return "(" + sql + ")";
}

// Turns a comma list into ORDER BY terms, where a leading '-' means descending. "-score, name"
// sorts by score DESC, then name, then seq DESC. Spaces around items and empty items are dropped.
std::string orderSql(const std::string& text) {
    std::string sql;
    bool firstDescending = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t comma = text.find(',', start);
        std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // One past the end stops the loop, whose condition still admits start == text.size().
        start = comma == std::string::npos ? text.size() + 1 : comma + 1;
        while (!item.empty() && item.front() == ' ') item.erase(item.begin());
        while (!item.empty() && item.back() == ' ') item.pop_back();
        if (item.empty()) continue;
        bool descending = item[0] == '-';
        if (descending) item.erase(item.begin());
        // The order of the results would show how private values compare with each other.
        if (isPrivateField(item)) invalid("Records cannot be sorted by '" + item + "'.");
        std::string expr = item == "createdAt"   ? "created_at"
                           : item == "updatedAt" ? "updated_at"
                                                 : fieldExpr(item);
        if (sql.empty()) firstDescending = descending;
        sql += (sql.empty() ? "" : ", ") + expr + (descending ? " DESC" : "");
    }
    if (sql.empty()) return "created_at, seq";
    // seq settles ties and follows the direction of the first item, so that turning "score" into
    // "-score" also reverses records with equal scores.
    return sql + (firstDescending ? ", seq DESC" : ", seq");
}

long long nonNegative(const std::string& text, const char* what) {
    long long n = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, n);
    // The whole text must be the number: "12a" stops before the end, "+5" and " 5" do not parse,
    // and a value too large for long long sets ec.
    if (ec != std::errc() || ptr != end || n < 0)
        invalid(std::string(what) + " must be a whole number of 0 or more.");
    return n;
}

}  // namespace

// Splits at '&' and the first '=' before decoding, so an escaped %26 or %3D stays inside its key
// or value. "a=b=c" gives the value "b=c", a key without '=' gets an empty value, and a pair with
// an empty key is dropped.
QueryPairs parseQueryText(std::string_view text, bool plusIsSpace) {
    QueryPairs pairs;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t amp = text.find('&', start);
        std::string_view pair =
            text.substr(start, amp == std::string_view::npos ? std::string_view::npos : amp - start);
        start = amp == std::string_view::npos ? text.size() : amp + 1;
        if (pair.empty()) continue;
        std::size_t eq = pair.find('=');
        std::string key = decode(pair.substr(0, eq), plusIsSpace);
        std::string value = eq == std::string_view::npos ? "" : decode(pair.substr(eq + 1), plusIsSpace);
        if (!key.empty()) pairs.emplace(std::move(key), std::move(value));
    }
    return pairs;
}

bool isSafeName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Keys that are absent leave the defaults of ObjectQuery, and an empty where, limit or skip counts
// as absent. An empty order does not: orderSql then returns its default order.
ObjectQuery buildObjectQuery(const QueryPairs& pairs, bool namesIndexed) {
    ObjectQuery q;
    if (auto it = pairs.find("where"); it != pairs.end() && !it->second.empty()) {
        Json filter;
        try {
            filter = parseObjectBody(it->second, false);
        } catch (const ApiError& e) {
            // Rethrown so that a malformed filter is reported as an invalid query, whatever code
            // the parser used.
            invalid(std::string("The where filter is not a valid JSON object: ") + e.what());
        }
        FilterState state{q, namesIndexed};
        q.where = filterSql(filter, state, true);
        // Each pattern may use up to the matcher's memory cap; a query holds only a few of them.
        std::size_t patterns = 0;
        // Counts the calls in the finished SQL, nested ones included. Request text cannot add to
        // the count, since values are bound and field names hold no parenthesis. Exact conditions
        // on private fields make no such call and are not counted.
        for (auto at = q.where.find("qv_regex("); at != std::string::npos;
             at = q.where.find("qv_regex(", at + 1))
            ++patterns;
        if (patterns > kMaxPatterns)
            invalid("A query may hold at most " + std::to_string(kMaxPatterns) + " $regex conditions.");
    }
    if (auto it = pairs.find("order"); it != pairs.end()) q.order = orderSql(it->second);
    if (auto it = pairs.find("limit"); it != pairs.end() && !it->second.empty())
        q.limit = nonNegative(it->second, "limit");
    if (auto it = pairs.find("skip"); it != pairs.end() && !it->second.empty())
        q.skip = nonNegative(it->second, "skip");
    return q;
}

// Booleans are bound as 1 and 0, the form in which json_extract returns JSON true and false, so
// that equality works on them. Whatever is neither text, boolean nor number is bound as NULL.
void bindJson(SQLite::Statement& stmt, int index, const Json& value) {
    if (value.is_string())
        stmt.bind(index, value.get_ref<const std::string&>());
    else if (value.is_boolean())
        stmt.bind(index, value.get<bool>() ? 1 : 0);
    else if (value.is_number_integer())
        stmt.bind(index, static_cast<std::int64_t>(value.get<std::int64_t>()));
    else if (value.is_number_unsigned())
        stmt.bind(index, static_cast<std::int64_t>(value.get<std::uint64_t>()));
    else if (value.is_number_float())
        stmt.bind(index, value.get<double>());
    else
        stmt.bind(index);
}

}  // namespace backend
