// A level as the tool builds it from its track source: surfaces, bodies, loops and anchors, in world pixels.
#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "geom.hpp"

namespace levelgen {

// A driven surface as a polyline in travel order, with its length measured along it.
struct Surface {
    std::vector<Vec> pts;
    std::vector<double> cum;
    bool ceiling = false;  // driven upside down
    double side = 1;       // -1 once mirrored: the open space is then to the right of the direction

    void finish();
    double total() const { return cum.empty() ? 0 : cum.back(); }
    Vec at(double fraction) const;
    Vec dirAt(double fraction) const;
    // The point `up` pixels into the open space above (or, on a ceiling, below) the surface.
    Vec above(double fraction, double up) const;
};

// A loop: an octagon of flat faces standing on the surface. The entry face (`in`) is solid until the car
// has gone round; then the exit face (`out`) takes its place.
struct Loop {
    Vec centre;
    double inradius = 0, side = 0;
    bool onCeiling = false;
    Polygon in, out;                   // the two swapped faces, world coordinates
    Vec inFaceMid, outFaceMid;         // mid-points of those faces, on the driven side
    double inAngle = 0, outAngle = 0;  // the faces' screen angles, degrees
    Vec sensors[4];                    // right side, top, left side, closing sensor (travel frame)
};

struct BodyData {
    std::vector<Polygon> polys;
    std::vector<double> circles;
};

struct Track {
    int level = 0;
    nlohmann::json src;
    int carScale = 1;
    Vec startCoord;
    int tileCols = 1, tileRows = 1;
    double tileW = 0, tileH = 0;
    double thickness = 80;
    double friction = 3;

    Surface floor, ceiling, bendRight, bendLeft;
    Polygon room;  // the open space's outline
    std::vector<std::string> bodyOrder;
    std::map<std::string, BodyData> bodies;  // world coordinates
    std::vector<Polygon> platforms;          // solid islands, for drawing and the open-space test
    std::vector<Loop> loops;

    // Left, top, right, bottom of the ground tile grid, world coordinates.
    double minX() const { return startCoord.x - tileCols * tileW / 2; }
    double maxX() const { return startCoord.x + tileCols * tileW / 2; }
    double minY() const { return startCoord.y - tileRows * tileH / 2; }
    double maxY() const { return startCoord.y + tileRows * tileH / 2; }

    // Inside the room's outline, platforms or not.
    bool inRoom(Vec p) const;
    // Inside the open space and clear of every solid piece.
    bool open(Vec p) const;
    // "floor:0.25", "ceiling:0.5", "bendRight:0.5", "bendLeft:0.5" with `up` pixels into the open space.
    Vec anchor(const std::string& where, double up) const;
    void addPiece(const std::string& body, Polygon p);
};

// Builds the geometry of a track source; throws std::runtime_error naming the fault.
Track buildTrack(const nlohmann::json& src);

}  // namespace levelgen
