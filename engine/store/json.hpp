// JSON helpers on nlohmann-json that report bad input as errors instead of throwing.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/store/json_text.hpp"
#include "engine/store/result.hpp"

namespace engine::store {

// parseJsonText's limits, its refusals as errors; `source` names the text in the warning.
Result<Json> parseJson(std::string_view text, std::string_view source = {});

// A field that holds JSON as text ("[1,2]" inside {"ghostTable":"[1,2]"}), decoded once more.
// A field that already holds an array or object is returned as it is; a missing key or a
// non-JSON text is an error.
Result<Json> parseJsonField(const Json& object, std::string_view key);

// Compact text; invalid UTF-8 in strings is replaced rather than thrown on.
std::string dumpJson(const Json& value);

Result<Json> readJsonFile(const std::filesystem::path& path);
Result<> writeJsonFile(const std::filesystem::path& path, const Json& value);  // atomic

// object[key] when it exists and converts to T, else `fallback`; never throws.
template <class T>
T jsonValueOr(const Json& object, std::string_view key, T fallback) {
    if (!object.is_object()) return fallback;
    auto it = object.find(key);
    if (it == object.end()) return fallback;
    try {
        return it->template get<T>();
    } catch (const Json::exception&) {
        return fallback;
    }
}

}  // namespace engine::store
