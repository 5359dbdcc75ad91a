// Mirror and invert flip cycles: a counter sound with a shrinking bar, then the view turns over.
#include "race/flips.hpp"

#include <algorithm>

#include "engine/display/sprite/sprite.hpp"
#include "engine/fx/paints.hpp"
#include "levels/level_facts.hpp"
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

using namespace objects_detail;

// Used in place of the sound's length when getDuration returns zero or less, so the bar still gets
// a usable shrink time.
constexpr double kBarMs = 19750;  // the counter's length when the sound cannot tell its own

// A position and scale for a whole view. A negative scale turns the view over about its own
// origin, so the position has to move along to bring it back on screen: with x = W and xs = -1, a
// point at 0.2W is drawn at 0.8W.
struct Pose {
    double x, y, xs, ys;
};

// Both halves of the cycle check this. A counter or flip that comes due while the race is held or
// over returns without scheduling anything, so the cycle stays stopped until one of the rotate
// functions is called again.
bool running(const RaceContext& ctx) {
    return ctx.gameIsActive == RaceActivity::Running;
}

// An unset control scheme counts as 1. Schemes 2 and 5 upwards put the timer bar at 0.6H instead
// of 0.4H and choose the other HUD pose in an invert flip.
bool lowControls() {
    const int c = globals().collectTable.currentControls.value_or(1);
    return c == 2 || c >= 5;
}

// The counter step: the sound plays; its end flips; the bar shrinks over the sound's measured length so
// that it runs out as the flip comes.
void counter(RaceContext& ctx, bool mirror) {
    if (!running(ctx)) return;
    FlipCycles& o = *ctx.flips;
    RaceContext* c = &ctx;
    engine::audio::PlayDef play;
    play.channel = 25;
    // The callback holds a bare pointer to the race, so it compares it with currentRace() before
    // reading anything through it.
    play.onComplete = [c, mirror](const engine::audio::CompletionEvent& e) {
        // A counter stopped (the finish) or replaced by the next one flips nothing.
        if (!e.completed || currentRace() != c) return;
        FlipCycles& lo = *c->flips;
        // The direction is read when the sound ends, not when it starts: a view already mirrored
        // is turned back, otherwise it is turned over. That is what makes on and off alternate.
        if (mirror)
            (c->currentMirror ? lo.mirrorFlipOff : lo.mirrorFlipOn)();
        else
            (c->currentInvert ? lo.invertFlipOff : lo.invertFlipOn)();
    };
    c->counterSoundChannel = engine::audio::play(ctx.sounds.counterSound, play);
    const double ms = engine::audio::getDuration(ctx.sounds.counterSound);
    if (o.flipTimerBar) {
        engine::TransitionDef d;
        d.props.xScale = 0.001;
        d.time = ms > 0 ? ms : kBarMs;
        d.tag = "counter";
        ctx.tween(o.flipTimerBar, d);
    }
}

bool zoomedPose(const RaceContext& ctx) {
    return ctx.gravityMode == "zeroGravity" || isBossLevel(ctx.level);
}

// Turns the view over or back. The new state is stored first, so miniMapDot places dots for the
// new view while the scene is still turning. The end of the scene's tween then starts the next
// counter.
void flip(RaceContext& ctx, bool mirror, bool on) {
    if (!running(ctx)) return;
    FlipCycles& o = *ctx.flips;
    const double W = ctx.W, H = ctx.H;
    if (mirror)
        ctx.currentMirror = on ? 1 : 0;
    else
        ctx.currentInvert = on ? 1 : 0;
    // Refills the bar in 10 ms. The next counter starts after the 1500 ms turn at the earliest, so
    // the refill is done before the bar has to shrink again.
    if (o.flipTimerBar) {
        engine::TransitionDef d;
        d.props.xScale = 1;
        d.props.yScale = 1;
        d.time = 10;
        d.tag = "counter";
        ctx.tween(o.flipTimerBar, d);
    }
    // hud is for the group that holds the minimap, full and zoomed for the scene. The zoomed poses
    // keep a 0.7 view near the middle: unmirrored it spans 0.140625W to 0.840625W, mirrored it
    // runs from 0.8515625W back to 0.1515625W.
    Pose hud, full, zoomed;
    if (mirror && on)
        hud = {W, 0, -1, 1}, full = {W, 0, -1, 1}, zoomed = {0.8515625 * W, 0.152778 * H, -0.7, 0.7};
    else if (!mirror && on)
        hud = lowControls() ? Pose{0, 0.532 * H, 1, -1} : Pose{0, 1.5944444 * H, 1, -1}, full = {0, H, 1, -1},
        zoomed = {0.15625 * W, 0.84722222 * H, 0.7, -0.7};
    else
        hud = {0, 0, 1, 1}, full = {0, 0, 1, 1}, zoomed = {0.140625 * W, 0.152778 * H, 0.7, 0.7};
    if (!mirror) {
        // Negating the scale serves both directions, since a second flip restores the first.
        if (o.gravityArrow) o.gravityArrow->yScale = -o.gravityArrow->yScale;
        RaceContext* c = &ctx;
        // Half of the scene's 1500 ms turn, so the colours change while the view is about edge-on.
        ctx.timer(750, [c, on] {
            if (currentRace() == c) c->flips->setInvertFilter(on);
        });
    }
    auto tweenTo = [&](const ObjPtr& t, const Pose& p, double ms,
                       std::function<void(engine::DisplayObject&)> done) {
        engine::TweenProps props;
        props.x = p.x;
        props.y = p.y;
        props.xScale = p.xs;
        props.yScale = p.ys;
        pauseTween(ctx, t, props, ms, std::move(done));
    };
    tweenTo(ctx.flipGroup, hud, 100, nullptr);
    RaceContext* c = &ctx;
    // The scene's turn, not the quicker HUD one, closes the loop: its completion calls the counter
    // again for the same kind of flip.
    tweenTo(ctx.sceneView, zoomedPose(ctx) ? zoomed : full, 1500, [c, mirror](engine::DisplayObject&) {
        if (currentRace() != c) return;
        (mirror ? c->flips->rotateMirror : c->flips->rotateInvert)();
    });
}

