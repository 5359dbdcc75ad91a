/*
 * Builds scenery and moving obstacles, partly from the level's layout records and partly from
 * fixed positions for certain levels. Afterwards the per-frame step moves spinners and platforms,
 * timers drive the bubbles, the clock and the creature sounds, and flames and water run as sprite
 * sequences. Steps tied to certain levels return early on the others, so the build calls them
 * without asking; the hidden wall waits for a later hook. Timers and hooks hold plain pointers to
 * this object and the context, so both must outlive them.
 */
#include "race/objects/furniture.hpp"

#include <ctime>

#include "app/shell/shell_state.hpp"
#include "engine/core/engine.hpp"
#include "engine/scene/scene.hpp"
#include "levels/level_facts.hpp"
#include "race/objects/object_parts.hpp"
#include "race/objects/switches.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;
using namespace objects_detail;

ImagePtr image(engine::Group& parent, const std::string& path, double w, double h, double x, double y,
               double alpha = 1) {
    auto img = engine::display::newImageRect(&parent, path, w, h);
    img->x = x;
    img->y = y;
    img->alpha = alpha;
    return img;
}

}  // namespace

// Platforms are stored in the order of their records, because the frame step pairs platform i with
// record i to find its travel limits.
void Furniture::buildSpinnersAndPlatforms(RaceContext& ctx) {
    Furniture& o = *this;
    auto& world = phys::World::current();
    for (const Spinner& r : ctx.levelLoad->spinner) {
        auto img = image(*ctx.levelObjectsFront, r.image, r.width, r.height, r.x, r.y);
        img->name = "spinner";
        // "norm" gives a circle of the record's radius; any other value takes its outline from the
        // shape named in physBody.
        if (r.physType == "norm")
            world.addBody(*img, phys::BodyType::Static,
                          {phys::FixtureDef::circle(r.radius).material(2, 3, 1)});
        else
            world.addBody(*img, phys::BodyType::Static, shapeFixtures(ctx, r.physBody));
        setObjType(*img, r.objType);
        o.spinner.push_back(img);
    }
    auto platforms = [&](const std::vector<Platform>& list, std::vector<ObjPtr>& own, const char* name) {
        for (const Platform& r : list) {
            auto img = image(*ctx.levelObjectsBack, r.image, r.width, r.height, r.x, r.y);
            img->name = name;
            world.addBody(*img, phys::BodyType::Static,
                          {phys::FixtureDef::bounds().material(r.density, r.friction, r.bounce)});
            setObjType(*img, r.objType);
            own.push_back(img);
        }
    };
    platforms(ctx.levelLoad->upDown, o.upDown, "upDown");
    platforms(ctx.levelLoad->downUp, o.downUp, "downUp");
}

// The parting poll: once `partBubbles` is set the first eight bubbles of the race go to their slots and
// the poll ends; until then, or with fewer than eight bubbles, it looks again 1500 ms later.
void Furniture::moveRandomly(RaceContext& ctx) {
    Furniture& o = *this;
    RaceContext* c = &ctx;
    if (c->partBubbles) {
        int k = 0;
        for (const ObjPtr& b : o.bubbleList) {
            // k counts from 1, as the slots do, and the loop stops before a ninth bubble is
            // touched.
            if (++k > 8) break;
            // Without its body the bubble is no longer pushed by the simulation, so the tween
            // alone decides where it goes.
            phys::World::current().removeBody(*b);
            const engine::Vec2 slot = bubbleSlot(k);
            engine::TweenProps p;
            p.x = slot.x;
            p.y = slot.y;
            pauseTween(ctx, b, p, 500);
        }
        // Polls started by different clusters each pass here once the flag is set. They send the
        // same eight bubbles to the same slots, and each takes itself off the count as it ends.
        if (o.bubbleList.size() >= 8) {
            o.bubblesParted = true;
            --o.bubblePolls;
            return;
        }
    }
    ctx.timer(1500, [this, c] { moveRandomly(*c); });
}

