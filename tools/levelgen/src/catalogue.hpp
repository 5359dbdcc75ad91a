// What the level catalogue fixes for each level: the values and counts the checks hold the data to.
#pragma once

#include <optional>
#include <string>

namespace levelgen {

struct Tiles {
    int count = 0;
    double w = 0, h = 0;
};

struct CatalogueEntry {
    std::optional<int> laps, carScale;
    std::string gravity;
    std::optional<std::string> stopLight;
    std::optional<double> lapCounterAlpha, zoomLevel;
    std::optional<double> startX, startY;
    std::optional<Tiles> ground, background;  // background count 0: none
    double miniMap[5] = {0, 0, 0, 0, 0};      // height, xStart, yStart, xScale, yScale
    std::optional<int> horzRows, horzCoins, vertRows, vertCoins;
    std::optional<int> loopSensorsMin, checkPoints, portalPairsMin, portalEntriesMin, switches, cannonsMin,
        boulders, tileSpots;
    std::optional<int> mg[3];
};

const CatalogueEntry& catalogue(int level);

}  // namespace levelgen
