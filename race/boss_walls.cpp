// The boss levels' blockers: level 9's hidden walls, red-wheel wall and portal locks, level 18's door
// locks. Each is a named static body that the item and switch rules find by name and move away; the
// hidden walls give way here, to a wheel held against the first one for four seconds.
#include "race/boss_walls.hpp"

#include "engine/display/display.hpp"
#include "levels/level_facts.hpp"

namespace qv::race {

namespace {

// One instance per race, shared by the contact listener and the timer chain. The weak pointers let
// the walls be removed from the display without this state keeping them alive.
struct WallState {
    bool wheelOnWall = false, wallCheckRunning = false, wallsOpen = false;
    std::weak_ptr<engine::DisplayObject> wall1, wall2;
};

ObjPtr blocker(RaceContext& ctx, engine::Group& layer, const BlockerDef& d) {
    ObjPtr o;
    // With no image the rectangle is drawn at alpha 0, so only its static body is noticed.
    if (d.image.empty()) {
        o = engine::display::newRect(&layer, d.x, d.y, d.w, d.h);
        o->alpha = 0;
    } else {
        o = engine::display::newImageRect(&layer, d.image, d.w, d.h);
        o->x = d.x;
        o->y = d.y;
    }
    o->rotation = d.rotation;
    o->name = d.name;
    // A radius replaces the rectangular outline: the portal locks' 118 sits inside their 270 x 270
    // image, whose half width is 135.
    auto fixture =
        d.radius > 0 ? engine::physics::FixtureDef::circle(d.radius) : engine::physics::FixtureDef::bounds();
    engine::physics::World::current().addBody(*o, engine::physics::BodyType::Static,
                                              {fixture.material(2, 3, 0)});
    setObjType(*o, d.name);
    (void)ctx;
    return o;
}

// Samples the contact once a second, with n counting from 1. A wheel that leaves at 2.5 s passes
// the checks at 1 s and 2 s and fails the one at 3 s; one that leaves and returns between two
// checks goes unnoticed.
void checkWall(RaceContext& ctx, std::shared_ptr<WallState> s, int n) {
    RaceContext* c = &ctx;
    ctx.timer(1000, [c, s, n] {
        // The timer can outlive its race, so the pointer is compared with the current race before
        // anything is read through it.
        if (currentRace() != c || s->wallsOpen) return;
        if (!s->wheelOnWall) {
            // Ends this chain and lets the next wheel contact start a new one from n = 1.
            s->wallCheckRunning = false;
            return;
        }
        if (n < 4) {
            checkWall(*c, s, n + 1);
            return;
        }
        engine::audio::stop(13);
        if (c->sounds.secretSound) {
            engine::audio::PlayDef d;
            d.channel = 13;
            engine::audio::play(c->sounds.secretSound, d);
        }
        auto& world = engine::physics::World::current();
        // Both walls open together, although only the first is watched. As sensors their bodies
        // stay in the world but no longer block; a wall already removed is skipped.
        for (const auto& ref : {s->wall1, s->wall2})
            if (auto w = ref.lock())
                if (auto body = world.bodyOf(*w)) body->setSensor(true);
        s->wallsOpen = true;
    });
}

}  // namespace

std::vector<BlockerDef> blockerDefs(int level, bool bossMode) {
    // The numbers run width, height, x, y, rotation, radius.
    if (level == 9)
        return {{"hiddenWall1", "", 40, 400, 471, -1009, 0, 0, false},
                // Over the secret pocket's opening, left of where the car comes down the near wall.
                {"hiddenWall2", "", 400, 40, 625, -1316, 0, 0, false},
                {"redWheelWall", "", 40, 400, -476, -4777, 0, 0, false},
                {"portalLock1", "levels/level9/portalLock.png", 270, 270, -5974, -3110, 0, 118, false},
                {"portalLock2", "levels/level9/portalLock.png", 270, 270, -4815, -997, 0, 118, false}};
    if (level != 18) return {};
    std::vector<BlockerDef> out = {
        {"doorLock1", "levels/level18/doorLock.png", 170, 91, 2200, -2102, -90, 0, false},
        // The door of the super duper secret switch's alcove.
        {"doorLock2", "levels/level18/doorLock.png", 170, 91, -3030, -4063, -90, 0, false}};
    // Inserted before doorLock5, so a boss battle yields locks 1 to 5 in order and any other race
    // 1, 2 and 5.
    if (bossMode) {
        out.push_back({"doorLock3", "levels/level18/doorLock.png", 205, 107, 3438, -697, 0, 0, true});
        out.push_back({"doorLock4", "levels/level18/doorLock.png", 170, 91, -2805, -4886, -90, 0, false});
    }
    out.push_back({"doorLock5", "levels/level18/doorLock.png", 170, 91, -2590, -2102, -90, 0, true});
    return out;
}

void installBossWalls() {
    addRaceExtension("bossWalls", [](RaceContext& c) {
        if (!isBossLevel(c.level)) return;
        c.hooks.afterWorld.push_back([](RaceContext& r) {
            auto s = std::make_shared<WallState>();
            for (const auto& d : blockerDefs(r.level, r.bossMode)) {
                // Middle blockers are drawn beneath the ground group, front ones above it; both
                // cover the car.
                auto o = blocker(r, d.middle ? *r.levelObjectsMiddle : *r.levelObjectsFront, d);
                if (d.name == "hiddenWall1") s->wall1 = o;
                if (d.name == "hiddenWall2") s->wall2 = o;
            }
            auto wall = s->wall1.lock();
            // Level 18 has no hidden wall, so its setup ends here without a listener.
            if (!wall) return;
            RaceContext* rc = &r;
            engine::physics::World::current().addCollisionListener(
                *wall, [rc, s](const engine::physics::CollisionEvent& e) {
                    if (currentRace() != rc || s->wallsOpen) return false;
                    if (e.phase == engine::physics::CollisionPhase::Ended) {
                        s->wheelOnWall = false;
                        return false;
                    }
                    const std::string& t = objType(e.other);
                    if (t != "backWheel" && t != "frontWheel") return false;
                    s->wheelOnWall = true;
                    // Keeps a single chain running: the second wheel's touch, or a bounce between
                    // checks, must not start another.
                    if (!s->wallCheckRunning) {
                        s->wallCheckRunning = true;
                        checkWall(*rc, s, 1);
                    }
                    return false;
                });
        });
    });
}

}  // namespace qv::race
