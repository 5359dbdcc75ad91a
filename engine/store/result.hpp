// The error value every engine store and network call returns instead of throwing.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace engine {

struct Error {
    int code = 0;         // the library's own code where it has one (SQLite, libzip, errno); -1 otherwise
    std::string message;  // readable, says what failed and on what
};

template <class T = void>
class Result {
  public:
    Result(T value) : v_(std::move(value)) {}
    Result(Error error) : v_(std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    // Programmer error to call these on the wrong state: check ok() first.
    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    const Error& error() const { return std::get<1>(v_); }

    T valueOr(T fallback) const { return ok() ? std::get<0>(v_) : std::move(fallback); }

  private:
    std::variant<T, Error> v_;
};

template <>
class Result<void> {
  public:
    Result() = default;
    Result(Error error) : error_(std::move(error)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Error& error() const { return error_; }

  private:
    Error error_;
    bool ok_ = true;
};

inline Error makeError(std::string message, int code = -1) {
    return Error{code, std::move(message)};
}

}  // namespace engine
