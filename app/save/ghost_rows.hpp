// The ghost rows of a save file: per level and race style, the recorded run and the ghost's car.
#pragma once

#include <optional>
#include <string_view>

#include "app/state/json_fields.hpp"

namespace qv {

enum class RaceStyle { Normal, Mirror, Invert, Rotation };
// "Normal", "Mirror", "Invert" or "Rotation" (the race style names of challenges); nullopt otherwise.
std::optional<RaceStyle> raceStyleFromName(std::string_view name);
const char* ghostStyleKey(RaceStyle style);  // "normal", "mirror", "invert", "rotation"

enum class GhostPart {
    Samples,   // row 3L+3: the `ghostSample` list
    Samples2,  // row 3L+4: the `ghostSample2` list
    Car,       // row 3L+5: [car, colour, wheel, decal]
};

int ghostRowId(int level, GhostPart part);  // level 1 to 18

// One ghost row: a value per race style. A new row holds the JSON text of the ghost-row default under
// every key (a string, not a nested list), so readers take both forms.
struct GhostStyleMap {
    std::optional<Json> normal, mirror, invert, rotation;
    Json extra = Json::object();

    template <class Self, class F>
    static void fields(Self& s, F&& f) {
        f("normal", s.normal);
        f("mirror", s.mirror);
        f("invert", s.invert);
        f("rotation", s.rotation);
    }

    std::optional<Json>& at(RaceStyle style);
    const std::optional<Json>& at(RaceStyle style) const;
};

// The map a new save file holds: `defaultList`'s JSON text under each key.
GhostStyleMap newGhostStyleMap(const Json& defaultList);

// The style's recorded list, or nullopt for "no ghost": missing, not a list, or without a first element.
std::optional<Json> ghostFor(const GhostStyleMap& map, RaceStyle style);

// The one check of a stored row, for the reader and the writer alike: the row's object, or nullopt when
// it is not a JSON object within the reader's limits.
std::optional<Json> parseGhostRow(std::string_view rowText);

// The text to store after saving `entry` as `style`'s entry of the row `rowText` (nullptr: no row yet).
// What it returns, parseGhostRow reads. A readable row keeps its other entries byte for byte; a damaged
// one keeps those of its entries that can still be read. nullopt only when `entry` itself could not be
// read back.
std::optional<std::string> ghostRowWithEntry(const std::string* rowText, RaceStyle style, const Json& entry);

// A stored row with the entry of `style` replaced by `entryJson` (JSON text), every other entry kept
// byte for byte, so saving one style's record never re-encodes the others' long lists. nullopt when
// `rowText` is not a JSON object.
std::optional<std::string> replaceGhostEntry(std::string_view rowText, RaceStyle style,
                                             std::string_view entryJson);

}  // namespace qv
