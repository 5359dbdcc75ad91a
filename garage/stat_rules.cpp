// The garage's numbers.
#include "garage/stat_rules.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace qv::garage {
namespace {

// Entries stand in the order of Stat, which indexes them. The number is the raw change per level;
// it is negative for Car Weight and Accel, where a higher level means a smaller raw value.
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

// One fixed rating per car and stat, whatever level has been bought.
const char* const kRatings[kCarCount][kStatCount] = {
    {"96", "99", "99", "99", "84"}, {"84", "88", "96", "84", "88"}, {"99", "96", "92", "96", "96"},
    {"84", "88", "96", "84", "88"}, {"88", "92", "88", "92", "92"},
};

// Rows follow car numbers 1 to 5. In each row flameSheet is five times flameFrame, so the two must
// be changed together.
const CarLook kLooks[kCarCount] = {
    {.name = "Quor Pod",
     .levelText = "Car Level: 3",
     .artW = 119,
     .artH = 49,
     .bodyDx = 0,
     .bodyDy = -1,
     .layerDx = 0,
     .layerDy = 0,
     .wheelSize = 50,
     .rightDx = 35,
     .rightDy = -1,
     .leftDx = -35,
     .leftDy = -1,
     .flameFrame = 64,
     .flameSheet = 320},
    {.name = "Daradiv",
     .levelText = "Car Level: 1",
     .artW = 63,
     .artH = 32,
     .bodyDx = 0,
     .bodyDy = 0,
     .layerDx = 0,
     .layerDy = 0,
     .wheelSize = 42,
     .rightDx = 44.5,
     .rightDy = 0,
     .leftDx = -44.5,
     .leftDy = 0,
     .flameFrame = 54,
     .flameSheet = 270},
    {.name = "Silhouette",
     .levelText = "Car Level: 4",
     .artW = 65,
     .artH = 23,
     .bodyDx = 2,
     .bodyDy = 0,
     .layerDx = 2,
     .layerDy = 0,
     .wheelSize = 36,
     .rightDx = 43,
     .rightDy = -4,
     .leftDx = -43,
     .leftDy = -4,
     .flameFrame = 46,
     .flameSheet = 230},
    {.name = "McQuor",
     .levelText = "Car Level: 1",
     .artW = 59,
     .artH = 28,
     .bodyDx = 0,
     .bodyDy = 0,
     .layerDx = 0,
     .layerDy = 0,
     .wheelSize = 35,
     .rightDx = 42,
     .rightDy = 4,
     .leftDx = -39,
     .leftDy = 4,
     .flameFrame = 45,
     .flameSheet = 225},
    {.name = "Vuzer",
     .levelText = "Car Level: 2",
     .artW = 65,
     .artH = 28,
     .bodyDx = 0,
     .bodyDy = 0,
     .layerDx = 0,
     .layerDy = 0,
     .wheelSize = 35,
     .rightDx = 44,
     .rightDy = 2,
     .leftDx = -45,
     .leftDy = 2,
     .flameFrame = 45,
     .flameSheet = 225},
};

// Turns a car number into a table row and holds strays to the ends: 0 reads the first car, 9 the
// last.
int index(int car) {
    return std::clamp(car, 1, kCarCount) - 1;
}

// Halves round up; values far off any grid are held first so the conversion stays defined.
int roundHalfUp(double x) {
    // So 2.5 gives 3 and -2.5 gives -2, where std::round would give -3.
    return static_cast<int>(std::floor(std::clamp(x, -1e6, 1e6) + 0.5));
}

}  // namespace

const StatInfo& statInfo(Stat stat) {
    return kStats[stat];
}

// Returns the field itself, so callers can test, read and write it through one call. Grip is
// handled by the default.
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

// The highest level bought, which decides what is free and what the next step costs; the level in
// use may be lower.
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
    // Car 1 at Speed level 5 has 1490 + 4 * 40 = 1650. The level isn't held to 1-25 here; plus and
    // minus check it before they call.
    return levelOneValue(car, stat) + (level - 1) * kStats[stat].step;
}

// The reverse of rawAtLevel: dividing by the step gives a grid number, and the car's offset brings
// level 1 to 1. For car 1, Speed 1650 / 40 = 41.25 rounds to 41, and less 36 that is 5. The result
// can lie outside 1-25.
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
            // Weight falls as the level rises, so abs turns the difference round: for car 1, 0.4
            // gives 50 - 51 and level 1, 0.208 gives 26 - 51 and level 25.
            return std::abs(roundHalfUp(v / 0.008) - weightOff[i]);
        // Car 5 starts at 1.54 / 0.04 = 38.5, right on a half, so 39.5 is taken off before
        // rounding. The starter cars' 1.62 would give 40.5; dividing by 0.03999 lifts it to about
        // 40.51, which rounds to 41 and gives level 1.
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

// m is the highest level bought and the price is for the next one: m = 4 gives 100, m = 5 gives
// 150. Going from level 1 to 25 costs 4900 in all.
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
    // 99 is the highest rating in the table and fills the track; 84 gives 0.84.
    return rating >= 99 ? 1.0 : rating / 100.0;
}

std::string weightText(double w) {
    char buf[64];
    // %.14g drops trailing zeros and rounds off the noise of the double, so 0.392 shows as "2450
    // lbs".
    std::snprintf(buf, sizeof buf, "%.14g lbs", 6250 * w);
    return buf;
}

const CarLook& carLook(int car) {
    return kLooks[index(car)];
}

// A missing flag counts as locked, and only the value 1 opens a car. Cars 2 and 4 need no flag.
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

// Brings a car record into the state the panel relies on, since the panel dereferences these
// optionals without testing them.
void holdCarRecord(CarStats& c, int car) {
    auto look = [](std::optional<int>& v, int high) {
        // A look out of range goes back to 1, not to the nearest end.
        if (!v || *v < 1 || *v > high) v = 1;
    };
    look(c.CAR_COLOR, kColorCount);
    look(c.DECAL, kDecalCount);
    look(c.WHEEL, kWheelCount);
    for (int s = 0; s < kStatCount; ++s) {
        auto stat = static_cast<Stat>(s);
        auto& raw = rawField(c, stat);
        // A missing, NaN or infinite raw value becomes level 1; a finite one stays even off the
        // grid. The maximum below is clamped instead, so 40 becomes 25.
        if (!raw || !std::isfinite(*raw)) raw = levelOneValue(car, stat);
        auto& m = maxField(c, stat);
        m = std::clamp(m.value_or(kMinLevel), kMinLevel, kMaxLevel);
    }
    if (!c.NITRO_TANK) c.NITRO_TANK = 0;
    if (!c.NITRO_FILL) c.NITRO_FILL = 0;
    holdNitroRange(c);
}

// Colours count from 1, and 0 also gives "White". The names are static, so the returned reference
// stays valid.
const std::string& colorName(int color) {
    static const std::string names[kColorCount] = {
        "White",      "Black",       "Red",       "Blue",    "Brown", "NeoPink", "Green",
        "Yellow",     "Lavender",    "Orange",    "Crimson", "Topaz", "Slate",   "Pink",
        "Sky",        "NeoGreen",    "Purple",    "Silver",  "Burnt", "Gold",    "Red Flame",
        "Blue Flame", "White Flame", "Chameleon", "Ghosted"};
    return names[std::clamp(color, 1, kColorCount) - 1];
}

}  // namespace qv::garage
