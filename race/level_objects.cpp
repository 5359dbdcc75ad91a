// The level objects' installer: every race builds them in create's order through its hooks.
#include "race/level_objects.hpp"

#include "race/objects/level_object.hpp"
#include "race/world.hpp"

namespace qv::race {

void registerLevelObjects() {
    addRaceExtension("levelObjects", [](RaceContext& c) {
        c.flips = std::make_shared<FlipCycles>();
        c.pendingTalks = std::make_shared<PendingTalks>();
        c.objectKinds.clear();
        for (const ObjectMaker& m : objectMakers()) c.objectKinds.push_back(m.make());
        // First in their lists, so that the bosses and enemies build after these, as create's order has it.
        auto& mid = c.hooks.levelObjects;
        mid.insert(mid.begin(), [](RaceContext& r) { buildObjectKinds(r, BuildStage::LevelObjects); });
        auto& late = c.hooks.beforeCar;
        late.insert(late.begin(), [](RaceContext& r) {
            buildFlipCycles(r);
            installDialogs(r);
            buildObjectKinds(r, BuildStage::BeforeCar);
        });
        // An invert race takes its inverted colours with its title card (cards.cpp).
        // The flip cycles start at "GO": the first frame the race runs.
        c.hooks.afterWorld.push_back([](RaceContext& r) {
            const Globals& g = globals();
            if (!g.mirrorLevel && !g.invertLevel) return;
            RaceContext* rc = &r;
            auto started = std::make_shared<bool>(false);
            r.addFrameListener([rc, started](const engine::FrameEvent&) {
                if (*started || currentRace() != rc || rc->gameIsActive != RaceActivity::Running) return;
                *started = true;
                FlipCycles& o = *rc->flips;
                (globals().mirrorLevel ? o.rotateMirror : o.rotateInvert)();
            });
        });
        c.hooks.destroy.push_back([](RaceContext& r) {
            Globals& g = globals();
            r.displayBoosterCanon = nullptr;
            g.displayTalk = nullptr;
            g.screenTouched = g.sendAnotherMessage = g.sendAnotherMessage2 = g.sendAnotherMessage3 = nullptr;
            r.playPigSound = nullptr;
            g.tutorialGroup.reset();
            g.bgBlurTutorialTalk.reset();
            g.tutorialTalkBg.reset();
            r.bridgeTable.clear();
            r.bridgeTable2.clear();
            r.bridgePost.reset();
            r.bridgePost2.reset();
            r.addedBg.reset();
            r.addedBg2.reset();
            r.sandTable.clear();
            r.sandTable2.clear();
        });
    });
}

}  // namespace qv::race
