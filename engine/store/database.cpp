// SQLiteCpp behind engine::store::Database; its exceptions end here as error values.
#include "engine/store/database.hpp"

#include <SQLiteCpp/SQLiteCpp.h>
#include <sqlite3.h>

#include <string>

namespace engine::store {

namespace {

// Runs SQL through SQLiteCpp and turns values, rows and exceptions into the engine's own types.
// execute and query prepare a statement, bind its parameters through bindAll and record the
// outcome with succeed or fail, so the last error stays on the object; executeScript does the same
// for plain SQL text, and transaction is built on it. columnValue keeps each cell in the type
// SQLite reports, and the DbRow getters convert on reading, with nullopt for what does not fit.
void bindAll(SQLite::Statement& st, const DbParams& params) {
    for (std::size_t i = 0; i < params.size(); ++i) {
        // SQLite counts parameters from 1, so params[0] goes to the first placeholder.
        const int at = static_cast<int>(i + 1);
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // Binding without a value means NULL; any other type picks its own bind overload
                // at compile time.
                if constexpr (std::is_same_v<V, std::nullptr_t>)
                    st.bind(at);
                else
                    st.bind(at, v);
            },
            params[i]);
    }
}

DbValue columnValue(const SQLite::Column& c) {
    // SQLite types each value rather than the column, so one column can give different types in
    // different rows.
    switch (c.getType()) {
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(c.getInt64());
        case SQLITE_FLOAT:
            return c.getDouble();
        case SQLITE_NULL:
            return nullptr;
        default:
            return c.getString();  // text and blobs alike
    }
}

}  // namespace

bool DbRow::isNull(std::size_t i) const {
    // An index past the end counts as null, in line with the getters below, which give nullopt for
    // it.
    return i >= values.size() || std::holds_alternative<std::nullptr_t>(values[i]);
}

std::optional<std::string> DbRow::text(std::size_t i) const {
    if (i >= values.size()) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&values[i])) return *s;
    if (auto* n = std::get_if<std::int64_t>(&values[i])) return std::to_string(*n);
    if (auto* d = std::get_if<double>(&values[i])) {
        char buf[32];
        // Up to 15 significant digits without trailing zeros: 0.1 gives "0.1", 2.0 gives "2" and
        // 1e20 gives "1e+20".
        std::snprintf(buf, sizeof buf, "%.15g", *d);
        return std::string(buf);
    }
    return std::nullopt;
}

