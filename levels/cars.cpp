// The car records are fixed data, built once.
#include "levels/cars.hpp"

namespace qv {
namespace {

struct CarSpec {
    const char* name;
    const char* body;
    const char* bodyGold;
    const char* body2;
    const char* body2Gold;
    double w, h, boostW;
    double bodyGroupOrg, backWheelOrg, frontWheelOrg, wheelYOrg;
    double shapeW, shapeT, shapeM;
};

CarRecord make(const CarSpec& s, int number) {
    CarRecord c;
    const std::string n = std::to_string(number);
    c.name = s.name;
    c.carAccelSound = "sounds/engineStart" + n + ".ogg";
    c.carDecelSound = "sounds/engineStop" + n + ".ogg";
    c.carCruiseSound = "sounds/engineCruise" + n + ".ogg";
    c.carBodyImage = s.body;
    c.carBodyImageGold = s.bodyGold;
    c.carBody2Image = s.body2;
    c.carBody2ImageGold = s.body2Gold;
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
    c.carShape = {w, 9.75, -w, 9.75, -w, t, -15, m, 15, m, w, t};
    c.spriteSequence1 = {{"boostNorm", 1, 9, 100, 1},
                         {"boostRev", 10, 9, 100, 1},
                         {"noBoost", 9, 1, 1000, 1},
                         {"boosting", 5, 3, 500, 0}};
    c.spriteLayout1 = {50, 42.5, 18, 150, 255};
    return c;
}

}  // namespace

const std::vector<CarRecord>& cars() {
    static const std::vector<CarRecord> records = [] {
        const CarSpec specs[] = {
            {"quorPod", "images/cars/quorPod.png", "images/cars/quorPodGold.png", "images/cars/quorPod2.png",
             "images/cars/quorPod2Gold.png", 84, 34, 50, -1, 25, 25, -1, 26, -6, -5},
            {"tumbler", "images/cars/tumblerRed.png", "images/cars/tumblerBody1Gold.png",
             "images/cars/tumblerWheelTop.png", "images/cars/tumblerBody2Gold.png", 56, 28, 50, 0, 36, 36, 0,
             27, -4, -4},
            {"silhouette", "images/cars/silhouetteBody.png", "images/cars/silhouetteBodyGold.png",
             "images/cars/silhouetteBody2.png", "images/cars/silhouetteBody2Gold.png", 58, 20, 50, -1, 41, 39,
             -1, 28, -4, -4},
            {"mcQuor", "images/cars/mcQuorBody1.png", "images/cars/mcQuorBody1Gold.png",
             "images/cars/mcQuorBody2.png", "images/cars/mcQuorBody2Gold.png", 58, 27, 52, 2, 39, 40, 2, 30,
             -6, -5},
            {"vuzer", "images/cars/vuzerBody1.png", "images/cars/vuzerBody1Gold.png",
             "images/cars/vuzerBody2.png", "images/cars/vuzerBody2Gold.png", 58, 25, 50, 2, 41, 40, 2, 27.5,
             -6, -5},
        };
        std::vector<CarRecord> out;
        int number = 1;
        for (const auto& s : specs) out.push_back(make(s, number++));
        return out;
    }();
    return records;
}

const CarRecord& car(int n) {
    const auto& all = cars();
    if (n < 1 || n > static_cast<int>(all.size())) return all.front();
    return all[static_cast<std::size_t>(n - 1)];
}

WheelOffsets wheelOffsets(const CarRecord& c, int carScale) {
    if (carScale < 0) return {-c.frontWheelOrg, c.backWheelOrg};
    return {-c.backWheelOrg, c.frontWheelOrg};
}

std::array<double, 8> carHullShape(const CarRecord& c) {
    const double w = c.carShape[0], t = c.carShape[5], bottom = c.carShape[1];
    return {-w, t, w, t, w, bottom, -w, bottom};
}

}  // namespace qv
