// The catalogue tables: paint colours, wheel, decal and rank images, and the letter-tile rows.
#pragma once

#include <string>
#include <vector>

#include "levels/basics.hpp"

namespace qv {

// Entry N of a catalogue is element N - 1. Entries 20 to 25 of the colours are finishes drawn
// specially (gold, Red/Blue/White flame, colour cycle, ghosted); their triple is the base tint.
constexpr int kColorCount = 25;
constexpr int kWheelCount = 20;
constexpr int kDecalCount = 20;
constexpr int kRankCount = 20;

std::vector<Rgb> makeColorTable();
std::vector<std::string> makeWheelTable();
std::vector<std::string> makeDecalTable();
std::vector<std::string> makeRankTable();
// Three rows of the tiles "QUORBALL" (the ball mini-game) and of "5000PHYRE" (the Rezur prize).
std::vector<std::vector<std::string>> makeLetterTable();
std::vector<std::vector<std::string>> makeLetterTable2();

struct Globals;
// What the menu sets when it loads; the same values every time.
void setPaintCatalogues(Globals& g);          // colorTable, wheelTable, decalTable
void setRankAndLetterCatalogues(Globals& g);  // rankTable, letterTable, letterTable2

}  // namespace qv
