// The garage's numbers: each car's stat grids and level formulas, tier prices, ratings and looks, and the
// checks that put a car record from a save file or the backend into a shape the garage can show.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "app/state/globals.hpp"

namespace qv::garage {

constexpr int kCarCount = 5;
constexpr int kMinLevel = kMinStatLevel;
constexpr int kMaxLevel = kMaxStatLevel;
constexpr int kFillPrice = 100;

// The five stats in the order of their boxes.
enum Stat { Speed, Boost, Weight, Accel, Grip, kStatCount };

struct StatInfo {
    const char* key;    // prefix of its objects' names ("speed" -> "speedPlusButton")
    const char* title;  // box title
    double step;        // raw change of one "+"
    const char* info;   // the info popup's text
};
const StatInfo& statInfo(Stat stat);

// The record's raw value and level maximum of a stat.
std::optional<double>& rawField(CarStats& car, Stat stat);
std::optional<int>& maxField(CarStats& car, Stat stat);

// The raw value of level 1 on the car's grid, and of any level (level 1 plus level - 1 steps), so a
// step never adds rounding errors up.
double levelOneValue(int car, Stat stat);
double rawAtLevel(int car, Stat stat, int level);
// The level the car's formula reads from a raw value (Accel held to at most 25; otherwise unclamped).
int levelFromRaw(int car, Stat stat, double raw);

// Tier price of a level maximum: 100 below 5, then 150, 200, 250 and 300 from 20 on.
int tierPrice(int levelMax);
std::string tierText(int levelMax);

// The rating shown beside a stat's bar ("96") and the share of the bar track it fills ("99" fills it).
const char* ratingText(int car, Stat stat);
double ratingShare(int car, Stat stat);

// 6250 x the weight, with up to 14 significant digits, and " lbs".
std::string weightText(double carWeight);

// Car looks: the name, level and where the parts go (the pictures are the catalogue's, levels/car_art.hpp).
struct CarLook {
    const char* name;
    const char* levelText;
    double artW, artH;
    double bodyDx, bodyDy, layerDx, layerDy;
    double wheelSize;
    double rightDx, rightDy, leftDx, leftDy;
    double flameFrame, flameSheet;
};
const CarLook& carLook(int car);

// Cars 2 and 4 are the starter cars and always open; cars 1, 3 and 5 open when their unlock field is 1.
bool carOpen(const CollectTable& t, int car);

// Every value the garage reads within its range: looks 1-25 / 1-20 (else 1), raw values finite (else the
// car's level-1 value), maxima 1-25, the surge tank within 0..6 and the fill within 0..tank.
void holdCarRecord(CarStats& car, int carNumber);

// The names shown for colours 1-25.
const std::string& colorName(int color);

}  // namespace qv::garage
