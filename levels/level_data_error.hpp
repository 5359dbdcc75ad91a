// The one error kind of the level data: which file, which field, and what is wrong with it.
#pragma once

#include <optional>
#include <string>

namespace qv {

struct LevelDataError {
    std::string file;
    std::string field;  // a path such as "coinTableHorz[2].n"; empty when the file as a whole is at fault
    std::string message;

    std::string text() const {
        std::string out = file;
        if (!field.empty()) out += ": " + field;
        return out + ": " + message;
    }
};

// A loaded value or the reason it could not be loaded.
template <class T>
struct Loaded {
    T* value = nullptr;
    std::optional<LevelDataError> error;

    explicit operator bool() const { return value != nullptr; }
    T& operator*() const { return *value; }
    T* operator->() const { return value; }
};

}  // namespace qv
