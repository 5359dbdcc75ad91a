// Reads and writes records with fixed JSON keys, keeping the keys a record does not know.
//
// A record type lists its fields once in a static `fields(self, visit)` and holds `Json extra`. Reading
// moves every known key that parses into its field and leaves the rest (unknown keys, and known keys
// whose value has the wrong type) in `extra`, which writing puts back, so nothing stored is lost.
// An empty std::optional is written as an absent key.
#pragma once

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/store/json_text.hpp"

namespace qv {

using Json = nlohmann::json;

template <class T>
concept JsonRecord = requires(T& r) {
    { r.extra } -> std::convertible_to<Json>;
};

template <JsonRecord R>
Json toJson(const R& record);
template <JsonRecord R>
R recordFromJson(const Json& value);

namespace json_fields {

// Records and lists arrive either nested or as JSON text (the backend's user record holds text).
inline const Json* unwrapText(const Json& value, Json& scratch) {
    if (!value.is_string()) return &value;
    scratch = engine::store::parseJsonText(value.get_ref<const std::string&>(), "a record held as text");
    return scratch.is_discarded() ? nullptr : &scratch;
}

// An integer as a signed number; one above the signed range (nlohmann keeps those unsigned, and
// 2^64-1 would come out as -1) is refused rather than wrapped.
inline std::optional<long long> wholeNumber(const Json& v) {
    if (v.is_number_unsigned()) {
        auto u = v.get<unsigned long long>();
        if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())) return std::nullopt;
        return static_cast<long long>(u);
    }
    if (v.is_number_integer()) return v.get<long long>();
    return std::nullopt;
}

template <class T>
struct Codec;

template <>
struct Codec<bool> {
    static std::optional<bool> read(const Json& v) {
        if (v.is_boolean()) return v.get<bool>();
        return std::nullopt;
    }
    static Json write(bool v) { return v; }
};

template <>
struct Codec<int> {
    static std::optional<int> read(const Json& v) {
        if (v.is_number_integer()) {
            auto n = wholeNumber(v);
            if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
                return std::nullopt;
            return static_cast<int>(*n);
        }
        // Older writers store whole numbers as floats (2.0).
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) <= std::numeric_limits<int>::max())
                return static_cast<int>(d);
        }
        return std::nullopt;
    }
    static Json write(int v) { return v; }
};

template <>
struct Codec<long long> {
    static std::optional<long long> read(const Json& v) {
        if (v.is_number_integer()) return wholeNumber(v);
        if (v.is_number_float()) {
            double d = v.get<double>();
            if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9e15)
                return static_cast<long long>(d);
        }
        return std::nullopt;
    }
    static Json write(long long v) { return v; }
};

template <>
struct Codec<double> {
    static std::optional<double> read(const Json& v) {
        if (v.is_number()) return v.get<double>();
        return std::nullopt;
    }
    static Json write(double v) {
        // Whole values are written without a fraction, as the game's other writers do.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9e15) return static_cast<long long>(v);
        return v;
    }
};

template <>
struct Codec<std::string> {
    static std::optional<std::string> read(const Json& v) {
        if (v.is_string()) return v.get<std::string>();
        return std::nullopt;
    }
    static Json write(const std::string& v) { return v; }
};

template <>
struct Codec<Json> {
    static std::optional<Json> read(const Json& v) { return v; }
    static Json write(const Json& v) { return v; }
};

template <JsonRecord R>
struct Codec<R> {
    static std::optional<R> read(const Json& v) {
        Json scratch;
        const Json* obj = unwrapText(v, scratch);
        if (!obj || !obj->is_object()) return std::nullopt;
        return recordFromJson<R>(*obj);
    }
    static Json write(const R& v) { return toJson(v); }
};

template <class T>
struct Codec<std::vector<T>> {
    // A list whose elements do not all parse is left whole in `extra` rather than half read.
    static std::optional<std::vector<T>> read(const Json& v) {
        Json scratch;
        const Json* arr = unwrapText(v, scratch);
        if (!arr || !arr->is_array()) return std::nullopt;
        std::vector<T> out;
        out.reserve(arr->size());
        for (const Json& e : *arr) {
            auto item = Codec<T>::read(e);
            if (!item) return std::nullopt;
            out.push_back(std::move(*item));
        }
        return out;
    }
    static Json write(const std::vector<T>& v) {
        Json arr = Json::array();
        for (const T& e : v) arr.push_back(Codec<T>::write(e));
        return arr;
    }
};

template <class T>
void readField(Json& extra, const char* key, std::optional<T>& field) {
    auto it = extra.find(key);
    if (it == extra.end()) return;
    if (it->is_null()) {
        extra.erase(it);
        return;
    }
    if (auto v = Codec<T>::read(*it)) {
        field = std::move(*v);
        extra.erase(it);
    }
}

// A field that always has a value: a key that is missing or does not parse leaves it as it is.
template <class T>
void readField(Json& extra, const char* key, T& field) {
    auto it = extra.find(key);
    if (it == extra.end()) return;
    if (auto v = Codec<T>::read(*it)) {
        field = std::move(*v);
        extra.erase(it);
    }
}

template <class T>
void writeField(Json& out, const char* key, const std::optional<T>& field) {
    if (field) out[key] = Codec<T>::write(*field);
}

template <class T>
void writeField(Json& out, const char* key, const T& field) {
    out[key] = Codec<T>::write(field);
}

}  // namespace json_fields

template <JsonRecord R>
Json toJson(const R& record) {
    Json out = record.extra.is_object() ? record.extra : Json::object();
    R::fields(record, [&](const char* key, const auto& field) { json_fields::writeField(out, key, field); });
    return out;
}

template <JsonRecord R>
R recordFromJson(const Json& value) {
    R record;
    if (!value.is_object()) return record;
    record.extra = value;
    R::fields(record,
              [&](const char* key, auto& field) { json_fields::readField(record.extra, key, field); });
    return record;
}

// A list of records from nested JSON or JSON text; nullopt when it is neither.
template <class T>
std::optional<std::vector<T>> listFromJson(const Json& value) {
    return json_fields::Codec<std::vector<T>>::read(value);
}

template <class T>
Json listToJson(const std::vector<T>& list) {
    return json_fields::Codec<std::vector<T>>::write(list);
}

}  // namespace qv
