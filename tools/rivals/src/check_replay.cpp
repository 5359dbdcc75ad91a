// Replaying a run's rows over its course: the start, the row spacing, the closing row, the body against
// the rock, and the lap rules of the race over the path the body swept between rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sstream>

#include "check_course.hpp"

namespace rivals {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The clock takes a row the first frame it is more than 0.1 past the last one; on the clock's hundredths
// that is 0.11 at most (0.1 plus one frame's 0.0098).
constexpr double kMaxRowGap = 0.11;
// The start walls hold the car within about a car's length of where it stands at GO (car 1, the others
// beside it by their start offsets and body heights).
constexpr double kStartReach = 100;
// A resting or scraping body dips this far into what it touches (contact skin and the rows' rounding);
// a car jammed by its motors against the floor while the pull turns across it rocks there deeper (on every
// row of the recorded runs at most 5.9 px, level 15 in rotation); deeper is a body inside the rock.
constexpr double kRockSkin = 6;
// Without gravity the stick turns the body straight to its aim every frame and thrusts it along it; pressed
// so against rock (a beam's end, a corner) Box2D leaves the body standing inside it for as long as the
// stick holds it there. Measured on every frame of the recorded runs of levels 4, 8, 13 and 17: at most
// 13.6 px after a step (level 8; 12.9 px at level 17's beam ends, 1.5 px on level 13); a body through
// the rock stands deeper.
constexpr double kStickSink = 15;
// The rows' rounding may leave a body that touched a sensor this far short of it.
constexpr double kSensorSlack = 1;
// A row next to a portal's entry followed by one next to its exit is the portal's jump, not a drive.
constexpr double kPortalReach = 250;
// A row this near a portal's entry or exit point stands where the passage put it (the rows' rounding).
constexpr double kPortalSpot = 1;
// A passage takes its hold at the entry, the slide and its hold at the exit: a few seconds at most.
constexpr double kPortalPassage = 10;
// The swept path is looked at this often between two rows (sensors are 50 px wide and more).
constexpr double kSweepStep = 10;

std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::vector<Point> placed(const std::vector<Point>& hull, Point at, double rotation) {
    const double a = rotation * kPi / 180, c = std::cos(a), s = std::sin(a);
    std::vector<Point> out;
    out.reserve(hull.size());
    for (const Point& p : hull) out.push_back({at.x + p.x * c - p.y * s, at.y + p.x * s + p.y * c});
    return out;
}

std::vector<Point> rectOf(const SensorRect& r) {
    return placed({{-r.halfW, -r.halfH}, {r.halfW, -r.halfH}, {r.halfW, r.halfH}, {-r.halfW, r.halfH}},
                  r.centre, r.rotation);
}

// How far two convex outlines overlap along their best separating axis: above 0 they overlap by that
// much, at or below 0 they stand that far apart. The search stops once an axis shows at most `enough`.
double overlap(const std::vector<Point>& a, const std::vector<Point>& b, double enough = -INFINITY) {
    double depth = std::numeric_limits<double>::infinity();
    for (const auto* poly : {&a, &b}) {
        const std::size_t n = poly->size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point p = (*poly)[i], q = (*poly)[(i + 1) % n];
            double nx = q.y - p.y, ny = p.x - q.x;
            const double len = std::hypot(nx, ny);
            if (len == 0) continue;
            nx /= len, ny /= len;
            double minA = INFINITY, maxA = -INFINITY, minB = INFINITY, maxB = -INFINITY;
            for (const Point& v : a)
                minA = std::min(minA, v.x * nx + v.y * ny), maxA = std::max(maxA, v.x * nx + v.y * ny);
            for (const Point& v : b)
                minB = std::min(minB, v.x * nx + v.y * ny), maxB = std::max(maxB, v.x * nx + v.y * ny);
            depth = std::min(depth, std::min(maxA, maxB) - std::max(minA, minB));
            if (depth <= enough) return depth;
        }
    }
    return depth;
}

struct Box {
    double x0, y0, x1, y1;
};

