// Builds a level's geometry from its track source: the open room between a floor driven rightwards and a
// ceiling driven back upside down, the bends that join them, loops, platforms and blocks.
#include "track.hpp"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace levelgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 40;  // sampling of curved profile pieces, pixels

double deg(double d) {
    return d * kPi / 180;
}

[[noreturn]] void bad(const std::string& what) {
    throw std::runtime_error(what);
}

// Travel frame: `a` along the direction of travel, `b` up as the car on that surface sees it. The floor
// maps to (a, -b) on screen; the ceiling, driven upside down the other way, to (-a, b).
struct Frame {
    Vec origin;
    bool ceiling;
    // With the origin at (0, 400), map(100, 30) is (100, 370) on the floor and (-100, 430) on the
    // ceiling, so one profile description serves both.
    Vec map(double a, double b) const {
        return ceiling ? Vec{origin.x - a, origin.y + b} : Vec{origin.x + a, origin.y - b};
    }
};

// Face k of an octagon standing on the line b = 0, with circumradius R. Faces count from the
// bottom in the direction of travel: 0 is the bottom, 2 the upright ahead, 4 the top, 6 the
// upright behind. Angles start from straight down, so face 0 spans -22.5 to 22.5 degrees and is
// centred on the frame's origin.
Polygon octagonFace(const Frame& f, double R, int k, double thick) {
    auto vertex = [&](int i, double r) {
        double t = deg(-22.5 + 45 * i);
        double rho = R * std::cos(deg(22.5));
        return f.map(r * std::sin(t), rho - r * std::cos(t));
    };
    // Thickness is measured square to the face, so the corners move out further than thick: about
    // 86.6 for 80.
    double grow = R + thick / std::cos(deg(22.5));
    Polygon p{vertex(k, R), vertex(k + 1, R), vertex(k + 1, grow), vertex(k, grow)};
    if (!normalise(p)) bad("loop face has no area");
    return p;
}

// A corner p -> q -> r that turns into the solid by more than a right angle.
bool sharpSolidCorner(Vec p, Vec q, Vec r) {
    // On a floor, a kicker 200 long and 80 high gives d0 (200, -80) and d1 (0, 80): cross 16000,
    // dot -6400, so its lip is sharp. A drop after a flat has a dot product of 0 and is not.
    const Vec d0 = q - p, d1 = r - q;
    return length(d0) >= 0.5 && length(d1) >= 0.5 && cross(d0, d1) > 0 && d0.x * d1.x + d0.y * d1.y < 0;
}

// The part of a convex piece on the solid side of the surface line through `on` along `dir`.
Polygon solidSideOf(const Polygon& poly, Vec on, Vec dir) {
    auto side = [&](Vec v) { return cross(dir, v - on); };
    Polygon out;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec u = poly[i], v = poly[(i + 1) % poly.size()];
        const double su = side(u), sv = side(v);
        if (su >= 0) out.push_back(u);
        // An edge that changes side adds its crossing point: with su 30 and sv -10, three quarters
        // of the way from u to v.
        if ((su > 0 && sv < 0) || (su < 0 && sv > 0)) out.push_back(u + (v - u) * (su / (su - sv)));
    }
    return out;
}

struct Builder {
    Track& t;
    std::string pathIn, pathOut;  // bodies of the swapped loop faces on this surface