std::optional<std::int64_t> DbRow::integer(std::size_t i) const {
    if (i >= values.size()) return std::nullopt;
    if (auto* n = std::get_if<std::int64_t>(&values[i])) return *n;
    // The fraction is cut off towards zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* d = std::get_if<double>(&values[i])) return static_cast<std::int64_t>(*d);
    if (auto* s = std::get_if<std::string>(&values[i])) {
        try {
            std::size_t used = 0;
            long long v = std::stoll(*s, &used);
            // The number must reach the end of the text: "12" gives 12, but "12abc" uses 2 of 5
            // characters and gives nullopt. Empty or out-of-range text throws, which the catch
            // turns into nullopt as well.
            if (used == s->size()) return v;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

std::optional<double> DbRow::real(std::size_t i) const {
    if (i >= values.size()) return std::nullopt;
    if (auto* d = std::get_if<double>(&values[i])) return *d;
    // Integers beyond 2^53 may be rounded here, since a double cannot hold them all.
    if (auto* n = std::get_if<std::int64_t>(&values[i])) return static_cast<double>(*n);
    if (auto* s = std::get_if<std::string>(&values[i])) {
        try {
            std::size_t used = 0;
            double v = std::stod(*s, &used);
            // As in integer(), the whole text must be used, but exponents count here: "1e3" gives
            // 1000, where integer() gives nullopt.
            if (used == s->size()) return v;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

Database::Database(std::unique_ptr<SQLite::Database> db, std::filesystem::path file)
    : db_(std::move(db)), file_(std::move(file)) {}
// Defaulted here, where SQLite::Database is a complete type, which the unique_ptr needs in order
// to delete it.
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::~Database() = default;

Result<Database> Database::open(const std::filesystem::path& file, OpenMode mode) {
    int flags = SQLite::OPEN_READONLY;
    if (mode == OpenMode::ReadWrite) flags = SQLite::OPEN_READWRITE;
    if (mode == OpenMode::ReadWriteCreate) flags = SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    try {
        // OPEN_NOFOLLOW makes the open fail when the path is a symbolic link.
        auto db = std::make_unique<SQLite::Database>(file.string(), flags | SQLite::OPEN_NOFOLLOW);
        return Database(std::move(db), file);
    } catch (const SQLite::Exception& e) {
        return makeError("cannot open database \"" + file.string() + "\": " + e.what(), e.getErrorCode());
    } catch (const std::exception& e) {
        return makeError("cannot open database \"" + file.string() + "\": " + e.what());
    }
}

// Records the error and returns it in one step, so a caller gets the same code and message that
// the object keeps.
Error Database::fail(int code, std::string message) {
    errorCode_ = code;
    errorMessage_ = std::move(message);
    return Error{errorCode_, errorMessage_};
}

void Database::succeed() {
    errorCode_ = 0;
    errorMessage_.clear();
}

Result<int> Database::execute(std::string_view sql, const DbParams& params) {
    try {
        SQLite::Statement st(*db_, std::string(sql));
        // Placeholders left without a parameter read as NULL; a parameter too many makes the bind
        // throw, and the call fails.
        bindAll(st, params);
        // exec() expects no rows, so a SELECT ends as an error here and belongs in query().
        int changed = st.exec();
        succeed();
        return changed;
    } catch (const SQLite::Exception& e) {
        return fail(e.getErrorCode(), e.what());
    } catch (const std::exception& e) {
        // The code -1 marks an exception that did not come from SQLiteCpp.
        return fail(-1, e.what());
    }
}

Result<std::vector<DbRow>> Database::query(std::string_view sql, const DbParams& params) {
    try {
        SQLite::Statement st(*db_, std::string(sql));
        bindAll(st, params);
        std::vector<std::string> columns;
        for (int i = 0; i < st.getColumnCount(); ++i) columns.emplace_back(st.getColumnName(i));
        std::vector<DbRow> rows;
        while (st.executeStep()) {
            // Each row gets its own copy of the column names and so stands alone. An empty result
            // therefore carries no names.
            DbRow row{columns, {}};
            row.values.reserve(columns.size());
            for (int i = 0; i < st.getColumnCount(); ++i) row.values.push_back(columnValue(st.getColumn(i)));
            rows.push_back(std::move(row));
        }
        succeed();
        return rows;
    } catch (const SQLite::Exception& e) {
        return fail(e.getErrorCode(), e.what());
    } catch (const std::exception& e) {
        return fail(-1, e.what());
    }
}

Result<> Database::executeScript(std::string_view sql) {
    try {
        // May hold several statements. If one fails, those before it keep their effect unless a
        // transaction surrounds them.
        db_->exec(std::string(sql));
        succeed();
        return {};
    } catch (const SQLite::Exception& e) {
        return fail(e.getErrorCode(), e.what());
    }
}

Result<> Database::transaction(const std::function<Result<>(Database&)>& body) {
    // IMMEDIATE takes the write lock at once, so a busy database fails here before body runs. A
    // nested call also fails here, as SQLite allows no BEGIN inside a transaction, and returns
    // without rolling back the outer one.
    if (auto begun = executeScript("BEGIN IMMEDIATE"); !begun) return begun;
    Result<> outcome;
    try {
        outcome = body(*this);
    } catch (const std::exception& e) {
        outcome = makeError(std::string("transaction aborted: ") + e.what());
    }
    // The rollback's own outcome must not hide why the transaction failed.
    auto rollBack = [this](Error kept) -> Result<> {
        executeScript("ROLLBACK");
        // The ROLLBACK above went through executeScript, which overwrote both fields.
        errorCode_ = kept.code;
        errorMessage_ = kept.message;
        return kept;
    };
    if (!outcome) return rollBack(outcome.error());
    // A failed COMMIT can leave the transaction open, so it is rolled back too and the commit's
    // error is returned.
    if (auto committed = executeScript("COMMIT"); !committed) return rollBack(committed.error());
    return {};
}

std::int64_t Database::lastInsertId() const {
    // SQLite keeps this per connection; it is 0 before the first insert.
    return db_->getLastInsertRowid();
}

bool Database::tableExists(std::string_view table) const {
    try {
        return db_->tableExists(std::string(table));
    } catch (const std::exception&) {
        // A failed lookup also gives false and leaves the stored error as it was.
        return false;
    }
}

}  // namespace engine::store
