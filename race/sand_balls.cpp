// Level 10's falling sand: two spawners drop a ball each every 308 counted frames; each ball fades and
// goes 1000 ms after the next one is due, so a spawner never has more than two.
#include "engine/display/display.hpp"
#include "engine/fx/paints.hpp"
#include "engine/physics/world.hpp"
#include "race/driving.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;

struct Spawner {
    double x, y, gravityScale;
    ObjectList RaceState::*list;
};
// Spawner 1 hangs under the upside-down section: its balls fall upwards.
const Spawner kSpawners[2] = {{-4350, -3450, -1, &RaceState::sandTable},
                              {1700, -4640, 1, &RaceState::sandTable2}};

ObjPtr makeSandBall(RaceContext& ctx, const Spawner& s) {
    auto ball =
        engine::display::newImageRect(ctx.levelObjectsBack.get(), "levels/level10/sandBall.png", 90, 90);
    ball->x = s.x;
    ball->y = s.y;
    ball->name = "sandBall";
    if (ctx.currentInvert) engine::fx::setFilter(*ball, engine::fx::Filter::invert());
    phys::BodyDef def;
    def.type = phys::BodyType::Dynamic;
    def.fixtures = {phys::FixtureDef::circle(45).material(2, 2, 0)};
    def.gravityScale = s.gravityScale;
    phys::World::current().addBody(*ball, def);
    return ball;
}

// Slot k (from 1) of a spawner's list; the list grows to hold it.
ObjectRef& slot(ObjectList& list, int k) {
    if (static_cast<int>(list.size()) < k) list.resize(static_cast<std::size_t>(k));
    return list[static_cast<std::size_t>(k - 1)];
}

}  // namespace

void Drive::sandBallsFrame() {
    RaceContext* c = ctx;
    for (int i = 0; i < 2; ++i) {
        const Spawner& s = kSpawners[i];
        SandSpawner& st = sand[static_cast<std::size_t>(i)];
        if (st.ready) {
            slot(c->*s.list, st.next) = makeSandBall(*c, s);
            ++st.next;
            st.ready = false;
            st.count = 0;
        } else {
            st.count += 0.0098;
            if (st.count >= 3) st.ready = st.fadePending = true;
        }
        if (!st.fadePending) continue;
        st.fadePending = false;
        // Neither the wait nor the fade is held by the pause menu.
        Drive* d = this;
        ctx->timer(1000, [d, c, i] {
            if (currentDrive() != d) return;
            const Spawner& sp = kSpawners[i];
            const int oldest = d->sand[static_cast<std::size_t>(i)].oldest;
            auto ball = slot(c->*sp.list, oldest).lock();
            if (!ball) return;
            engine::TransitionDef fade;
            fade.time = 300;
            fade.props.alpha = 0;
            fade.onComplete = [d, i, oldest](engine::DisplayObject& o) {
                o.removeSelf();
                if (currentDrive() != d) return;
                slot(d->ctx->*kSpawners[i].list, oldest).reset();
                ++d->sand[static_cast<std::size_t>(i)].oldest;
            };
            c->tween(ball, fade);
        });
    }
}

void Drive::removeSandBalls() {
    for (const Spawner& s : kSpawners) {
        for (const ObjectRef& r : ctx->*s.list)
            if (auto ball = r.lock()) ball->removeSelf();
        (ctx->*s.list).clear();
    }
    sand = {};
}

}  // namespace qv::race