Box boxOf(const std::vector<Point>& poly) {
    Box b{INFINITY, INFINITY, -INFINITY, -INFINITY};
    for (const Point& p : poly)
        b = {std::min(b.x0, p.x), std::min(b.y0, p.y), std::max(b.x1, p.x), std::max(b.y1, p.y)};
    return b;
}

bool apart(const Box& a, const Box& b) {
    return a.x1 < b.x0 || b.x1 < a.x0 || a.y1 < b.y0 || b.y1 < a.y0;
}

// The race's lap rules, fed with the sensors the body touches.
struct Laps {
    int level, laps;
    bool trace = false;  // QUORVEX_CHECK_TRACE: each sensor the replay comes to
    std::string lastTouched = {};
    std::size_t row = 0;
    int lap = 1;
    bool cp[5] = {false, false, false, false, false};
    bool finished = false;
    int chain = 0;                                             // level 13: switches taken in order so far
    bool switchUsed[5] = {false, false, false, false, false};  // each works once

    void touch(const std::string& type) {
        if (finished) return;
        if (trace && type != lastTouched)
            std::fprintf(stderr, "  row %zu, lap %d: meets %s\n", row + 1, lap, type.c_str());
        lastTouched = type;
        if (type == "finishBox") return finishRule();
        if (level == 13 && type.size() == 13 && type.rfind("secretSwitch", 0) == 0) {
            const int n = type[12] - '0';
            if (n < 1 || n > 4 || switchUsed[n]) return;
            switchUsed[n] = true;
            if (chain != n - 1) return;
            chain = n;
            if (n == 4)
                cp[2] = true;  // the race counts it a second later, with the portal the shortcut needs
            return;
        }
        if (type == "checkPoint1Box")
            cp[1] = true;
        else if (type == "checkPoint2Box" && (cp[1] || (level == 17 && lap == 1)))
            cp[2] = true;
        else if (level == 17 && lap == 1 && (type == "checkPoint3Box" || type == "blueFlag"))
            cp[3] = true;
        else if (level == 17 && lap == 1 && (type == "checkPoint4Box" || type == "yellowFlag"))
            cp[4] = true;
    }
    void finishRule() {
        if (!cp[1] || !cp[2]) return;
        if (lap >= laps || lap == 3) {
            if (level == 17 && laps == 1 && (!cp[3] || !cp[4])) return;
            finished = true;
            return;
        }
        ++lap;
        cp[1] = cp[2] = false;
    }
    std::string missing() const {
        const std::string at = "lap " + std::to_string(lap) + " of " + std::to_string(laps) + ": ";
        if (!cp[1]) return at + "misses checkpoint 1";
        if (!cp[2]) return at + "misses checkpoint 2";
        if (level == 17 && laps == 1 && !cp[3]) return at + "misses checkpoint 3";
        if (level == 17 && laps == 1 && !cp[4]) return at + "misses checkpoint 4";
        return at + "never crosses the finish line";
    }
};

// The rows of a portal's passage: the race stops the world, moves the car onto the entry, holds it there,
// slides it in a straight line to the exit (through whatever rock lies between) and holds it there before
// the world runs on. Those rows are no drive: the body touches neither rock nor sensors on the way.
std::vector<bool> portalPassages(const Course& c, const std::vector<qv::GhostSample>& rows) {
    std::vector<bool> out(rows.size(), false);
    const auto onOneOf = [&](std::size_t i, bool entry) {
        for (const auto& [in, exit] : c.portals) {
            const Point p = entry ? in : exit;
            if (std::abs(rows[i].x - p.x) <= kPortalSpot && std::abs(rows[i].y - p.y) <= kPortalSpot)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!onOneOf(i, true)) continue;
        // The exit comes within the passage's longest time; the passage ends with the last row held there.
        std::size_t j = i + 1;
        while (j < rows.size() && rows[j].t - rows[i].t <= kPortalPassage && !onOneOf(j, false)) ++j;
        if (j >= rows.size() || !onOneOf(j, false)) continue;
        while (j + 1 < rows.size() && onOneOf(j + 1, false)) ++j;
        for (std::size_t k = i; k <= j; ++k) out[k] = true;
        i = j;
    }
    return out;
}

