/*
 * Sets up a level's bridges, ball pit, mirror zone and spin blocks in one build, and afterwards
 * only turns the blocks and passes mirror contacts on. The ice rows and the release posts are also
 * written into the race context, so other code reaches them there; the builders clear those
 * entries first. The pit's balls come later, from a timer, while its sensors exist at once. A body
 * contact with the mirror zone goes to `mirrorZone`, and `makeMirrorImage` builds the car copy
 * from the current car's record, colour and wheels.
 */
#include "race/objects/bridges.hpp"

#include "app/shell/shell_state.hpp"
#include "engine/core/log.hpp"
#include "race/level_rules.hpp"
#include "race/objects/object_parts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;
using namespace objects_detail;

// Endless turn of a level-10 spin block: not held by the pause, as those blocks keep turning.
void turn(RaceContext& ctx, const ObjPtr& o, double degrees, double ms) {
    // The target is relative to the rotation at the start, and each finished tween starts the next
    // from where the block then stands. The callback holds the block weakly, so the chain ends
    // once the block is gone; the context is a plain pointer and must outlive the tween.
    engine::TransitionDef d;
    d.props.rotation = o->rotation + degrees;
    d.time = ms;
    RaceContext* c = &ctx;
    d.onComplete = [c, w = std::weak_ptr<engine::DisplayObject>(o), degrees, ms](engine::DisplayObject&) {
        if (auto p = w.lock()) turn(*c, p, degrees, ms);
    };
    ctx.tween(o, d);
}

}  // namespace

// The shared lists are emptied before the level test, so a level without ice doesn't inherit the
// blocks of an earlier one.
void Bridges::buildIceBridges(RaceContext& ctx) {
    Bridges& o = *this;
    ctx.bridgeTable.clear();
    ctx.bridgeTable2.clear();
    if (ctx.level != 6) return;
    ctx.bridgeDestroyed = false;
    auto row = [&](double y, std::vector<ObjPtr>& list, ObjectList& shared) {
        for (int i = 1; i <= 12; ++i) {
            auto b = engine::display::newImageRect(ctx.levelObjectsFront.get(), "levels/level6/iceBlock.png",
                                                   100, 100);
            // Blocks 100 wide at a spacing of 100 meet edge to edge: the centres run from -425 (i
            // = 1) to 675 (i = 12).
            b->x = -525 + 100 * i;
            b->y = y;
            b->name = "iceBlock";
            phys::World::current().addBody(*b, phys::BodyType::Static,
                                           {phys::FixtureDef::bounds().material(1, 0.15, 0.3)});
            list.push_back(b);
            shared.push_back(b);
        }
    };
    row(3283, o.bridgeTable, ctx.bridgeTable);
    o.bridgeSensor = sensorRect(*ctx.levelObjectsBack, -425, 3208, 100, 200, "bridgeSensor");
    row(3063, o.bridgeTable2, ctx.bridgeTable2);
}

void Bridges::buildRopeBridges(RaceContext& ctx) {
    Bridges& o = *this;
    auto& world = phys::World::current();
    ctx.bridgePost.reset();
    ctx.bridgePost2.reset();
    int k = 0;
    for (const Bridge& b : ctx.levelLoad->bridges) {
        ++k;
        // Only the first and the fourth bridge can be let down; elsewhere `release` means nothing.
        const bool released = b.release && (k == 1 || k == 4);
        if (b.release && !released)
            engine::log::warn("race: level " + std::to_string(ctx.level) + " bridge " + std::to_string(k) +
                              " sets release, which only bridges 1 and 4 may");
        // Reset for each bridge, so the first plank gets no joint and neighbouring bridges are
        // never linked; n planks give n - 1 joints.
        ObjPtr prev;
        for (int i = 1; i <= b.count; ++i) {
            const double px = plankX(b, i);
            const bool end = i == 1 || i == b.count;
            if (end) {
                auto post =
                    engine::display::newImageRect(ctx.levelObjectsFront.get(), "images/post.png", 15, 40);
                post->x = px;
                // The offset is half the post's height of 40, so one end of the post meets the
                // plank's centre line: with y 300 and direction 1 the post spans 260 to 300.
                // Direction -1 puts it on the other side and flips it.
                post->y = b.direction == -1 ? b.y + 20 : b.y - 20;
                post->yScale = b.direction == -1 ? -1 : b.direction;
                post->name = "bridgePost";
                o.bridgePosts.push_back(post);
                if (released && i == b.count) {
                    if (k == 1)
                        o.bridgePost = post, ctx.bridgePost = post;
                    else
                        o.bridgePost2 = post, ctx.bridgePost2 = post;
                }
            }
            auto plank = engine::display::newImageRect(ctx.levelObjectsFront.get(),
                                                       end ? "images/post.png" : "images/logEnd.png", b.width,
                                                       b.height);
            plank->x = px;
            plank->y = b.y;
            plank->name = "bridgePlank";
            // On a bridge that can be let down, the planks before the last count as ground; the
            // last is kept apart as the release plank and gets no object type here.
            if (released) {
                if (i < b.count)
                    setObjType(*plank, "ground");
                else if (k == 1)
                    o.bridgeRelease1 = plank;
                else
                    o.bridgeRelease4 = plank;
            }
            // Each new plank is drawn over what its group already holds, so the release post is
            // raised again after every plank.
            if (auto p = ctx.bridgePost.lock())
                p->toFront();
            else if (auto p2 = ctx.bridgePost2.lock())
                p2->toFront();
            // The end planks hold the bridge up: static, with a small round fixture. The planks
            // between hang from them and are heavily damped, which keeps the swing short.
            if (end) {
                world.addBody(*plank, phys::BodyType::Static,
                              {phys::FixtureDef::circle(5).material(1, 3, 0.3)});
            } else {
                phys::BodyDef d;
                d.type = phys::BodyType::Dynamic;
                d.fixtures = {phys::FixtureDef::bounds().material(1, 3, 0.3)};
                d.linearDamping = 5;
                d.angularDamping = 10;
                d.gravityScale = b.gravityScale;
                // A bridge sagging onto the ground never quite closes its pivots and would creep for ever.
                d.sleepsWhenStill = true;
                world.addBody(*plank, d);
            }
            // Both planks need their bodies before they can be joined, so this follows `addBody`.
            // The pivot sits on the previous plank's right edge.
            if (prev) {
                phys::PivotJointDef j;
                j.bodyA = world.bodyOf(*prev);
                j.bodyB = world.bodyOf(*plank);
                j.anchor = {prev->x + b.width / 2, prev->y};
                o.bridgeJoints.push_back(world.newPivotJoint(j));
            }
            o.bridgePlanks.push_back(plank);
            prev = plank;
        }
    }
}

