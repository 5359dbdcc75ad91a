// What the trophy room shares with its car shelf.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "engine/display/geometry.hpp"
#include "engine/widget/scroll_view.hpp"
#include "settings/finish_effects.hpp"

namespace qv::settings {

// The 25 colour names by colour index.
const std::array<const char*, 25>& colorNames();

// An unlock count held within 0 and the catalogue's size (a missing count is 0).
int heldCount(std::optional<int> count, std::size_t catalogueSize);

// The flame sprite a wheel carries: kind 1-3 for wheels 8, 14 and 20, else 0.
inline int flameWheelKind(int wheel) {
    return wheel == 8 ? 1 : wheel == 14 ? 2 : wheel == 20 ? 3 : 0;
}

// The five cars into the cars strip, placed from the cars label's position; `inset` moves them down.
void buildCarShelf(engine::widget::ScrollView& strip, engine::Vec2 label, double inset,
                   FinishEffects& effects);

}  // namespace qv::settings