bool portalJump(const Course& c, Point a, Point b) {
    for (const auto& [in, out] : c.portals)
        if (std::hypot(a.x - in.x, a.y - in.y) <= kPortalReach &&
            std::hypot(b.x - out.x, b.y - out.y) <= kPortalReach)
            return true;
    return false;
}

}  // namespace

namespace {

// The deepest overlap of the body with a piece of rock, once any is deeper than `enough`.
double depthIn(const Course& course, const std::vector<Box>& boxes, const std::vector<Point>& hull, Point at,
               double rotation, double enough) {
    const auto body = placed(hull, at, rotation);
    const Box bb = boxOf(body);
    double deepest = 0;
    for (std::size_t i = 0; i < course.rock.size() && deepest <= enough; ++i)
        if (!apart(bb, boxes[i])) deepest = std::max(deepest, overlap(body, course.rock[i], deepest));
    return deepest;
}

std::vector<Box> rockBoxes(const Course& course) {
    std::vector<Box> out;
    for (const auto& piece : course.rock) out.push_back(boxOf(piece));
    return out;
}

}  // namespace

double rockDepth(const Course& course, const std::vector<Point>& hull, Point at, double rotation) {
    return depthIn(course, rockBoxes(course), hull, at, rotation, INFINITY);
}

std::vector<std::string> replayRun(const Course& course, int car, const qv::GhostRun& run) {
    std::vector<std::string> out;
    const auto& rows = run.samples;
    const auto& rows2 = run.samples2;
    if (rows.empty() || rows.size() != rows2.size()) return {"its two lists do not pair up"};
    auto hullIt = course.hullOfCar.find(car);
    auto startIt = course.startOfCar.find(car);
    if (hullIt == course.hullOfCar.end() || startIt == course.startOfCar.end())
        return {"the race did not place car " + std::to_string(car) + " on this level"};
    const auto& hull = hullIt->second;
    const Point start = startIt->second;

    // Where and when it starts.
    if (rows.front().t != 0)
        out.push_back("its first row is at t " + num(rows.front().t) + ", not at GO (0)");
    if (std::abs(rows.front().x - start.x) > kStartReach || std::abs(rows.front().y - start.y) > kStartReach)
        out.push_back("it starts at (" + num(rows.front().x) + ", " + num(rows.front().y) +
                      "), not where the race places the car (" + num(start.x) + ", " + num(start.y) + ")");
    // Row spacing and the closing row.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i].t - rows[i - 1].t > kMaxRowGap + 1e-9) {
            out.push_back("rows " + std::to_string(i) + " and " + std::to_string(i + 1) + " lie " +
                          num(rows[i].t - rows[i - 1].t) + " s apart");
            break;
        }
    if (run.timeComplete && std::abs(rows.back().t - *run.timeComplete) > 1e-9)
        out.push_back("its closing row's t " + num(rows.back().t) + " is not its TimeComplete " +
                      num(*run.timeComplete));
    // The body never stands inside the track bodies.
    const auto boxes = rockBoxes(course);
    const double skin = course.zeroGravity ? kStickSink : kRockSkin;
    const std::vector<bool> passage = portalPassages(course, rows);
    // A fast body that meets rock stands in it by up to a frame's travel (at its speed over the two rows
    // before) for that frame: the solver pushes it out over the next steps (a few px a step), so the row
    // after stands clear again. Through the rock it would stand deeper, or stay in; and a body meeting rock
    // slows down, so the row of the impact lies no farther on than the body went the row before.
    const auto anImpact = [&](std::size_t i, double depth) {
        if (i < 2 || i + 1 >= rows.size()) return false;
        const auto apart = [&](std::size_t a) {
            return std::hypot(rows[a + 1].x - rows[a].x, rows[a + 1].y - rows[a].y);
        };
        const double dt = rows[i - 1].t - rows[i - 2].t;
        const double travel = dt > 0 ? apart(i - 2) / dt / 60 : 0;
        return depth <= skin + travel && apart(i - 1) <= 1.5 * apart(i - 2) + 1 &&
               depthIn(course, boxes, hull, {rows[i + 1].x, rows[i + 1].y}, rows2[i + 1].r, skin) <= skin;
    };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (passage[i]) continue;
        const double depth = depthIn(course, boxes, hull, {rows[i].x, rows[i].y}, rows2[i].r, skin);
        if (depth > skin && !anImpact(i, depth)) {
            out.push_back("row " + std::to_string(i + 1) + " (t " + num(rows[i].t) + ") stands " +
                          num(std::round(depth * 10) / 10) + " px inside the track");
            break;
        }
    }
    // Checkpoints and laps, over the path the body swept.
    std::vector<SensorRect> sensors = course.checkpoints;
    sensors.insert(sensors.end(), course.switchChain.begin(), course.switchChain.end());
    sensors.push_back(course.finish);
    std::vector<std::vector<Point>> shapes;
    std::vector<Box> sensorBoxes;
    for (const auto& s : sensors) {
        shapes.push_back(rectOf(s));
        const Box b = boxOf(shapes.back());
        sensorBoxes.push_back(
            {b.x0 - kSensorSlack, b.y0 - kSensorSlack, b.x1 + kSensorSlack, b.y1 + kSensorSlack});
    }
    double reach = 0;  // the hull's farthest point from the body's centre
    for (const Point& p : hull) reach = std::max(reach, std::hypot(p.x, p.y));
    auto touching = [&](Point at, double rotation, std::size_t k) {
        const auto body = placed(hull, at, rotation);
        return !apart(boxOf(body), sensorBoxes[k]) && overlap(body, shapes[k], -kSensorSlack) > -kSensorSlack;
    };
    Laps laps{course.level, course.laps, std::getenv("QUORVEX_CHECK_TRACE") != nullptr};
    if (laps.trace)
        for (const SensorRect& r : sensors)
            std::fprintf(stderr, "  %s at (%.0f, %.0f), %.0f x %.0f, turned %.0f\n", r.objType.c_str(),
                         r.centre.x, r.centre.y, 2 * r.halfW, 2 * r.halfH, r.rotation);
    std::size_t finishedAt = 0;
    for (std::size_t i = 0; i < rows.size() && !laps.finished; ++i) {
        const Point b{rows[i].x, rows[i].y};
        const Point a = i == 0 ? b : Point{rows[i - 1].x, rows[i - 1].y};
        const double ra = i == 0 ? rows2[i].r : rows2[i - 1].r, rb = rows2[i].r;
        // Inside a passage only its last row, where the world runs on at the exit, meets sensors.
        if (i > 0 && passage[i] && passage[i - 1] && i + 1 < rows.size() && passage[i + 1]) continue;
        laps.row = i;
        const bool leavesPassage = i > 0 && passage[i] && passage[i - 1];
        const int steps =
            i == 0 || leavesPassage || portalJump(course, a, b)
                ? 1
                : std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / kSweepStep)));
        // Only the sensors the swept path comes near are looked at along it.
        const Box swept{std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
                        std::max(a.y, b.y) + reach};
        std::vector<std::size_t> near;
        for (std::size_t k = 0; k < sensors.size(); ++k)
            if (!apart(swept, sensorBoxes[k])) near.push_back(k);
        for (int s = 1; s <= steps && !laps.finished && !near.empty(); ++s) {
            const double f = static_cast<double>(s) / steps;
            const Point at{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f};
            const double rot = ra + (rb - ra) * f;
            for (std::size_t k : near)
                if (!laps.finished && touching(at, rot, k)) laps.touch(sensors[k].objType);
        }
        if (laps.finished) finishedAt = i;
    }
    if (!laps.finished) {
        out.push_back(laps.missing());
    } else if (finishedAt + 2 < rows.size()) {
        out.push_back("it crosses the finish line of its last lap at row " + std::to_string(finishedAt + 1) +
                      " of " + std::to_string(rows.size()) + ", before its closing row");
    } else if (!touching({rows.back().x, rows.back().y}, rows2.back().r, sensors.size() - 1)) {
        out.push_back("its closing row is not on the finish line");
    }
    return out;
}

}  // namespace rivals
