#include "race/objects/checkpoints.hpp"

#include "race/objects/object_parts.hpp"

namespace qv::race {

using namespace objects_detail;

namespace {

// Flags turn for ever, each turn starting from the rotation the last one reached.
void spin(RaceContext& ctx, const ObjPtr& o) {
    RaceContext* c = &ctx;
    engine::TweenProps to;
    to.rotation = o->rotation + 360;
    pauseTween(ctx, o, to, 2000, [c, w = std::weak_ptr<engine::DisplayObject>(o)](engine::DisplayObject&) {
        if (auto p = w.lock()) spin(*c, p);
    });
}

// The battle's item on a checkpoint: the red (level 18: chain) wheel on the first, the silver arrow of the
// player's car on the second.
ImagePtr battleItem(RaceContext& ctx, int i, const SensorBox& r) {
    const std::string dir = ctx.level == 18 ? "levels/level18/" : "levels/level9/";
    if (i == 1) {
        auto wheel =
            picture(*ctx.levelObjectsFront, dir + (ctx.level == 18 ? "chainWheelFull.png" : "redWheel1.png"),
                    34, 34, r.x, r.y);
        wheel->name = "redWheel";
        return wheel;
    }
    const int carNo = globals().CAR_SELECTION;
    const std::string file = carNo == 1   ? "silverArrow1.png"
                             : carNo == 2 ? "silverArrow2.png"
                                          : "silverArrow3.png";
    const double w = carNo == 1 ? 98 : carNo == 2 ? 122 : 129;
    auto arrow = picture(*ctx.levelObjectsFront, dir + file, w, 34, r.x, r.y);
    arrow->name = "silverArrow";
    return arrow;
}

}  // namespace

void Checkpoints::build(RaceContext& ctx) {
    const int n = ctx.level;
    int i = 0;
    for (const auto& r : ctx.levelLoad->checkPoints) {
        ++i;
        auto box = sensorRect(*ctx.levelObjectsBack, r.x, r.y, r.width, r.height, r.objType, r.rotation);
        box->name = r.objType;
        checkPointSensors.push_back(box);
        if (ctx.bossMode) {
            // The sensor is made again at its new size, so its contacts are those of the box drawn.
            auto rect = std::static_pointer_cast<engine::Rect>(box);
            engine::physics::World::current().removeBody(*rect);
            rect->setWidth(i == 1 ? 45 : 105);
            rect->setHeight(45);
            addStaticSensor(*rect, r.objType);
            (i == 1 ? redWheel : silverArrow) = battleItem(ctx, i, r);
        } else if (n == 17 && i <= 4) {
            static const char* const flags[] = {
                "levels/level17/flagIconRed.png", "levels/level17/flagIconGreen.png",
                "levels/level17/flagIconBlue.png", "levels/level17/flagIconYellow.png"};
            auto flag = picture(*ctx.levelObjectsFront, flags[i - 1], 80, 80, r.x, r.y);
            ImagePtr* slots[] = {&redFlagColl, &greenFlagColl, &blueFlagColl, &yellowFlagColl};
            *slots[i - 1] = flag;
            if (i >= 3) {
                auto s = engine::display::newRect(ctx.levelObjectsFront.get(), r.x, r.y, 60, 60);
                s->alpha = 0;
                addStaticSensor(*s, i == 3 ? "blueFlag" : "yellowFlag");
                (i == 3 ? blueFlagSensor : yellowFlagSensor) = s;
            }
            spin(ctx, flag);
        }
    }
}

}  // namespace qv::race
