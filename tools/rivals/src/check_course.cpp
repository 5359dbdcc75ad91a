// The courses, read off the race itself: every level is entered as a practice run in a headless engine,
// and the check takes the sensors, track bodies and portals the race built and the pose it gave the car.
#include "check_course.hpp"

#include <cmath>
#include <memory>

#include "app/launch/race_setup.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/globals.hpp"
#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"
#include "levels/cars.hpp"
#include "race/level_objects.hpp"
#include "race/race_context.hpp"
#include "race/race_harness.hpp"
#include "race/race_scene.hpp"
#include "race/world.hpp"
#include "select/circuits.hpp"

namespace rivals {

namespace {

constexpr double kPi = 3.14159265358979323846;

SensorRect sensorOf(const engine::DisplayObject& o, const std::string& type) {
    // As the race's sensors are made: the object's own box, scaled, about its position.
    const engine::Bounds b = o.localBounds();
    const double sx = std::fabs(o.xScale), sy = std::fabs(o.yScale);
    SensorRect r;
    r.objType = type;
    const double a = o.rotation * kPi / 180, cx = (b.xMin + b.xMax) / 2 * sx, cy = (b.yMin + b.yMax) / 2 * sy;
    r.centre = {o.x + cx * std::cos(a) - cy * std::sin(a), o.y + cx * std::sin(a) + cy * std::cos(a)};
    r.halfW = b.width() * sx / 2;
    r.halfH = b.height() * sy / 2;
    r.rotation = o.rotation;
    return r;
}

// A body's fixtures about its carrier, in level coordinates; circles as 24-gons.
void addRock(Course& c, const qv::FixtureList& fixtures, Point at) {
    for (const qv::Fixture& f : fixtures) {
        std::vector<Point> piece;
        if (f.radius) {
            for (int i = 0; i < 24; ++i)
                piece.push_back({at.x + *f.radius * std::cos(2 * kPi * i / 24),
                                 at.y + *f.radius * std::sin(2 * kPi * i / 24)});
        } else {
            for (std::size_t i = 0; i + 1 < f.shape.size(); i += 2)
                piece.push_back({at.x + f.shape[i], at.y + f.shape[i + 1]});
        }
        if (piece.size() >= 3) c.rock.push_back(std::move(piece));
    }
}

// One headless engine with the race registered, as the game starts it.
std::unique_ptr<engine::testing::Harness> raceEngine() {
    return qv::race::newRaceHarness();
}

void leave(engine::testing::Harness& h) {
    engine::composer::gotoScene("menu");
    h.frames(2);
}

}  // namespace

int carOfKind(const std::string& kind, const qv::GhostRun& run) {
    // The holo rivals' cars by circuit (the race's rule), the Grand Prix bosses' from the launch's table.
    if (kind == "normalRed" || kind == "mirror") return 2;
    if (kind == "normalBlue" || kind == "invert") return 4;
    if (kind == "normalWhite" || kind == "rotation") return 5;
    if (kind == "bossRed") return qv::launch::grandPrixBossCar(1).car;
    if (kind == "bossBlue") return qv::launch::grandPrixBossCar(2).car;
    if (kind == "bossWhite") return qv::launch::grandPrixBossCar(3).car;
    const int car = run.carSelection.value_or(3);
    return car >= 1 && car <= 5 ? car : 3;
}

std::vector<Course> buildCourses(const std::vector<int>& levels) {
    std::vector<Course> out;
    auto h = raceEngine();
    auto placed = std::make_shared<Point>();
    qv::race::addRaceExtension("rivalsCheck", [placed](qv::race::RaceContext& c) {
        c.hooks.carBuilt.push_back([placed](qv::race::RaceContext& r) {
            *placed = {r.bodyGroup->x, r.bodyGroup->y};
        });
    });
    for (int level : levels) {
        Course c;
        c.level = level;
        // Car 1 as the race places it; the other cars stand where the race's start offsets and their
        // records' body heights put them beside it (one build per level keeps the check quick).
        qv::launch::applyRaceSetup({.level = level, .car = 1}, qv::globals());
        engine::composer::gotoScene("game");
        h->frames(1);
        qv::race::RaceContext* r = qv::race::currentRace();
        const auto* finish = r ? r->kind<qv::race::Finish>() : nullptr;
        const auto* checkpoints = r ? r->kind<qv::race::Checkpoints>() : nullptr;
        if (r && r->levelLoad && finish && finish->finishSensor && checkpoints) {
            c.laps = r->numLaps;
            c.zeroGravity = r->gravityMode == "zeroGravity";
            c.finish = sensorOf(*finish->finishSensor, "finishBox");
            for (const auto& box : checkpoints->checkPointSensors)
                c.checkpoints.push_back(sensorOf(*box, qv::race::objType(box.get())));
            addRock(c, r->levelPhysics.get("levelGround"), {r->groundGroup->x, r->groundGroup->y});
            addRock(c, r->levelPhysics.get("levelCeiling"), {r->ceilingBody->x, r->ceilingBody->y});
            addRock(c, r->levelPhysics.get("levelWalls"), {r->walls->x, r->walls->y});
            if (level == 13)
                if (const auto* o = r->kind<qv::race::Switches>())
                    for (const auto& sw : o->secretSwitches) {
                        const std::string tag = qv::race::objType(sw.get());
                        if (tag.size() == 13 && tag.rfind("secretSwitch", 0) == 0)
                            c.switchChain.push_back(sensorOf(*sw, tag));
                    }
            const auto* portals = r->kind<qv::race::Portals>();
            const std::vector<qv::PortalRecord> none;
            const auto& in = portals ? portals->inPoints : none;
            const auto& outs = portals ? portals->outPoints : none;
            for (std::size_t i = 0; i < in.size() && i < outs.size(); ++i)
                c.portals.push_back({{in[i].x, in[i].y}, {outs[i].x, outs[i].y}});
            *placed = {NAN, NAN};
            h->advance(1100);  // the car is built 1000 ms after create
            // Where the car stands at GO: it can drop onto the road during the countdown.
            for (int f = 0; f < 60 * 20 && r->gameIsActive != qv::RaceActivity::Running; ++f) h->frames(1);
            if (std::isfinite(placed->x) && r->bodyGroup) *placed = {r->bodyGroup->x, r->bodyGroup->y};
            for (int car = 1; car <= 5; ++car) {
                const auto hull = qv::carHullShape(qv::car(car));
                std::vector<Point> outline;
                for (std::size_t i = 0; i + 1 < hull.size(); i += 2)
                    outline.push_back({hull[i], hull[i + 1]});
                c.hullOfCar[car] = outline;
                if (std::isfinite(placed->x))
                    c.startOfCar[car] = {placed->x + qv::race::carStartX(0, car) - qv::race::carStartX(0, 1),
                                         placed->y - (qv::car(car).bodyGroupOrg - qv::car(1).bodyGroupOrg)};
            }
        }
        leave(*h);
        out.push_back(std::move(c));
    }
    qv::race::removeRaceExtension("rivalsCheck");
    return out;
}

}  // namespace rivals
