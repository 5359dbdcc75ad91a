// The garage's numbers.
#include "garage/stat_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::garage {
namespace {

const StatInfo kStats[kStatCount] = {
    {"speed", "Speed", 40, "The Speed attribute controls how fast your car can travel in Normal Gravity."},
    {"jump", "Boost", 0.012,
     "The Boost attribute controls how fast your car will travel in Zero Gravity and how high your car can "
     "jump "
     "in Normal Gravity."},
    {"weight", "Car Weight", -0.008,
     "The Car Weight attribute controls how heavy your car is and therefore how fast you will accelerate in "
     "both "
     "Normal Gravity and Zero Gravity."},
    {"accel", "Accel", -0.04,
     "The Accel attribute controls how fast your car will accelerate in Normal Gravity."},
    {"grip", "Tire Grip", 0.0198,
     "The Tire Grip attribute controls how well your tires grip the ground for best acceleration in Normal "
     "Gravity."},
};

// Level 1 of each car's grids: Speed, Boost, Car Weight, Accel, Tire Grip.
const double kLevelOne[kCarCount][kStatCount] = {
    {1490, 1.306, 0.4, 1.49, 0.0406},   {1370, 1.271, 0.408, 1.62, 0.0604}, {1530, 1.295, 0.416, 1.51, 0.1},
    {1370, 1.271, 0.408, 1.62, 0.0604}, {1410, 1.283, 0.424, 1.54, 0.0802},
};

const char* const kRatings[kCarCount][kStatCount] = {
    {"96", "99", "99", "99", "84"}, {"84", "88", "96", "84", "88"}, {"99", "96", "92", "96", "96"},
    {"84", "88", "96", "84", "88"}, {"88", "92", "88", "92", "92"},
};

const CarLook kLooks[kCarCount] = {
    {"Quor Pod",
     "Car Level: 3",
     {"images/cars/quorPod.png", "images/cars/quorPod2.png"},
     {"images/cars/quorPodGold.png", "images/cars/quorPod2Gold.png"},
     {"images/cars/quorPodBlackout.png", "images/cars/quorPod2Blackout.png"},
     119,
     49,
     0,
     -1,
     0,
     0,
     50,
     35,
     -1,
     -35,
     -1,
     64,
     320},
    {"Daradiv",
     "Car Level: 1",
     {"images/cars/tumblerRed.png", "images/cars/tumblerWheelTop.png"},
     {"images/cars/tumblerBody1Gold.png", "images/cars/tumblerBody2Gold.png"},
     {nullptr, nullptr},
     63,
     32,
     0,
     0,
     0,
     0,
     42,
     44.5,
     0,
     -44.5,
     0,
     54,
     270},
    {"Silhouette",
     "Car Level: 4",
     {"images/cars/silhouetteBody.png", "images/cars/silhouetteBody2.png"},
     {"images/cars/silhouetteBodyGold.png", "images/cars/silhouetteBody2Gold.png"},
     {"images/cars/silhouetteBodyBlackout.png", "images/cars/silhouetteBody2Blackout.png"},
     65,
     23,
     2,
     0,
     2,
     0,
     36,
     43,
     -4,
     -43,
     -4,
     46,
     230},
    {"McQuor",
     "Car Level: 1",
     {"images/cars/mcQuorBody1.png", "images/cars/mcQuorBody2.png"},
     {"images/cars/mcQuorBody1Gold.png", "images/cars/mcQuorBody2Gold.png"},
     {nullptr, nullptr},
     59,
     28,
     0,
     0,
     0,
     0,
     35,
     42,
     4,
     -39,
     4,
     45,
     225},
    {"Vuzer",
     "Car Level: 2",
     {"images/cars/vuzerBody1.png", "images/cars/vuzerBody2.png"},
     {"images/cars/vuzerBody1Gold.png", "images/cars/vuzerBody2Gold.png"},
     {"images/cars/vuzerBody1Blackout.png", "images/cars/vuzerBody2Blackout.png"},
     65,
     28,
     0,
     0,
     0,
     0,
     35,
     44,
     2,
     -45,
     2,
     45,
     225},
};

int index(int car) {
    return std::clamp(car, 1, kCarCount) - 1;
}

// Halves round up; values far off any grid are held first so the conversion stays defined.
int roundHalfUp(double x) {
    return static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6) + 0.5));
}

}  // namespace

const StatInfo& statInfo(Stat stat) {
    return kStats[stat];
}