    // Lays the pieces end to end, each starting where the one before stopped. The running a and b
    // are relative to the frame's origin, so the same piece works on floor and ceiling.
    void profile(Surface& s, Frame f, const nlohmann::json& path, const std::string& loopBody) {
        double a = 0, b = 0;
        s.pts.push_back(f.map(a, b));
        // Takes a position, not an offset, and moves a and b to it, so a second call within a
        // piece counts from the first one's end.
        auto lineTo = [&](double na, double nb) {
            a = na;
            b = nb;
            s.pts.push_back(f.map(a, b));
        };
        for (const auto& seg : path) {
            if (!seg.is_array() || seg.empty() || !seg[0].is_string())
                bad("profile piece must be [\"kind\", ...]");
            const std::string kind = seg[0];
            auto arg = [&](std::size_t i) {
                if (i >= seg.size() || !seg[i].is_number())
                    bad("profile piece \"" + kind + "\" lacks argument " + std::to_string(i));
                return seg[i].get<double>();
            };
            if (kind == "flat") {
                lineTo(a + arg(1), b);
            } else if (kind == "slope") {
                lineTo(a + arg(1), b + arg(2));
            } else if (kind == "hill" || kind == "waves") {
                // A raised cosine that climbs from b0 to b0 + h and returns. A whole n ends level
                // at b0, while 1.5 waves end at b0 + h. The number of samples follows len alone:
                // 400 long gives 10 steps, however many waves they hold.
                double len = arg(1), h = arg(2), n = kind == "waves" ? arg(3) : 1;
                double a0 = a, b0 = b;
                int steps = std::max(2, static_cast<int>(len / kStep));
                for (int i = 1; i <= steps; ++i) {
                    double u = static_cast<double>(i) / steps;
                    lineTo(a0 + len * u, b0 + h * 0.5 * (1 - std::cos(2 * kPi * n * u)));
                }
            } else if (kind == "curve") {  // an eased rise: starts and ends level
                double len = arg(1), h = arg(2), a0 = a, b0 = b;
                int steps = std::max(2, static_cast<int>(len / kStep));
                for (int i = 1; i <= steps; ++i) {
                    double u = static_cast<double>(i) / steps;
                    lineTo(a0 + len * u, b0 + h * 0.5 * (1 - std::cos(kPi * u)));
                }
            } else if (kind == "drop") {
                lineTo(a, b - arg(1));
            } else if (kind == "ramp") {  // a kicker: up the slope, then straight down again
                double len = arg(1), h = arg(2);
                lineTo(a + len, b + h);
                lineTo(a, b - h);
            } else if (kind == "pit") {  // a trench: a sheer drop, a flat bottom and a way out (30 degrees
                                         // unless given)
                double w = arg(1), d = arg(2), out = seg.size() > 3 ? arg(3) : 30;
                // The way out runs for d / tan(out), which has no finite value at 0 and points
                // backwards past 90. At 30 degrees a pit 100 deep needs about 173 to climb back.
                if (out <= 0 || out >= 90) bad("a pit's way out must climb between 0 and 90 degrees");
                lineTo(a, b - d);
                lineTo(a + w, b);
                lineTo(a + d / std::tan(deg(out)), b + d);
            } else if (kind == "loop") {
                // A run-in of 200, the bottom face and a run-out of 250, all flat: a side of 300
                // uses 750 of the course. The bottom face is the surface itself.
                double side = arg(1);
                lineTo(a + 200, b);
                double centreA = a + side / 2;
                lineTo(a + side, b);
                lineTo(a + 250, b);
                addLoop(f, centreA, b, side, s.ceiling, loopBody);
            } else {
                bad("unknown profile piece \"" + kind + "\"");
            }
        }
        s.finish();
    }

    void addLoop(const Frame& f, double centreA, double baseB, double side, bool ceiling,
                 const std::string& body) {
        Frame lf{f.map(centreA, baseB), ceiling};
        Loop L;
        L.side = side;
        // For a side of 300, R is about 392 and the inradius about 362.
        double R = side / (2 * std::sin(deg(22.5)));
        L.inradius = side / (2 * std::tan(deg(22.5)));
        L.onCeiling = ceiling;
        L.centre = lf.map(0, L.inradius);
        // Only the five upper faces become pieces here. Faces 1 and 7 are kept aside for
        // buildTrack to add to their own bodies; they never enter platforms, so open does not
        // count them as solid.
        for (int k = 2; k <= 6; ++k) {
            Polygon face = octagonFace(lf, R, k, t.thickness);
            t.addPiece(body, face);
            t.platforms.push_back(face);  // solid for the open-space test
        }
        L.in = octagonFace(lf, R, 1, t.thickness);
        L.out = octagonFace(lf, R, 7, t.thickness);
        auto mid = [&](int k) {
            double a1 = deg(-22.5 + 45 * k), a2 = deg(-22.5 + 45 * (k + 1));
            double rho = L.inradius;
            Vec p1 = lf.map(R * std::sin(a1), rho - R * std::cos(a1));
            Vec p2 = lf.map(R * std::sin(a2), rho - R * std::cos(a2));
            return std::pair<Vec, Vec>{(p1 + p2) * 0.5, p2 - p1};
        };
        auto [inMid, inDir] = mid(1);
        auto [outMid, outDir] = mid(7);
        L.inFaceMid = inMid;
        L.outFaceMid = outMid;
        // Degrees on screen with y downwards: on the floor the way in climbs at -45 and the way
        // out descends at 45; on the ceiling they are 135 and -135.
        L.inAngle = std::atan2(inDir.y, inDir.x) * 180 / kPi;
        L.outAngle = std::atan2(outDir.y, outDir.x) * 180 / kPi;
        double rho = L.inradius;
        // In the order of the ride: the upright ahead, the top, the upright behind, then a spot
        // past the loop. For an inradius of 362 they are (312, 362), (0, 674), (-312, 362) and
        // (532, 70) in the loop's frame.
        L.sensors[0] = lf.map(rho - 50, rho);
        L.sensors[1] = lf.map(0, 2 * rho - 50);
        L.sensors[2] = lf.map(-rho + 50, rho);
        L.sensors[3] = lf.map(rho + 170, 70);
        t.loops.push_back(L);
    }