void Bridges::buildBallPit(RaceContext& ctx) {
    Bridges& o = *this;
    const auto& pits = ctx.levelLoad->ballPit;
    if (pits.empty()) return;
    RaceContext* c = &ctx;
    // The balls drop in 5000 ms after the build. The callback holds plain pointers to this object
    // and the context, so both must still exist when it fires.
    ctx.timer(5000, [this, c] {
        static const char* const pictures[] = {"images/redBall.png", "images/greenBall.png",
                                               "images/blueBall.png", "images/yellowBall.png"};
        for (const BallPit& p : c->levelLoad->ballPit)
            for (int i = 1; i <= p.count; ++i) {
                auto ball = engine::display::newImageRect(
                    c->levelObjectsBack.get(), pictures[shell::randomInt(1, 4) - 1], p.width, p.height);
                // One unit of offset per ball keeps their centres from coinciding: with x 500 the
                // first three start at 501, 502 and 503.
                ball->x = p.x + i;
                ball->y = p.y;
                ball->name = "ball";
                auto fixture = phys::FixtureDef::circle(p.radius).material(p.density, p.friction, p.bounce);
                fixture.filter.maskBits = kPitBallMask;
                phys::World::current().addBody(*ball, phys::BodyType::Dynamic, {fixture});
                setObjType(*ball, "ball");
                pitBalls.push_back(ball);
            }
    });
    // The ball-return sensors go with any pit (the race start attaches its rule to them wherever a pit is).
    const BallPit& first = pits.front();
    // Only the first pit places the sensors, at equal distances on either side: with x 500 and
    // `sensorSpace` 200 they stand at 300 and 700.
    o.ballSensorL =
        sensorRect(*ctx.levelObjectsBack, first.x - first.sensorSpace, first.y, 100, 250, "ballSensor");
    o.ballSensorR =
        sensorRect(*ctx.levelObjectsBack, first.x + first.sensorSpace, first.y, 100, 250, "ballSensor");
    // Both are made with the same "ballSensor" tag; the names set here tell left from right.
    o.ballSensorL->name = "ballSensorL";
    o.ballSensorR->name = "ballSensorR";
}

