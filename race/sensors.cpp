// Finish line, checkpoints (with the boss-battle items and the level-17 flags) and tutorial sensors.
#include "app/shell/shell_state.hpp"
#include "levels/level_facts.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// A sensor rectangle of the record's size, place, rotation and tag, invisible.
ObjPtr sensorBox(engine::Group& group, const SensorBox& r) {
    // The body is added last, after size and rotation are set, and takes the record's tag with it.
    // Contact rules tell one sensor from another by that tag, so it has to match the strings they
    // compare.
    auto rect = engine::display::newRect(&group, r.x, r.y, r.width, r.height);
    rect->alpha = 0;
    rect->rotation = r.rotation;
    addStaticSensor(*rect, r.objType);
    return rect;
}

ImagePtr picture(engine::Group& group, const std::string& path, double w, double h, double x, double y) {
    auto img = engine::display::newImageRect(&group, path, w, h);
    img->x = x;
    img->y = y;
    return img;
}

void fade(RaceContext& ctx, const ObjPtr& o, double alpha, double ms) {
    engine::TransitionDef d;
    d.props.alpha = alpha;
    d.time = ms;
    d.tag = "pause";
    ctx.tween(o, d);
}

// Flags turn for ever, each turn starting from the rotation the last one reached.
void spin(RaceContext& ctx, const ObjPtr& o) {
    engine::TransitionDef d;
    // The target is absolute: a flag at 0 turns to 360, the next turn aims at 720, and so on, one
    // turn in 2000 ms. A fixed target of 360 would leave the second turn with nothing to do.
    d.props.rotation = o->rotation + 360;
    d.time = 2000;
    d.tag = "pause";
    RaceContext* c = &ctx;
    // The callback holds the flag weakly, so a waiting turn does not keep a removed flag alive,
    // and the chain ends once the flag is gone.
    d.onComplete = [c, w = std::weak_ptr<engine::DisplayObject>(o)](engine::DisplayObject&) {
        if (auto p = w.lock()) spin(*c, p);
    };
    ctx.tween(o, d);
}

}  // namespace

