// Booster cannons: invisible push zones marked by three arrows that light up toward the push direction;
// on levels 6 and 12 some stay grey and still until their activation sensor redraws them.
#pragma once

#include <array>
#include <vector>

#include "race/objects/level_object.hpp"

namespace qv::race {

// A cannon's arrows: blinking, grey and still (not switched on yet), or neither.
enum class CanonState { Off, Blink, Grey };

class Cannons : public LevelObject {
  public:
    // Draws the cannons (`ctx.displayBoosterCanon` redraws them) and the activation sensors.
    void build(RaceContext& ctx) override;
    // A redraw: the previous arrows go, each cannon takes its state afresh and the blink restarts.
    void redraw(RaceContext& ctx);

    // Per record of `boostCanonTable`.
    std::vector<std::array<ImagePtr, 3>> canonArrows;
    std::vector<CanonState> canonStates;
    std::vector<ObjPtr> canonZones;    // the push zones (bodies from the first build only)
    std::vector<ObjPtr> canonSensors;  // levels 6 and 12: the sensors that switch the grey cannons on

  private:
    void startBlinkClock(RaceContext& ctx);

    int build_ = 0;                    // each build's number
    engine::ListenerId listener_ = 0;  // the frame listener that blinks the last build's arrows
};

// The state of cannon i (from 1) on a level.
CanonState canonState(int level, int i, const RaceState& s);
// A blinking arrow's alpha `t` ms into the blink, with its fade-in and hold times.
double canonArrowAlpha(double t, double in, double hold);

}  // namespace qv::race