    // A joining curve from the end of one surface to the start of the next, bulging outwards.
    void bend(Surface& s, Vec p, Vec dirP, Vec q, Vec dirQ, double maxBulge) {
        // A cubic with level ends bulges by three quarters of its control length.
        double k = std::min(length(q - p) * 0.66, maxBulge / 0.75);
        // dirQ is the direction on arrival, so the second control point lies behind q. With the
        // ends stacked 600 apart, k is 396 and the bend bulges by 297; at 1000 apart with a limit
        // of 400, k is cut from 660 to 533.
        Vec c1 = p + dirP * k, c2 = q - dirQ * k;
        for (int i = 0; i <= 24; ++i) {
            double u = i / 24.0, v = 1 - u;
            s.pts.push_back(p * (v * v * v) + c1 * (3 * v * v * u) + c2 * (3 * v * u * u) + q * (u * u * u));
        }
        s.finish();
    }

    // Thick pieces along a polyline whose solid side is to the right of its direction.
    void extrude(const std::vector<Vec>& pts, double thick, const std::function<std::string(Vec)>& bodyFor,
                 std::vector<Polygon>* keep) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            Vec a = pts[i], b = pts[i + 1];
            if (length(b - a) < 0.5) continue;
            // For travel (1, 0) this is (0, 1), down on screen and into the solid, so the given
            // points stay the driven face.
            Vec n = outward(b - a);
            Polygon quad{a, b, b + n * thick, a + n * thick};
            // At a corner that turns into the solid by more than a right angle (a kicker's lip) the
            // square-cut piece would stand out of its neighbour's surface: an invisible step. Trim it there.
            if (i > 0 && sharpSolidCorner(pts[i - 1], a, b)) quad = solidSideOf(quad, a, a - pts[i - 1]);
            if (i + 2 < pts.size() && sharpSolidCorner(a, b, pts[i + 2]))
                quad = solidSideOf(quad, b, pts[i + 2] - b);
            if (!normalise(quad)) continue;
            t.addPiece(bodyFor(n), quad);
            if (keep) keep->push_back(quad);
            // Close the wedge the next piece leaves open at a turn away from the solid.
            if (i + 2 < pts.size()) {
                Vec c = pts[i + 2];
                if (length(c - b) < 0.5) continue;
                Vec n2 = outward(c - b);
                // A left turn spreads the two square ends apart on the solid side, while a right
                // turn makes them overlap. normalise drops a wedge whose outer gap is half a unit
                // or less: at 80 thick, a turn below about 0.36 degrees.
                if (cross(b - a, c - b) < 0) {
                    Polygon wedge{b, b + n * thick, b + n2 * thick};
                    if (normalise(wedge)) {
                        t.addPiece(bodyFor(n), wedge);
                        if (keep) keep->push_back(wedge);
                    }
                }
            }
        }
    }
};

std::vector<Vec> points(const nlohmann::json& list) {
    std::vector<Vec> out;
    for (const auto& p : list) {
        if (!p.is_array() || p.size() != 2) bad("a point must be [x, y]");
        out.push_back({p[0].get<double>(), p[1].get<double>()});
    }
    return out;
}

}  // namespace