// Builds the copy around the group's origin, centres it, then places and turns the group. At the
// end the listed layers go back into the camera from bottom to top, with the copy directly before
// `carGroup`; a null layer is skipped.
GroupPtr Bridges::makeMirrorImage(RaceContext& ctx, double x, double y, double rotation, double backRot,
                                  double frontRot) {
    Globals& g = globals();
    Bridges& o = *this;
    const CarRecord& r = *ctx.carRecord;
    const int colour = ctx.playerCarTable.CAR_COLOR.value_or(g.carColor);
    const bool gold = colour == 20;
    auto gr = engine::Group::create();
    gr->name = "mirrorImageGroup";
    o.mirrorImageGroup = gr;
    boostSprite(gr.get(), r);
    auto body = engine::display::newImageRect(gr.get(), gold ? r.carBodyImageGold : r.carBodyImage,
                                              r.carBodyWidth, r.carBodyHeight);
    engine::display::newImageRect(gr.get(), gold ? r.carBody2ImageGold : r.carBody2Image, r.carBody2Width,
                                  r.carBody2Height);
    tint(*body, colour);
    const int wheel = ctx.playerCarTable.WHEEL.value_or(1);
    const auto& wt = g.wheelTable;
    // Wheel numbers start at 1, so wheel 1 reads entry 0; a number outside the table gives an
    // empty name instead of reading past its end.
    const std::string wheelImage = wheel >= 1 && wheel <= static_cast<int>(wt.size()) ? wt[wheel - 1] : "";
    auto back = engine::display::newImageRect(gr.get(), wheelImage, 34, 34);
    auto front = engine::display::newImageRect(gr.get(), wheelImage, 34, 34);
    // A car facing the other way has its wheel offsets exchanged and negated. With offsets of 30
    // (back) and 35 (front), the wheels stand at -30 and 35 normally, and at -35 and 30 when
    // swapped.
    const bool swapped = ctx.carScale == -1;
    back->x = swapped ? -r.frontWheelOrg : -r.backWheelOrg;
    front->x = swapped ? r.backWheelOrg : r.frontWheelOrg;
    back->rotation = backRot;
    front->rotation = frontRot;
    back->name = "mirrorBackWheel";
    front->name = "mirrorFrontWheel";
    // centred on its contents
    const auto bounds = gr->localBounds();
    // The centre is taken once, before any child moves, as moving them changes the bounds. With
    // bounds from -40 to 60 every child shifts by -10, so the group then turns about the middle of
    // the copy.
    const double cx = (bounds.xMin + bounds.xMax) / 2, cy = (bounds.yMin + bounds.yMax) / 2;
    for (std::size_t i = 0; i < gr->numChildren(); ++i) {
        auto ch = gr->child(i);
        ch->x -= cx;
        ch->y -= cy;
    }
    gr->x = x;
    gr->y = y;
    gr->rotation = rotation;
    // Stacked anew so that the copy sits just below the player's car.
    for (const GroupPtr& l :
         {ctx.ground2Group, ctx.levelObjectsBack, ctx.finishImageGroup, ctx.ghostCarGroup, ctx.holo1Group,
          ctx.holo2Group, ctx.holo3Group, gr, ctx.carGroup, ctx.levelObjectsMiddle, ctx.groundGroup,
          ctx.levelObjectsFront, ctx.loopObjects})
        if (l) ctx.camera->insert(l);
    return gr;
}

void Bridges::buildMirrorZoneAndSpinBlocks(RaceContext& ctx) {
    Bridges& o = *this;
    if (ctx.level == 15)
        o.mirrorReflect1 = sensorRect(*ctx.levelObjectsBack, 2306, -3489, 940, 1110, "mirrorReflect");

    for (const SpinBlock& s : ctx.levelLoad->spinBlock) {
        ObjPtr block;
        // Level 10's blocks get no physics body here and turn by tween; the other levels' blocks
        // are static bodies turned in `frame`.
        if (ctx.level == 10) {
            block = engine::display::newImageRect(ctx.levelObjectsFront.get(), s.image.value_or(""), s.width,
                                                  s.height);
            block->x = s.x;
            block->y = s.y;
            turn(ctx, block, s.rotation.value_or(0), s.spinTime.value_or(1000));
        } else {
            auto rr = engine::display::newRoundedRect(
                (ctx.level == 3 ? ctx.levelObjectsFront : ctx.levelObjectsBack).get(), s.x, s.y, s.width,
                s.height, 15);
            if (ctx.level == 3)
                rr->setFillColor(0, 0, 0, 1);
            else if (s.color)
                rr->setFillColor(s.color->r, s.color->g, s.color->b, 1);
            phys::World::current().addBody(*rr, phys::BodyType::Static,
                                           {phys::FixtureDef::bounds().material(2, 3, 0)});
            block = rr;
        }
        block->name = "spinBlock";
        o.spinBlock.push_back(block);
    }
}

// The extra 1 leaves a gap between planks: with x 100 and width 30, planks 1 and 2 are centred at
// 131 and 162, and their pivot lies at 146.
double plankX(const Bridge& b, int i) {
    return b.x + i * (b.width + 1);
}

// The ice and rope builders run on every level because they also clear the context's leftovers.
void Bridges::build(RaceContext& ctx) {
    buildIceBridges(ctx);
    buildRopeBridges(ctx);
    buildBallPit(ctx);
    buildMirrorZoneAndSpinBlocks(ctx);
}

void Bridges::frame(RaceContext& ctx, double k) {
    // Adding to the rotation here as well would disturb the tweens that turn level 10's blocks.
    if (ctx.level == 10) return;
    for (const ObjPtr& b : spinBlock) b->rotation += k;
}

// A wheel in the zone also returns true but changes nothing, so the mirror follows the body alone:
// on when its contact begins, off in any other phase.
bool Bridges::contact(RaceContext& ctx, ContactPart part, const engine::physics::CollisionEvent& e) {
    if (objType(e.other) != "mirrorReflect") return false;
    if (part == ContactPart::Body) mirrorZone(ctx, e.phase == engine::physics::CollisionPhase::Began);
    return true;
}

}  // namespace qv::race
