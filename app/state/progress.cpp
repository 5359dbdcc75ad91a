// Range rules and forms of the progress records.
#include "app/state/progress.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

void holdNitroRange(CarStats& car) {
    if (car.NITRO_TANK) car.NITRO_TANK = std::clamp(*car.NITRO_TANK, 0, kMaxNitroTank);
    if (car.NITRO_FILL) {
        int cap = car.NITRO_TANK.value_or(kMaxNitroTank);
        car.NITRO_FILL = std::clamp(*car.NITRO_FILL, 0, cap);
    }
}

void holdCarStatRanges(CarStats& car) {
    for (auto* level : {&car.SPEED_MAX, &car.JUMP_MAX, &car.GRIP_MAX, &car.WEIGHT_MAX, &car.ACCEL_MAX})
        if (*level) *level = std::clamp(**level, kMinStatLevel, kMaxStatLevel);
    const std::pair<std::optional<double>*, StatBand> raws[] = {
        {&car.TOP_SPEED, kTopSpeedBand},       {&car.JUMP_POWER, kJumpPowerBand},
        {&car.CAR_WEIGHT, kCarWeightBand},     {&car.ACCEL_RATE, kAccelRateBand},
        {&car.WHEEL_STICKY, kWheelStickyBand},
    };
    for (auto [raw, band] : raws) {
        if (!*raw) continue;
        // This test comes before the clamp because NaN compares false with both bounds and would
        // pass through std::clamp unchanged.
        if (!std::isfinite(**raw))
            raw->reset();
        else
            *raw = std::clamp(**raw, band.low, band.high);
    }
    holdNitroRange(car);
}

long long holdCurrency(long long currency) {
    return std::clamp(currency, 0LL, kMaxCurrency);
}

void fillTimePlaceholders(BestTimes& t) {
    auto fill = [](std::optional<double>& v, double placeholder) {
        // A zero counts as no time, so a plain smaller-is-better comparison cannot take it for a
        // record.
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

// One entry that is not an object makes the whole result nullopt, not a shorter list.
std::optional<std::vector<FriendEntry>> friendsFromJson(const Json& value) {
    return listFromJson<FriendEntry>(value);
}

int holdRank(int rank) {
    return std::clamp(rank, kMinRank, kMaxRank);
}

}  // namespace qv
