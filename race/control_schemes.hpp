// The control schemes' table: where each touch zone of the six schemes and the zero-gravity layout sits,
// what it does and which keys press it. The race lays its controls out from it and the asset tool draws
// the scheme pictures from it, so the pictures show what the race does. Plain C++, no engine.
#pragma once

#include <string>
#include <vector>

namespace qv::race {

// Where one control sits: centre, size and mirroring, in content units.
struct Zone {
    double x = 0, y = 0, w = 0, h = 0;
    double xScale = 1, yScale = 1;
};

// The normal-gravity controls of one scheme (1-6) on a screen W x H with `ratio` = H / W.
struct SchemeLayout {
    std::string gravityImage, pedalImage;
    Zone gravity, gravityArrow, jump, boostLabel, gas, gasArrow, brake, reverseArrow;
    double labelSize = 12;
};
SchemeLayout schemeLayout(int scheme, double W, double H, double ratio);

// The zero-gravity layout, the same for every scheme.
struct ZeroGLayout {
    Zone gravity, gas, stick, crossHair, gasBoost, gasBoostLabel;
};
ZeroGLayout zeroGLayout(double W, double H, double ratio);

// What a key or zone does in a normal-gravity race.
enum class DriveControl { Gas, Brake, Jump, Gravity, Pause, Back };

// A key as a window names it ("right", "space", ...), what it does and how a player sees it written.
struct DriveKey {
    const char* name;
    DriveControl control;
    const char* shown;
};
// Every key a race answers, in the order a player is told them. "back" (Esc) is the app's, not the race's.
const std::vector<DriveKey>& driveKeys();
// The keys of one control, as shown: {"Up", "Space"} for the jump.
std::vector<std::string> keysFor(DriveControl control);

// One touch zone of a scheme as a player sees it: its box, the words on it and its keys.
struct SchemeZone {
    DriveControl control;
    Zone box;           // the touch zone
    double labelX = 0;  // where the race writes the zone's word (or draws its arrow)
    double labelY = 0;
    std::string label;  // "Gas", "Brake", "Boost", "Gravity"
};
// The four zones of a scheme, back to front as the race stacks them (the pedals over the middle zones).
std::vector<SchemeZone> schemeZones(int scheme, double W, double H, double ratio);

}  // namespace qv::race
