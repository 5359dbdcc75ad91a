// The finishes the trophy room paints its tiles and cars with: flames, ghosted, the colour cycle,
// pixelate, the decal blend and flame wheels. Everything they start is kept here for the scene's destroy.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/state/handles.hpp"
#include "engine/display/group.hpp"
#include "engine/fx/emitter.hpp"

namespace qv::settings {

class FinishEffects {
  public:
    // Red (21), Blue (22) or White (23) Flame: an emitter centred on `painted`, in front of it in `parent`;
    // the painted object takes the flame's tint.
    std::shared_ptr<engine::Emitter> flame(engine::Group& parent, engine::DisplayObject& painted, int colour);
    // The ghosted finish (25): the jellyfish emitter centred on `painted`, in front of it; the tint stays.
    std::shared_ptr<engine::Emitter> ghosted(engine::Group& parent, engine::DisplayObject& painted);
    // The colour cycle (24): a new random catalogue colour every second, tweened over that second.
    void colourCycle(const std::shared_ptr<engine::DisplayObject>& painted);
    // A looping flame-wheel sprite of kind 1-3 centred at (x, y) in `parent`.
    std::shared_ptr<engine::DisplayObject> flameWheel(engine::Group& parent, int kind, double x, double y);

    // Removes the emitters and cancels the colour cycles.
    void stop();

    std::size_t emitterCount() const { return emitters_.size(); }
    std::size_t timerCount() const { return timers_.size(); }

  private:
    void cycleStep(std::weak_ptr<engine::DisplayObject> painted, int previous);
    std::vector<std::weak_ptr<engine::Emitter>> emitters_;
    TimerList timers_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};

// The decal blend of two image files on `object` (vivid light at `alpha`), and the pixelate filter.
void decalBlend(engine::DisplayObject& object, const std::string& base, const std::string& decal,
                double alpha);
void pixelate(engine::DisplayObject& object);

// The catalogue entry of a look index, with an index outside the catalogue drawn as 1.
int lookIndex(std::optional<int> index, std::size_t catalogueSize);

}  // namespace qv::settings