void Furniture::buildBubbles(RaceContext& ctx) {
    Furniture& o = *this;
    RaceContext* c = &ctx;
    for (const Bubbles& r : ctx.levelLoad->bubbles) {
        for (int k = 1; k <= r.count; ++k) {
            // Bubbles of a cluster start 10 apart, beginning 10 right of the record's point: a
            // count of 3 at x 100 gives 110, 120 and 130.
            auto b =
                image(*ctx.levelObjectsBack, "images/bubble.png", r.width, r.height, r.x + 10 * k, r.y, 0.4);
            b->name = "bubble";
            phys::BodyDef d;
            d.type = phys::BodyType::Dynamic;
            // With no gravity a bubble drifts on its starting push and on collisions.
            d.gravityScale = 0;
            d.fixtures = {phys::FixtureDef::circle(r.radius).material(r.density, r.friction, r.bounce)};
            auto body = phys::World::current().addBody(*b, d);
            o.bubbleList.push_back(b);
            // Whole numbers from -3 to 3 on each axis; when both come out 0 the bubble gets no
            // push and rests until something hits it.
            const int ix = shell::randomInt(-3, 3), iy = shell::randomInt(-3, 3);
            if (body) body->applyLinearImpulse(ix, iy, b->x, b->y);
        }
        // Counted per layout record, not per bubble, since each record starts one poll of its own.
        ++o.bubblePolls;
        ctx.timer(500, [this, c] { moveRandomly(*c); });
    }
}

// The hands are used without a check, so this may run only after the clock has been built, which
// happens on level 10 alone.
void Furniture::updateClock(const RaceContext& ctx) {
    Furniture& o = *this;
    // The time of day comes through the engine's clock, which tests set; the race reads no other.
    const auto t = static_cast<std::time_t>(engine::Engine::current().clock().osTime());
    // The conversion uses the machine's local time zone, so the hands show the player's own time
    // of day.
    std::tm local{};
    localtime_r(&t, &local);
    const auto a = clockAngles(local.tm_hour, local.tm_min, local.tm_sec, ctx.nineOClock);
    o.hourHand->rotation = a[0];
    o.minuteHand->rotation = a[1];
    o.secondHand->rotation = a[2];
}

void Furniture::buildClock(RaceContext& ctx) {
    if (ctx.level != 10) return;
    Furniture& o = *this;
    auto& front = *ctx.levelObjectsFront;
    const double cx = -1700, cy = -3000;
    o.clockBack = image(front, "levels/level10/clockBack.png", 3000, 3000, cx, cy, 0.3);
    o.clockFace = image(front, "levels/level10/clockFace.png", 3000, 3000, cx, cy, 0.6);
    auto hand = [&](const char* path, double w, double h, const char* shape) {
        auto img = image(front, path, w, h, cx, cy);
        img->anchorY = 1;  // turns about the clock's centre
        // The second hand passes no shape, so it stays a mere picture, while the hour and minute
        // hands are solid and count as ground.
        if (shape) {
            phys::World::current().addBody(*img, phys::BodyType::Static, shapeFixtures(ctx, shape));
            setObjType(*img, "ground");
        }
        return img;
    };
    o.hourHand = hand("levels/level10/hourHand.png", 74, 878, "hourHand");
    o.minuteHand = hand("levels/level10/minuteHand.png", 74, 1235, "minuteHand");
    o.secondHand = hand("levels/level10/secondHand.png", 21, 1441, nullptr);
    o.clockCenter = image(front, "levels/level10/clockCenter.png", 100, 100, cx, cy);
    o.hourHand->name = "hourHand";
    o.minuteHand->name = "minuteHand";
    o.secondHand->name = "secondHand";
    // Sets the hands at once; otherwise they would all point straight up until the timer's first
    // tick a second later.
    updateClock(ctx);
    // The timer belongs to the game scene when there is one and to the engine's general timers
    // otherwise. Its handle joins the race's timer list in both cases.
    auto h = ctx.gameScene ? ctx.gameScene->performWithDelay(
                                 1000, [this, c = &ctx](const engine::TimerEvent&) { updateClock(*c); }, 0)
                           : engine::timer::performWithDelay(
                                 1000, [this, c = &ctx](const engine::TimerEvent&) { updateClock(*c); }, 0);
    ctx.gameTimers.push_back(h);
    // Goes in after the clock's parts, so that the large back and face do not cover the switch.
    if (auto sw = ctx.secretSwitch.lock()) ctx.levelObjectsFront->insert(sw);
}

