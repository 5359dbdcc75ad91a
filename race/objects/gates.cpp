/*
 * Turns the level's timer and gravity records into display objects with static sensors. The timer
 * pass runs in every race; the gravity pass first picks a range of records from the level, the
 * tutorial flag and `playingOpp`. This class answers no contacts itself, so the tags set here are
 * what tells one sensor from another.
 */
#include "race/objects/gates.hpp"

#include "race/objects/object_parts.hpp"
#include "race/world.hpp"

namespace qv::race {

using namespace objects_detail;

void Gates::build(RaceContext& ctx) {
    Globals& g = globals();
    Gates& o = *this;
    const LevelLoad& L = *ctx.levelLoad;
    auto& back = *ctx.levelObjectsBack;

    // 1. timer gates, each start and stop gate with its line
    for (const auto& r : L.timerTable) {
        // Not made with sensorRect, which sets alpha to 0: a timer gate keeps its record's alpha.
        auto gate = engine::display::newRect(&back, r.x, r.y, r.width, r.height);
        gate->rotation = r.rotation;
        addStaticSensor(*gate, r.objType);
        gate->alpha = r.alpha;
        o.timerGates.push_back(gate);
        if (r.objType == "timerStart" || r.objType == "timerStop") {
            auto line = engine::display::newLine(&back, r.x, r.y + r.height / 2, r.x, r.y - r.height / 2);
            line->setStrokeColor(0, 1, 0, 1);
            line->strokeWidth = 5;
            line->name = "timerGateLine";
            o.timerGateLine = line;
            ctx.timerGateLine = line;
        }
    }

    // 2. gravity gates: the tutorial's first two; elsewhere all (level 1: from the third) with playingOpp
    const int n = static_cast<int>(L.gravSensors.size());
    // The range counts from 1 with both ends included, and 0, 0 selects nothing. On level 1 with
    // two records and `playingOpp`, outside the tutorial, it is 3 to 2, so no gate is built.
    int from = 0, to = 0;
    if (ctx.level == 1 && g.tutorialOn)
        from = 1, to = std::min(2, n);
    else if (g.playingOpp)
        from = ctx.level == 1 ? 3 : 1, to = n;
    for (int k = from; k >= 1 && k <= to; ++k) {
        const GravSensor& r = L.gravSensors[k - 1];
        auto pic = engine::display::newImageRect(ctx.loopObjects.get(), r.image, r.imageW, r.imageH);
        pic->x = r.x;
        pic->y = r.y;
        pic->rotation = r.rotation;
        pic->name = "gravityGate";
        o.gravityGates.push_back(pic);
        auto norm = sensorRect(back, r.x, r.y, r.width, r.height, "gravityNorm", r.rotation);
        auto zero = sensorRect(back, r.x, r.y, r.width, r.height, "gravityZero", r.rotation);
        // Sensor centres that sit flush inside the picture's edges: with x 100, imageW 200 and
        // width 20 they are 10 and 190. A record with neither name below leaves both sensors at
        // the record's own place.
        const double left = r.x - r.imageW / 2 + r.width / 2, right = r.x + r.imageW / 2 - r.width / 2;
        if (r.name == "enterFromLeft") {
            zero->x = left;
            zero->y = r.y + r.imageYOffset;
            norm->x = right;
        } else if (r.name == "enterFromRight") {
            norm->x = left;
            zero->x = right;
        }
        o.gravitySensors.push_back(norm);
        o.gravitySensors.push_back(zero);
    }
}

}  // namespace qv::race
