// The back wheel's portals: the car is pulled into entry n, held, carried to exit n and let go. Entry n
// leads to exit n by list position; the records' x and y are read when each move starts, since switches
// move some of them during a race. The race stays active, so the clock runs on while the car is held.
#include "engine/core/log.hpp"
#include "race/level_objects.hpp"
#include "race/level_rules.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;

void play(engine::DisplayObject* o, const char* sequence) {
    if (auto* s = dynamic_cast<engine::Sprite*>(o)) {
        s->setSequence(sequence);
        s->play();
    }
}

void holdParts(RaceContext& ctx, bool held) {
    for (const GroupPtr& p : {ctx.bodyGroup, ctx.backWheel, ctx.frontWheel})
        if (p) p->alpha = held ? 0 : 1;
    for (auto* b : {&ctx.bodyPhys, &ctx.backWheelPhys, &ctx.frontWheelPhys})
        if (*b) (*b)->setSensor(held);
}

// Moves the three parts to (x, y) over ms; `done` once, when the body's move ends.
void moveParts(RaceContext& ctx, double x, double y, double ms, const char* tag, std::function<void()> done) {
    for (const GroupPtr& p : {ctx.backWheel, ctx.frontWheel, ctx.bodyGroup}) {
        if (!p) continue;
        engine::TransitionDef d;
        d.props.x = x;
        d.props.y = y;
        d.time = ms;
        d.tag = tag;
        if (p == ctx.bodyGroup) d.onComplete = [done](engine::DisplayObject&) { done(); };
        ctx.tween(p, d);
    }
}

}  // namespace

bool arenaPortal(int level, bool bossMode, int n, bool superDuperActivated) {
    if (!bossMode) return false;
    if (level == 9) return n == 7;
    if (level == 18) return n == 6 || (n == 7 && superDuperActivated);
    return false;
}

void portalTeleport(RaceContext& ctx, int n) {
    Portals& o = *ctx.kind<Portals>();
    const auto& in = o.inPoints;
    const auto& out = o.outPoints;
    if (n < 1 || n > static_cast<int>(in.size())) return;
    ctx.portalSequence = n;
    if (ctx.level == 11 && ctx.level11PortalsMet && n == 3) return;  // the switch closed entry 3
    if (ctx.inPortal) return;  // held already (a portal, a bat, the return to the arena start)
    if (n > static_cast<int>(out.size())) {
        // An entry without its exit would strand the car: it lets the car pass instead.
        engine::log::warn("race: portal entry " + std::to_string(n) + " has no exit; the car passes through");
        return;
    }
    ctx.inPortal = true;
    play(o.entry(n).get(), "portalGo");
    ctx.sounds.portalInChannel = playOn(ctx.sounds.portalInSound, 14);
    const bool arena = arenaPortal(ctx.level, ctx.bossMode, n, ctx.superDuperSecretSwitchActivated);
    if (arena) {
        engine::audio::fade(1, 1000, 0);
        engine::audio::fade(31, 1000, 0);
    }
    RaceContext* c = &ctx;
    Portals* p = &o;
    ctx.timer(1, [c, p, n, arena] {
        phys::World::current().pause();
        holdParts(*c, true);
        if (c->playerMiniMe) c->playerMiniMe->alpha = 0;
        const PortalRecord& entry = p->inPoints[n - 1];
        moveParts(*c, entry.x, entry.y, 20, "", [c, p, n, arena] {
            c->timer(1000, [c, p, n, arena] {
                Globals& g = globals();
                c->sounds.portalOutChannel = playOn(c->sounds.portalOutSound, 15);
                if (arena) {
                    if (c->sounds.bgMusicChannel) engine::audio::stop(c->sounds.bgMusicChannel);
                    if (c->sounds.bgMusicChannel2) engine::audio::stop(c->sounds.bgMusicChannel2);
                    c->sounds.bgMusicChannel = c->sounds.bgMusicChannel2 = 0;
                    c->bgMusicChannel = c->bgMusicChannel2 = 0;
                    const float v = static_cast<float>(g.collectTable.musicVolume.value_or(1));
                    engine::audio::setVolume(1, v);
                    engine::audio::setVolume(31, v);
                }
                const PortalRecord& exit = p->outPoints[n - 1];
                moveParts(*c, exit.x, exit.y, exit.moveTime, "pause", [c, p, n] {
                    play(p->exit(n).get(), "portalCome");
                    c->timer(1000, [c, p, n] {
                        // A race that ended meanwhile (a lost battle's countdown) keeps its world stopped.
                        if (c->gameIsActive != RaceActivity::Over) phys::World::current().resume();
                        holdParts(*c, false);
                        if (c->playerMiniMe) c->playerMiniMe->alpha = 0.5;
                        c->inPortal = false;
                        c->timer(1000, [p, n] {
                            play(p->entry(n).get(), "portalStay");
                            play(p->exit(n).get(), "portalNorm");
                        });
                    });
                });
            });
        });
    });
}

}  // namespace qv::race
