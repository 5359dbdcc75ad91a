// The fixed values of the 18 levels.
#include "catalogue.hpp"

#include <array>

namespace levelgen {

// Looks up the fixed values of one level in a table that is built on the first call and never
// changed afterwards. The builder first gives all entries their gravity, background and mini-map
// values, then fills in further fields level by level, so later assignments replace earlier ones.
// Levels count from 1 while the array counts from 0. The returned reference stays valid until the
// program ends, so callers need not copy the entry.
const CatalogueEntry& catalogue(int level) {
    static const std::array<CatalogueEntry, 18> all = [] {
        // Every entry starts value-initialised; a field that no line below assigns keeps that
        // initial value.
        std::array<CatalogueEntry, 18> c{};
        // Fills the five miniMap slots in argument order, so each level's values fit on one line.
        auto mm = [](CatalogueEntry& e, double h, double xs, double ys, double xk, double yk) {
            e.miniMap[0] = h, e.miniMap[1] = xs, e.miniMap[2] = ys, e.miniMap[3] = xk, e.miniMap[4] = yk;
        };
        for (auto& e : c) e.gravity = "norm";
        // Has to follow the loop above, which would otherwise put "norm" back. The list holds
        // level numbers, hence the - 1: level 4 is c[3].
        for (int z : {4, 8, 13, 17}) c[z - 1].gravity = "zero";
        // One row per level in level order: the first number becomes an int and the other two stay
        // doubles. Levels 9 and 11 have all zeros.
        const double bg[18][3] = {{3, 1600, 1760}, {4, 1280, 875},  {12, 1280, 1024}, {4, 1280, 875},
                                  {4, 2000, 2000}, {8, 1280, 1792}, {4, 1650, 1210},  {4, 1280, 875},
                                  {0, 0, 0},       {8, 1280, 1792}, {0, 0, 0},        {4, 1600, 2200},
                                  {4, 1600, 2200}, {3, 1600, 1760}, {8, 1280, 1792},  {3, 1600, 1760},
                                  {4, 1600, 2200}, {12, 1935, 1920}};
        // Row 3, for example, becomes Tiles{12, 1280, 1024} in c[2].
        for (int i = 0; i < 18; ++i) c[i].background = Tiles{static_cast<int>(bg[i][0]), bg[i][1], bg[i][2]};
        // The index is one less than the level here too. The last two values usually match but may
        // differ, as for level 17 with 0.017 and 0.03, so they are given separately.
        mm(c[0], 87.5, -9, -8, 0.0435, 0.0505);
        mm(c[1], 171, -36, 45, 0.03, 0.03);
        mm(c[2], 200, -45, 2, 0.021, 0.021);
        mm(c[3], 300, -21, -40, 0.041, 0.041);
        mm(c[4], 169, -123, 50, 0.031, 0.031);
        mm(c[5], 223, -19, -39, 0.0165, 0.0164);
        mm(c[6], 111, -23, -26, 0.05, 0.05);
        mm(c[7], 300, -22.5, -42, 0.036, 0.036);
        mm(c[8], 223, -104, 42, 0.0163, 0.0164);
        mm(c[9], 223, -93, 36, 0.0163, 0.0164);
        mm(c[10], 96, -22, 29.5, 0.058, 0.058);
        mm(c[11], 221, -63, 2.5, 0.0172, 0.0172);
        mm(c[12], 223, -65, 45, 0.0163, 0.0164);
        mm(c[13], 81, -111, 29, 0.049, 0.048);
        mm(c[14], 200, -90, 47, 0.0185, 0.0165);
        mm(c[15], 87.5, -12, -28, 0.0284, 0.0285);
        mm(c[16], 300, -48, 3, 0.017, 0.03);
        mm(c[17], 224, -65, 42, 0.0163, 0.0164);

        // The references are named after the level number, so l1 is c[0]. Levels 4 and 8 have no
        // lines of their own below and keep just the shared values set above.
        auto& l1 = c[0];
        l1.laps = 2, l1.startX = 3600, l1.startY = 150, l1.ground = Tiles{8, 1920, 1120};
        l1.horzRows = 15, l1.horzCoins = 219, l1.vertRows = 3, l1.vertCoins = 31, l1.loopSensorsMin = 4;
        l1.mg[0] = 2, l1.mg[1] = 2, l1.mg[2] = 0, l1.switches = 1;
        auto& l2 = c[1];
        l2.laps = 2, l2.carScale = -1, l2.stopLight = "arrow", l2.lapCounterAlpha = 1, l2.zoomLevel = 2;
        l2.startX = 1600, l2.startY = -1500, l2.ground = Tiles{8, 1400, 1600};
        l2.horzRows = 12, l2.horzCoins = 249, l2.vertRows = 1, l2.vertCoins = 12, l2.tileSpots = 6,
        l2.checkPoints = 2;
        l2.loopSensorsMin = 8, l2.cannonsMin = 3, l2.switches = 1, l2.mg[0] = 1, l2.mg[1] = 1;
        // Only the first mg slot is set; the other two keep their initial values.
        c[2].mg[0] = 4;
        auto& l5 = c[4];
        l5.startX = -1200, l5.startY = -1600, l5.ground = Tiles{8, 1400, 1600}, l5.horzRows = 8,
        l5.horzCoins = 108;
        c[5].cannonsMin = 3;
        auto& l7 = c[6];
        l7.ground = Tiles{6, 1775, 1020}, l7.mg[0] = 2, l7.mg[1] = 2, l7.mg[2] = 2, l7.switches = 1;
        auto& l9 = c[8];
        // This level's background row is all zeros, while its ground gets real tiles; the two
        // fields are independent.
        l9.lapCounterAlpha = 0, l9.ground = Tiles{12, 1935, 1920}, l9.loopSensorsMin = 16,
        l9.portalPairsMin = 7;
        auto& l10 = c[9];
        l10.switches = 2, l10.mg[0] = 12;
        auto& l11 = c[10];
        l11.laps = 2, l11.carScale = 1, l11.stopLight = "arrow", l11.lapCounterAlpha = 1, l11.zoomLevel = 5;
        l11.startX = 2200, l11.startY = -510, l11.horzRows = 10, l11.horzCoins = 96, l11.vertRows = 2,
        l11.vertCoins = 23;
        // The zeros are written out although nothing above has set these slots for this level.
        l11.tileSpots = 6, l11.checkPoints = 2, l11.switches = 1, l11.portalPairsMin = 5, l11.mg[0] = 0,
        l11.mg[1] = 0, l11.mg[2] = 0;
        c[11].cannonsMin = 4;
        auto& l13 = c[12];
        l13.laps = 1, l13.carScale = 1, l13.stopLight = "round", l13.lapCounterAlpha = 0, l13.zoomLevel = 8;
        l13.startX = 0, l13.startY = -2750, l13.horzRows = 24, l13.horzCoins = 294, l13.tileSpots = 8,
        l13.checkPoints = 2;
        l13.switches = 4, l13.portalPairsMin = 1, l13.ground = Tiles{12, 1935, 1920}, l13.mg[0] = 1;
        // This level also has "zero" gravity from the shared list above, which nothing here
        // replaces.
        auto& l14 = c[13];
        l14.startX = 1350, l14.startY = -600, l14.loopSensorsMin = 16, l14.boulders = 4, l14.horzRows = 14,
        l14.horzCoins = 274, l14.ground = Tiles{8, 1920, 1120}, l14.mg[0] = 5, l14.mg[1] = 10, l14.mg[2] = 12;
        c[14].switches = 2;
        auto& l16 = c[15];
        l16.startX = 5350, l16.startY = 980, l16.ground = Tiles{12, 1920, 1680}, l16.horzRows = 29,
        l16.horzCoins = 259;
        l16.mg[0] = 8, l16.mg[1] = 9, l16.mg[2] = 3;
        auto& l17 = c[16];
        // Levels 17 and 18 change only a few fields, so most of their entry comes from the shared
        // steps.
        l17.checkPoints = 4, l17.switches = 2;
        c[17].portalEntriesMin = 7;
        return c;
    }();
    // The level must be from 1 to 18, since the array access does not check its index: 1 reads
    // all[0] and 18 reads all[17].
    return all[static_cast<std::size_t>(level - 1)];
}

}  // namespace levelgen
