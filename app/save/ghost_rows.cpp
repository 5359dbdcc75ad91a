// Row ids and entry forms of the ghost rows.
#include "app/save/ghost_rows.hpp"

#include <string>
#include <vector>

#include "engine/store/json.hpp"

namespace qv {

// Turns race styles and levels into the keys and ids of the ghost rows, reads one style's list out
// of a row's map, and rewrites one style's entry in the stored row text. Saving goes through
// ghostRowWithEntry: a row that parseGhostRow accepts is spliced as text by replaceGhostEntry, and
// a damaged one is rebuilt from the members that still parse. Both paths cut the old text with
// TopLevelScanner, and the result must pass parseGhostRow before it is returned.
std::optional<RaceStyle> raceStyleFromName(std::string_view name) {
    if (name == "Normal") return RaceStyle::Normal;
    if (name == "Mirror") return RaceStyle::Mirror;
    if (name == "Invert") return RaceStyle::Invert;
    if (name == "Rotation") return RaceStyle::Rotation;
    return std::nullopt;
}

const char* ghostStyleKey(RaceStyle style) {
    switch (style) {
        case RaceStyle::Mirror:
            return "mirror";
        case RaceStyle::Invert:
            return "invert";
        case RaceStyle::Rotation:
            return "rotation";
        default:
            return "normal";
    }
}

// Each level owns three consecutive ids in the order of the GhostPart enumerators: level 1 has 6,
// 7 and 8, level 2 has 9, 10 and 11. Reordering the enumerators would point stored rows at the
// wrong part.
int ghostRowId(int level, GhostPart part) {
    return 3 * level + 3 + static_cast<int>(part);
}

std::optional<Json>& GhostStyleMap::at(RaceStyle style) {
    switch (style) {
        case RaceStyle::Mirror:
            return mirror;
        case RaceStyle::Invert:
            return invert;
        case RaceStyle::Rotation:
            return rotation;
        default:
            return normal;
    }
}

// The cast only lets both overloads share one lookup; nothing is written through it, and the
// result is const again.
const std::optional<Json>& GhostStyleMap::at(RaceStyle style) const {
    return const_cast<GhostStyleMap*>(this)->at(style);
}

GhostStyleMap newGhostStyleMap(const Json& defaultList) {
    // The dump becomes a JSON string value, so an empty default list is held as the text "[]",
    // which ghostFor parses and reports as no ghost.
    Json text = defaultList.dump();
    return GhostStyleMap{text, text, text, text, Json::object()};
}

std::optional<Json> ghostFor(const GhostStyleMap& map, RaceStyle style) {
    const auto& entry = map.at(style);
    if (!entry) return std::nullopt;
    Json value = *entry;
    if (value.is_string())
        value = engine::store::parseJsonText(value.get_ref<const std::string&>(), "a ghost entry");
    // Text that does not parse comes back as a discarded value, which is not an array, so it ends
    // here as no ghost too.
    if (!value.is_array() || value.empty()) return std::nullopt;
    return value;
}

namespace {

// Walks one JSON object at the top level only: the members' key tokens and value spans.
class TopLevelScanner {
  public:
    // Only a view is kept, so the text must outlive the scanner and the members it hands out. The
    // position is not reset, so one scanner serves a single call of members or membersBeforeFault.
    explicit TopLevelScanner(std::string_view text) : s_(text) {}

    struct Member {
        std::string_view keyToken;  // with its quotes
        std::string_view value;
    };

    // The members of a well-formed object; nullopt otherwise.
    std::optional<std::vector<Member>> members() {
        std::vector<Member> out;
        if (!scan(out)) return std::nullopt;
        skipSpace();
        if (i_ != s_.size()) return std::nullopt;
        return out;
    }

    // The whole members before the first fault of a damaged row (their values may still be unreadable).
    std::vector<Member> membersBeforeFault() {
        std::vector<Member> out;
        scan(out);
        return out;
    }

  private:
    // Appends each member as soon as its value has been skipped, so `out` keeps the earlier ones
    // when a later one fails: `{"normal":[1],"mirror":[2` yields normal and then false.
    bool scan(std::vector<Member>& out) {
        skipSpace();
        if (!eat('{')) return false;
        skipSpace();
        if (eat('}')) return true;
        while (true) {
            skipSpace();
            std::size_t keyStart = i_;
            if (!skipString()) return false;
            std::string_view key = s_.substr(keyStart, i_ - keyStart);
            skipSpace();
            if (!eat(':')) return false;
            skipSpace();
            std::size_t valueStart = i_;
            // An empty span means there is no value, as in `{"a":}`, and counts as a fault.
            if (!skipValue() || i_ == valueStart) return false;
            out.push_back({key, s_.substr(valueStart, i_ - valueStart)});
            skipSpace();
            if (eat(',')) continue;
            return eat('}');
        }
    }

