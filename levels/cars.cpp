// The car records are fixed data, built once.
#include "levels/cars.hpp"

#include "levels/car_art.hpp"

namespace qv {
namespace {

// The values that differ from car to car; `make` adds what all cars share and what follows from
// the car's number. `w` and `h` size both the body and its top layer, `boostW` only the third
// picture.
struct CarSpec {
    const char* name;
    double w, h, boostW;
    double bodyGroupOrg, backWheelOrg, frontWheelOrg, wheelYOrg;
    double shapeW, shapeT, shapeM;
};

// `number` picks the sounds and the pictures, so it must be the car's place in the list. Number 3
// gives "sounds/engineStart3.ogg" and the third row of `carArt`.
CarRecord make(const CarSpec& s, int number) {
    CarRecord c;
    const std::string n = std::to_string(number);
    c.name = s.name;
    c.carAccelSound = "sounds/engineStart" + n + ".ogg";
    c.carDecelSound = "sounds/engineStop" + n + ".ogg";
    c.carCruiseSound = "sounds/engineCruise" + n + ".ogg";
    // The blackout pictures stay out of the record: they are null for cars 2 and 4, and a
    // `std::string` must not be built from null.
    const CarArt& art = carArt(number);
    c.carBodyImage = art.plain[0];
    c.carBodyImageGold = art.gold[0];
    c.carBody2Image = art.plain[1];
    c.carBody2ImageGold = art.gold[1];
    c.carBodyWidth = c.carBody2Width = s.w;
    c.carBodyHeight = c.carBody2Height = s.h;
    c.carBody3Image = "images/playerSpriteBlank.png";
    c.carBody3Width = s.boostW;
    c.carBody3Height = 42.5;
    c.bodyGroupOrg = s.bodyGroupOrg;
    c.backWheelOrg = s.backWheelOrg;
    c.frontWheelOrg = s.frontWheelOrg;
    c.wheelYOrg = s.wheelYOrg;
    c.wheelAlpha = 1;
    const double w = s.shapeW, t = s.shapeT, m = s.shapeM;
    // Six x, y pairs: the two bottom corners at 9.75, then the top edge from left to right. With y
    // downwards, car 1's -5 in the middle lies below its corners at -6, so the outline is slightly
    // hollow there; `carHullShape` reads entries 0, 1 and 5 by position.
    c.carShape = {w, 9.75, -w, 9.75, -w, t, -15, m, 15, m, w, t};
    // Each entry is name, first frame, frame count, time and loop count: "boostRev" runs over
    // frames 10 to 18, "boosting" over 5 to 7.
    c.spriteSequence1 = {{"boostNorm", 1, 9, 100, 1},
                         {"boostRev", 10, 9, 100, 1},
                         {"noBoost", 9, 1, 1000, 1},
                         {"boosting", 5, 3, 500, 0}};
    // 18 frames of 50 x 42.5 on a 150 x 255 sheet, which is 3 across and 6 down.
    c.spriteLayout1 = {50, 42.5, 18, 150, 255};
    return c;
}

}  // namespace

// Built on the first call and constant from then on, so references to a record stay valid.
const std::vector<CarRecord>& cars() {
    static const std::vector<CarRecord> records = [] {
        const CarSpec specs[] = {
            {.name = "quorPod",
             .w = 84,
             .h = 34,
             .boostW = 50,
             .bodyGroupOrg = -1,
             .backWheelOrg = 25,
             .frontWheelOrg = 25,
             .wheelYOrg = -1,
             .shapeW = 26,
             .shapeT = -6,
             .shapeM = -5},
            {.name = "tumbler",
             .w = 56,
             .h = 28,
             .boostW = 50,
             .bodyGroupOrg = 0,
             .backWheelOrg = 36,
             .frontWheelOrg = 36,
             .wheelYOrg = 0,
             .shapeW = 27,
             .shapeT = -4,
             .shapeM = -4},
            {.name = "silhouette",
             .w = 58,
             .h = 20,
             .boostW = 50,
             .bodyGroupOrg = -1,
             .backWheelOrg = 41,
             .frontWheelOrg = 39,
             .wheelYOrg = -1,
             .shapeW = 28,
             .shapeT = -4,
             .shapeM = -4},
            {.name = "mcQuor",
             .w = 58,
             .h = 27,
             .boostW = 52,
             .bodyGroupOrg = 2,
             .backWheelOrg = 39,
             .frontWheelOrg = 40,
             .wheelYOrg = 2,
             .shapeW = 30,
             .shapeT = -6,
             .shapeM = -5},
            {.name = "vuzer",
             .w = 58,
             .h = 25,
             .boostW = 50,
             .bodyGroupOrg = 2,
             .backWheelOrg = 41,
             .frontWheelOrg = 40,
             .wheelYOrg = 2,
             .shapeW = 27.5,
             .shapeT = -6,
             .shapeM = -5},
        };
        std::vector<CarRecord> out;
        int number = 1;
        for (const auto& s : specs) out.push_back(make(s, number++));
        return out;
    }();
    return records;
}

// Car 5 reads entry 4; 0 or 6 falls back to the first entry.
const CarRecord& car(int n) {
    const auto& all = cars();
    if (n < 1 || n > static_cast<int>(all.size())) return all.front();
    return all[static_cast<std::size_t>(n - 1)];
}

// Car 3 has distances 41 and 39: scale 1 gives back -41 and front 39, scale -1 gives -39 and 41.
WheelOffsets wheelOffsets(const CarRecord& c, int carScale) {
    if (carScale < 0) return {-c.frontWheelOrg, c.backWheelOrg};
    return {-c.backWheelOrg, c.frontWheelOrg};
}

// The two middle points of the top edge can be dropped because they lie on or below that edge and
// between the corners. A car with `shapeM` less than `shapeT` would stick out of this rectangle.
// Car 1 gives (-26, -6), (26, -6), (26, 9.75), (-26, 9.75).
std::array<double, 8> carHullShape(const CarRecord& c) {
    const double w = c.carShape[0], t = c.carShape[5], bottom = c.carShape[1];
    return {-w, t, w, t, w, bottom, -w, bottom};
}

}  // namespace qv