void Furniture::buildFlames(RaceContext& ctx) {
    const Globals& g = globals();
    Furniture& o = *this;
    std::optional<engine::Color> tint;
    // The first match wins, red before blue before white. With no match the tint stays empty and
    // the flames keep their own colours.
    if (g.redHolo || g.ghostBossLevel == 1)
        tint = engine::Color::rgb(0.9, 0.1, 0.1);
    else if (g.blueHolo || g.ghostBossLevel == 2)
        tint = engine::Color::rgb(0.1, 0.1, 0.8);
    else if (g.whiteHolo || g.ghostBossLevel == 3)
        tint = engine::Color::rgb(1, 1, 1);
    for (const Flame& r : ctx.levelLoad->flames) {
        const engine::SpriteSequence s{
            .name = "playFlame", .start = 1, .count = 32, .frames = {}, .time = 800};
        // The 1024 by 512 sheet holds 8 columns and 4 rows of 128-pixel frames, which makes the 32
        // of the sequence. A record without a sequence name plays "playFlame".
        auto f = sheetSprite(ctx.levelObjectsFront.get(), "images/flameSprite.png", 128, 128, 32, 1024, 512,
                             {s}, r.sequence.empty() ? "playFlame" : r.sequence);
        f->x = r.x;
        f->y = r.y;
        f->rotation = r.rotation;
        f->name = "flame";
        // The solid circle has radius 40 inside a 128-wide picture, so a car can overlap the
        // flame's outer edge before it hits anything.
        if (ctx.level == 18)
            phys::World::current().addBody(*f, phys::BodyType::Static,
                                           {phys::FixtureDef::circle(40).material(2, 3, 0)});
        if (tint) f->fill.color = *tint;
        o.flames.push_back(f);
    }
}

void Furniture::buildWaterfalls(RaceContext& ctx) {
    Furniture& o = *this;
    if (ctx.level != 15 && ctx.level != 16) return;
    const engine::SpriteSequence s{.name = "waterRun", .start = 1, .count = 32, .frames = {}, .time = 1500};
    const bool big = ctx.level == 16;
    auto fall = [&](engine::Group& parent, double x, double y) {
        // Both sizes describe a grid of 8 by 4 frames: 4096 / 512 by 4096 / 1024, or 8192 / 1024
        // by 8192 / 2048. Frame and sheet sizes must change together to keep the 32 frames.
        auto w = sheetSprite(&parent, "levels/level15/waterFallSprite.png", big ? 1024 : 512,
                             big ? 2048 : 1024, 32, big ? 8192 : 4096, big ? 8192 : 4096, {s}, "waterRun");
        w->x = x;
        w->y = y;
        w->name = "waterFall";
        return w;
    };
    if (ctx.level == 15) {
        o.waterFall = fall(*ctx.levelObjectsMiddle, -1000, -4675);
        // Turns the first of the two falls upside down; the second keeps the sheet's own
        // direction.
        o.waterFall->yScale = -1;
        o.waterFall2 = fall(*ctx.levelObjectsMiddle, -1000, -1625);
    } else {
        o.waterFall = fall(*ctx.levelObjectsFront, 3060, 2330);
    }
}

namespace {

// Copies the minimap's size and place so that the overlay lies exactly on it. Without a minimap
// the size is 0 by 0, but the picture object still exists, so callers can name it without a check.
ImagePtr overMiniMap(RaceContext& ctx, const std::string& path, double alpha) {
    const double w = ctx.miniMap ? ctx.miniMap->width() : 0, h = ctx.miniMap ? ctx.miniMap->height() : 0;
    auto img = image(*ctx.flipGroup, path, w, h, ctx.miniMapX, ctx.miniMapY, alpha);
    img->anchorY = 1;
    return img;
}

}  // namespace

