#include "gate_fit.hpp"

#include <cmath>
#include <sstream>

namespace levelgen {
namespace {

constexpr double kStep = 2;

// How far open space runs from (x, y) in direction `dir` (-1 up, +1 down), looked at up to `limit` px.
double openRun(const Track& t, double x, double y, double dir, double limit) {
    double d = 0;
    while (d < limit && t.open({x, y + dir * (d + kStep)})) d += kStep;
    return d;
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
        const double above = t.open({x, top}) ? openRun(t, x, top, -1, kGatePassGap) : 0;
        const double below = t.open({x, bottom}) ? openRun(t, x, bottom, 1, kGatePassGap) : 0;
        if (above >= kGatePassGap || below >= kGatePassGap) {
            // Where the room really ends here, so the gate can be set to it.
            const double roomTop = above >= kGatePassGap ? top - openRun(t, x, top, -1, 20000) : top;
            const double roomBottom =
                below >= kGatePassGap ? bottom + openRun(t, x, bottom, 1, 20000) : bottom;
            why << "its " << side << " sensor at x " << std::lround(x) << " leaves a gap "
                << (above >= kGatePassGap ? (below >= kGatePassGap ? "above and below" : "above") : "below")
                << " (it spans y " << std::lround(top) << " to " << std::lround(bottom)
                << ", the room runs from " << std::lround(roomTop) << " to " << std::lround(roomBottom)
                << ")";
            return why.str();
        }
    }
    return {};
}

}  // namespace levelgen
