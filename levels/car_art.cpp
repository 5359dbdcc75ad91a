/*
 * Keeps the picture paths of the five cars in one constant table and hands out a reference to a
 * single row. The table lives until the program ends, so a caller may hold on to the reference and
 * to the text pointers in it.
 */
#include "levels/car_art.hpp"

namespace qv {

const CarArt& carArt(int car) {
    // Row order is the car number: car n stands in row n - 1.
    static const CarArt kArt[] = {
        {.plain = {"images/cars/quorPod.png", "images/cars/quorPod2.png"},
         .gold = {"images/cars/quorPodGold.png", "images/cars/quorPod2Gold.png"},
         .blackout = {"images/cars/quorPodBlackout.png", "images/cars/quorPod2Blackout.png"}},
        {.plain = {"images/cars/tumblerRed.png", "images/cars/tumblerWheelTop.png"},
         .gold = {"images/cars/tumblerBody1Gold.png", "images/cars/tumblerBody2Gold.png"},
         .blackout = {nullptr, nullptr}},
        {.plain = {"images/cars/silhouetteBody.png", "images/cars/silhouetteBody2.png"},
         .gold = {"images/cars/silhouetteBodyGold.png", "images/cars/silhouetteBody2Gold.png"},
         .blackout = {"images/cars/silhouetteBodyBlackout.png", "images/cars/silhouetteBody2Blackout.png"}},
        {.plain = {"images/cars/mcQuorBody1.png", "images/cars/mcQuorBody2.png"},
         .gold = {"images/cars/mcQuorBody1Gold.png", "images/cars/mcQuorBody2Gold.png"},
         .blackout = {nullptr, nullptr}},
        {.plain = {"images/cars/vuzerBody1.png", "images/cars/vuzerBody2.png"},
         .gold = {"images/cars/vuzerBody1Gold.png", "images/cars/vuzerBody2Gold.png"},
         .blackout = {"images/cars/vuzerBody1Blackout.png", "images/cars/vuzerBody2Blackout.png"}},
    };
    // The range test comes before the subtraction: car 5 reads row 4, while 0, 6 or -1 reads row
    // 0.
    return kArt[car >= 1 && car <= 5 ? car - 1 : 0];
}

}  // namespace qv
