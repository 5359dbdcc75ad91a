// The player's car: its pictures and finish at once, its bodies, joints and motor 1000 ms later, and the
// minimap dots.
#include "engine/core/log.hpp"
#include "engine/fx/emitter.hpp"
#include "engine/scene/scene.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

namespace phys = engine::physics;

// Builds the player's car in two steps that share the RaceContext. buildPlayerCar runs first: it
// creates the pictures, the finish, the minimap dots and a frame listener, and puts timedBuild on
// a 1000 ms race timer. timedBuild then places the body and wheel groups, gives them physics
// bodies and joints, installs setSpeed and raises carReady before it runs the carBuilt hooks. Code
// that needs the placed car has to wait for that flag, as the minimap update does.
ImagePtr carImage(engine::Group* parent, const std::string& path, double w, double h, double alpha = 1) {
    auto img = engine::display::newImageRect(parent, path, w, h);
    img->alpha = alpha;
    return img;
}

// Wheel numbers count from 1, so wheel 3 reads t[2]. The range test keeps 0 or a number past the
// end from reading outside the table.
std::string wheelImage(int wheel) {
    const auto& t = globals().wheelTable;
    return wheel >= 1 && wheel <= static_cast<int>(t.size()) ? t[wheel - 1] : "";
}

// The order of the steps matters: the groups get their final positions first, because the bodies
// are attached to them and the joint anchors are read from them. carRecord, WHEEL, CAR_WEIGHT and
// WHEEL_STICKY are dereferenced unchecked, so they must be filled in before the timer fires.
void timedBuild(RaceContext& ctx) {
    const CarRecord& rec = *ctx.carRecord;
    const double H = ctx.H, x0 = ctx.startX;
    // Level 9 starts the whole car 75 units further along negative y: with H at 360 the wheels
    // stand at -90 - 75 = -165 instead of -90.
    const double lift = ctx.level == 9 ? 75 : 0;
    // 1. the pose on the start
    ctx.bodyGroup->x = x0;
    ctx.bodyGroup->y = -0.25 * H - rec.bodyGroupOrg - lift;
    const WheelOffsets w = wheelOffsets(rec, ctx.carScale);
    ctx.backWheel->x = x0 + w.back;
    ctx.frontWheel->x = x0 + w.front;
    ctx.backWheel->y = ctx.frontWheel->y = -0.25 * H - lift;
    // Measured from startX, not from wheel to wheel, so these equal w.back and w.front with their
    // signs.
    ctx.backWheelOffsetX = ctx.backWheel->x - x0;
    ctx.frontWheelOffsetX = ctx.frontWheel->x - x0;
    // 2. into carGroup, the wheels over the body
    ctx.carGroup->insert(ctx.bodyGroup);
    ctx.carGroup->insert(ctx.backWheel);
    ctx.carGroup->insert(ctx.frontWheel);
    // 3. flame wheels turn with the body
    auto flames = addFlames(*ctx.bodyGroup, rec, *ctx.playerCarTable.WHEEL);
    // A wheel without a flame sheet returns an empty list and leaves fireWheelTable as it was.
    if (!flames.empty()) ctx.fireWheelTable = flames;
    // 4. bodies and joints
    auto& world = phys::World::current();
    phys::BodyDef body;
    body.type = phys::BodyType::Dynamic;
    const auto hull = carHullShape(rec);
    body.fixtures.push_back(
        phys::FixtureDef::polygon(std::vector<double>(hull.begin(), hull.end())).material(0.07, 0.5, 0));
    body.isBullet = true;
    body.isSleepingAllowed = false;
    body.isAwake = true;
    // Strong damping holds back the body's spin; the wheels below get 1, so that they can roll.
    body.angularDamping = 100;
    ctx.bodyPhys = world.addBody(*ctx.bodyGroup, body);
    setObjType(*ctx.bodyGroup, "carBody");
    // With H at 360 the radius is 16.875, close to half of the 34-unit wheel picture, and half is
    // 7.2, which makes the sensor box 14.4 a side.
    const double radius = 0.046875 * H, half = 0.02 * H;
    auto wheelDef = [&] {
        phys::BodyDef d;
        d.type = phys::BodyType::Dynamic;
        d.fixtures.push_back(phys::FixtureDef::circle(radius).material(
            *ctx.playerCarTable.CAR_WEIGHT, *ctx.playerCarTable.WHEEL_STICKY, 0.3));
        // A sensor reports overlaps without pushing back, so only the circle carries the car.
        d.fixtures.push_back(phys::FixtureDef::box(2 * half, 2 * half).sensor());
        d.isBullet = true;
        d.isSleepingAllowed = false;
        d.isAwake = true;
        d.angularDamping = 1;
        return d;
    };
    ctx.backWheelPhys = world.addBody(*ctx.backWheel, wheelDef());
    ctx.frontWheelPhys = world.addBody(*ctx.frontWheel, wheelDef());
    setObjType(*ctx.backWheel, "backWheel");
    setObjType(*ctx.frontWheel, "frontWheel");
    // The anchor is the wheel's own centre, so the wheel turns in place on the body. The motor is
    // on from the start at speed 0 and therefore resists rolling, up to its torque limit, until
    // setSpeed gives it another speed.
    auto pivot = [&](const phys::BodyPtr& wheel, const GroupPtr& at) {
        phys::PivotJointDef j;
        j.bodyA = ctx.bodyPhys;
        j.bodyB = wheel;
        j.anchor = {at->x, at->y};
        j.isMotorEnabled = true;
        j.motorSpeed = 0;
        j.maxMotorTorque = 10000;
        return world.newPivotJoint(j);
    };
    ctx.backWheelJoint = pivot(ctx.backWheelPhys, ctx.backWheel);
    ctx.frontWheelJoint = pivot(ctx.frontWheelPhys, ctx.frontWheel);
    phys::DistanceJointDef d;
    d.bodyA = ctx.backWheelPhys;
    d.bodyB = ctx.frontWheelPhys;
    d.anchorA = {ctx.backWheel->x, ctx.backWheel->y};
    d.anchorB = {ctx.frontWheel->x, ctx.frontWheel->y};
    // A frequency above zero makes this link a soft spring between the wheel centres instead of a
    // rigid rod, and gives the damping ratio something to act on.
    d.frequency = 1;
    d.dampingRatio = ctx.wheelDampingRatio;  // whatever the controls asked for before the car existed
    ctx.wheelDistanceJoint = world.newDistanceJoint(d);
    RaceContext* c = &ctx;
    // The function is stored in the same context it points to, so the context must stay at one
    // address. Both joints are tested on each call, so a call after one has been reset just skips
    // it.
    ctx.setSpeed = [c](double speed) {
        if (c->backWheelJoint) c->backWheelJoint->setMotorSpeed(speed);
        if (c->frontWheelJoint) c->frontWheelJoint->setMotorSpeed(speed);
    };
    // Raised before the hooks run, so that a hook which checks the flag finds a finished car.
    ctx.carReady = true;
    ctx.run(ctx.hooks.carBuilt);
}

}  // namespace

