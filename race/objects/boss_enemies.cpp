// The boss levels' monsters: the build, the wander, their contacts with the car, the teleport back to the
// arena start, and the caged boss outside the battle.
#include "race/objects/boss_enemies.hpp"

#include <algorithm>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/native/device.hpp"
#include "levels/level_facts.hpp"
#include "race/boss_battle.hpp"
#include "race/objects/coins.hpp"
#include "race/world.hpp"

namespace qv::race {

// Floats a short text at a level position: it stands for 1000 ms, fades over 500 ms and then
// removes itself, so callers keep no handle. The sign is part of the text, as in the "-20" that
// takeDamage sends for a damage of 20.
void showCoinChange(RaceContext& ctx, const std::string& text, double x, double y) {
    engine::native::vibrate();  // the player feels the hit as well as seeing it
    engine::TextDef def;
    def.text = text;
    def.font = shell::kDisplayFont;
    def.fontSize = 14;
    def.color = engine::Color::rgb(0.8, 0.8, 0.8);
    def.align = engine::TextAlign::Center;
    auto t = engine::display::newText(ctx.levelObjectsFront.get(), def, x, y);
    t->name = "affectCoinsText";
    ctx.tween(
        t, Tween(500, "pause").delay(1000).alpha(0).then([](engine::DisplayObject& o) { o.removeSelf(); }));
}

namespace {

// One animated monster's sheet: w and h are the size of a frame, sheetW and sheetH that of the
// whole picture. They must agree with the frame count: the skull has 375 / 75 = 5 columns and 225
// / 75 = 3 rows, which gives its 15 frames.
struct Family {
    std::string sheet;
    int w, h, frames, sheetW, sheetH;
    std::vector<engine::SpriteSequence> seqs;
    std::string start;
};

// Looks up the sheet data for a monster type. The entries are function statics, so the returned
// pointer stays valid after the call. Null is a normal answer and makes makeMonster use a plain
// picture instead.
const Family* familyOf(const std::string& type) {
    static const Family skull{
        "images/skullSprite.png",
        75,
        75,
        15,
        375,
        225,
        {seq("fly", 1, 3, 500, 0), seq("attack", 6, 5, 500, 1), seq("die", 11, 4, 500, 1)},
        "fly"};
    static const Family ghost{
        "images/ghostSprite.png",
        100,
        126,
        21,
        700,
        378,
        {seq("die", 1, 7, 500, 1), seq("walk", 8, 6, 500, 0), seq("idle", 15, 6, 500, 0)},
        "walk"};
    static const Family bat{"images/batSprite.png",
                            100,
                            65,
                            10,
                            200,
                            325,
                            {seq("die", 1, 6, 500, 1), seq("fly", 7, 4, 100, 0)},
                            "fly"};
    if (type == "enemySkull") return &skull;
    if (type == "enemyGhost") return &ghost;
    if (type == "enemyBats") return &bat;
    return nullptr;
}

// Builds one monster at its group's centre, with its picture, body and type. groupIndex counts
// from 1 and matters just for bats.
ObjPtr makeMonster(RaceContext& ctx, const EnemyGroup& gr, int groupIndex) {
    ObjPtr m;
    double radius = 20;
    if (const Family* f = familyOf(gr.objType)) {
        engine::SheetLayout layout;
        layout.width = f->w;
        layout.height = f->h;
        layout.numFrames = f->frames;
        layout.sheetContentWidth = f->sheetW;
        layout.sheetContentHeight = f->sheetH;
        auto s = engine::display::newSprite(ctx.levelObjectsFront.get(),
                                            engine::display::newImageSheet(f->sheet, layout), f->seqs);
        s->setSequence(f->start);
        s->play();
        m = s;
    } else {
        // A type without a sheet, such as enemyCoins, becomes a coin picture; the radius of 25 is
        // half of its 50 px side.
        m = engine::display::newImageRect(ctx.levelObjectsFront.get(), "images/coin.png", 50, 50);
        radius = 25;
    }
    m->x = gr.x;
    m->y = gr.y;
    m->alpha = gr.alpha;
    m->rotation = gr.rotation;
    m->name = gr.objType;
    const double bounce = gr.objType == "enemySkull" ? 3 : 0;
    // A sensor reports contacts without pushing the car. The monster's movement comes from the
    // tweens in wander, not from forces.
    engine::physics::World::current().addBody(
        *m, engine::physics::BodyType::Static,
        {engine::physics::FixtureDef::circle(radius).material(2, 3, bounce).sensor()});
    setObjType(*m, gr.objType);
    // batCarry reads this number back to find the bat's home box, so it must stay the 1-based
    // place in the level's list: the second group's bats are named "2".
    if (gr.objType == "enemyBats") setMyName(*m, std::to_string(groupIndex));
    return m;
}

// One wander step: a direction that keeps off the box's near edges, 100-200 px at 100 px a second.
void wander(RaceContext& ctx, const std::weak_ptr<engine::DisplayObject>& wm, EnemyBox box) {
    // The chain of steps ends here once the monster is gone or has left its display group; nothing
    // else has to cancel it.
    auto m = wm.lock();
    if (!m || !m->parent()) return;
    RaceContext* c = &ctx;
    // Each finished tween starts the next step. The closure holds the weak pointer, so wandering
    // does not keep a removed monster alive.
    auto again = [c, wm, box](engine::DisplayObject&) { wander(*c, wm, box); };
    // While the race is held or paused, a 100 ms tween to the monster's own position serves as a
    // wait, after which the state is tested again.
    if (c->gameIsActive != RaceActivity::Running || c->isPaused) {
        ctx.tween(m, Tween(100, "pause").x(m->x).y(m->y).then(again));
        return;
    }
    const double mx = m->x, my = m->y;
    // xMax and yMax are half extents measured from the box's centre. With x = 0 and xMax = 300, a
    // monster counts as near the right edge beyond 250 and near the left edge below -250.
    const bool right = mx > box.x + box.xMax - 50, left = mx < box.x - box.xMax + 50;
    const bool bottom = my > box.y + box.yMax - 50, top = my < box.y - box.yMax + 50;
    auto pick = [](std::initializer_list<int> l) {
        return *(l.begin() + shell::randomInt(1, static_cast<int>(l.size())) - 1);
    };
    // Directions: 1 is right, 2 down, 3 left, 4 up, with y growing downwards. A number listed
    // twice is drawn twice as often, so near the left edge a move right has a chance of 2 in 4.
    int dir;
    if (right && bottom)
        dir = pick({3, 4});
    else if (right && top)
        dir = pick({2, 3});
    else if (left && top)
        dir = pick({1, 2});
    else if (left && bottom)
        dir = pick({1, 4});
    else if (right)
        dir = pick({2, 3, 4});
    else if (left)
        dir = pick({1, 2, 1, 4});
    else if (bottom)
        dir = pick({1, 4, 3, 4});
    else if (top)
        dir = pick({1, 2, 3});
    else
        dir = shell::randomInt(1, 4);
    const double s = 10.0 * shell::randomInt(10, 20);
    // One axis changes per step, and the target is cut at the box's edge. From mx = 240 with the
    // edge at 300, a step of 150 to the right ends at 300.
    double tx = mx, ty = my;
    if (dir == 1) tx = std::min(mx + s, box.x + box.xMax);
    if (dir == 2) ty = std::min(my + s, box.y + box.yMax);
    if (dir == 3) tx = std::max(mx - s, box.x - box.xMax);
    if (dir == 4) ty = std::max(my - s, box.y - box.yMax);
    // The skull is mirrored for moves to the right, the other monsters for moves to the left.
    // Moves up or down leave the facing as it was.
    const bool skull = objType(m.get()) == "enemySkull";
    if (dir == 1) m->xScale = skull ? -1 : 1;
    if (dir == 3) m->xScale = skull ? 1 : -1;
    // One of the two terms is zero, so the sum is the length of the step. At 10 ms per pixel, 60
    // px take 600 ms; the floor of 10 ms covers a step of no length.
    const double dist = std::abs(tx - mx) + std::abs(ty - my);
    ctx.tween(m, Tween(std::max(10.0, dist * 10), "pause").x(tx).y(ty).then(again));
}

// Both wheels take the same angular damping and the body its own, while the linear damping is
// shared by all three. The loop runs over the addresses of the context's fields, which is how the
// body is told apart from the wheels.
void setDamping(RaceContext& ctx, double wheelsAngular, double bodyAngular, double linear) {
    for (auto* p : {&ctx.backWheelPhys, &ctx.frontWheelPhys, &ctx.bodyPhys}) {
        if (!*p) continue;
        (*p)->setAngularDamping(p == &ctx.bodyPhys ? bodyAngular : wheelsAngular);
        (*p)->setLinearDamping(linear);
    }
}

// Must run before setDamping, or the slowed values would be stored as the normal ones. A missing
// part still gets an entry, which keeps the order back wheel, front wheel, body that
// restoreDamping relies on.
void snapshotDamping(RaceContext& ctx, BossBattle& b) {
    b.dampingBefore.clear();
    for (auto* p : {&ctx.backWheelPhys, &ctx.frontWheelPhys, &ctx.bodyPhys})
        b.dampingBefore.push_back(*p ? BossBattle::Damping{(*p)->angularDamping(), (*p)->linearDamping()}
                                     : BossBattle::Damping{});
}

// Back to the damping the car had before the hit, which is the current gravity mode's.
void restoreDamping(RaceContext& ctx, BossBattle& b) {
    // Without a full snapshot the car keeps its present damping. The snapshot is not cleared after
    // use, so a second delayed restore writes the same values again.
    if (b.dampingBefore.size() != 3) return;
    int i = 0;
    for (auto* p : {&ctx.backWheelPhys, &ctx.frontWheelPhys, &ctx.bodyPhys}) {
        if (*p) {
            (*p)->setAngularDamping(b.dampingBefore[i].angular);
            (*p)->setLinearDamping(b.dampingBefore[i].linear);
        }
        // Advances for a missing part too, so that the next part still reads its own entry.
        ++i;
    }
}

// Ramps the pitch of channel 1 in six steps, the first at once and the others 10 ms apart, so the
// change is complete after 50 ms.
void pitchSteps(RaceContext& ctx, double from, double step) {
    for (int i = 0; i < 6; ++i) {
        const float p = static_cast<float>(from + step * i);
        if (i == 0)
            engine::audio::setPitch(1, p);
        else
            ctx.timer(10.0 * i, [p] { engine::audio::setPitch(1, p); });
    }
}

// Runs the pitch through 0.9, 0.8, 0.7, 0.6, 0.5 and 0.4, and sets the flag that speedMusic needs
// before it will act.
void slowMusic(RaceContext& ctx) {
    ctx.audioSlowDown = 1;
    pitchSteps(ctx, 0.9, -0.1);
}

// Climbs from 0.5 back to 1.0. The flag makes a repeated call harmless: both the end of a contact
// and the skull's own timer may ask for it, and the second one finds nothing to undo.
void speedMusic(RaceContext& ctx) {
    if (!ctx.audioSlowDown) return;
    ctx.audioSlowDown = 0;
    pitchSteps(ctx, 0.5, 0.1);
}

void showRezur(RaceContext& ctx) {
    if (ctx.rezurText) ctx.rezurText->setText("Rezur:  " + std::to_string(globals().coinsCollected));
}

// Takes a monster's damage; false when it took the last Rezur (the car then goes back to the start).
bool takeDamage(BossBattle& b, const engine::DisplayObject& m, int damage) {
    Globals& g = globals();
    RaceContext& ctx = *b.ctx;
    // The comparison is strict: with 20 Rezur, a damage of 19 leaves 1 and play goes on, while a
    // damage of 20 takes the branch below.
    if (damage < g.coinsCollected) {
        g.coinsCollected -= damage;
        if (ctx.affectCoinsFunction) ctx.affectCoinsFunction("-" + std::to_string(damage), m.x, m.y - 50);
        showRezur(ctx);
        return true;
    }
    // Shows what was really lost, so it must come before the count is zeroed: with 30 Rezur and a
    // damage of 50 the text is "-30".
    if (ctx.affectCoinsFunction)
        ctx.affectCoinsFunction("-" + std::to_string(g.coinsCollected), m.x, m.y - 50);
    g.coinsCollected = 0;
    showRezur(ctx);
    // Held makes enemyTouch ignore new contacts and keeps the monsters waiting in place until the
    // last step of teleportToStart sets Running again.
    ctx.gameIsActive = RaceActivity::Held;
    BossBattle* bp = &b;
    // The teleport pauses the world and changes the bodies, so it is put off until after the
    // contact event. By then the battle may have changed, hence the test before the pointer is
    // used.
    ctx.timer(1, [bp] {
        if (bossBattle() == bp) teleportToStart(*bp);
    });
    return false;
}

// Plays the death, then after 500 ms, the length of the "die" sequence, asks for a coin and
// removes the monster. It costs the player no Rezur.
void kill(BossBattle& b, engine::DisplayObject& m) {
    // Killed once, however many car parts touch it.
    setObjType(m, "enemyDead");
    if (auto* s = dynamic_cast<engine::Sprite*>(&m)) {
        s->setSequence("die");
        s->play();
    }
    // The place of death is copied now because a wander tween may still move the dying monster
    // before the timer fires.
    const double x = m.x, y = m.y;
    std::weak_ptr<engine::DisplayObject> w =
        std::static_pointer_cast<engine::DisplayObject>(m.shared_from_this());
    RaceContext* c = b.ctx;
    b.ctx->timer(500, [c, w, x, y] {
        if (c->dropCoinFunction) c->dropCoinFunction(x, y);
        if (auto o = w.lock()) o->removeSelf();
    });
}

// Carries the car off with a bat: the parts are hidden, drawn to the bat in 100 ms, held for 100
// ms, moved to the drop point in 50 ms and released 500 ms later, about 750 ms in all.
void batCarry(BossBattle& b, engine::DisplayObject& bat) {
    RaceContext& ctx = *b.ctx;
    Globals& g = globals();
    // atoi gives 0 for a name that is not a number, and the range test below then rejects it
    // before it can index the list.
    const int group = std::atoi(myName(&bat).c_str());
    const auto& list = ctx.levelLoad->enemyLoad3;
    if (!list || group < 1 || group > static_cast<int>(list->size())) return;
    const auto& home = (*list)[group - 1];
    // The drop point is the edge of the home box on the side away from the bat. With home.x = 1000
    // and xMax = 300, a bat at 1100 drops the car at 700, and a bat at 1000 or less drops it at
    // 1300.
    const double dropX = bat.x > home.x ? home.x - home.xMax : home.x + home.xMax, dropY = home.y;
    const double bx = bat.x, by = bat.y;
    RaceContext* c = &ctx;
    // Leaves the contact event before the world is paused. The positions were copied above, so the
    // bat itself is not needed from here on.
    ctx.timer(1, [c, bx, by, dropX, dropY] {
        auto& world = engine::physics::World::current();
        world.pause();
        // Held until the release, so nothing that waits for a portal acts mid-carry.
        c->inPortal = true;
        for (const GroupPtr& p : {c->frontWheel, c->backWheel, c->bodyGroup}) p->alpha = 0;
        for (auto* p : {&c->frontWheelPhys, &c->backWheelPhys, &c->bodyPhys})
            if (*p) (*p)->setSensor(true);
        playOn(c->sounds.gravSensorIn, 26);
        for (const GroupPtr& p : {c->frontWheel, c->backWheel, c->bodyGroup}) {
            // Three tween chains run side by side, one per part. The body's chain alone does the
            // release, so the world restarts and the sound plays once.
            const bool last = p == c->bodyGroup;
            c->tween(
                p, Tween(100, "pause").x(bx).y(by).then([c, p, dropX, dropY, last](engine::DisplayObject&) {
                    c->timer(100, [c, p, dropX, dropY, last] {
                        c->tween(p,
                                 Tween(50, "pause").x(dropX).y(dropY).then([c, last](engine::DisplayObject&) {
                                     if (!last) return;
                                     playOn(c->sounds.gravSensorOut, 27);
                                     c->timer(500, [c] {
                                         engine::physics::World::current().start();
                                         for (const GroupPtr& q : {c->frontWheel, c->backWheel, c->bodyGroup})
                                             q->alpha = 1;
                                         for (auto* q : {&c->frontWheelPhys, &c->backWheelPhys, &c->bodyPhys})
                                             if (*q) (*q)->setSensor(false);
                                         c->inPortal = false;
                                     });
                                 }));
                    });
                }));
        }
    });
    (void)g;
}

// Shows the boss behind bars when no battle is on. The back of the cage, the boss and the front
// are added to the same group in that order, so the boss is drawn between the two cage pictures.
void buildCagedBoss(RaceContext& ctx) {
    const bool nine = ctx.level == 9;
    const std::string dir = nine ? "levels/level9/" : "levels/level18/";
    const double w = 250, h = nine ? 190 : 273, x = nine ? -3565 : 395, y = nine ? -2450 : -2460;
    auto back = engine::display::newImageRect(ctx.levelObjectsFront.get(), dir + "cageBack.png", w, h);
    back->x = x;
    back->y = y;
    engine::SheetLayout layout;
    std::vector<engine::SpriteSequence> seqs;
    std::string sheet;
    if (nine) {
        sheet = "images/wartHogSprite2.png";
        layout = frames(99, 144, 42, 693, 864);
        seqs = {seq("idle", 1, 13, 500, 1), seq("getHit", 1, 13, 500, 1), seq("fire", 15, 25, 500, 0)};
    } else {
        sheet = "levels/level18/bossIdle-fire.png";
        layout = frames(296, 388, 62, 2368, 3104);
        seqs = {seq("idle", 1, 30, 1200, 0)};
    }
    auto pig = engine::display::newSprite(ctx.levelObjectsFront.get(),
                                          engine::display::newImageSheet(sheet, layout), seqs);
    pig->name = "cagedBoss";
    pig->x = nine ? -3570 : 400;
    pig->y = nine ? -2435 : -2452;
    if (!nine) pig->xScale = pig->yScale = 0.65;
    pig->setSequence("idle");
    pig->play();
    auto front = engine::display::newImageRect(ctx.levelObjectsFront.get(), dir + "cageFront.png", w, h);
    front->x = x;
    front->y = y;
    front->name = "cageFront";
    if (nine) {
        engine::physics::World::current().addBody(*front, engine::physics::BodyType::Static,
                                                  {engine::physics::FixtureDef::bounds().material(2, 3, 0)});
        // The caged boss stirs now and then.
        auto replay = std::make_shared<std::function<void()>>();
        std::weak_ptr<engine::Sprite> wp = pig;
        RaceContext* c = &ctx;
        *replay = [c, wp, wr = std::weak_ptr<std::function<void()>>(replay)] {
            auto p = wp.lock();
            if (!p || !p->parent()) return;
            p->setSequence("idle");
            p->play();
            c->timer(1000.0 * shell::randomInt(2, 6), [wr] {
                if (auto r = wr.lock()) (*r)();
            });
        };
        ctx.timer(500, [replay] { (*replay)(); });
    }
}

// Fills enemyTable from the level's lists, then gives the context the hooks through which other
// code reaches this battle. The monsters stand still until startEnemies runs.
void buildEnemies(RaceContext& ctx, BossBattle& b, std::vector<EnemyBox>& enemyTable) {
    Globals& g = globals();
    const LevelLoad& L = *ctx.levelLoad;
    enemyTable.clear();
    const bool restarted18 = ctx.level == 18 && g.justRestarted;
    if (restarted18) g.bossBattleFirst = false;
    // skipGroup and onlyUpTo count groups from 1, and 0 turns either off. A list that the level
    // does not have is passed over.
    auto build = [&](const std::optional<std::vector<EnemyGroup>>& list, int skipGroup, int onlyUpTo) {
        if (!list) return;
        for (int i = 1; i <= static_cast<int>(list->size()); ++i) {
            if (i == skipGroup || (onlyUpTo && i > onlyUpTo)) continue;
            const auto& gr = (*list)[i - 1];
            // All monsters of a group start at the same point with the same box and spread out by
            // wandering.
            for (int k = 0; k < gr.amount; ++k)
                enemyTable.push_back({makeMonster(ctx, gr, i), gr.x, gr.y, gr.xMax, gr.yMax});
        }
    };
    // After a restart of level 18, group 5 of the first list and group 4 of the second are left
    // out.
    build(L.enemyLoad, restarted18 ? 5 : 0, 0);
    build(L.enemyLoad2, restarted18 ? 4 : 0, 0);
    build(L.enemyLoad3, 0, 0);
    // Level 18 gets its first coin group, or the first two after a restart; otherwise the limit is
    // 0 and the whole list is built.
    build(L.enemyCoins, 0, ctx.level == 18 ? (g.justRestarted ? 2 : 1) : 0);

    RaceContext* c = &ctx;
    c->affectCoinsFunction = [c](const std::string& text, double x, double y) {
        showCoinChange(*c, text, x, y);
    };
    // The coin appears 250 ms after the call. Since kill itself waits 500 ms, a killed monster's
    // coin shows 750 ms after the hit.
    c->dropCoinFunction = [c](double x, double y) {
        c->timer(250, [c, x, y] {
            auto coin = engine::display::newImageRect(c->levelObjectsFront.get(), "images/coin.png", 35, 33);
            coin->x = x;
            coin->y = y;
            coin->name = "droppedCoin";
            addStaticSensor(*coin, "coin", {.categoryBits = kCoinCategory});
            bobCoin(*c, coin);
        });
    };
    BossBattle* bp = &b;
    // The hook may outlive the battle it was made for. It compares the pointer with the current
    // battle first and follows it when they match.
    c->teleportToStart = [bp] {
        if (bossBattle() == bp) teleportToStart(*bp);
    };
    c->startEnemies = [bp] {
        if (bossBattle() == bp) startEnemies(*bp);
    };
}

}  // namespace

// A battle gets its monsters, and a boss level raced without one gets the caged boss. On other
// levels nothing is built and the table is left as it is.
void BossEnemies::build(RaceContext& ctx) {
    if (ctx.battle)
        buildEnemies(ctx, *ctx.battle, enemyTable);
    else if (isBossLevel(ctx.level))
        buildCagedBoss(ctx);
}

// Loads the monsters' sounds and sets them wandering. The enemiesStarted flag lets this happen
// once; a second call would give each monster a second chain of steps pulling against the first.
void startEnemies(BossBattle& b) {
    RaceContext& ctx = *b.ctx;
    auto* kind = ctx.kind<BossEnemies>();
    if (!kind || kind->enemiesStarted) return;
    kind->enemiesStarted = true;
    ctx.sounds.skullSound = engine::audio::loadSound("sounds/skullSound.ogg");
    ctx.sounds.ghostSound = engine::audio::loadSound("sounds/ghostSound.ogg");
    const float fx = volumeOf(globals().collectTable.FXVolume);
    // Channels 22 and 21 are the ones enemyTouch uses for the skull and the ghost.
    engine::audio::setVolume(22, fx);
    engine::audio::setVolume(21, fx);
    for (const auto& e : kind->enemyTable)
        if (e.enemy.lock()) wander(ctx, e.enemy, e);
}

// Handles the start and the end of a contact between the car and a monster. A start costs Rezur,
// or kills the monster; an end schedules the return to normal. A type outside the four, including
// the "enemyDead" set by kill, is ignored.
void enemyTouch(BossBattle& b, engine::DisplayObject& m, bool began) {
    Globals& g = globals();
    RaceContext& ctx = *b.ctx;
    const std::string type = objType(&m);
    if (type != "enemySkull" && type != "enemyGhost" && type != "enemyBats" && type != "enemyCoins") return;
    RaceContext* c = &ctx;
    BossBattle* bp = &b;
    std::weak_ptr<engine::DisplayObject> wm = m.shared_from_this();
    if (!began) {
        if (type == "enemyCoins") return;
        // Read now, because the timer below clears the flag before the skull's 1500 ms timer
        // fires.
        const bool was = c->carContact;
        // The flag outlasts the contact by 500 ms, so body and wheels brushing the same monster
        // one after another cost one hit, not three.
        ctx.timer(500, [c] { c->carContact = false; });
        if (type == "enemySkull" && was)
            ctx.timer(1500, [c, bp, wm] {
                if (bossBattle() != bp) return;
                restoreDamping(*c, *bp);
                if (auto o = wm.lock()) o->alpha = 1;
                if (c->level == 9) speedMusic(*c);
            });
        // The ghost's slowing is undone 250 ms after the car leaves it. Unlike the skull, it has
        // no timer counted from the hit itself.
        if (type == "enemyGhost")
            ctx.timer(250, [c, bp, wm] {
                if (bossBattle() != bp) return;
                restoreDamping(*c, *bp);
                if (auto o = wm.lock()) o->alpha = 1;
            });
        return;
    }
    // Tested after the end-of-contact branch, so that a contact ending while the race is held
    // still releases the flag and the damping.
    if (c->gameIsActive != RaceActivity::Running) return;
    const int xl = g.collectTable.extremeLevel.value_or(0);
    if (type == "enemyCoins") {
        playOn(ctx.sounds.tileCollectSound, 12);
        ctx.timer(100, [c] { playOn(c->sounds.tileCollectSound, 13); });
        ctx.timer(200, [c] { playOn(c->sounds.tileCollectSound, 14); });
        // A second picture without a body takes the pickup's place, so the spin can play while the
        // original is already gone. The 100 Rezur are added when the 500 ms spin ends, not on
        // touch.
        auto coin = engine::display::newImageRect(ctx.levelObjectsFront.get(), "images/coin.png", 50, 50);
        coin->x = m.x;
        coin->y = m.y;
        setObjType(m, "enemyDead");
        m.removeSelf();
        ctx.tween(coin, Tween(500, "pause").rotation(720).then([c](engine::DisplayObject& o) {
            o.removeSelf();
            globals().coinsCollected += 100;
            showRezur(*c);
        }));
        return;
    }
    if (type == "enemySkull") playOn(ctx.sounds.skullSound, 22);
    if (type == "enemyGhost") playOn(ctx.sounds.ghostSound, 21);
    if (type != "enemyBats") m.alpha = 0.5;
    // With the silver arrow the monster dies and the car loses nothing. This comes before the
    // carContact test, so it also works while an earlier hit is still being counted.
    if (c->silverArrowCollected) {
        if (type == "enemySkull") playOn(ctx.sounds.skullSound, 22);
        if (type == "enemyGhost") playOn(ctx.sounds.ghostSound, 21);
        if (type == "enemyBats") playOn(ctx.sounds.gravSensorOut, 27);
        kill(b, m);
        return;
    }
    if (c->carContact) return;
    c->carContact = true;
    const int damage = creatureDamage(type, g.ghostBossLevel, xl, c->redWheelCollected);
    if (type == "enemySkull") {
        snapshotDamping(ctx, b);
        // The skull slows the car if some Rezur is left; after the last one the teleport takes
        // over and this block is skipped.
        if (takeDamage(b, m, damage)) {
            setDamping(ctx, 50, 300, 8);
            if (ctx.level == 9) slowMusic(ctx);
            // Restores the car 2000 ms after the hit even if it is still touching the skull, when
            // no end of contact has come to do so.
            ctx.timer(2000, [c, bp, wm] {
                if (bossBattle() != bp) return;
                restoreDamping(*c, *bp);
                if (auto o = wm.lock()) o->alpha = 1;
                c->carContact = false;
                if (c->level == 9) speedMusic(*c);
            });
        }
    } else if (type == "enemyGhost") {
        // Here the slowing does not depend on the outcome of takeDamage, so the snapshot has to
        // come first in every case.
        snapshotDamping(ctx, b);
        setDamping(ctx, 50, 300, 9);
        takeDamage(b, m, damage);
    } else if (type == "enemyBats") {
        // A bat carries the car if it has Rezur left. Otherwise the teleport moves the same three
        // parts, and the two sets of tweens must not overlap.
        if (takeDamage(b, m, damage)) batCarry(b, m);
    }
}

// Brings the car back to the arena start as a chain of timers. It is hidden at 1500 ms, moved at
// 3000, shown and solid again at 3550, then given a coin, and the race runs again at about 8050
// ms.
void teleportToStart(BossBattle& b) {
    if (b.teleportBusy) return;
    b.teleportBusy = true;
    RaceContext& ctx = *b.ctx;
    Globals& g = globals();
    // With the world stopped, physics cannot pull the parts away while the tweens place them.
    engine::physics::World::current().pause();
    for (auto* p : {&ctx.bodyPhys, &ctx.backWheelPhys, &ctx.frontWheelPhys})
        if (*p) {
            (*p)->setSensor(true);
            (*p)->setLinearVelocity(0, 0);
            (*p)->setAngularVelocity(0);
        }
    g.bossBattleFirst = false;
    ctx.inPortal = true;
    const double tx = 0, ty = ctx.level == 9 ? -150 : -100;
    RaceContext* c = &ctx;
    BossBattle* bp = &b;
    // Every delayed step asks this first, so a battle that ended meanwhile stops the chain.
    auto alive = [bp] { return bossBattle() == bp; };
    ctx.timer(1500, [c, alive] {
        if (!alive()) return;
        for (const GroupPtr& p : {c->bodyGroup, c->backWheel, c->frontWheel}) p->alpha = 0;
        playOn(c->sounds.gravSensorIn, 26);
    });
    ctx.timer(3000, [c, alive, tx, ty] {
        if (!alive()) return;
        // The wheels keep their stored offsets from the body, so the car arrives in one piece.
        c->tween(c->frontWheel, Tween(50, "pause").x(tx + c->frontWheelOffsetX).y(ty));
        c->tween(c->backWheel, Tween(50, "pause").x(tx + c->backWheelOffsetX).y(ty));
        c->tween(c->bodyGroup, Tween(50, "pause").x(tx).y(ty).rotation(360));
    });
    ctx.timer(3050, [c, alive] {
        if (!alive()) return;
        engine::physics::World::current().start();
        // Clears the speeds once more as the world starts, so the car does not leave the start
        // point with any movement left over.
        for (auto* p : {&c->bodyPhys, &c->backWheelPhys, &c->frontWheelPhys})
            if (*p) {
                (*p)->setLinearVelocity(0, 0);
                (*p)->setAngularVelocity(0);
            }
        playOn(c->sounds.gravSensorOut, 27);
    });
    ctx.timer(3550, [c, alive, tx, ty] {
        if (!alive()) return;
        for (const GroupPtr& p : {c->bodyGroup, c->backWheel, c->frontWheel}) p->alpha = 1;
        for (auto* p : {&c->bodyPhys, &c->backWheelPhys, &c->frontWheelPhys})
            if (*p) (*p)->setSensor(false);
        engine::TextDef def;
        def.text = "These monsters feed on Rezur.  It's dangerous out there... take this.";
        def.font = shell::kDisplayFont;
        def.fontSize = 12;
        def.color = engine::Color::rgb(0.8, 0.8, 0.8);
        def.align = engine::TextAlign::Center;
        // The message sits in the HUD group and is placed by screen size, while the coin below
        // uses level coordinates next to the start point.
        auto msg = engine::display::newText(c->hudGroup.get(), def, 0.5 * c->W, 0.325 * c->H);
        msg->name = "teleportMessage";
        msg->alpha = 0;
        auto coin = engine::display::newImageRect(c->levelObjectsFront.get(), "images/coin.png", 50, 50);
        coin->x = tx - 200;
        coin->y = ty;
        coin->alpha = 0;
        coin->name = "teleportCoin";
        c->tween(msg, Tween(1000, "pause").alpha(1));
        c->tween(coin, Tween(1000, "pause").alpha(1));
        std::weak_ptr<engine::Text> wmsg = msg;
        std::weak_ptr<engine::Image> wcoin = coin;
        c->timer(1000, [c, alive, wmsg, wcoin] {
            auto k = wcoin.lock();
            if (!alive() || !k) return;
            // The target is read when this timer fires, so the coin flies to where the car is
            // then, not to the start point.
            c->tween(k, Tween(1000, "pause")
                            .x(c->bodyGroup->x)
                            .y(c->bodyGroup->y)
                            .then([c](engine::DisplayObject& o) {
                                playOn(c->sounds.tileCollectSound, 12);
                                c->timer(100, [c] { playOn(c->sounds.tileCollectSound, 13); });
                                c->timer(200, [c] { playOn(c->sounds.tileCollectSound, 14); });
                                c->tween(
                                    std::static_pointer_cast<engine::DisplayObject>(o.shared_from_this()),
                                    Tween(500, "pause").rotation(o.rotation + 720));
                            }));
            // The coin's flight takes 1000 ms and its spin 500 ms, so at 1500 ms it has finished
            // and can go. The count is set to 100, not raised by 100.
            c->timer(1500, [c, alive, wcoin] {
                if (!alive()) return;
                if (auto k2 = wcoin.lock()) k2->removeSelf();
                globals().coinsCollected = 100;
                showRezur(*c);
            });
            c->timer(2500, [c, alive, wmsg] {
                auto t = wmsg.lock();
                if (!alive() || !t) return;
                c->tween(t, Tween(1000, "pause").alpha(0).then([c](engine::DisplayObject& o) {
                    o.removeSelf();
                    // The race clock skips the teleport.
                    c->prevFrameTime = engine::Engine::current().clock().nowMs();
                    // Running is set together with the fresh frame time, and it lets the monsters
                    // move and new contacts count again.
                    c->gameIsActive = RaceActivity::Running;
                    c->inPortal = false;
                    // The battle is looked up afresh instead of using the captured pointer;
                    // clearing the flag allows the next teleport.
                    if (BossBattle* q = bossBattle()) q->teleportBusy = false;
                }));
            });
        });
    });
}

}  // namespace qv::race
