// Small builders the placeholder scenes share.
#pragma once

#include <functional>
#include <string>

#include "engine/display/group.hpp"

namespace qv::placeholder {

// Each builder adds one object to the caller's view at content coordinates, and button() runs
// onRelease when the button is let go.
void backdrop(engine::Group& view, double grey);
void title(engine::Group& view, const std::string& text, double y);
void button(engine::Group& view, const std::string& id, const std::string& label, double x, double y,
            std::function<void()> onRelease);

}  // namespace qv::placeholder
