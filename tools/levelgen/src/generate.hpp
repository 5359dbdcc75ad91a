// Turns a built track into the level's data files: the shape module and the layout module.
#pragma once

#include <nlohmann/json.hpp>

#include "track.hpp"

namespace levelgen {

nlohmann::json shapeJson(const Track& t);
nlohmann::json layoutJson(const Track& t);

// The picture files this tool draws (terrain, path and mid-ground tiles, the minimap and the pictures the
// race names for itself: the boss levels' minimap path and level 5's backdrops), with the size each is
// drawn at and, for path blocks, the body whose pieces it shows.
struct PictureJob {
    std::string file;
    double width = 0, height = 0;
    Vec centre;  // world position of the picture's centre
    // MiniMapPath: the course over the minimap; Thumbnail: the whole level in a small square;
    // Backdrop: level 5's backdrop with its lock blocks shut (index 1) or open (index 2).
    enum Kind { Ground, Path, Midground, MiniMap, MiniMapPath, Thumbnail, Backdrop } kind = Ground;
    std::string body;  // Path pictures: the body drawn
    int layer = 0, index = 0;
};
std::vector<PictureJob> pictureJobs(const Track& t, const nlohmann::json& layout);

// Pictures the race names by level number rather than through the layout.
std::vector<std::string> racePictures(int level);

}  // namespace levelgen
