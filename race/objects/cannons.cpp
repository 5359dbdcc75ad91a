#include "race/objects/cannons.hpp"

#include <cmath>

#include "engine/fx/paints.hpp"
#include "engine/input/runtime_events.hpp"
#include "race/world.hpp"

namespace qv::race {

double canonArrowAlpha(double t, double in, double hold) {
    // A first fade out over 1000 ms, then cycles of a fade out over 500 ms, a fade in over `in` ms and a
    // hold of `hold` ms. The first cycle's fade out starts from the dark arrow; every later one from the
    // bright arrow of the hold before it.
    if (t < 1000) return 1 - t / 1000;
    const double cycle = 500 + in + hold;
    const bool first = t - 1000 < cycle;
    t = std::fmod(t - 1000, cycle);
    if (t < 500) return first ? 0 : 1 - t / 500;
    return in > 0 ? std::min(1.0, (t - 500) / in) : 1;
}

CanonState canonState(int level, int i, const RaceState& s) {
    auto on = [](bool b) { return b ? CanonState::Blink : CanonState::Grey; };
    if (level == 6) {
        if (i == 2) return CanonState::Blink;
        if (i == 1) return on(s.level6ActivateCanon1);
        if (i == 3) return on(s.level6ActivateCanon3);
        return CanonState::Off;
    }
    if (level == 12) return on(i <= 3 ? s.group1Active : s.group2Active);
    return CanonState::Blink;
}

// Every blinking arrow follows the frames the race has run unpaused since its build, so the blink holds
// while the race is paused and two races give the same frames; a redraw starts the count again.
void Cannons::startBlinkClock(RaceContext& ctx) {
    const RaceContext* c = &ctx;
    const int build = build_;
    auto frames = std::make_shared<long>(0);
    listener_ = ctx.addFrameListener([this, c, build, frames](const engine::FrameEvent&) {
        if (build_ != build || c->isPaused) return;
        const double t = static_cast<double>(++*frames) * 1000.0 / 60.0;
        const auto& list = c->levelLoad->boostCanonTable;
        for (std::size_t i = 0; i < canonArrows.size() && i < list.size(); ++i) {
            if (canonStates[i] != CanonState::Blink) continue;
            const BoostCanon& r = list[i];
            const double in[3] = {1500, r.time1, r.time3}, hold[3] = {2000, r.delay1, r.delay3};
            for (int k = 0; k < 3; ++k)
                if (const ImagePtr& a = canonArrows[i][static_cast<std::size_t>(k)])
                    a->alpha = canonArrowAlpha(t, in[k], hold[k]);
        }
    });
}

void Cannons::redraw(RaceContext& ctx) {
    const auto& list = ctx.levelLoad->boostCanonTable;
    if (list.empty()) return;
    // A redraw replaces the previous arrows (their tweens end with them) and stops their chains.
    for (auto& set : canonArrows)
        for (auto& a : set)
            if (a) a->removeSelf();
    if (listener_) engine::runtime::removeEnterFrame(listener_), listener_ = 0;
    canonArrows.assign(list.size(), {});
    canonStates.assign(list.size(), CanonState::Off);
    ++build_;
    const bool first = ctx.boostCanonFirstTime;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const BoostCanon& r = list[i];
        // The zones of the first build keep their bodies; later builds only redraw the arrows.
        if (first) {
            auto zone = engine::display::newRect(ctx.levelObjectsBack.get(), r.x, r.y, r.width, r.height);
            zone->alpha = 0;
            zone->rotation = r.rotation;
            zone->name = "canonZone";
            addStaticSensor(*zone, r.objType);
            canonZones.push_back(zone);
        }
        auto arrow = [&](double dx) {
            auto a = engine::display::newImageRect(ctx.levelObjectsBack.get(), r.image, r.imageW, r.imageH);
            a->x = r.imageX + dx;
            a->y = r.imageY;
            a->xScale = r.imageXScale;
            a->yScale = r.imageYScale;
            a->rotation = r.rotation;
            a->name = "canonArrow";
            return a;
        };
        canonArrows[i] = {arrow(0), arrow(-20), arrow(20)};
        const CanonState state = canonState(ctx.level, static_cast<int>(i) + 1, ctx);
        canonStates[i] = state;
        if (state == CanonState::Grey)
            for (auto& a : canonArrows[i]) engine::fx::setFilter(*a, engine::fx::Filter::greyscale());
    }
    startBlinkClock(ctx);
    if (first) ctx.boostCanonFirstTime = false;
}

void Cannons::build(RaceContext& ctx) {
    RaceContext* c = &ctx;
    c->displayBoosterCanon = [this, c] { redraw(*c); };
    redraw(ctx);
    // The activation sensors of the grey cannons: invisible 60 x 100 static sensors, level 6's two
    // upright, level 12's second turned -45 degrees. Their contact rule (pickups) switches the cannons on.
    struct Spot {
        double x, y, rotation;
        const char* tag;
    };
    static const Spot kLevel6[] = {{6020, 3664, 0, "canonSensor1"}, {6020, 3260, 0, "canonSensor3"}};
    static const Spot kLevel12[] = {{-863, 0, 0, "canonSensor1"}, {-600, -1720, -45, "canonSensor3"}};
    if (ctx.level != 6 && ctx.level != 12) return;
    for (const Spot& s : ctx.level == 6 ? kLevel6 : kLevel12) {
        auto r = engine::display::newRect(ctx.levelObjectsBack.get(), s.x, s.y, 60, 100);
        r->alpha = 0;
        r->rotation = s.rotation;
        r->name = s.tag;
        addStaticSensor(*r, s.tag);
        canonSensors.push_back(r);
    }
}

}  // namespace qv::race
