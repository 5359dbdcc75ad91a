#include "gate_fit.hpp"

#include <cmath>
#include <sstream>

namespace levelgen {
namespace {

constexpr double kStep = 2;

struct Gap {
    double run = 0;   // the longest stretch of open space a car could fly through
    double wall = 0;  // where the room's outline is met
};

// Walks from y in direction `dir` (-1 up, +1 down) to the room's outline, over open space and the
// platforms standing in the room: a platform past a gate's end leaves the room beyond it open to a car.
Gap gapPast(const Track& t, double x, double y, double dir) {
    Gap g;
    double run = 0;
    for (double d = kStep; d < 40000 && t.inRoom({x, y + dir * d}); d += kStep) {
        run = t.open({x, y + dir * d}) ? run + kStep : 0;
        g.run = std::max(g.run, run);
        g.wall = y + dir * d;
    }
    if (g.run == 0) g.wall = y;
    return g;
}

}  // namespace

std::string gateFault(const Track& t, const GateRect& g, bool spanRoom) {
    const double top = g.y - g.height / 2, bottom = g.y + g.height / 2;
    const double inset = g.imageW / 2 - g.sensorW / 2;
    std::ostringstream why;
    for (const double x : {g.x - inset, g.x + inset}) {
        const char* side = x < g.x ? "left" : "right";
        // A sensor across which no car fits switches no one.
        double open = 0;
        for (double y = top; y <= bottom; y += kStep)
            if (t.open({x, y})) open += kStep;
        if (open < kGatePassGap) {
            why << "its " << side << " sensor stands in rock";
            return why.str();
        }
        if (!spanRoom) continue;
        const Gap above = gapPast(t, x, top, -1), below = gapPast(t, x, bottom, 1);
        const bool up = above.run >= kGatePassGap, down = below.run >= kGatePassGap;
        if (up || down) {
            // Where the room really ends here, so the gate can be set to it.
            why << "its " << side << " sensor at x " << std::lround(x) << " leaves a gap "
                << (up ? (down ? "above and below" : "above") : "below") << " (it spans y "
                << std::lround(top) << " to " << std::lround(bottom) << ", the room runs from "
                << std::lround(up ? above.wall : top) << " to " << std::lround(down ? below.wall : bottom)
                << ")";
            return why.str();
        }
    }
    return {};
}

}  // namespace levelgen
