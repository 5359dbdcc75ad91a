// Readers of the level data files: a layout or a shape module from its parsed JSON.
#pragma once

#include <nlohmann/json.hpp>

#include "levels/json_reader.hpp"
#include "levels/level_layout.hpp"
#include "levels/level_shape.hpp"

namespace qv {

// Both throw detail::FieldError naming the field at fault.
LevelLoad readLevelLoad(const nlohmann::json& doc, int level, ContentSize size);
LevelShape readLevelShape(const nlohmann::json& doc);

// The polygon rules every shape fixture keeps: 3 to 8 finite vertices, convex, clockwise on screen
// (y downwards), no vanishing edge. Returns what is wrong, or an empty text.
std::string polygonProblem(const std::vector<double>& flat);

}  // namespace qv
