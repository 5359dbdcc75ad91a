// What the check replays a run over: a level as the race builds it (its track bodies, checkpoints, finish
// line, portals, laps and the car's start), and the replay of one run's rows over it.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/save/ghost_file.hpp"

namespace rivals {

struct Point {
    double x = 0, y = 0;
};

// A sensor rectangle as the race's physics has it: centre, half sizes, rotation in degrees.
struct SensorRect {
    std::string objType;
    Point centre;
    double halfW = 0, halfH = 0, rotation = 0;
};

struct Course {
    int level = 0;
    int laps = 1;
    bool zeroGravity = false;  // the race drives it with the stick
    SensorRect finish;
    std::vector<SensorRect> checkpoints;  // "checkPoint1Box" .. "checkPoint4Box"
    std::vector<SensorRect>
        switchChain;  // level 13: "secretSwitch1" .. 4, taken in order, count checkpoint 2
    std::vector<std::vector<Point>> rock;  // every convex piece of levelGround, levelCeiling, levelWalls
    std::vector<std::pair<Point, Point>> portals;  // entry and exit
    std::map<int, Point> startOfCar;               // car 1-5: the body where the race places it
    std::map<int, std::vector<Point>> hullOfCar;   // the car body's physics outline about its centre
};

// Builds the courses of the given levels in a headless engine of their own: each level is loaded as the
// race loads a practice run, once per car. Call it while no other engine runs.
std::vector<Course> buildCourses(const std::vector<int>& levels);

// The car each kind is recorded with and raced as (a developer file may name its own).
int carOfKind(const std::string& kind, const qv::GhostRun& run);

// Replays a run over its course; empty when it holds, otherwise why not.
std::vector<std::string> replayRun(const Course& course, int car, const qv::GhostRun& run);

// How deep a car hull at (x, y, rotation) stands inside the course's rock (0 when clear).
double rockDepth(const Course& course, const std::vector<Point>& hull, Point at, double rotation);

}  // namespace rivals