// Has to run once the points are added, because at and dirAt search cum, the length from the start
// to each point.
void Surface::finish() {
    std::vector<Vec> clean;
    for (Vec p : pts)
        if (clean.empty() || length(p - clean.back()) > 0.5) clean.push_back(p);
    pts = clean;
    cum.assign(pts.size(), 0);
    for (std::size_t i = 1; i < pts.size(); ++i) cum[i] = cum[i - 1] + length(pts[i] - pts[i - 1]);
}

Vec Surface::at(double fraction) const {
    // With cum 0, 100, 300 and a total of 300, a fraction of 0.5 is 150: a quarter of the way
    // along the second segment.
    double d = std::clamp(fraction, 0.0, 1.0) * total();
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (cum[i] >= d) {
            double seg = cum[i] - cum[i - 1];
            double u = seg > 0 ? (d - cum[i - 1]) / seg : 0;
            return pts[i - 1] + (pts[i] - pts[i - 1]) * u;
        }
    return pts.back();
}

Vec Surface::dirAt(double fraction) const {
    double d = std::clamp(fraction, 0.0, 1.0) * total();
    for (std::size_t i = 1; i < pts.size(); ++i)
        if (cum[i] >= d) return unit(pts[i] - pts[i - 1]);
    return unit(pts.back() - pts[pts.size() - 2]);
}

Vec Surface::above(double fraction, double up) const {
    // In a mirrored level the travel direction has flipped but the solid is still below the floor,
    // so side turns the normal back into the solid.
    Vec n = outward(dirAt(fraction)) * side;
    return at(fraction) - n * up;
}

void Track::addPiece(const std::string& body, Polygon p) {
    if (std::find(bodyOrder.begin(), bodyOrder.end(), body) == bodyOrder.end()) bodyOrder.push_back(body);
    bodies[body].polys.push_back(std::move(p));
}

