// Booster cannons: invisible push zones marked by three arrows that light up toward the push direction;
// on levels 6 and 12 some stay grey and still until their activation sensor redraws them.
#include <cmath>

#include "engine/fx/paints.hpp"
#include "engine/input/runtime_events.hpp"
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

using namespace objects_detail;

// The blink of one arrow at `t` ms into its cannon's blink: a first fade out over 1000 ms, then cycles of
// a fade out over 500 ms, a fade in over `in` ms and a hold of `hold` ms. The first cycle's fade out starts
// from the dark arrow; every later one from the bright arrow of the hold before it.
double blinkAlpha(double t, double in, double hold) {
    if (t < 1000) return 1 - t / 1000;
    const double cycle = 500 + in + hold;
    const bool first = t - 1000 < cycle;
    t = std::fmod(t - 1000, cycle);
    if (t < 500) return first ? 0 : 1 - t / 500;
    return in > 0 ? std::min(1.0, (t - 500) / in) : 1;
}

// Every blinking arrow follows the frames the race has run unpaused since its build, so the blink holds
// while the race is paused and two races give the same frames; a redraw starts the count again.
void startBlinkClock(RaceContext& ctx) {
    LevelObjects& o = *ctx.objects;
    RaceContext* c = &ctx;
    const int build = o.canonBuild;
    auto frames = std::make_shared<long>(0);
    o.canonListener = ctx.addFrameListener([c, build, frames](const engine::FrameEvent&) {
        LevelObjects& lo = *c->objects;
        if (lo.canonBuild != build || globals().isPaused) return;
        const double t = static_cast<double>(++*frames) * 1000.0 / 60.0;
        const auto& list = c->levelLoad->boostCanonTable;
        for (std::size_t i = 0; i < lo.canonArrows.size() && i < list.size(); ++i) {
            if (lo.canonStates[i] != "blink") continue;
            const BoostCanon& r = list[i];
            const double in[3] = {1500, r.time1, r.time3}, hold[3] = {2000, r.delay1, r.delay3};
            for (int k = 0; k < 3; ++k)
                if (const ImagePtr& a = lo.canonArrows[i][static_cast<std::size_t>(k)])
                    a->alpha = blinkAlpha(t, in[k], hold[k]);
        }
    });
}

}  // namespace

double canonArrowAlpha(double t, double in, double hold) {
    return blinkAlpha(t, in, hold);
}

namespace {

void displayBoosterCanon(RaceContext& ctx) {
    Globals& g = globals();
    LevelObjects& o = *ctx.objects;
    auto& list = ctx.levelLoad->boostCanonTable;
    if (list.empty()) return;
    // A redraw replaces the previous arrows (their tweens end with them) and stops their chains.
    for (auto& set : o.canonArrows)
        for (auto& a : set)
            if (a) a->removeSelf();
    if (o.canonListener) engine::runtime::removeEnterFrame(o.canonListener), o.canonListener = 0;
    o.canonArrows.assign(list.size(), {});
    o.canonStates.assign(list.size(), "");
    ++o.canonBuild;
    const bool first = g.boostCanonFirstTime;
    for (std::size_t i = 0; i < list.size(); ++i) {
        BoostCanon& r = list[i];
        // The zones of the first build keep their bodies; later builds only redraw the arrows.
        if (first) {
            auto zone = engine::display::newRect(ctx.levelObjectsBack.get(), r.x, r.y, r.width, r.height);
            zone->alpha = 0;
            zone->rotation = r.rotation;
            zone->name = "canonZone";
            addStaticSensor(*zone, r.objType);
            o.canonZones.push_back(zone);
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
        o.canonArrows[i] = {arrow(0), arrow(-20), arrow(20)};
        keepInSlot(r.name1, o.canonArrows[i][0]);
        keepInSlot(r.name2, o.canonArrows[i][1]);
        keepInSlot(r.name3, o.canonArrows[i][2]);
        const std::string state = canonState(ctx.level, static_cast<int>(i) + 1, g);
        o.canonStates[i] = state;
        if (state == "grey")
            for (auto& a : o.canonArrows[i]) engine::fx::setFilter(*a, engine::fx::Filter::greyscale());
    }
    startBlinkClock(ctx);
    if (first) g.boostCanonFirstTime = false;
}

}  // namespace

std::string canonState(int level, int i, const Globals& g) {
    if (level == 6) {
        if (i == 2) return "blink";
        if (i == 1) return g.level6ActivateCanon1 ? "blink" : "grey";
        if (i == 3) return g.level6ActivateCanon3 ? "blink" : "grey";
        return "";
    }
    if (level == 12) return (i <= 3 ? g.group1Active : g.group2Active) ? "blink" : "grey";
    return "blink";
}

namespace {

// The activation sensors of the grey cannons: invisible 60 x 100 static sensors, level 6's two upright,
// level 12's second turned -45 degrees. Their contact rule (pickups) switches the cannons on.
void buildCanonSensors(RaceContext& ctx) {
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
        ctx.objects->canonSensors.push_back(r);
    }
}

}  // namespace

void installBoosterCanons(RaceContext& ctx) {
    RaceContext* c = &ctx;
    globals().displayBoosterCanon = [c] { displayBoosterCanon(*c); };
    displayBoosterCanon(ctx);
    buildCanonSensors(ctx);
}

}  // namespace qv::race
