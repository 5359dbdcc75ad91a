#include "race/objects/portals.hpp"

#include <cstdlib>

#include "race/level_rules.hpp"
#include "race/objects/object_parts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;
using namespace objects_detail;

// Endless spin: 180 degrees per 2000 ms, each turn from the angle the last one reached; held by pause.
void spin(RaceContext& ctx, const SpritePtr& s) {
    engine::TweenProps p;
    p.rotation = s->rotation + 180;
    RaceContext* c = &ctx;
    pauseTween(ctx, s, p, 2000, [c, w = std::weak_ptr<engine::Sprite>(s)](engine::DisplayObject&) {
        if (auto sp = w.lock()) spin(*c, sp);
    });
}

SpritePtr portal(RaceContext& ctx, const PortalRecord& r, int k, bool entry) {
    std::vector<engine::SpriteSequence> seqs(2);
    seqs[0].name = entry ? "portalStay" : "portalNorm";
    seqs[0].start = 1;
    seqs[0].count = 2;
    seqs[0].time = 30;
    seqs[0].loopCount = 0;
    seqs[1].name = entry ? "portalGo" : "portalCome";
    seqs[1].start = 1;
    seqs[1].count = 12;
    seqs[1].time = 1000;
    seqs[1].loopCount = 1;
    auto s =
        sheetSprite(ctx.loopObjects.get(), entry ? "images/portalSpriteIn.png" : "images/portalSpriteOut.png",
                    170, 170, 12, 510, 680, seqs, seqs[0].name);
    s->x = r.x;
    s->y = r.y;
    s->rotation = r.rotation;
    s->alpha = r.alpha.value_or(1);
    s->name = (entry ? "portalIn" : "portalOut") + std::to_string(k);
    auto fixture = phys::FixtureDef::circle(70).material(0, 0, 0).sensor();
    phys::World::current().addBody(*s, phys::BodyType::Static, {fixture});
    setObjType(*s, r.objType);
    setMyName(*s, std::to_string(k));
    spin(ctx, s);
    return s;
}

}  // namespace

void Portals::build(RaceContext& ctx) {
    Globals& g = globals();
    Portals& o = *this;
    const LevelLoad& L = *ctx.levelLoad;
    o.inPoints = L.portalsIn;
    o.outPoints = L.portalsOut;
    // The race's own starting places: level 18's entry 7 waits out of play for the hidden path, level 13's
    // entry 1 for its switch chain, and level 16's exit 1 stands by the start.
    if (ctx.level == 18 && o.inPoints.size() >= 7) o.inPoints[6].x = -3445, o.inPoints[6].y = -9000;
    if (ctx.level == 13 && !o.inPoints.empty()) o.inPoints[0].x = 5505, o.inPoints[0].y = -3025;
    if (ctx.level == 16 && !o.outPoints.empty()) o.outPoints[0].x = 1990, o.outPoints[0].y = 588;
    // portals: entries and exits pair by list position; on level 1 in the tutorial only
    ctx.portalsIn.clear();
    ctx.portalsOut.clear();
    if (ctx.level == 1 && !g.tutorialOn) return;
    int k = 0;
    for (const auto& r : o.inPoints) {
        o.portalsIn.push_back(portal(ctx, r, ++k, true));
        ctx.portalsIn.push_back(o.portalsIn.back());
    }
    k = 0;
    for (const auto& r : o.outPoints) {
        o.portalsOut.push_back(portal(ctx, r, ++k, false));
        ctx.portalsOut.push_back(o.portalsOut.back());
    }
}

bool Portals::contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    if (objType(e.other) != "portalIn") return false;
    // Only the back wheel teleports (its listener passes "began" contacts of the rim only).
    if (part == ContactPart::BackWheel) portalTeleport(ctx, std::atoi(myName(e.other).c_str()));
    return true;
}

}  // namespace qv::race
