// The drivability check: the level's bodies in a headless Box2D world, a car built like the player's
// (body on two motor-driven wheels and a distance joint) with the default stats, and an autopilot that
// drives it round every checkpoint and over the finish line, flipping gravity at the bends (or, in zero
// gravity, thrusting towards the next point of the course).
#include "drive.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "levels/cars.hpp"
#include "levels/level_library.hpp"

namespace levelgen {
namespace {

constexpr double kPpm = 30;  // content pixels per metre
constexpr double kPi = 3.14159265358979323846;
constexpr double kStep = 1.0 / 60;
// The default stats of a new car.
constexpr double kTopSpeed = 1930, kJumpPower = 1.439, kGrip = 0.3376, kWeight = 0.296, kAccelRate = 1.06;
constexpr double kH = 320;  // content height
// Along a bend's wall the fall is slowed above this speed (px/s), until this close to the end of the wall.
// Only walls taller than kTallWall (px) need it; a car that has come off the wall falls within kWallReach.
constexpr double kWallFall = 900, kWallBrakeClear = 400, kTallWall = 3000, kWallReach = 500;

b2Vec2 m(double x, double y) { return b2Vec2(static_cast<float>(x / kPpm), static_cast<float>(y / kPpm)); }
Vec px(b2Vec2 v) { return {v.x * kPpm, v.y * kPpm}; }

void addFixtures(b2Body* body, const qv::FixtureList& list, bool sensor = false) {
    for (const auto& f : list) {
        b2FixtureDef fd;
        fd.density = static_cast<float>(f.density);
        fd.friction = static_cast<float>(f.friction);
        fd.restitution = static_cast<float>(f.bounce);
        fd.isSensor = sensor;
        b2PolygonShape poly;
        b2CircleShape circle;
        if (!f.shape.empty()) {
            b2Vec2 pts[8];
            const int n = static_cast<int>(f.shape.size() / 2);
            for (int i = 0; i < n; ++i) pts[i] = m(f.shape[2 * i], f.shape[2 * i + 1]);
            poly.Set(pts, n);
            fd.shape = &poly;
        } else {
            circle.m_radius = static_cast<float>(*f.radius / kPpm);
            fd.shape = &circle;
        }
        body->CreateFixture(&fd);
    }
}

b2Body* staticBody(b2World& w, double x, double y, double rotationDeg) {
    b2BodyDef bd;
    bd.position = m(x, y);
    bd.angle = static_cast<float>(rotationDeg * kPi / 180);
    return w.CreateBody(&bd);
}

qv::FixtureList box(double w, double h, double density, double friction, double bounce) {
    qv::Fixture f;
    f.density = density, f.friction = friction, f.bounce = bounce;
    f.shape = {-w / 2, -h / 2, w / 2, -h / 2, w / 2, h / 2, -w / 2, h / 2};
    return {f};
}

bool inBox(Vec p, double x, double y, double w, double h, double rotationDeg, double pad) {
    const double a = -rotationDeg * kPi / 180;
    const double dx = p.x - x, dy = p.y - y;
    const double lx = dx * std::cos(a) - dy * std::sin(a), ly = dx * std::sin(a) + dy * std::cos(a);
    return std::abs(lx) <= w / 2 + pad && std::abs(ly) <= h / 2 + pad;
}

// Within reach of a bend: the car is on it or just off it.
bool near(const Surface& s, Vec p, double reach = 150) {
    for (std::size_t i = 1; i < s.pts.size(); ++i) {
        const Vec a = s.pts[i - 1], b = s.pts[i], ab = b - a;
        const double l2 = ab.x * ab.x + ab.y * ab.y;
        const double u = l2 > 0 ? std::clamp(((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / l2, 0.0, 1.0) : 0;
        if (length(a + ab * u - p) < reach) return true;
    }
    return false;
}

}  // namespace

DriveResult driveLevel(const Track& t, const std::filesystem::path& root) {
    DriveResult out;
    auto shapeFile = qv::readShapeFile(root / "levels" / "data" / ("level" + std::to_string(t.level) + ".json"));
    auto layoutFile = qv::readLayoutFile(root / "levels" / "data" / ("levelLoad" + std::to_string(t.level) + ".json"),
                                         t.level, {480, kH * 1.5});
    if (!shapeFile.value || !layoutFile.value) {
        out.summary = "not driven: the level data does not load";
        return out;
    }
    const qv::LevelLoad& L = *layoutFile.value;
    const qv::LevelPhysics phys = shapeFile.value->physicsData(1);
    const bool zeroG = L.gravityType == "zero";
    b2World world(zeroG ? b2Vec2(0, 0) : b2Vec2(0, 15));

    // The level's solid world as the race builds it.
    for (const char* name : {"levelGround", "levelCeiling", "levelWalls"})
        addFixtures(staticBody(world, L.startCoord.x, L.startCoord.y, 0), phys.get(name));
    std::vector<b2Body*> groundBlocks, ceilingBlocks;
    auto blocks = [&](const std::vector<qv::BlockRecord>& list, std::vector<b2Body*>& bodies) {
        for (const auto& b : list) {
            b2Body* body = staticBody(world, b.x, b.y, b.rotation);
            if (auto* name = std::get_if<std::string>(&b.physBody)) addFixtures(body, phys.get(*name));
            else {
                const auto& p = std::get<qv::BodyParams>(b.physBody);
                addFixtures(body, box(b.width, b.height, p.density, p.friction, p.bounce));
            }
            bodies.push_back(body);
        }
    };
    blocks(L.levelBlockGround, groundBlocks);
    blocks(L.levelBlockCeiling, ceilingBlocks);
    for (const auto& b : L.levelBoulder) addFixtures(staticBody(world, b.x, b.y, b.rotation), phys.get(std::get<std::string>(b.physBody)));
    for (const auto& s : L.spinner) {
        qv::Fixture c;
        c.radius = s.radius;
        c.bounce = 1;
        addFixtures(staticBody(world, s.x, s.y, 0), s.physType == "norm" ? qv::FixtureList{c} : phys.get(s.physBody));
    }
    for (const auto* list : {&L.upDown, &L.downUp})
        for (const auto& p : *list) addFixtures(staticBody(world, p.x, p.y, 0), box(p.width, p.height, p.density, p.friction, p.bounce));
    if (t.level == 6)  // the race's ice bridge
        for (int i = 1; i <= 12; ++i)
            for (double y : {3283.0, 3063.0}) addFixtures(staticBody(world, -525 + 100 * i, y, 0), box(100, 100, 1, 0.15, 0.3));

    // The car, as the player's car is built: car 1, default stats.
    const qv::CarRecord& car = qv::car(1);
    const double wheelR = 0.046875 * kH, axleY = -0.25 * kH;
    const qv::WheelOffsets wo = qv::wheelOffsets(car, L.carScale);
    auto dynamic = [&](double x, double y) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position = m(x, y);
        bd.bullet = true;
        bd.allowSleep = false;
        return world.CreateBody(&bd);
    };
    b2Body* body = dynamic(0, axleY - car.bodyGroupOrg);
    {
        auto hull = qv::carHullShape(car);
        qv::Fixture f;
        f.density = 0.07, f.friction = 0.5, f.bounce = 0;
        for (double v : hull) f.shape.push_back(v);
        if (L.carScale < 0)  // mirrored body: flip x and keep the order clockwise
            f.shape = {-hull[2], hull[3], -hull[0], hull[1], -hull[6], hull[7], -hull[4], hull[5]};
        addFixtures(body, {f});
        body->SetAngularDamping(100);
    }
    auto wheel = [&](double dx) {
        b2Body* w = dynamic(dx, axleY);
        qv::Fixture f;
        f.radius = wheelR, f.density = kWeight, f.friction = kGrip, f.bounce = 0.3;
        addFixtures(w, {f});
        w->SetAngularDamping(1);
        return w;
    };
    b2Body* back = wheel(wo.back);
    b2Body* front = wheel(wo.front);
    b2RevoluteJoint* motors[2];
    int k = 0;
    for (b2Body* w : {back, front}) {
        b2RevoluteJointDef jd;
        jd.Initialize(body, w, w->GetPosition());
        jd.enableMotor = !zeroG;  // the pedals drive the wheels only under gravity
        jd.maxMotorTorque = 10000;
        motors[k++] = static_cast<b2RevoluteJoint*>(world.CreateJoint(&jd));
    }
    {
        b2DistanceJointDef dj;
        dj.Initialize(back, front, back->GetPosition(), front->GetPosition());
        b2LinearStiffness(dj.stiffness, dj.damping, 1.0f, zeroG ? 1.0f : 0.1f, back, front);
        world.CreateJoint(&dj);
    }
    auto setGravityScale = [&](float g) {
        for (b2Body* b : {body, back, front}) b->SetGravityScale(g);
    };

    // Where the course goes: the floor in the race direction, the right bend, the ceiling back, the left
    // bend; the autopilot follows these points.
    std::vector<Vec> course;
    // In zero gravity the car flies low over the surface, which keeps it clear of narrow tunnels' roofs.
    const double up = zeroG ? 55 : 120;
    for (double f = 0; f <= 1.0001; f += 0.02) course.push_back(t.floor.above(f, up));
    for (double f = 0.1; f <= 0.9; f += 0.2) course.push_back(t.bendRight.above(f, 150));
    for (double f = 0; f <= 1.0001; f += 0.02) course.push_back(t.ceiling.above(f, up));
    for (double f = 0.1; f <= 0.9; f += 0.2) course.push_back(t.bendLeft.above(f, 150));
    // The car's place on the course: the nearest point a little way ahead of where it was, so that the
    // floor and the ceiling above it are never mixed up.
    std::size_t cursor = 0;
    for (std::size_t i = 1; i < course.size() / 2; ++i)
        if (length(course[i] - Vec{0, -80}) < length(course[cursor] - Vec{0, -80})) cursor = i;
    auto nearest = [&](Vec p) {
        std::size_t best = cursor;
        for (std::size_t k = 0; k < 12; ++k) {
            const std::size_t i = (cursor + k) % course.size();
            if (length(course[i] - p) < length(course[best] - p)) best = i;
        }
        return cursor = best;
    };

    const float motor = static_cast<float>(kTopSpeed * kPi / 180 * L.carScale);
    bool flipped = false;
    std::size_t checkpoint = 0;
    int lap = 1;
    std::vector<bool> loopMarks(3, false);
    double time = 0, lastProgress = 0;
    std::size_t progressAt = cursor;
    const double limit = 120.0 * L.numLaps;
    const double rightMid = (t.bendRight.pts.front().y + t.bendRight.pts.back().y) / 2;
    const double leftMid = (t.bendLeft.pts.front().y + t.bendLeft.pts.back().y) / 2;
    const double rightX = t.floor.pts.back().x, leftX = t.ceiling.pts.back().x;
    const double floorEndY = t.floor.pts.back().y, ceilingEndY = t.ceiling.pts.back().y;
    const double floorStartY = t.floor.pts.front().y, ceilingStartY = t.ceiling.pts.front().y;
    const bool tallWalls = std::min(floorEndY - ceilingStartY, floorStartY - ceilingEndY) > kTallWall;
    std::ostringstream where;
    const bool trace = std::getenv("QUORVEX_DRIVE_TRACE") != nullptr;  // a line a second on stderr
    while (time < limit) {
        const Vec p = px(body->GetPosition());
        // The pedal ramp: a twelfth of full speed at once and one more every 100 x ACCEL_RATE ms.
        const double ramp = std::min(1.0, (std::floor(time / (0.1 * kAccelRate)) + 1) / 12);
        for (auto* j : motors) j->SetMotorSpeed(zeroG ? 0 : static_cast<float>(motor * ramp));
        if (zeroG) {
            // Thrust towards a point a little way along the course, braking what points elsewhere.
            const Vec target = course[(cursor + 3) % course.size()];
            const Vec want = unit(target - p) * 500;
            const Vec v = px(body->GetLinearVelocity());
            Vec f = (want - v) * 0.05;
            const double cap = 10 * kJumpPower;
            if (std::abs(f.x) + std::abs(f.y) > cap) f = f * (cap / (std::abs(f.x) + std::abs(f.y)));
            body->ApplyForceToCenter(b2Vec2(static_cast<float>(f.x), static_cast<float>(f.y)), true);
        } else {
            // Flip to the ceiling half way up the far bend, back to the floor half way down the near one.
            const double ahead = (p.x - rightX) * L.carScale, behind = (p.x - leftX) * L.carScale;
            // Or as soon as the climb stalls: the car then stands on the wall and gravity carries it on.
            const double vy = body->GetLinearVelocity().y * kPpm;
            if (!flipped && (ahead > -60 || near(t.bendRight, p)) && (p.y < rightMid || (vy > -20 && p.y < floorEndY - 60)))
                flipped = true, setGravityScale(-1);
            if (flipped && (behind < 60 || near(t.bendLeft, p)) && (p.y > leftMid || (vy < 20 && p.y > ceilingEndY + 60)))
                flipped = false, setGravityScale(1);
            // On a tall cave's walls the car would fall the whole height and hit the turn at the end faster
            // than it can follow it; like a player, the autopilot taps gravity the other way to slow it.
            float g = flipped ? -1.0f : 1.0f;
            if (tallWalls && flipped && vy < -kWallFall && near(t.bendRight, p, kWallReach) && p.y > ceilingStartY + kWallBrakeClear) g = 1;
            if (tallWalls && !flipped && vy > kWallFall && near(t.bendLeft, p, kWallReach) && p.y < floorStartY - kWallBrakeClear) g = -1;
            setGravityScale(g);
        }
        world.Step(static_cast<float>(kStep), 8, 16);
        time += kStep;

        const Vec q = px(body->GetPosition());
        if (trace && static_cast<int>(time * 60) % 60 == 0)
            std::fprintf(stderr, "t %.0f  car (%.0f, %.0f) angle %.0f  v (%.0f, %.0f)  cp %zu lap %d flipped %d\n", time, q.x, q.y,
                         body->GetAngle() * 180 / kPi, body->GetLinearVelocity().x * kPpm, body->GetLinearVelocity().y * kPpm,
                         checkpoint, lap, flipped ? 1 : 0);
        // Loops swap their path blocks as the race does.
        for (std::size_t si = 0; si < L.levelBlockSensors.size(); ++si) {
            const auto& s = L.levelBlockSensors[si];
            if (!inBox(q, s.x, s.y, s.width, s.height, s.rotation, 25)) continue;
            const bool ceilingLoop = si / 4 < t.loops.size() && t.loops[si / 4].onCeiling;
            auto apply = [&](const std::vector<qv::PathMove>& moves) {
                for (std::size_t i = 0; i < moves.size(); ++i) {
                    if (!moves[i].time) continue;
                    for (auto* list : {&groundBlocks, &ceilingBlocks})
                        if (i < list->size())
                            (*list)[i]->SetTransform(m(moves[i].x, moves[i].y), static_cast<float>(moves[i].rotation * kPi / 180));
                }
            };
            // Like a player, the autopilot turns gravity over through the top of a loop.
            // Gravity points out of the loop's far side from its first sensor to its third.
            if (!zeroG && s.objType == "loopSensor1Box" && !loopMarks[0] && flipped == ceilingLoop)
                flipped = !ceilingLoop, setGravityScale(flipped ? -1 : 1);
            if (!zeroG && s.objType == "loopSensor3Box" && loopMarks[1] && !loopMarks[2] && flipped != ceilingLoop)
                flipped = ceilingLoop, setGravityScale(flipped ? -1 : 1);
            if (s.objType == "loopSensor1Box") loopMarks[0] = true;
            else if (s.objType == "loopSensor2Box" && loopMarks[0]) loopMarks[1] = true;
            else if (s.objType == "loopSensor3Box" && loopMarks[1] && !loopMarks[2]) loopMarks[2] = true, apply(L.transitionToTable);
            else if (s.objType == "loopSensorCloseBox" && loopMarks[2]) loopMarks = {false, false, false}, apply(L.transitionBackTable);
        }
        if (checkpoint < L.checkPoints.size()) {
            const auto& c = L.checkPoints[checkpoint];
            if (inBox(q, c.x, c.y, c.width, c.height, c.rotation, 25)) ++checkpoint;
        } else if (inBox(q, L.finishLine.x, L.finishLine.y, L.finishLine.width, L.finishLine.height, 0, 25)) {
            if (lap == L.numLaps) {
                out.ok = true;
                out.seconds = time;
                std::ostringstream s;
                s.precision(1);
                s << std::fixed << L.numLaps << (L.numLaps == 1 ? " lap" : " laps") << " in " << time << " s";
                out.summary = s.str();
                return out;
            }
            ++lap;
            checkpoint = 0;
        }
        // Progress along the course; a car that makes none for 15 s is stuck.
        const std::size_t now = nearest(q);
        if (now != progressAt) progressAt = now, lastProgress = time;
        if (time - lastProgress > 15) {
            where << "stuck near (" << static_cast<int>(q.x) << ", " << static_cast<int>(q.y) << ") in lap " << lap
                  << " after checkpoint " << checkpoint << " at " << static_cast<int>(time) << " s";
            out.summary = where.str();
            return out;
        }
    }
    where << "did not finish within " << static_cast<int>(limit) << " s (lap " << lap << ", checkpoint " << checkpoint << ")";
    out.summary = where.str();
    return out;
}

}  // namespace levelgen