    void skipSpace() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\n' || s_[i_] == '\r' || s_[i_] == '\t')) ++i_;
    }
    bool eat(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool skipString() {
        if (!eat('"')) return false;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            // The character after a backslash is passed over unseen, so an escaped quote does not
            // end the string. A backslash at the very end moves the position beyond the text; the
            // loop then stops and the string counts as unclosed.
            if (c == '\\')
                ++i_;
            else if (c == '"')
                return i_ <= s_.size();
        }
        return false;
    }
    bool skipValue() {
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '"') return skipString();
        if (s_[i_] == '{' || s_[i_] == '[') {
            int depth = 0;
            while (i_ < s_.size()) {
                char c = s_[i_];
                // Strings are skipped whole so that brackets inside them do not change the depth.
                if (c == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++i_;
                // Both kinds of bracket share one counter, so `[1}` passes as a span; whether a
                // value is valid JSON is left to the parser.
                if (c == '{' || c == '[')
                    ++depth;
                else if (c == '}' || c == ']') {
                    if (--depth == 0) return true;
                }
            }
            return false;
        }
        while (i_ < s_.size() && s_[i_] != ',' && s_[i_] != '}' && s_[i_] != ' ' && s_[i_] != '\n' &&
               s_[i_] != '\r' && s_[i_] != '\t')
            ++i_;
        return true;
    }

    std::string_view s_;
    std::size_t i_ = 0;
};

// What can still be read of a damaged row: each member whose key and value parse alone, a level
// shallower than a row may be since the row's object holds it.
Json readableMembers(std::string_view rowText) {
    engine::store::JsonLimits entryLimits;
    entryLimits.maxDepth -= 1;
    Json kept = Json::object();
    for (const auto& m : TopLevelScanner(rowText).membersBeforeFault()) {
        Json key = engine::store::parseJsonText(m.keyToken, "a ghost row's key");
        Json value = engine::store::parseJsonText(m.value, "a ghost entry", entryLimits);
        // When a key occurs twice, its last readable value wins.
        if (key.is_string() && !value.is_discarded()) kept[key.get<std::string>()] = std::move(value);
    }
    return kept;
}

}  // namespace

std::optional<Json> parseGhostRow(std::string_view rowText) {
    Json value = engine::store::parseJsonText(rowText, "a ghost row");
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

std::optional<std::string> ghostRowWithEntry(const std::string* rowText, RaceStyle style, const Json& entry) {
    std::optional<std::string> out;
    // A readable row keeps the other styles' entries byte for byte.
    if (rowText && parseGhostRow(*rowText))
        out = replaceGhostEntry(*rowText, style, engine::store::dumpJson(entry));
    if (out && parseGhostRow(*out)) return out;
    // A damaged row keeps every style that can still be read; nothing is written that the reader refuses.
    Json map = rowText ? readableMembers(*rowText) : Json::object();
    // Set after the recovery, so the new entry replaces whatever was recovered for this style.
    map[ghostStyleKey(style)] = entry;
    out = engine::store::dumpJson(map);
    if (!parseGhostRow(*out)) return std::nullopt;
    return out;
}

std::optional<std::string> replaceGhostEntry(std::string_view rowText, RaceStyle style,
                                             std::string_view entryJson) {
    auto members = TopLevelScanner(rowText).members();
    if (!members) return std::nullopt;
    const std::string keyToken = std::string("\"") + ghostStyleKey(style) + "\"";
    std::string out;
    out.reserve(rowText.size() + entryJson.size() + 16);
    out += '{';
    bool replaced = false;
    // Whitespace between members is dropped, while keys and values are copied as they stand:
    // saving `[3]` for Mirror into `{"normal":[1], "mirror":[2]}` gives
    // `{"normal":[1],"mirror":[3]}`. Text longer than the opening brace means a member was already
    // written, so a comma is due.
    for (const auto& m : *members) {
        if (out.size() > 1) out += ',';
        out += m.keyToken;
        out += ':';
        if (m.keyToken == keyToken) {
            out += entryJson;
            replaced = true;
        } else {
            out += m.value;
        }
    }
    if (!replaced) {
        if (out.size() > 1) out += ',';
        out += keyToken + ":" + std::string(entryJson);
    }
    out += '}';
    return out;
}

}  // namespace qv
