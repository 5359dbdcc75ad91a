// The level objects' installer: every race builds them in create's order through its hooks.
#include "race/level_objects.hpp"

#include "engine/display/sprite/sprites.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace objects_detail {

SpritePtr recordSprite(engine::Group* parent, const std::string& image, const qv::SheetLayout& layout,
                       const std::vector<qv::SpriteSequence>& sequences, const std::string& sequence) {
    auto sprite = engine::display::newSprite(
        parent, engine::display::newImageSheet(image, toSheetLayout(layout)), toSpriteSequences(sequences));
    sprite->setSequence(sequence);
    sprite->play();
    return sprite;
}

SpritePtr sheetSprite(engine::Group* parent, const std::string& image, double w, double h, int n,
                      double sheetW, double sheetH, std::vector<engine::SpriteSequence> sequences,
                      const std::string& sequence) {
    engine::SheetLayout l;
    l.width = w;
    l.height = h;
    l.numFrames = n;
    l.sheetContentWidth = sheetW;
    l.sheetContentHeight = sheetH;
    auto sprite =
        engine::display::newSprite(parent, engine::display::newImageSheet(image, l), std::move(sequences));
    sprite->setSequence(sequence);
    sprite->play();
    return sprite;
}

engine::TransitionHandle pauseTween(RaceContext& ctx, const ObjPtr& target, engine::TweenProps props,
                                    double ms, std::function<void(engine::DisplayObject&)> onComplete) {
    engine::TransitionDef d;
    d.props = props;
    d.time = ms;
    d.tag = "pause";
    d.onComplete = std::move(onComplete);
    return ctx.tween(target, d);
}

ObjPtr sensorRect(engine::Group& parent, double x, double y, double w, double h, const std::string& tag,
                  double rotation) {
    auto r = engine::display::newRect(&parent, x, y, w, h);
    r->alpha = 0;
    r->rotation = rotation;
    addStaticSensor(*r, tag);
    return r;
}

void keepInSlot(ObjectSlot& slot, const ObjPtr& object) {
    slot = ObjectRef(object);
}

}  // namespace objects_detail

LevelObjects* levelObjects(RaceContext& ctx) {
    return ctx.objects.get();
}

void registerLevelObjects() {
    addRaceExtension("levelObjects", [](RaceContext& c) {
        c.objects = std::make_shared<LevelObjects>();
        // First in their lists, so that the bosses and enemies build after these, as create's order has it.
        auto& mid = c.hooks.levelObjects;
        mid.insert(mid.begin(), [](RaceContext& r) {
            buildSwitchesAndLockBlocks(r);
            buildLevel5Backdrops(r);
            buildBoulders(r);
            buildGatesAndPortals(r);
            buildBridgesPitMirrorSpin(r);
            buildFurniture(r);
        });
        auto& late = c.hooks.beforeCar;
        late.insert(late.begin(), [](RaceContext& r) {
            buildFlipCycles(r);
            installDialogs(r);
            installBoosterCanons(r);
        });
        // An invert race takes its inverted colours with its title card (cards.cpp).
        // The flip cycles start at "GO": the first frame the race runs.
        c.hooks.afterWorld.push_back([](RaceContext& r) {
            const Globals& g = globals();
            if (!g.mirrorLevel && !g.invertLevel) return;
            RaceContext* rc = &r;
            auto started = std::make_shared<bool>(false);
            r.addFrameListener([rc, started](const engine::FrameEvent&) {
                if (*started || currentRace() != rc || globals().gameIsActive != RaceActivity::Running)
                    return;
                *started = true;
                LevelObjects& o = *rc->objects;
                (globals().mirrorLevel ? o.rotateMirror : o.rotateInvert)();
            });
        });
        c.hooks.destroy.push_back([](RaceContext&) {
            Globals& g = globals();
            g.displayBoosterCanon = nullptr;
            g.displayTalk = nullptr;
            g.screenTouched = g.sendAnotherMessage = g.sendAnotherMessage2 = g.sendAnotherMessage3 = nullptr;
            g.playPigSound = nullptr;
            g.tutorialGroup.reset();
            g.bgBlurTutorialTalk.reset();
            g.tutorialTalkBg.reset();
            g.bridgeTable.clear();
            g.bridgeTable2.clear();
            g.bridgePost.reset();
            g.bridgePost2.reset();
            g.addedBg.reset();
            g.addedBg2.reset();
            g.sandTable.clear();
            g.sandTable2.clear();
        });
    });
}

}  // namespace qv::race