bool Track::inRoom(Vec p) const {
    bool inside = false;
    for (std::size_t i = 0, j = room.size() - 1; i < room.size(); j = i++) {
        const Vec a = room[i], b = room[j];
        // Counts the edges a ray to the right crosses. The uneven comparison counts a corner
        // shared by two edges once and skips level edges, which would divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

bool Track::open(Vec p) const {
    if (!inRoom(p)) return false;
    for (const auto& poly : platforms)
        if (contains(poly, p)) return false;
    return true;
}

Vec Track::anchor(const std::string& where, double up) const {
    auto colon = where.find(':');
    if (colon == std::string::npos) bad("anchor \"" + where + "\" must be surface:fraction");
    const std::string name = where.substr(0, colon);
    const double f = std::stod(where.substr(colon + 1));
    const Surface* s = name == "floor"       ? &floor
                       : name == "ceiling"   ? &ceiling
                       : name == "bendRight" ? &bendRight
                       : name == "bendLeft"  ? &bendLeft
                                             : nullptr;
    if (!s) bad("anchor \"" + where + "\" names no surface");
    return s->above(f, up);
}

// The order matters: the ceiling starts above the floor's end, the bends need both surfaces, the
// room needs all four, and the mirroring must come before the walls, which follow the tile grid
// and are not flipped. A source that breaks a rule ends in an exception.
Track buildTrack(const nlohmann::json& src) {
    Track t;
    t.src = src;
    t.level = src.at("level").get<int>();
    t.carScale = src.value("carScale", 1);
    t.thickness = src.value("thickness", 80.0);
    t.friction = src.value("friction", 3.0);
    const auto& tiles = src.at("tiles");
    t.tileCols = tiles.at("cols");
    t.tileRows = tiles.at("rows");
    t.tileW = tiles.at("w");
    t.tileH = tiles.at("h");
    auto sc = src.at("startCoord");
    t.startCoord = {sc[0].get<double>(), sc[1].get<double>()};

    const auto& loopBodies = src.value("loopBodies", nlohmann::json::object());
    Builder b{t, loopBodies.value("in", "bluePath"), loopBodies.value("out", "yellowPath")};
    // Listed before any piece exists, so this body comes first whichever one gets the first piece.
    t.bodyOrder.push_back(src.value("firstBody", "levelGround"));

    // Everything is built in the travel frame; a level raced towards -x is mirrored at the end.
    auto fs = src.at("floor").at("start");
    Frame floorFrame{{fs[0].get<double>(), fs[1].get<double>()}, false};
    b.profile(t.floor, floorFrame, src.at("floor").at("path"), "levelGround");
    t.ceiling.ceiling = true;
    auto cs = src.at("ceiling").at("start");
    // The source gives only the height; taking x from the floor's end puts the two ends of the
    // right bend one above the other.
    Frame ceilFrame{{t.floor.pts.back().x, cs.get<double>()}, true};
    b.profile(t.ceiling, ceilFrame, src.at("ceiling").at("path"), "levelCeiling");
    // y grows downwards: with the floor ending at 500, a ceiling starting at 399 is accepted and
    // one at 400 is not.
    if (t.ceiling.pts.front().y >= t.floor.pts.back().y - 100)
        bad("the ceiling must start above the floor's end");
    const auto& bends = src.value("bend", nlohmann::json::object());
    b.bend(t.bendRight, t.floor.pts.back(), {1, 0}, t.ceiling.pts.front(), {-1, 0},
           bends.value("right", 400.0));
    b.bend(t.bendLeft, t.ceiling.pts.back(), {-1, 0}, t.floor.pts.front(), {1, 0},
           bends.value("left", 150.0));

    // A bend leads from floor to ceiling, so its pieces are sorted one by one: ground where the
    // solid lies below or straight beside, ceiling where it lies above.
    auto tagBy = [](const char* surfaceBody) {
        return [surfaceBody](Vec n) -> std::string {
            if (std::string(surfaceBody) != "bend") return surfaceBody;
            return n.y >= 0 ? "levelGround" : "levelCeiling";
        };
    };
    const double thick = t.thickness;
    b.extrude(t.floor.pts, thick, tagBy("levelGround"), nullptr);
    std::vector<Vec> right = t.bendRight.pts;
    // extrude fits a joint only when it sees the segments on both sides, so the floor's last
    // segment leads the list. The left bend below gets a neighbour at both ends, as it also meets
    // the floor's start.
    right.insert(right.begin(), t.floor.pts[t.floor.pts.size() - 2]);
    b.extrude(right, thick, tagBy("bend"), nullptr);
    b.extrude(t.ceiling.pts, thick, tagBy("levelCeiling"), nullptr);
    std::vector<Vec> left = t.bendLeft.pts;
    left.insert(left.begin(), t.ceiling.pts[t.ceiling.pts.size() - 2]);
    left.push_back(t.floor.pts[1]);
    b.extrude(left, thick, tagBy("bend"), nullptr);

    // Neighbouring surfaces share an end point, which the half-unit test keeps from entering
    // twice.
    for (const auto& seq : {&t.floor.pts, &t.bendRight.pts, &t.ceiling.pts, &t.bendLeft.pts})
        for (Vec p : *seq)
            if (t.room.empty() || length(p - t.room.back()) > 0.5) t.room.push_back(p);

    for (const auto& p : src.value("platforms", nlohmann::json::array())) {
        std::string body = p.value("body", "levelGround");
        // Points listed from left to right form a top face with the solid below; from right to
        // left the solid lies above. Passing t.platforms lets open see the pieces.
        b.extrude(
            points(p.at("points")), p.value("thick", 60.0), [body](Vec) { return body; }, &t.platforms);
    }
    for (const auto& blk : src.value("blocks", nlohmann::json::array())) {
        Polygon poly;
        if (blk.contains("rect")) {
            auto r = blk.at("rect");
            double x = r[0], y = r[1], w = r[2], h = r[3];
            poly = {{x - w / 2, y - h / 2},
                    {x + w / 2, y - h / 2},
                    {x + w / 2, y + h / 2},
                    {x - w / 2, y + h / 2}};
        } else {
            poly = hull(points(blk.at("poly")));
        }
        if (!normalise(poly) || poly.size() > 8) bad("a block must be a convex piece of 3 to 8 corners");
        t.addPiece(blk.value("body", "levelGround"), poly);
        t.platforms.push_back(poly);
    }

    const bool squareGates = src.value("loopGates", "") == "squares";
    for (const Loop& L : t.loops) {
        if (squareGates) continue;  // the gates are box blocks of the layout, not shape bodies
        const bool ceil = L.onCeiling;
        t.addPiece(ceil ? loopBodies.value("ceilingIn", "bluePathCeiling") : b.pathIn, L.in);
        t.addPiece(ceil ? loopBodies.value("ceilingOut", "yellowPathCeiling") : b.pathOut, L.out);
    }

    if (t.carScale < 0) {
        auto flip = [](Vec& v) { v.x = -v.x; };
        // Mirroring reverses the winding and contains expects clockwise pieces, so each is
        // normalised again.
        auto flipPoly = [&](Polygon& p) {
            for (Vec& v : p) flip(v);
            normalise(p);
        };
        for (Surface* s : {&t.floor, &t.ceiling, &t.bendRight, &t.bendLeft}) {
            // Lengths do not change in a mirror, so cum stays valid without another finish.
            for (Vec& v : s->pts) flip(v);
            s->side = -1;
        }
        for (Vec& v : t.room) flip(v);
        // Gives the outline its former winding back, so the room now runs against the direction of
        // travel.
        std::reverse(t.room.begin(), t.room.end());
        for (auto& [name, body] : t.bodies)
            for (auto& p : body.polys) flipPoly(p);
        for (auto& p : t.platforms) flipPoly(p);
        for (Loop& L : t.loops) {
            flip(L.centre);
            flipPoly(L.in);
            flipPoly(L.out);
            flip(L.inFaceMid);
            flip(L.outFaceMid);
            // A direction mirrored left to right: -45 becomes 225, which points the same way as
            // -135.
            L.inAngle = 180 - L.inAngle;
            L.outAngle = 180 - L.outAngle;
            for (Vec& v : L.sensors) flip(v);
        }
    }
    // Walls: a frame round the tile grid, so nothing leaves the level.
    {
        double x0 = t.minX(), x1 = t.maxX(), y0 = t.minY(), y1 = t.maxY(), w = 200;
        for (Polygon p : {Polygon{{x0 - w, y0 - w}, {x1 + w, y0 - w}, {x1 + w, y0}, {x0 - w, y0}},
                          Polygon{{x0 - w, y1}, {x1 + w, y1}, {x1 + w, y1 + w}, {x0 - w, y1 + w}},
                          Polygon{{x0 - w, y0}, {x0, y0}, {x0, y1}, {x0 - w, y1}},
                          Polygon{{x1, y0}, {x1 + w, y0}, {x1 + w, y1}, {x1, y1}}})
            if (normalise(p)) t.addPiece("levelWalls", p);
    }

    // The room must be one open space: its outline may not cross itself (a floor through a ceiling).
    for (std::size_t i = 0; i < t.room.size(); ++i)
        for (std::size_t j = i + 2; j < t.room.size(); ++j) {
            if (i == 0 && j == t.room.size() - 1) continue;
            const Vec a = t.room[i], b = t.room[(i + 1) % t.room.size()];
            const Vec c = t.room[j], d = t.room[(j + 1) % t.room.size()];
            const double d1 = cross(b - a, c - a), d2 = cross(b - a, d - a), d3 = cross(d - c, a - c),
                         d4 = cross(d - c, b - c);
            // The edges cross when each has its ends on opposite sides of the other. A zero means
            // an end lies on the other edge's line, and such touching is let through.
            if (((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0)
                bad("the floor and the ceiling cross near (" + std::to_string(static_cast<int>(a.x)) + ", " +
                    std::to_string(static_cast<int>(a.y)) + ") (world)");
        }
    // Testing the corners is enough, since a straight edge between two points inside a rectangle
    // stays inside.
    for (Vec p : t.room)
        if (p.x < t.minX() + 10 || p.x > t.maxX() - 10 || p.y < t.minY() + 10 || p.y > t.maxY() - 10)
            bad("the track leaves its tile grid near (" + std::to_string(static_cast<int>(p.x)) + ", " +
                std::to_string(static_cast<int>(p.y)) + ") (world)");
    return t;
}

}  // namespace levelgen
