// Pictures drawn from a level's geometry: terrain and path tiles, mid-ground layers, minimap, overview.
#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>

#include "generate.hpp"
#include "track.hpp"

namespace levelgen {

// Draws one of the level's pictures into `root` / job.file.
void drawPicture(const Track& t, const nlohmann::json& layout, const PictureJob& job,
                 const std::filesystem::path& root);
// The whole level with its sensors, portals, coins, start and finish, for a person to look at.
void drawOverview(const Track& t, const nlohmann::json& layout, const std::filesystem::path& file);

}  // namespace levelgen
