// The car pictures shared by the player's car, the ghost car and the rivals: boost sprite, body images,
// wheels, flames, decals, tints and the colour-24 cycle.
#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "engine/display/sprite/sprites.hpp"
#include "engine/fx/paints.hpp"
#include "engine/scene/scene.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

// Turns a CarRecord and the tables in globals() into car pictures and paint. boostSprite serves
// both the player's car and buildRivalParts, while addFlames and applyDecal add what the chosen
// wheel and decal call for. Colours go through a lookup that counts from 1 and gives a default Rgb
// outside the table; tint applies one once, and startColorCycle hands over to cycleStep, which
// schedules itself again. The player's and the ghost's cycles keep separate picks but share one
// flag, so clearing activateSuperColor ends both at their next step.
Rgb colourOf(int index) {
    const auto& t = globals().colorTable;
    if (index >= 1 && index <= static_cast<int>(t.size())) return t[index - 1];
    return {};
}

// One colour-cycle step: a fresh pick tweened in over 1000 ms, the next step 1000 ms later, while the
// flag holds. The timer belongs to the scene, so a cycle never outlives its race.
void cycleStep(RaceContext& ctx, std::weak_ptr<engine::DisplayObject> target, bool player) {
    // The weak pointer keeps the cycle from holding the object alive. Returning here also ends the
    // cycle, since the next step is scheduled only at the bottom.
    auto t = target.lock();
    if (!t || t->isRemoved() || !globals().activateSuperColor) return;
    // A reference, so the pick written at the end is where the next tween starts: after 24 to 7
    // comes 7 to something else, with no jump in colour.
    int& previous = player ? ctx.superColorPick : ctx.ghostSuperColorPick;
    // The max keeps the range at 1..1 when the table is empty. The same colour can come up twice
    // in a row, which shows as a still second.
    const int pick =
        shell::randomInt(1, static_cast<int>(std::max<std::size_t>(1, globals().colorTable.size())));
    ColorTweenDef d;
    d.from = colourOf(previous);
    d.to = colourOf(pick);
    d.time = 1000;
    ctx.gameTransitions.push_back(fromtocolor(t, d));
    // On level 11 the ground takes the same tween as the player's car, applied to each direct
    // child of the three groups. The ghost's cycle leaves the ground alone.
    if (player && ctx.level == 11) {
        auto each = [&](const GroupPtr& gr) {
            if (!gr) return;
            for (const auto& child : gr->children()) ctx.gameTransitions.push_back(fromtocolor(child, d));
        };
        each(ctx.groundGroup);
        each(ctx.ground2Group);
        each(ctx.levelBlockGroundGroup);
    }
    previous = pick;
    RaceContext* c = &ctx;
    ctx.gameScene->performWithDelay(
        1000, [c, target, player](const engine::TimerEvent&) { cycleStep(*c, target, player); });
}

}  // namespace

// Components are capped at 1, so a table value of 1.2 is applied as 1.
void tint(engine::DisplayObject& object, int colorIndex) {
    const Rgb c = colourOf(colorIndex);
    object.setFillColor(std::min(1.0, c.r), std::min(1.0, c.g), std::min(1.0, c.b));
}

// The empty result is the sign for "no flames" that addFlames tests.
std::string flameSheet(int wheel) {
    if (wheel == 8) return "images/flameSkullSprite2.png";
    if (wheel == 14) return "images/flameSkullSprite3.png";
    if (wheel == 20) return "images/flameSkullSprite4.png";
    return {};
}

// Copies field by field between two types of the same name, so a field added to both has to be
// added here too.
engine::SheetLayout toSheetLayout(const SheetLayout& l) {
    engine::SheetLayout out;
    out.width = l.width;
    out.height = l.height;
    out.numFrames = l.numFrames;
    out.sheetContentWidth = l.sheetContentWidth;
    out.sheetContentHeight = l.sheetContentHeight;
    return out;
}

std::vector<engine::SpriteSequence> toSpriteSequences(const std::vector<SpriteSequence>& sequences) {
    std::vector<engine::SpriteSequence> out;
    for (const auto& s : sequences) {
        engine::SpriteSequence e;
        e.name = s.name;
        e.start = s.start;
        e.count = s.count;
        e.time = s.time;
        e.loopCount = s.loopCount;
        out.push_back(e);
    }
    return out;
}

