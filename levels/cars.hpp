// The five car records: pictures, sounds, wheel placement and the body's physics outline.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "levels/level_layout.hpp"

namespace qv {

struct CarRecord {
    std::string name;
    std::string carAccelSound, carDecelSound, carCruiseSound;
    std::string carBodyImage, carBodyImageGold;
    double carBodyWidth = 0, carBodyHeight = 0;
    std::string carBody2Image, carBody2ImageGold;
    double carBody2Width = 0, carBody2Height = 0;
    std::string carBody3Image;
    double carBody3Width = 0, carBody3Height = 0;
    double bodyGroupOrg = 0, backWheelOrg = 0, frontWheelOrg = 0, wheelYOrg = 0, wheelAlpha = 1;
    std::array<double, 12> carShape{};  // six points about the body's centre, y downwards
    std::vector<SpriteSequence> spriteSequence1;
    SheetLayout spriteLayout1;
};

// Entry n - 1 is car n.
const std::vector<CarRecord>& cars();
// Car n (1 to 5); any other number gives car 1, so a stale selection still races.
const CarRecord& car(int n);

// Where a car's wheels sit relative to the body's centre for a race direction (`carScale` 1 or -1):
// a race towards -x swaps the two distances.
struct WheelOffsets {
    double back = 0;   // x of the back wheel minus body x
    double front = 0;  // x of the front wheel minus body x
};
WheelOffsets wheelOffsets(const CarRecord& car, int carScale);

// The convex hull of `carShape`: the rectangle from (-w, t) to (w, 9.75), clockwise on screen.
std::array<double, 8> carHullShape(const CarRecord& car);

}  // namespace qv
