/*
 * Grades a run by its level's star times: the kind picks the bounds, and for all but the developer
 * the run number places the target between them.
 */
#include "bands.hpp"

namespace rivals {

std::optional<Band> bandFor(const RunId& id, const qv::StarThresholds& s) {
    const bool mode = id.kind == "mirror" || id.kind == "invert" || id.kind == "rotation";
    const auto& tightF = mode ? s.d : s.a;
    const auto& middleF = mode ? s.e : s.b;
    const auto& looseF = mode ? s.f : s.c;
    // All three times must be present, even for the developer, which uses only the tightest.
    if (!tightF || !middleF || !looseF) return std::nullopt;
    const double tight = *tightF, middle = *middleF, loose = *looseF, half = (middle + tight) / 2;
    // Run 1 lands on `from`, the last on `to`: with `loose` at 100, normalRed's run 1 aims at 115
    // and accepts 111.55 to 118.45.
    auto ladder = [&](double from, double to) {
        const int runs = runsOf(id.kind);
        const double t = from + (to - from) * (id.run - 1) / (runs > 1 ? runs - 1 : 1);
        return Band{t, 0.97 * t, 1.03 * t};
    };
    // Dividing by the run count plus one keeps targets off both ends, yet any time in the span is
    // accepted.
    auto inside = [&](double slow, double fast) {
        const double t = slow + (fast - slow) * id.run / (runsOf(id.kind) + 1);
        return Band{t, fast, slow};
    };
    const std::string& k = id.kind;
    if (k == "normalRed" || k == "mirror") return ladder(1.15 * loose, loose);
    if (k == "normalBlue" || k == "invert") return ladder(loose, middle);
    if (k == "normalWhite" || k == "rotation") return ladder(middle, half);
    if (k == "bossRed") return inside(loose, middle);
    if (k == "bossBlue") return inside(middle, half);
    if (k == "bossWhite") return inside(half, tight);
    if (k == "developer") return Band{0.97 * tight, 0, tight};
    return std::nullopt;
}

bool isLadderKind(const std::string& k) {
    return k == "normalRed" || k == "normalBlue" || k == "normalWhite" || k == "mirror" || k == "invert" ||
           k == "rotation";
}

}  // namespace rivals