// A picture (or a shape filled with one) takes the invert filter; a shape filled with a colour takes the
// inverted colour, and its own colour back when the filter goes. Groups have nothing to invert.
void invertOne(FlipCycles& o, engine::DisplayObject* d, bool on) {
    // Null is accepted, so callers can pass objects that a level did not build. Sprites are left
    // as they are too.
    if (!d || dynamic_cast<engine::Group*>(d) || dynamic_cast<engine::Sprite*>(d)) return;
    if (dynamic_cast<engine::Image*>(d) || !d->fill.image.empty()) {
        if (on)
            engine::fx::setFilter(*d, engine::fx::Filter::invert());
        else
            engine::fx::clearEffect(*d);
        return;
    }
    auto& kept = o.invertedColors;
    // Entries are matched by object. An expired entry locks to null and so cannot match d.
    auto it =
        std::find_if(kept.begin(), kept.end(), [d](const auto& k) { return k.first.lock().get() == d; });
    if (on) {
        // Without this, a second "on" would record the inverted colour as the shape's own and the
        // original would be lost.
        if (it != kept.end()) return;  // already inverted
        const engine::Color c = d->fill.color;
        kept.emplace_back(d->self(), c);
        // Alpha is kept: (0.2, 0.5, 1, 0.8) becomes (0.8, 0.5, 0, 0.8).
        d->fill.color = engine::Color{1 - c.r, 1 - c.g, 1 - c.b, c.a};
    } else if (it != kept.end()) {
        d->fill.color = it->second;
        kept.erase(it);
    }
}

void invertFilter(RaceContext& ctx, bool on) {
    FlipCycles& o = *ctx.flips;
    // Shapes destroyed while inverted leave dead entries behind; dropping them here keeps the list
    // from growing over repeated flips.
    std::erase_if(o.invertedColors, [](const auto& k) { return k.first.expired(); });
    auto apply = [&o, on](engine::DisplayObject* d) { invertOne(o, d, on); };
    // Goes one level deep: a group nested in one of these is skipped by invertOne, and its
    // children are not visited.
    for (const GroupPtr& gr :
         {ctx.groundGroup, ctx.levelBlockGroundGroup, ctx.levelBlockCeilingGroup, ctx.backgroundGroup,
          ctx.midgroundGroup, ctx.midground2Group, ctx.midground3Group, ctx.ground2Group})
        if (gr)
            for (std::size_t i = 0; i < gr->numChildren(); ++i) apply(gr->child(i));
    // The level objects that take the filter, asked of their kinds.
    auto applyAll = [&apply](const std::vector<ObjPtr>& list) {
        for (const ObjPtr& p : list) apply(p.get());
    };
    const Bridges* bridges = ctx.kind<Bridges>();
    if (const Boulders* k = ctx.kind<Boulders>()) applyAll(k->boulder);
    if (bridges) applyAll(bridges->spinBlock);
    if (const Furniture* k = ctx.kind<Furniture>()) {
        applyAll(k->spinner);
        applyAll(k->upDown);
        applyAll(k->downUp);
    }
    if (bridges) {
        applyAll(bridges->bridgeTable);
        applyAll(bridges->bridgeTable2);
    }
    for (const ImagePtr& p : ctx.lvlBlksTableBlue) apply(p.get());
    for (const auto* list : {&ctx.sandTable, &ctx.sandTable2})
        for (const ObjectRef& r : *list)
            if (auto p = r.lock()) apply(p.get());
    if (const Switches* k = ctx.kind<Switches>())
        for (const ImagePtr& p : {k->lockBlock, k->lockBlock2, k->addedBg, k->addedBg2}) apply(p.get());
}

}  // namespace

void buildFlipCycles(RaceContext& ctx) {
    const Globals& g = globals();
    FlipCycles& o = *ctx.flips;
    RaceContext* c = &ctx;
    o.rotateMirror = [c] { counter(*c, true); };
    o.rotateInvert = [c] { counter(*c, false); };
    o.mirrorFlipOn = [c] { flip(*c, true, true); };
    o.mirrorFlipOff = [c] { flip(*c, true, false); };
    o.invertFlipOn = [c] { flip(*c, false, true); };
    o.invertFlipOff = [c] { flip(*c, false, false); };
    o.setInvertFilter = [c](bool on) { invertFilter(*c, on); };
    // The functions above are set for every race, but the bar exists only on mirror or invert
    // races, which is why counter and flip test it for null.
    if (!g.mirrorLevel && !g.invertLevel) return;
    o.flipTimerBar = engine::display::newImageRect(ctx.hudGroup.get(), "images/timerLine.png", 120, 8);
    o.flipTimerBar->x = 0.5 * ctx.W;
    o.flipTimerBar->y = (lowControls() ? 0.6 : 0.4) * ctx.H;
    o.flipTimerBar->alpha = 0.7;
    o.flipTimerBar->name = "flipTimerBar";
}

}  // namespace qv::race