// The selection is clamped to 1..5 before the lookup: with backCar at 100, car 3 starts at 74, car
// 0 counts as car 1 and starts at 100, and car 9 counts as car 5 and starts at 72.
double carStartX(double backCar, int carSelection) {
    static const double offsets[] = {0, -20, -26, -26, -28};
    return backCar + offsets[std::clamp(carSelection, 1, 5) - 1];
}

// The ratio is stored even when there is no joint yet, because timedBuild copies the stored value
// into the joint it creates. Later calls change both.
void setWheelDamping(RaceContext& ctx, double ratio) {
    ctx.wheelDampingRatio = ratio;
    if (ctx.wheelDistanceJoint) ctx.wheelDistanceJoint->setDampingRatio(ratio);
}

void buildPlayerCar(RaceContext& ctx) {
    Globals& g = globals();
    const CarRecord& rec = *ctx.carRecord;
    const int colour = g.carColor, decal = g.carDecal, wheel = *ctx.playerCarTable.WHEEL;
    // Colour 20 swaps in the gold pictures; the tint further down still runs with index 20.
    const bool gold = colour == 20;
    // 1-2. pictures
    auto& bg = *ctx.bodyGroup;
    ctx.directionArrow = carImage(&bg, "images/directionArrow.png", 70, 60, 0);
    ctx.directionArrow->name = "directionArrow";
    ctx.body3 = boostSprite(&bg, rec);
    ctx.body3->name = "body3";
    // Kept in a variable because applyDecal needs the path of the picture the body was made from.
    const std::string bodyImage = gold ? rec.carBodyImageGold : rec.carBodyImage;
    ctx.body = carImage(&bg, bodyImage, rec.carBodyWidth, rec.carBodyHeight);
    ctx.body->name = "body";
    ctx.body2 = carImage(&bg, gold ? rec.carBody2ImageGold : rec.carBody2Image, rec.carBody2Width,
                         rec.carBody2Height);
    ctx.body2->name = "body2";
    ctx.backWheel1 = carImage(ctx.backWheel.get(), wheelImage(wheel), 34, 34);
    ctx.frontWheel1 = carImage(ctx.frontWheel.get(), wheelImage(wheel), 34, 34);
    ctx.backWheel1->name = "backWheel1";
    ctx.frontWheel1->name = "frontWheel1";
    // These extra pictures start at alpha 0, over the ordinary ones. A boss race on a level other
    // than 18 takes the level 9 art, and backWheel3 and frontWheel3 are set on level 18 only.
    if (ctx.bossMode) {
        const std::string dir = ctx.level == 18 ? "levels/level18/" : "levels/level9/";
        const std::string w2 = ctx.level == 18 ? "chainWheelEmpty.png" : "redWheel1.png";
        ctx.backWheel2 = carImage(ctx.backWheel.get(), dir + w2, 34, 34, 0);
        ctx.frontWheel2 = carImage(ctx.frontWheel.get(), dir + w2, 34, 34, 0);
        if (ctx.level == 18) {
            ctx.backWheel3 = carImage(ctx.backWheel.get(), dir + "chainWheelFull.png", 34, 34, 0);
            ctx.frontWheel3 = carImage(ctx.frontWheel.get(), dir + "chainWheelFull.png", 34, 34, 0);
        }
        const int carNo = g.CAR_SELECTION;
        ctx.silverArrow2 = carImage(&bg,
                                    dir + (carNo == 1   ? "silverArrow1.png"
                                           : carNo == 2 ? "silverArrow2.png"
                                                        : "silverArrow3.png"),
                                    carNo == 1   ? 98
                                    : carNo == 2 ? 122
                                                 : 129,
                                    34, 0);
        ctx.silverArrow2->name = "silverArrow2";
    }
    ctx.backWheel->alpha = ctx.frontWheel->alpha = rec.wheelAlpha;
    // 3. mirrored for a race run leftwards
    bg.xScale = ctx.carScale;
    // 4-5. finish
    if (colour >= 21 && colour <= 23) {
        static const char* fires[] = {"Fire1.pex", "Fire2.pex", "Fire3.pex"};
        // Colours 21 to 23 map to indices 0 to 2, so 22 gives Fire2.pex.
        ctx.emitter = engine::fx::newEmitter(&bg, fires[colour - 21]);
        ctx.emitter->alpha = 0.5;
    } else if (colour == 25) {
        ctx.emitter = engine::fx::newEmitter(&bg, "emitters/jellyfish.pex", "emitters/jellyfish.png");
        ctx.emitter->alpha = 0.5;
        ctx.ghostedEmitter = true;
    } else if (colour == 24) {
        startColorCycle(ctx, ctx.body, true);
    }
    if (ctx.emitter) ctx.emitter->name = "emitter";
    // 6. decal, then the paint
    applyDecal(ctx, ctx.body, ctx.body2, ctx.backWheel1, ctx.frontWheel1, bodyImage, decal);
    tint(*ctx.body, colour);
    // 7-8. the start, the timed build and the dots
    ctx.startX = carStartX(ctx.backCar, g.CAR_SELECTION);
    RaceContext* c = &ctx;
    // startX has to be set by now: the dot below reads it at once and timedBuild reads it when the
    // timer fires.
    ctx.timer(1000, [c] { timedBuild(*c); });

    ctx.playerMiniMe = engine::display::newImageRect(ctx.hudGroup.get(), "images/playerDot.png", 8, 8);
    ctx.playerMiniMe->alpha = 0.8;
    ctx.playerMiniMe->name = "playerMiniMe";
    const auto start = miniMapDot(ctx, ctx.startX, -0.25 * ctx.H);
    ctx.playerMiniMe->x = start.x;
    ctx.playerMiniMe->y = start.y;
    // The ghost's dot starts at the first recorded sample, so a ghost run must hold at least one.
    // moveMiniDot moves the player's dot only.
    if (ctx.ghostRun) {
        std::string dot = "images/redDot.png";
        if (g.bossLevel && g.ghostBossLevel == 2) dot = "images/blueDot.png";
        if (g.bossLevel && g.ghostBossLevel == 3) dot = "images/whiteDot.png";
        ctx.ghostMiniMe = engine::display::newImageRect(ctx.hudGroup.get(), dot, 10, 10);
        ctx.ghostMiniMe->alpha = 0.95;
        ctx.ghostMiniMe->name = "ghostMiniMe";
        const auto p = miniMapDot(ctx, ctx.ghostRun->samples.front().x, ctx.ghostRun->samples.front().y);
        ctx.ghostMiniMe->x = p.x;
        ctx.ghostMiniMe->y = p.y;
    }
    // Before carReady the body group has not been put on the start, so following it would pull the
    // dot away from the place set above.
    ctx.moveMiniDot = [c] {
        if (c->gameIsActive == RaceActivity::Over || !c->carReady) return;
        const auto p = miniMapDot(*c, c->bodyGroup->x, c->bodyGroup->y);
        c->playerMiniMe->x = p.x;
        c->playerMiniMe->y = p.y;
    };
    // The listener looks moveMiniDot up on each frame, so the function can be replaced or emptied
    // while the listener stays.
    ctx.addFrameListener([c](const engine::FrameEvent&) {
        if (c->moveMiniDot) c->moveMiniDot();
    });
}

}  // namespace qv::race
