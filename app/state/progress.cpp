// Range rules and forms of the progress records.
#include "app/state/progress.hpp"

#include <algorithm>
#include <cmath>

namespace qv {

void holdNitroRange(CarStats& car) {
    if (car.NITRO_TANK) car.NITRO_TANK = std::clamp(*car.NITRO_TANK, 0, kMaxNitroTank);
    if (car.NITRO_FILL) {
        int cap = car.NITRO_TANK.value_or(kMaxNitroTank);
        car.NITRO_FILL = std::clamp(*car.NITRO_FILL, 0, cap);
    }
}

void fillTimePlaceholders(BestTimes& t) {
    auto fill = [](std::optional<double>& v, double placeholder) {
        if (!v || *v == 0.0) v = placeholder;
    };
    fill(t.a, kNoTimeA);
    fill(t.b, kNoTimeB);
    fill(t.c, kNoTimeC);
    fill(t.d, kNoTimeD);
    fill(t.e, kNoTimeE);
}

bool isTimePlaceholder(double seconds) {
    for (double p : {kNoTimeA, kNoTimeB, kNoTimeC, kNoTimeD, kNoTimeE})
        if (std::fabs(seconds - p) < 1e-9) return true;
    return false;
}

std::optional<std::vector<FriendEntry>> friendsFromJson(const Json& value) {
    return listFromJson<FriendEntry>(value);
}

int holdRank(int rank) { return std::clamp(rank, kMinRank, kMaxRank); }

}  // namespace qv