void Furniture::buildBossLevelFurniture(RaceContext& ctx) {
    Furniture& o = *this;
    const int level = ctx.level;
    if (!isBossLevel(level)) return;
    const std::string dir = "levels/level" + std::to_string(level) + "/";
    // The path overlay starts hidden in the battle and at 0.7 otherwise.
    o.miniMapBlue = overMiniMap(ctx, dir + "miniMapPath.png", ctx.bossMode ? 0 : 0.7);
    o.miniMapBlue->name = "miniMapBlue";
    // The pickups, item frames and compass overlays below exist only in the battle; outside it
    // their pointers stay null.
    if (!ctx.bossMode) return;
    auto pickup = [&](const std::string& path, double w, double h, double x, double y, const char* tag) {
        auto img = image(*ctx.levelObjectsFront, path, w, h, x, y);
        // The tag serves both as the sensor's type and as the picture's name.
        addStaticSensor(*img, tag);
        img->name = tag;
        return img;
    };
    if (level == 9) {
        o.mapItem = pickup(dir + "map.png", 73, 40, 950, -3520, "map");
        o.compassItem = pickup(dir + "compass.png", 60, 60, -942, -2687, "compass");
    } else {
        // The frames stand at the same points as the map and compass, but in the back group, so
        // the pickups show in front of them.
        o.itemFrames.push_back(image(*ctx.levelObjectsBack, dir + "itemFrame.png", 138, 100, 1600, -1175));
        o.itemFrames.push_back(image(*ctx.levelObjectsBack, dir + "itemFrame.png", 138, 100, -2395, -250));
        o.mapItem = pickup(dir + "map.png", 73, 40, 1600, -1175, "map");
        o.compassItem = pickup(dir + "compass.png", 60, 60, -2395, -250, "compass");
    }
    // The order matters: inserting the middle group first leaves the front group above it.
    ctx.sceneView->insert(ctx.levelObjectsMiddle);
    ctx.sceneView->insert(ctx.levelObjectsFront);
    o.miniMapCompass = overMiniMap(ctx, dir + "miniMapCompass.png", 0);
    o.miniMapCompass2 = overMiniMap(ctx, dir + "miniMapCompass2.png", 0);
    o.miniMapCompass3 = overMiniMap(ctx, dir + "miniMapCompass3.png", 0);
    o.miniMapCompass->name = "miniMapCompass";
    o.miniMapCompass2->name = "miniMapCompass2";
    o.miniMapCompass3->name = "miniMapCompass3";
}

// The ambient creature-sound loop: a sound every 3-6 s while the race runs. A sound due while the race is
// paused waits for it; only one loop runs, however often the sensors are touched.
void Furniture::pigSoundStep(RaceContext& ctx) {
    Furniture& o = *this;
    RaceContext* c = &ctx;
    // This is the loop's one way out; clearing the flag lets a later touch start a new loop.
    if (c->gameIsActive == RaceActivity::Over) {
        o.pigLoopRunning = false;
        return;
    }
    // The due sound is held back, not dropped: the step looks again every 250 ms and plays at the
    // first look that finds the race running.
    if (c->isPaused) {
        ctx.timer(250, [this, c] { pigSoundStep(*c); });
        return;
    }
    engine::audio::PlayDef play;
    play.channel = 24;
    engine::audio::play(ctx.sounds.pigSquealSound, play);
    ctx.timer(shell::randomInt(3000, 6000), [this, c] { pigSoundStep(*c); });
}

void Furniture::buildSoundSensors(RaceContext& ctx) {
    Globals& g = globals();
    Furniture& o = *this;
    // Stays null on levels that are not boss levels, since the return below comes before it is
    // set.
    ctx.playPigSound = nullptr;
    if (!isBossLevel(ctx.level)) return;
    if (ctx.level == 9) {
        o.soundSensor = sensorRect(*ctx.levelObjectsBack, -3790, -2020, 500, 50, "soundSensor");
        ctx.sounds.pigSquealSound = engine::audio::loadSound("sounds/pigSqueal.ogg");
    } else {
        o.soundSensor = sensorRect(*ctx.levelObjectsBack, -1295, -2924, 50, 200, "soundSensor");
        o.soundSensor2 = sensorRect(*ctx.levelObjectsBack, 1295, -2924, 50, 200, "soundSensor2");
        ctx.sounds.pigSquealSound = engine::audio::loadSound("sounds/catGrowl.ogg");
    }
    // The volume is set on channel 24, the one the sound loop plays on, so the two numbers must
    // stay the same.
    engine::audio::setVolume(24, volumeOf(g.collectTable.FXVolume));
    RaceContext* c = &ctx;
    c->playPigSound = [this, c] {
        // Only the first sensor is removed. The second one, on level 18, stays, and the flag below
        // keeps a further call from starting a second loop.
        if (soundSensor) soundSensor->removeSelf(), soundSensor.reset();
        if (pigLoopRunning) return;
        pigLoopRunning = true;
        c->timer(shell::randomInt(3000, 6000), [this, c] { pigSoundStep(*c); });
    };
}

