// Turns a built track into the level's data files: the shape module and the layout module.
#pragma once

#include <nlohmann/json.hpp>

#include "track.hpp"

namespace levelgen {

nlohmann::json shapeJson(const Track& t);
nlohmann::json layoutJson(const Track& t);

// The picture files a layout names that this tool draws (terrain, path and mid-ground), with the size
// each is drawn at and, for path blocks, the body whose pieces it shows.
struct PictureJob {
    std::string file;
    double width = 0, height = 0;
    Vec centre;  // world position of the picture's centre
    enum Kind { Ground, Path, Midground, MiniMap } kind = Ground;
    std::string body;  // Path pictures: the body drawn
    int layer = 0, index = 0;
};
std::vector<PictureJob> pictureJobs(const Track& t, const nlohmann::json& layout);

}  // namespace levelgen