// The level record, the display groups and the finish sign must exist before this runs, since they
// are used without a test. The sensor and sign lists are emptied before they are filled, so a
// second build does not add to the first one's entries.
void buildFinishAndCheckpoints(RaceContext& ctx) {
    Globals& g = globals();
    const LevelLoad& L = *ctx.levelLoad;
    const int n = ctx.level;

    // 1. level 9's finish is lower in the boss battle; the shared layout is left as read
    const double finishHeight = n == 9 ? (ctx.bossMode ? 50 : 120) : L.finishLine.height;

    // 2. finish picture and sensor
    const auto& f = L.finishLine;
    ctx.finishImage = picture(*ctx.finishImageGroup, f.image, f.imageW, f.imageH, f.imageX, f.imageY);
    ctx.finishImage->name = "finishImage";
    ctx.finishImage->alpha = 0;
    // The sensor is a second, invisible copy of the finish picture with its own size and place, so
    // the area that counts as the finish need not match the picture drawn.
    ctx.finishSensor = picture(*ctx.finishImageGroup, f.image, f.width, finishHeight, f.x, f.y);
    ctx.finishSensor->alpha = 0;
    ctx.finishSensor->name = "finishBox";
    // Boss mode moves picture and sensor together and leaves the picture at alpha 0. The moves and
    // the turn come before addStaticSensor below, so the body is made where the finish ends up.
    if (n == 9 && ctx.bossMode) {
        ctx.finishImage->x = ctx.finishSensor->x = -3785;
        ctx.finishImage->y = ctx.finishSensor->y = -2930;
    } else if (n == 18 && ctx.bossMode) {
        ctx.finishImage->x = ctx.finishSensor->x = 0;
        ctx.finishImage->y = ctx.finishSensor->y = -4050;
        ctx.finishSensor->rotation = 90;
    } else if (isBossLevel(n)) {
        ctx.finishImage->alpha = 0.5;
    } else {
        // Levels that are not boss levels fade the picture in over a second: to 0.05 on level 17,
        // 0.8 on level 2 and 0.5 elsewhere. A boss level outside boss mode shows 0.5 at once.
        fade(ctx, ctx.finishImage, n == 17 ? 0.05 : n == 2 ? 0.8 : 0.5, 1000);
    }
    addStaticSensor(*ctx.finishSensor, "finishBox");

    // 3. level-17 overlays
    if (n == 17) {
        // The overlays share the finish picture's size and place and start hidden, so raising
        // one's alpha colours the line without moving anything.
        auto overlay = [&](const char* path) {
            auto img = picture(*ctx.finishImageGroup, path, f.imageW, f.imageH, f.imageX, f.imageY);
            img->alpha = 0;
            return img;
        };
        ctx.finishLineRed = overlay("levels/level17/finishLineRed.png");
        ctx.finishLineBlue = overlay("levels/level17/finishLineBlue.png");
        ctx.finishLineYellow = overlay("levels/level17/finishLineYellow.png");
        ctx.finishLineGreen = overlay("levels/level17/finishLineGreen.png");
    }

    // 4. the finish sign among the front objects
    ctx.levelObjectsFront->insert(ctx.finishLineSign);

    // 5. checkpoints
    ctx.checkPointSensors.clear();
    const std::string dir = n == 18 ? "levels/level18/" : "levels/level9/";
    int i = 0;
    for (const auto& r : L.checkPoints) {
        // Counts from 1: record 1 is the wheel's checkpoint in boss mode, and on level 17 records
        // 1 to 4 pick the flag at index i - 1. The order of the records therefore decides what
        // stands where.
        ++i;
        auto box = sensorBox(*ctx.levelObjectsBack, r);
        box->name = r.objType;
        ctx.checkPointSensors.push_back(box);
        if (ctx.bossMode) {
            // The sensor is made again at its new size, so its contacts are those of the box drawn.
            auto rect = std::static_pointer_cast<engine::Rect>(box);
            engine::physics::World::current().removeBody(*rect);
            // The first box becomes 45 by 45 around a 34 by 34 wheel; later ones become 105 by 45
            // for the wider gauntlets picture.
            rect->setWidth(i == 1 ? 45 : 105);
            rect->setHeight(45);
            addStaticSensor(*rect, r.objType);
            if (i == 1) {
                ctx.redWheel =
                    picture(*ctx.levelObjectsFront, dir + (n == 18 ? "chainWheelFull.png" : "redWheel1.png"),
                            34, 34, r.x, r.y);
                ctx.redWheel->name = "redWheel";
            } else {
                // The picture's width follows the chosen car, 98, 122 or 129 at a height of 34. A
                // car number other than 1 or 2 takes the third picture.
                const int carNo = g.CAR_SELECTION;
                const std::string file = carNo == 1   ? "silverArrow1.png"
                                         : carNo == 2 ? "silverArrow2.png"
                                                      : "silverArrow3.png";
                const double w = carNo == 1 ? 98 : carNo == 2 ? 122 : 129;
                ctx.silverArrow = picture(*ctx.levelObjectsFront, dir + file, w, 34, r.x, r.y);
                ctx.silverArrow->name = "silverArrow";
            }
        } else if (n == 17 && i <= 4) {
            static const char* flags[] = {
                "levels/level17/flagIconRed.png", "levels/level17/flagIconGreen.png",
                "levels/level17/flagIconBlue.png", "levels/level17/flagIconYellow.png"};
            auto flag = picture(*ctx.levelObjectsFront, flags[i - 1], 80, 80, r.x, r.y);
            // The slots are in the same order as the file names above: red, green, blue, yellow.
            // Changing one list alone would put a flag's picture under another colour's pointer.
            ImagePtr* slots[] = {&ctx.redFlagColl, &ctx.greenFlagColl, &ctx.blueFlagColl,
                                 &ctx.yellowFlagColl};
            *slots[i - 1] = flag;
            // Blue and yellow get a sensor of their own, 60 by 60, beside the checkpoint box,
            // under the tags "blueFlag" and "yellowFlag". It starts at the flag's place but is a
            // separate object, so whatever moves the flag has to move it too.
            if (i >= 3) {
                auto s = engine::display::newRect(ctx.levelObjectsFront.get(), r.x, r.y, 60, 60);
                s->alpha = 0;
                addStaticSensor(*s, i == 3 ? "blueFlag" : "yellowFlag");
                (i == 3 ? ctx.blueFlagSensor : ctx.yellowFlagSensor) = s;
            }
            spin(ctx, flag);
        }
    }

    // 6. tutorial sensors and arrow signs
    ctx.tutorialSensors.clear();
    ctx.arrowSigns.clear();
    if (g.tutorialOn) {
        // Both tables are optional in the level record, so a tutorial level may have sensors
        // without signs or the reverse.
        if (L.tutorialSensor)
            for (const auto& r : *L.tutorialSensor) {
                auto s = sensorBox(*ctx.levelObjectsBack, r);
                s->name = r.objType;
                ctx.tutorialSensors.push_back(s);
            }
        if (L.arrowSigns)
            for (const auto& a : *L.arrowSigns) {
                auto img = picture(*ctx.levelObjectsBack, a.image, a.width, a.height, a.x, a.y);
                img->rotation = a.rotation;
                img->alpha = 0.7;
                engine::transition::blink(img, 1000);
                ctx.arrowSigns.push_back(img);
            }
    }

    // 7. the lap text on the finish sign
    engine::TextDef def;
    def.text = "Lap 1 of " + std::to_string(L.numLaps);
    def.font = shell::kDisplayFont;
    def.fontSize = 10;
    def.align = engine::TextAlign::Center;
    // The text takes the sign's position once, at build time, and starts hidden. With three laps
    // it reads "Lap 1 of 3".
    ctx.finishLapText = engine::display::newText(ctx.levelObjectsFront.get(), def, ctx.finishLineSign->x,
                                                 ctx.finishLineSign->y);
    ctx.finishLapText->alpha = 0;
    ctx.finishLapText->name = "finishLapText";
}

}  // namespace qv::race