// An unseen but solid wall, made for level 18's battle alone. The middle and front groups are then
// inserted again, in that order, so the front stays on top.
void Furniture::buildHiddenWall(RaceContext& ctx) {
    if (ctx.level != 18 || !ctx.bossMode) return;
    Furniture& o = *this;
    auto wall = engine::display::newRect(ctx.levelObjectsFront.get(), 1200, -4888, 60, 300);
    wall->alpha = 0;
    wall->name = "hiddenPathWall";
    phys::World::current().addBody(*wall, phys::BodyType::Static,
                                   {phys::FixtureDef::bounds().material(2, 3, 0)});
    o.hiddenPathWall = wall;
    ctx.sceneView->insert(ctx.levelObjectsMiddle);
    ctx.sceneView->insert(ctx.levelObjectsFront);
}

std::array<double, 3> clockAngles(int hour, int minute, int second, bool nineOClock) {
    if (nineOClock) return {270, 90, 0};
    // The hour hand creeps half a degree a minute: 3:30:15 gives 105, 180 and 90. Hours run to 23,
    // so 15:30 gives 465, which is 105 after a full turn.
    return {hour * 30 + minute * 0.5, minute * 6.0, second * 6.0};
}

engine::Vec2 bubbleSlot(int k) {
    static const double ys[] = {-913, -1240, -1567, -1894};
    // Two columns of four, the second starting at k = 5, with rows 327 apart. For k = 6 the row
    // index is 5 % 4 = 1, giving (-3765, -1240). k must be at least 1, as 0 would index before the
    // table.
    return {k <= 4 ? -4275.0 : -3765.0, ys[(k - 1) % 4]};
}

void Furniture::build(RaceContext& ctx) {
    buildSpinnersAndPlatforms(ctx);
    buildBubbles(ctx);
    buildClock(ctx);
    buildFlames(ctx);
    buildWaterfalls(ctx);
    buildBossLevelFurniture(ctx);
    buildSoundSensors(ctx);
    // The hidden wall follows the ball doors, which the boss build adds after this step; after the
    // enemies of the boss levels their lock blocks and secret switch go behind the cars.
    RaceContext* c = &ctx;
    ctx.hooks.levelObjects.push_back([this, c](RaceContext&) {
        buildHiddenWall(*c);
        // The wall needs the battle, but this reordering applies to boss levels in and out of it.
        // Lock blocks and switch may be absent, so each is tested before it is moved.
        if (!isBossLevel(c->level)) return;
        if (const Switches* o = c->kind<Switches>())
            for (const ImagePtr& b : {o->lockBlock, o->lockBlock2})
                if (b) c->levelObjectsBack->insert(b);
        if (auto sw = c->secretSwitch.lock()) c->levelObjectsBack->insert(sw);
    });
}

void Furniture::frame(RaceContext& ctx, double k) {
    // Degrees for a step of k = 1; k scales the turn and the platforms' 0.4 alike, so a longer
    // step moves them further.
    if (ctx.level == 10 || ctx.level == 15)
        for (const ObjPtr& o : spinner) o->rotation += (ctx.level == 10 ? 0.2 : 3) * k;
    auto platforms = [&](const std::vector<ObjPtr>& list, const std::vector<Platform>& entries) {
        for (std::size_t i = 0; i < list.size() && i < entries.size(); ++i) {
            const ObjPtr& o = list[i];
            // Smaller y is higher. With y 100 and moveTo 50 a platform rises from 100 until it is
            // above 50, then sinks until it is below 100 and turns again. The direction flag is
            // shared by both lists, so a platform that reaches its end also turns those handled
            // after it in the same step.
            if (o->y >= entries[i].moveTo && platformUp_)
                o->y -= 0.4 * k;
            else
                platformUp_ = false;
            if (o->y <= entries[i].y && !platformUp_)
                o->y += 0.4 * k;
            else
                platformUp_ = true;
        }
    };
    platforms(upDown, ctx.levelLoad->upDown);
    platforms(downUp, ctx.levelLoad->downUp);
}

}  // namespace qv::race
