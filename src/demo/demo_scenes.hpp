// The demo's two scenes.
#pragma once

#include <memory>

#include "engine/scene/scene.hpp"

namespace demo {

std::unique_ptr<engine::Scene> makeMenuScene();
std::unique_ptr<engine::Scene> makePlayScene();

// A rounded button with a label; `onPress` runs when a touch that began on it ends on it.
engine::GroupPtr makeButton(engine::Group& parent, const char* name, const char* label, double x, double y,
                            std::function<void()> onPress);

}  // namespace demo
