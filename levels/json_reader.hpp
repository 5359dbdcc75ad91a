// Reads typed fields out of the level data's JSON, naming the field path in every complaint.
#pragma once

#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "levels/level_layout.hpp"

namespace qv::detail {

// Thrown inside the readers only; the public loaders turn it into a LevelDataError.
struct FieldError : std::runtime_error {
    // The path is kept apart from the message, so `what()` alone doesn't say which field is meant.
    FieldError(std::string f, const std::string& m) : std::runtime_error(m), field(std::move(f)) {}
    std::string field;
};

// A view of one JSON object together with its path from the root. Nested readers lengthen the
// path, so a complaint deep inside still names its full place, such as "finishLine.imageW".
class JsonReader {
  public:
    // Refusing anything but an object here lets the other methods look up keys without checking
    // the node again.
    JsonReader(const nlohmann::json& node, std::string path, ContentSize size)
        : node_(node), path_(std::move(path)), size_(size) {
        if (!node_.is_object()) fail("", "expected a record");
    }

    // A key whose value is null counts as present, so the optional readers reject it instead of
    // treating it as absent.
    bool has(const std::string& key) const { return node_.contains(key); }
    const std::string& path() const { return path_; }
    ContentSize size() const { return size_; }

    std::string field(const std::string& key) const { return path_.empty() ? key : path_ + "." + key; }
    // An empty key blames the record itself rather than one of its fields.
    [[noreturn]] void fail(const std::string& key, const std::string& message) const {
        throw FieldError(key.empty() ? path_ : field(key), message);
    }

    // The reference points into the document, not to a copy.
    const nlohmann::json& at(const std::string& key) const {
        auto it = node_.find(key);
        if (it == node_.end()) fail(key, "missing");
        return *it;
    }

    // A number, or a size written as "_W*k" / "_H*k", worked out against the content size.
    double num(const std::string& key) const { return toNumber(at(key), field(key)); }
    // Only absence is forgiven: a key that is there with a bad value still throws.
    std::optional<double> optNum(const std::string& key) const {
        if (!has(key)) return std::nullopt;
        return num(key);
    }
    // 3.0 passes and 2.5 fails. A size text is worked out first, so "_W*0.5" at width 480 passes
    // as 240.
    int integer(const std::string& key) const {
        double v = num(key);
        // Range first: converting an out-of-range number to an integer is undefined.
        if (!(v >= -1e9 && v <= 1e9) || v != std::floor(v)) fail(key, "expected a whole number");
        return static_cast<int>(v);
    }
    std::string str(const std::string& key) const {
        const auto& v = at(key);
        if (!v.is_string()) fail(key, "expected a text");
        return v.get<std::string>();
    }
    std::optional<std::string> optStr(const std::string& key) const {
        if (!has(key)) return std::nullopt;
        return str(key);
    }
    // The numbers 0 and 1 are not taken for false and true.
    bool boolean(const std::string& key) const {
        const auto& v = at(key);
        if (!v.is_boolean()) fail(key, "expected true or false");
        return v.get<bool>();
    }
    JsonReader record(const std::string& key) const { return JsonReader(at(key), field(key), size_); }

    // Every entry must be an object, since each gets a reader of its own. Places count from 1 in
    // the path, so the first entry's `n` is "coinTableHorz[1].n". An empty list gives an empty
    // vector.
    template <class T>
    std::vector<T> list(const std::string& key, const std::function<T(const JsonReader&)>& item) const {
        const auto& v = at(key);
        if (!v.is_array()) fail(key, "expected a list");
        std::vector<T> out;
        out.reserve(v.size());
        for (std::size_t i = 0; i < v.size(); ++i)
            out.push_back(item(JsonReader(v[i], field(key) + "[" + std::to_string(i + 1) + "]", size_)));
        return out;
    }
    // Keeps an absent list (no value) apart from an empty one (an empty vector).
    template <class T>
    std::optional<std::vector<T>> optList(const std::string& key,
                                          const std::function<T(const JsonReader&)>& item) const {
        if (!has(key)) return std::nullopt;
        return list<T>(key, item);
    }

    // Public for numbers that have no key of their own, such as the pairs of `collTable`; `where`
    // is the path to name in a complaint.
    double toNumber(const nlohmann::json& v, const std::string& where) const;

  private:
    // Not owned: the document must outlive this reader and those made from it.
    const nlohmann::json& node_;
    std::string path_;
    ContentSize size_;
};

}  // namespace qv::detail