// The record's sequences must include one named "noBoost", which the sprite starts in.
SpritePtr boostSprite(engine::Group* parent, const CarRecord& record) {
    auto sheet = engine::display::newImageSheet(record.carBody3Image, toSheetLayout(record.spriteLayout1));
    auto sprite = engine::display::newSprite(parent, sheet, toSpriteSequences(record.spriteSequence1));
    sprite->setSequence("noBoost");
    sprite->play();
    return sprite;
}

std::vector<SpritePtr> addFlames(engine::Group& group, const CarRecord& record, int wheel) {
    const std::string path = flameSheet(wheel);
    if (path.empty()) return {};
    engine::SheetLayout layout;
    // 25 frames of 44 by 44 fill a sheet of 220 by 220 as five rows of five; 1500 ms over them
    // gives 60 ms a frame.
    layout.width = layout.height = 44;
    layout.numFrames = 25;
    layout.sheetContentWidth = layout.sheetContentHeight = 220;
    auto sheet = engine::display::newImageSheet(path, layout);
    engine::SpriteSequence fire;
    fire.name = "fireBall";
    fire.start = 1;
    fire.count = 25;
    fire.time = 1500;
    fire.loopCount = 0;
    std::vector<SpritePtr> out;
    // The front flame comes first in the result, the back one second. Positions are in the group's
    // own coordinates, so a mirrored group mirrors its flames as well.
    for (double x : {record.frontWheelOrg, -record.backWheelOrg}) {
        auto s = engine::display::newSprite(&group, sheet, {fire});
        s->x = x;
        s->y = record.wheelYOrg;
        s->setSequence("fireBall");
        s->play();
        out.push_back(s);
    }
    return out;
}

// body must not be null, as two of the three branches dereference it. bodyImage has to be the path
// body was drawn from, because the composite is built from it together with the decal.
void applyDecal(const RaceContext&, const ImagePtr& body, const ImagePtr& body2, const ObjPtr& w1,
                const ObjPtr& w2, const std::string& bodyImage, int decal) {
    if (decal == 1) {
        engine::fx::clearEffect(*body);
    } else if (decal == 19) {
        for (const ObjPtr& o : std::initializer_list<ObjPtr>{body, body2, w1, w2})
            if (o) engine::fx::setFilter(*o, engine::fx::Filter::pixelate(20));
    } else {
        const auto& decals = globals().decalTable;
        const std::string decalImage =
            decal >= 1 && decal <= static_cast<int>(decals.size()) ? decals[decal - 1] : "";
        engine::fx::setComposite(*body, bodyImage, decalImage, 0.8);
    }
}

// Unlike the player's car, a rival has its wheels as plain pictures in the same group as its body.
// They are created last and so lie over it.
void buildRivalParts(RaceContext& ctx, CarLooks& looks, const LooksDef& def) {
    const CarRecord& r = *def.record;
    engine::Group& gr = *looks.group;
    if (def.directionArrow) {
        auto arrow = engine::display::newImageRect(&gr, "images/directionArrow.png", 70, 60);
        arrow->alpha = 0.6;
        looks.directionArrow = arrow;
    }
    looks.body3 = boostSprite(&gr, r);
    looks.body = engine::display::newImageRect(&gr, def.gold ? r.carBodyImageGold : r.carBodyImage,
                                               r.carBodyWidth, r.carBodyHeight);
    looks.body2 = engine::display::newImageRect(&gr, def.gold ? r.carBody2ImageGold : r.carBody2Image,
                                                r.carBody2Width, r.carBody2Height);
    auto back = engine::display::newImageRect(&gr, def.wheelImage, 34, 34);
    auto front = engine::display::newImageRect(&gr, def.wheelImage, 34, 34);
    back->alpha = front->alpha = r.wheelAlpha;
    const bool mirrored = ctx.carScale == -1;
    // Mirroring swaps the two distances as well as the sides: with frontWheelOrg 30 and
    // backWheelOrg 25 the back wheel moves from -25 to -30 and the front wheel from 30 to 25.
    back->x = mirrored ? -r.frontWheelOrg : -r.backWheelOrg;
    front->x = mirrored ? r.backWheelOrg : r.frontWheelOrg;
    looks.backWheel = back;
    looks.frontWheel = front;
}

void startColorCycle(RaceContext& ctx, const ImagePtr& target, bool player) {
    // The flag must be set before the first step, which returns at once without it.
    globals().activateSuperColor = true;
    (player ? ctx.superColorPick : ctx.ghostSuperColorPick) = 24;  // the first step starts from white
    cycleStep(ctx, target, player);
}

}  // namespace qv::race
