// Timer gates, gravity gates and portals.
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;
using namespace objects_detail;

// Endless spin: 180 degrees per 2000 ms, each turn from the angle the last one reached; held by pause.
void spin(RaceContext& ctx, const SpritePtr& s) {
    // The target is read from the current angle, so the rotation keeps growing instead of
    // wrapping: a portal placed at 90 goes to 270, then 450. The callback holds the sprite weakly,
    // so the chain ends once the portal is gone.
    engine::TweenProps p;
    p.rotation = s->rotation + 180;
    RaceContext* c = &ctx;
    pauseTween(ctx, s, p, 2000, [c, w = std::weak_ptr<engine::Sprite>(s)](engine::DisplayObject&) {
        if (auto sp = w.lock()) spin(*c, sp);
    });
}

// Builds one entry or exit portal with its sensor body and starts it spinning. k is its list
// position from 1.
SpritePtr portal(RaceContext& ctx, PortalRecord& r, int k, bool entry) {
    std::vector<engine::SpriteSequence> seqs(2);
    // The first sequence is the idle one, two frames repeating every 30 ms. The second plays all
    // twelve frames once over a second, and contact or transport code selects it by these names.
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
    // The 510 by 680 sheet holds 3 columns and 4 rows of 170-pixel frames, which gives the 12
    // frames the second sequence needs.
    auto s =
        sheetSprite(ctx.loopObjects.get(), entry ? "images/portalSpriteIn.png" : "images/portalSpriteOut.png",
                    170, 170, 12, 510, 680, seqs, seqs[0].name);
    s->x = r.x;
    s->y = r.y;
    s->rotation = r.rotation;
    s->alpha = r.alpha.value_or(1);
    s->name = (entry ? "portalIn" : "portalOut") + std::to_string(k);
    // The picture reaches 85 from its centre and the sensor 70, so a car has to be 15 inside the
    // picture's edge before it touches.
    auto fixture = phys::FixtureDef::circle(70).material(0, 0, 0).sensor();
    phys::World::current().addBody(*s, phys::BodyType::Static, {fixture});
    setObjType(*s, r.objType);
    // The bare number is the same for an entry and the exit at the same list position, which lets
    // the two be matched.
    setMyName(*s, std::to_string(k));
    // Has to follow the rotation set above, because spin takes its first target from it.
    spin(ctx, s);
    keepInSlot(r.name, s);
    return s;
}

}  // namespace

void buildGatesAndPortals(RaceContext& ctx) {
    Globals& g = globals();
    LevelObjects& o = *ctx.objects;
    LevelLoad& L = *ctx.levelLoad;
    auto& back = *ctx.levelObjectsBack;

    // 1. timer gates, each start and stop gate with its line
    for (auto& r : L.timerTable) {
        auto gate = engine::display::newRect(&back, r.x, r.y, r.width, r.height);
        gate->rotation = r.rotation;
        addStaticSensor(*gate, r.objType);
        gate->alpha = r.alpha;
        keepInSlot(r.name, gate);
        o.timerGates.push_back(gate);
        if (r.objType == "timerStart" || r.objType == "timerStop") {
            // The line is upright through the gate's centre and as long as the gate is high; the
            // record's rotation is not applied to it.
            auto line = engine::display::newLine(&back, r.x, r.y + r.height / 2, r.x, r.y - r.height / 2);
            line->setStrokeColor(0, 1, 0, 1);
            line->strokeWidth = 5;
            line->name = "timerGateLine";
            o.timerGateLine = line;
            g.timerGateLine = line;
        }
    }

    // 2. gravity gates: the tutorial's first two; elsewhere all (level 1: from the third) with playingOpp
    const int n = static_cast<int>(L.gravSensors.size());
    // Positions count from 1, and a from of 0 means no gates: the loop's k >= 1 test fails at
    // once. On level 1 outside the tutorial with only two records, from = 3 is past n and nothing
    // is built either.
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
        // Centres that put a sensor's outer edge flush with the picture's. For a picture 200 wide
        // at x = 1000 and sensors 40 wide, left is 920 and right is 1080.
        const double left = r.x - r.imageW / 2 + r.width / 2, right = r.x + r.imageW / 2 - r.width / 2;
        // In both cases the zero sensor is on the side the car enters from, so it is met first and
        // the norm sensor second. With another name both stay at the record's own position.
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

    // 3-4. portals: entries and exits pair by list position; on level 1 in the tutorial only
    g.portalsIn.clear();
    g.portalsOut.clear();
    if (ctx.level == 1 && !g.tutorialOn) return;
    int k = 0;
    for (auto& r : L.portalsIn) {
        o.portalsIn.push_back(portal(ctx, r, ++k, true));
        g.portalsIn.push_back(o.portalsIn.back());
    }
    // Restarts the numbering so that exit 1 carries the same number as entry 1.
    k = 0;
    for (auto& r : L.portalsOut) {
        o.portalsOut.push_back(portal(ctx, r, ++k, false));
        g.portalsOut.push_back(o.portalsOut.back());
    }
}

}  // namespace qv::race
