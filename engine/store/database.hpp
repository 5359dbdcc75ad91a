// SQLite files through SQLiteCpp: every value is a bound parameter, never part of the statement text.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/store/result.hpp"

namespace SQLite {
class Database;
}

namespace engine::store {

using DbValue = std::variant<std::nullptr_t, std::int64_t, double, std::string>;
using DbParams = std::vector<DbValue>;  // bound to ?1, ?2, ... in order

struct DbRow {
    std::vector<std::string> columns;
    std::vector<DbValue> values;

    bool isNull(std::size_t i) const;
    // Text of any non-null value (numbers as SQLite would print them); nullopt for NULL or out of range.
    std::optional<std::string> text(std::size_t i) const;
    std::optional<std::int64_t> integer(std::size_t i) const;
    std::optional<double> real(std::size_t i) const;
};

enum class OpenMode { ReadOnly, ReadWrite, ReadWriteCreate };

class Database {
  public:
    static Result<Database> open(const std::filesystem::path& file,
                                 OpenMode mode = OpenMode::ReadWriteCreate);

    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;
    ~Database();

    // Runs one statement; the result is the number of rows it changed.
    Result<int> execute(std::string_view sql, const DbParams& params = {});
    // Runs one statement and collects its rows.
    Result<std::vector<DbRow>> query(std::string_view sql, const DbParams& params = {});
    // Several statements without parameters (schema set-up).
    Result<> executeScript(std::string_view sql);

    // Runs `body` in one transaction: committed when it returns ok, rolled back when it returns an error.
    // The result is body's error, or the commit's.
    Result<> transaction(const std::function<Result<>(Database&)>& body);

    std::int64_t lastInsertId() const;
    bool tableExists(std::string_view table) const;

    // The outcome of the last statement run through this object: 0 and "" after success,
    // else the SQLite (extended) error code and its message.
    int errorCode() const { return errorCode_; }
    const std::string& errorMessage() const { return errorMessage_; }

    const std::filesystem::path& file() const { return file_; }

  private:
    Database(std::unique_ptr<SQLite::Database> db, std::filesystem::path file);
    Error fail(int code, std::string message);
    void succeed();

    std::unique_ptr<SQLite::Database> db_;
    std::filesystem::path file_;
    int errorCode_ = 0;
    std::string errorMessage_;
};

}  // namespace engine::store
