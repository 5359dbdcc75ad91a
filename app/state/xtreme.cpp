/*
 * Turns a level and a circuit into a multiplier from a fixed table, limiting both so that no
 * argument can index outside it.
 */
#include "app/state/xtreme.hpp"

#include <algorithm>

namespace qv {

double xtremeFactor(int level, XtremeCircuit circuit) {
    // Red, Blue and White for levels 1 to 10.
    static constexpr double kFactors[10][3] = {{0.98, 0.985, 0.99}, {0.96, 0.97, 0.98},  {0.94, 0.965, 0.97},
                                               {0.92, 0.95, 0.96},  {0.90, 0.935, 0.95}, {0.88, 0.92, 0.94},
                                               {0.86, 0.905, 0.93}, {0.84, 0.89, 0.92},  {0.82, 0.875, 0.91},
                                               {0.80, 0.86, 0.90}};
    if (level <= 0) return 1.0;
    const int column = std::clamp(static_cast<int>(circuit), 1, 3) - 1;
    // Level 12 on Blue reads row 9, column 1 and gives 0.86.
    return kFactors[std::min(level, 10) - 1][column];
}

}  // namespace qv
