#include "backend/record_text.hpp"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>
#include <vector>

#include "backend/database.hpp"

namespace backend {

namespace {

// Deeper texts are left to the tree, which has no such bound.
constexpr int kMaxDepth = 64;

// Reads one JSON value and says whether it is written exactly as a compact dump writes its parsed
// value: no blanks, object keys in strictly rising byte order and free of escapes, strings of valid
// UTF-8 with the dump's escapes only, numbers that read back to the same text.
class DumpForm {
  public:
    explicit DumpForm(std::string_view text) : t_(text) {}

    bool value(int depth) {
        if (i_ >= t_.size() || depth > kMaxDepth) return false;
        switch (t_[i_]) {
            case '{':
                return object(depth, nullptr);
            case '[':
                return array(depth);
            case '"':
                return string(nullptr);
            case 't':
                return word("true");
            case 'f':
                return word("false");
            case 'n':
                return word("null");
            default:
                return number();
        }
    }

    // The object at the current place; `members`, when given, receives each member's key and text.
    struct Member {
        std::string_view key, text;
    };
    bool object(int depth, std::vector<Member>* members) {
        ++i_;  // '{'
        if (i_ < t_.size() && t_[i_] == '}') return ++i_, true;
        std::string_view last;
        for (bool first = true;; first = false) {
            const std::size_t start = i_;
            std::string_view key;
            if (!string(&key) || key.find('\\') != std::string_view::npos) return false;
            if (!first && !(last < key)) return false;
            last = key;
            if (i_ >= t_.size() || t_[i_++] != ':' || !value(depth + 1)) return false;
            if (members) members->push_back({key, t_.substr(start, i_ - start)});
            if (i_ >= t_.size()) return false;
            const char c = t_[i_++];
            if (c == '}') return true;
            if (c != ',') return false;
        }
    }

    bool done() const { return i_ == t_.size(); }
    bool atObject() const { return i_ < t_.size() && t_[i_] == '{'; }

  private:
    bool array(int depth) {
        ++i_;  // '['
        if (i_ < t_.size() && t_[i_] == ']') return ++i_, true;
        for (;;) {
            if (!value(depth + 1) || i_ >= t_.size()) return false;
            const char c = t_[i_++];
            if (c == ']') return true;
            if (c != ',') return false;
        }
    }

    bool word(std::string_view w) {
        if (t_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;  // the dump writes lower-case hex digits only
    }

    // The dump escapes '"', '\\' and the control characters, those with a short form by it; it writes
    // every other character as its own UTF-8.
    bool string(std::string_view* inner) {
        const std::size_t open = ++i_;
        while (i_ < t_.size()) {
            const auto c = static_cast<unsigned char>(t_[i_]);
            if (c == '"') {
                if (inner) *inner = t_.substr(open, i_ - open);
                ++i_;
                return true;
            }
            if (c < 0x20) return false;
            if (c == '\\') {
                if (i_ + 1 >= t_.size()) return false;
                const char e = t_[i_ + 1];
                if (e == '"' || e == '\\' || e == 'b' || e == 't' || e == 'n' || e == 'f' || e == 'r') {
                    i_ += 2;
                    continue;
                }
                if (e != 'u' || i_ + 6 > t_.size() || t_[i_ + 2] != '0' || t_[i_ + 3] != '0') return false;
                const int hi = hex(t_[i_ + 4]), lo = hex(t_[i_ + 5]);
                if (hi < 0 || lo < 0) return false;
                const int code = hi * 16 + lo;
                if (code >= 0x20 || code == 0x08 || code == 0x09 || code == 0x0A || code == 0x0C ||
                    code == 0x0D)
                    return false;
                i_ += 6;
                continue;
            }
            if (c < 0x80) {
                ++i_;
                continue;
            }
            if (!utf8()) return false;
        }
        return false;
    }

    // One UTF-8 character of two to four bytes, as the parser accepts it: no overlong forms, no
    // surrogates, nothing past U+10FFFF.
    bool utf8() {
        auto at = [&](std::size_t k) { return static_cast<unsigned char>(t_[i_ + k]); };
        const unsigned char lead = at(0);
        const std::size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                                   : lead >= 0xE0 && lead <= 0xEF ? 3
                                   : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0 || i_ + length > t_.size()) return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((at(k) & 0xC0) != 0x80) return false;
        const unsigned char second = at(1);
        if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) ||
            (lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second > 0x8F))
            return false;
        i_ += length;
        return true;
    }

    // A whole number is its shortest decimal form when it fits 64 bits; any other number must read back
    // as the same text.
    bool number() {
        const std::size_t start = i_;
        while (i_ < t_.size() && std::string_view("-+0123456789.eE").find(t_[i_]) != std::string_view::npos)
            ++i_;
        const std::string_view n = t_.substr(start, i_ - start);
        if (n.empty()) return false;
        if (n.find_first_of(".eE") == std::string_view::npos) {
            const bool negative = n[0] == '-';
            const std::string_view digits = n.substr(negative ? 1 : 0);
            if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
                return false;
            if ((digits[0] == '0' && digits.size() > 1) || n == "-0") return false;
            if (negative) {
                std::int64_t v = 0;
                auto r = std::from_chars(n.data(), n.data() + n.size(), v);
                return r.ec == std::errc() && r.ptr == n.data() + n.size();
            }
            std::uint64_t v = 0;
            auto r = std::from_chars(n.data(), n.data() + n.size(), v);
            return r.ec == std::errc() && r.ptr == n.data() + n.size();
        }
        const auto read = nlohmann::json::parse(n.begin(), n.end(), nullptr, false);
        return read.is_number_float() && read.dump() == n;
    }

    std::string_view t_;
    std::size_t i_ = 0;
};

bool plainId(std::string_view id) {
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

bool hidden(std::string_view key) {
    return key == "email" || key == "pushplayerId" || key == "FriendsList" || key == "password" ||
           key == "sessionToken";
}

}  // namespace

std::optional<std::string> recordText(std::string_view data, bool hidePrivate, std::string_view objectId,
                                      std::int64_t createdAt, std::int64_t updatedAt) {
    if (!plainId(objectId)) return std::nullopt;
    DumpForm form(data);
    std::vector<DumpForm::Member> members;
    if (!form.atObject() || !form.object(1, &members) || !form.done()) return std::nullopt;

    // The added fields, in the order of their keys, go where the tree's key order puts them.
    std::vector<std::pair<std::string_view, std::string>> added;
    auto has = [&](std::string_view key) {
        return std::any_of(members.begin(), members.end(), [&](const auto& m) { return m.key == key; });
    };
    if (!has("createdAt")) added.emplace_back("createdAt", "\"createdAt\":\"" + isoTime(createdAt) + "\"");
    added.emplace_back("objectId", "\"objectId\":\"" + std::string(objectId) + "\"");
    if (!has("updatedAt")) added.emplace_back("updatedAt", "\"updatedAt\":\"" + isoTime(updatedAt) + "\"");

    std::string out = "{";
    out.reserve(data.size() + 96);
    auto put = [&](std::string_view text) {
        if (out.size() > 1) out += ',';
        out += text;
    };
    std::size_t a = 0;
    for (const auto& m : members) {
        while (a < added.size() && added[a].first < m.key) put(added[a++].second);
        if (m.key == "objectId" || (hidePrivate && hidden(m.key))) continue;
        put(m.text);
    }
    while (a < added.size()) put(added[a++].second);
    out += '}';
    return out;
}

}  // namespace backend