std::optional<double>& rawField(CarStats& c, Stat stat) {
    switch (stat) {
        case Speed:
            return c.TOP_SPEED;
        case Boost:
            return c.JUMP_POWER;
        case Weight:
            return c.CAR_WEIGHT;
        case Accel:
            return c.ACCEL_RATE;
        default:
            return c.WHEEL_STICKY;
    }
}

std::optional<int>& maxField(CarStats& c, Stat stat) {
    switch (stat) {
        case Speed:
            return c.SPEED_MAX;
        case Boost:
            return c.JUMP_MAX;
        case Weight:
            return c.WEIGHT_MAX;
        case Accel:
            return c.ACCEL_MAX;
        default:
            return c.GRIP_MAX;
    }
}

double levelOneValue(int car, Stat stat) {
    return kLevelOne[index(car)][stat];
}

double rawAtLevel(int car, Stat stat, int level) {
    return levelOneValue(car, stat) + (level - 1) * kStats[stat].step;
}

int levelFromRaw(int car, Stat stat, double v) {
    const int i = index(car);
    static const int speedOff[] = {36, 33, 37, 33, 34};
    static const int boostOff[] = {108, 105, 107, 105, 106};
    static const int weightOff[] = {51, 52, 53, 52, 54};
    static const int gripOff[] = {1, 2, 4, 2, 3};
    switch (stat) {
        case Speed:
            return roundHalfUp(v / 40) - speedOff[i];
        case Boost:
            return roundHalfUp(v / 0.012) - boostOff[i];
        case Weight:
            return std::abs(roundHalfUp(v / 0.008) - weightOff[i]);
        case Accel: {
            int level = 0;
            if (i == 0)
                level = std::abs(roundHalfUp(v / 0.04) - 38);
            else if (i == 2)
                level = std::abs(roundHalfUp(v / 0.04) - 39);
            else if (i == 4)
                level = std::abs(roundHalfUp(v / 0.04 - 39.5));
            else
                level =
                    std::abs(roundHalfUp(v / 0.03999) - 42);  // the starter cars' formula divides by 0.03999
            return std::min(level, kMaxLevel);
        }
        default:
            return roundHalfUp(v / 0.0198) - gripOff[i];
    }
}

int tierPrice(int m) {
    if (m < 5) return 100;
    if (m < 10) return 150;
    if (m < 15) return 200;
    if (m < 20) return 250;
    return 300;
}

std::string tierText(int m) {
    return "Cost: " + std::to_string(tierPrice(m));
}

const char* ratingText(int car, Stat stat) {
    return kRatings[index(car)][stat];
}

double ratingShare(int car, Stat stat) {
    const int rating = std::atoi(ratingText(car, stat));
    return rating >= 99 ? 1.0 : rating / 100.0;
}

std::string weightText(double w) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14g lbs", 6250 * w);
    return buf;
}

const CarLook& carLook(int car) {
    return kLooks[index(car)];
}

bool carOpen(const CollectTable& t, int car) {
    switch (car) {
        case 1:
            return t.car1Unlock.value_or(0) == 1;
        case 3:
            return t.car3Unlock.value_or(0) == 1;
        case 5:
            return t.car5Unlock.value_or(0) == 1;
        default:
            return true;
    }
}

void holdCarRecord(CarStats& c, int car) {
    auto look = [](std::optional<int>& v, int high) {
        if (!v || *v < 1 || *v > high) v = 1;
    };
    look(c.CAR_COLOR, kColorCount);
    look(c.DECAL, kDecalCount);
    look(c.WHEEL, kWheelCount);
    for (int s = 0; s < kStatCount; ++s) {
        auto stat = static_cast<Stat>(s);
        auto& raw = rawField(c, stat);
        if (!raw || !std::isfinite(*raw)) raw = levelOneValue(car, stat);
        auto& m = maxField(c, stat);
        m = std::clamp(m.value_or(kMinLevel), kMinLevel, kMaxLevel);
    }
    if (!c.NITRO_TANK) c.NITRO_TANK = 0;
    if (!c.NITRO_FILL) c.NITRO_FILL = 0;
    holdNitroRange(c);
}

const std::string& colorName(int color) {
    static const std::string names[kColorCount] = {
        "White",      "Black",       "Red",       "Blue",    "Brown", "NeoPink", "Green",
        "Yellow",     "Lavender",    "Orange",    "Crimson", "Topaz", "Slate",   "Pink",
        "Sky",        "NeoGreen",    "Purple",    "Silver",  "Burnt", "Gold",    "Red Flame",
        "Blue Flame", "White Flame", "Chameleon", "Ghosted"};
    return names[std::clamp(color, 1, kColorCount) - 1];
}

}  // namespace qv::garage
