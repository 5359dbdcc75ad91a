// Row ids and entry forms of the ghost rows.
#include "app/save/ghost_rows.hpp"

namespace qv {

std::optional<RaceStyle> raceStyleFromName(std::string_view name) {
    if (name == "Normal") return RaceStyle::Normal;
    if (name == "Mirror") return RaceStyle::Mirror;
    if (name == "Invert") return RaceStyle::Invert;
    if (name == "Rotation") return RaceStyle::Rotation;
    return std::nullopt;
}

const char* ghostStyleKey(RaceStyle style) {
    switch (style) {
        case RaceStyle::Mirror: return "mirror";
        case RaceStyle::Invert: return "invert";
        case RaceStyle::Rotation: return "rotation";
        default: return "normal";
    }
}

int ghostRowId(int level, GhostPart part) { return 3 * level + 3 + static_cast<int>(part); }

std::optional<Json>& GhostStyleMap::at(RaceStyle style) {
    switch (style) {
        case RaceStyle::Mirror: return mirror;
        case RaceStyle::Invert: return invert;
        case RaceStyle::Rotation: return rotation;
        default: return normal;
    }
}

const std::optional<Json>& GhostStyleMap::at(RaceStyle style) const {
    return const_cast<GhostStyleMap*>(this)->at(style);
}

GhostStyleMap newGhostStyleMap(const Json& defaultList) {
    Json text = defaultList.dump();
    return GhostStyleMap{text, text, text, text, Json::object()};
}

std::optional<Json> ghostFor(const GhostStyleMap& map, RaceStyle style) {
    const auto& entry = map.at(style);
    if (!entry) return std::nullopt;
    Json value = *entry;
    if (value.is_string()) value = Json::parse(value.get<std::string>(), nullptr, false);
    if (!value.is_array() || value.empty()) return std::nullopt;
    return value;
}

}  // namespace qv
