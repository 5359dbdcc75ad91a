// The mirror zone of level 15 (the car is shown as a copy rebuilt every 200 ms) and the loop sensors that
// swap a loop's path blocks; and the dispatch of the level objects' rules.
#include <cstdlib>
#include <memory>

#include "race/driving.hpp"
#include "race/level_objects.hpp"
#include "race/level_rules.hpp"
#include "race/world.hpp"

namespace qv::race {

// This race's mirror zone (`RaceContext::zones`).
struct ZoneState {
    int mirrorCycle = 0;  // the running refresh cycle; an older one stops at its next step
};

namespace {

using Phase = engine::physics::CollisionPhase;

ZoneState* zone(RaceContext& ctx) {
    return ctx.zones.get();
}

void fadeAndRemove(RaceContext& ctx, const GroupPtr& copy) {
    if (!copy) return;
    engine::TransitionDef d;
    d.props.alpha = 0;
    d.time = 200;
    d.tag = "pause";
    d.onComplete = [](engine::DisplayObject& o) { o.removeSelf(); };
    ctx.tween(copy, d);
}

GroupPtr mirrorCopy(RaceContext& ctx, double backRotation, double frontRotation) {
    Bridges* o = ctx.kind<Bridges>();
    if (!o || !ctx.bodyGroup) return nullptr;
    return o->makeMirrorImage(ctx, ctx.bodyGroup->x, ctx.bodyGroup->y, ctx.bodyGroup->rotation, backRotation,
                              frontRotation);
}

void mirrorRefresh(RaceContext& ctx, int cycle) {
    ZoneState* z = zone(ctx);
    if (!z || z->mirrorCycle != cycle) return;
    const double back = ctx.backWheel ? ctx.backWheel->rotation : 0,
                 front = ctx.frontWheel ? ctx.frontWheel->rotation : 0;
    GroupPtr current = ctx.kind<Bridges>()->mirrorImageGroup;
    RaceContext* c = &ctx;
    auto next = [c, cycle, back, front](engine::DisplayObject* old) {
        if (old) old->removeSelf();
        if (currentRace() != c) return;  // a step left over from an earlier race
        ZoneState* z = zone(*c);
        if (!z || z->mirrorCycle != cycle) return;
        GroupPtr copy = mirrorCopy(*c, back, front);
        if (c->mirrorImageExists && !c->inPortal)
            c->timer(200, [c, cycle] {
                if (currentRace() == c) mirrorRefresh(*c, cycle);
            });
        else
            fadeAndRemove(*c, copy);
    };
    if (!current || current->isRemoved()) {
        next(nullptr);
        return;
    }
    engine::TransitionDef d;
    d.props.alpha = 0;
    d.time = 200;
    d.tag = "pause";
    d.onComplete = [next](engine::DisplayObject& o) { next(&o); };
    ctx.tween(current, d);
}

}  // namespace

void mirrorZone(RaceContext& ctx, bool began) {
    ZoneState* z = zone(ctx);
    if (!z) return;
    for (const GroupPtr& p : {ctx.bodyGroup, ctx.backWheel, ctx.frontWheel})
        if (p) p->alpha = began ? 0 : 1;
    if (!began) {
        ctx.mirrorImageExists = false;
        fadeAndRemove(ctx, ctx.kind<Bridges>()->mirrorImageGroup);
        return;
    }
    if (ctx.mirrorImageExists) return;
    ctx.mirrorImageExists = true;
    mirrorCopy(ctx, ctx.backWheel ? ctx.backWheel->rotation : 0,
               ctx.frontWheel ? ctx.frontWheel->rotation : 0);
    const int cycle = ++z->mirrorCycle;
    RaceContext* c = &ctx;
    ctx.timer(1, [c, cycle] { mirrorRefresh(*c, cycle); });
}

namespace {

void applyMoves(RaceContext& ctx, const std::vector<PathMove>& moves) {
    for (std::size_t i = 0; i < moves.size(); ++i) {
        if (!moves[i].time) continue;  // the empty time: this entry stays where it is
        for (auto* list : {&ctx.lvlBlksTableGround, &ctx.lvlBlksTableCeiling}) {
            if (i >= list->size() || !(*list)[i]) continue;
            engine::TransitionDef d;
            d.props.x = moves[i].x;
            d.props.y = moves[i].y;
            d.props.rotation = moves[i].rotation;
            d.time = *moves[i].time;
            d.tag = "pause";  // a paused race holds the path where it is
            ctx.tween((*list)[i], d);
        }
    }
}

void loopSensor(RaceContext& ctx, const std::string& type) {
    if (type == "loopSensor1Box") {
        ctx.loopSensor1Count = 1;
    } else if (type == "loopSensor2Box") {
        if (ctx.loopSensor1Count == 1) ctx.loopSensor2Count = 1;
    } else if (type == "loopSensor3Box") {
        if (ctx.loopSensor2Count == 1) ctx.loopSensor3Count = 1;
    } else if (type == "loopSensorCloseBox" && ctx.loopSensor1Count == 1 && ctx.loopSensor2Count == 1 &&
               ctx.loopSensor3Count == 1) {
        applyMoves(ctx, ctx.levelLoad->transitionBackTable);
        ctx.loopSensor1Count = ctx.loopSensor2Count = ctx.loopSensor3Count = 0;
    }
}

}  // namespace

void loopForward(RaceContext& ctx) {
    if (ctx.loopSensor1Count == 1 && ctx.loopSensor2Count == 1 && ctx.loopSensor3Count == 1)
        applyMoves(ctx, ctx.levelLoad->transitionToTable);
}

bool levelRules(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    if (!ctx.levelLoad) return false;
    // Each kind answers its own objects (the switches, the mirror zone, the portals); their tags do not
    // overlap, so the order of the kinds decides nothing.
    for (const auto& k : ctx.objectKinds)
        if (k->contact(ctx, part, e)) return true;
    // The loop sensors are the terrain's, not a kind's.
    const std::string& type = objType(e.other);
    if (type.rfind("loopSensor", 0) == 0) {
        if (part == ContactPart::Body) loopSensor(ctx, type);
        return true;
    }
    return false;
}

void installLevelRules(RaceContext& ctx) {
    ctx.zones = std::make_shared<ZoneState>();
    ctx.hooks.destroy.push_back([](RaceContext& r) { r.zones.reset(); });
    // A counted finish crossing re-arms the secret switch and puts the lock blocks home.
    ctx.hooks.afterWorld.push_back([](RaceContext& r) {
        RaceContext* rp = &r;
        if (Drive* d = currentDrive()) d->lapEndRules.push_back([rp](int lap) { lapEndReset(*rp, lap); });
    });
}

}  // namespace qv::race
