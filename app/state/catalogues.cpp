// Values of the catalogue tables.
#include "app/state/catalogues.hpp"

#include "app/state/globals.hpp"

namespace qv {
namespace {

// Builds the paint, rank and letter tables as new vectors, and the two setters assign them to
// Globals, replacing what was there. Image paths come from a prefix and a count and are numbered
// from 1, so index 0 of the wheels is wheel1.png and index i is file i + 1.
std::vector<std::string> numberedPaths(const std::string& prefix, int count) {
    std::vector<std::string> out;
    out.reserve(count);
    for (int n = 1; n <= count; ++n) out.push_back(prefix + std::to_string(n) + ".png");
    return out;
}

std::vector<std::vector<std::string>> threeRows(const std::vector<std::string>& row) {
    // Three separate copies, so changing one row leaves the other two alone.
    return {row, row, row};
}

}  // namespace

std::vector<Rgb> makeColorTable() {
    // White stands at indexes 0, 19, 22, 23 and 24, so a colour's value does not tell which row it
    // came from.
    return {
        {1, 1, 1},        {0.2, 0.2, 0.2},    {0.8, 0.1, 0.1},    {0.1, 0.1, 0.8},    {0.45, 0.25, 0.13},
        {1, 0, 1},        {0.039, 0.57, 0},   {1, 1, 0.004},      {0.8, 0, 1},        {1, 0.6, 0},
        {0.78, 0.1, 0.1}, {0.83, 0.69, 0.22}, {0.33, 0.33, 0.33}, {0.98, 0.67, 0.67}, {0, 0.82, 1},
        {0.22, 1, 0.08},  {0.39, 0.06, 0.51}, {0.74, 0.74, 0.74}, {0.72, 0.27, 0.07}, {1, 1, 1},
        {1, 0, 0},        {0, 0, 0.78},       {1, 1, 1},          {1, 1, 1},          {1, 1, 1},
    };
}

std::vector<std::string> makeWheelTable() {
    return numberedPaths("images/cars/wheels/wheel", kWheelCount);
}
std::vector<std::string> makeDecalTable() {
    return numberedPaths("images/cars/decals/pattern", kDecalCount);
}
std::vector<std::string> makeRankTable() {
    return numberedPaths("images/ranks/rank", kRankCount);
}

std::vector<std::vector<std::string>> makeLetterTable() {
    return threeRows({"Q", "U", "O", "R", "B", "A", "L", "L"});
}

std::vector<std::vector<std::string>> makeLetterTable2() {
    // Nine entries a row against eight in makeLetterTable, so the two tables cannot share a column
    // bound.
    return threeRows({"5", "0", "0", "0", "P", "H", "Y", "R", "E"});
}

void setPaintCatalogues(Globals& g) {
    g.colorTable = makeColorTable();
    g.wheelTable = makeWheelTable();
    g.decalTable = makeDecalTable();
}

void setRankAndLetterCatalogues(Globals& g) {
    g.rankTable = makeRankTable();
    g.letterTable = makeLetterTable();
    g.letterTable2 = makeLetterTable2();
}

}  // namespace qv
