// The level objects: switches and lock blocks, gates and portals, moving obstacles and furniture, bridges,
// the ball pit, the mirror zone, spin blocks and boulders, the flip cycles, the tutorial dialogs and the
// booster cannons. They are built inside create through the race's hooks (`levelObjects` after the coins,
// `beforeCar` just before the player's car) and kept in `RaceContext::objects` for the contact rules.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "race/race_context.hpp"

namespace qv::race {

struct LevelObjects {
    // ---- switches, lock blocks, level-5 backdrops
    std::vector<SpritePtr>
        secretSwitches;  // every secret switch in list order (globals().secretSwitch: the last)
    SpritePtr wheelSwitchSprite, superSecretSwitchSprite, superDuperSecretSwitchSprite, gravitySwitchSprite;
    GroupPtr lockBlockGroup, lockBlockGroup2;
    ImagePtr lockBlock, lockBlock2;  // the block built last from each table: the one the rules move
    ImagePtr addedBg, addedBg2;

    // ---- timer gates, gravity gates, portals
    std::vector<ObjPtr> timerGates, gravityGates, gravitySensors;  // gravitySensors: norm, zero per gate
    ObjPtr timerGateLine;
    std::vector<SpritePtr> portalsIn, portalsOut;

    // ---- moving obstacles and furniture
    std::vector<ObjPtr> spinner, upDown, downUp, bubbleList;
    int bubblePolls = 0;  // polls running (one per cluster until the bubbles part)
    bool bubblesParted = false;
    ImagePtr clockBack, clockFace, hourHand, minuteHand, secondHand, clockCenter;
    std::vector<SpritePtr> flames;
    SpritePtr waterFall, waterFall2;
    ImagePtr miniMapBlue, miniMapCompass, miniMapCompass2, miniMapCompass3, mapItem, compassItem;
    std::vector<ImagePtr> itemFrames;
    ObjPtr soundSensor, soundSensor2, hiddenPathWall;
    bool pigLoopRunning = false;  // one ambient creature-sound loop at a time

    // ---- boulders, bridges, ball pit, mirror zone, spin blocks
    std::vector<ObjPtr> boulder, spinBlock, bridgeTable, bridgeTable2, bridgePlanks, bridgePosts, pitBalls;
    std::vector<std::shared_ptr<engine::physics::PivotJoint>> bridgeJoints;
    ObjPtr bridgeSensor, bridgePost, bridgePost2, bridgeRelease1, bridgeRelease4;
    ObjPtr ballSensorL, ballSensorR, mirrorReflect1;
    GroupPtr mirrorImageGroup;

    // ---- flips
    ImagePtr flipTimerBar;
    ObjPtr gravityArrow;  // the gravity button's arrow, set by the controls when they build it
    // The colour-filled shapes the invert filter turned, with their own colours to give back.
    std::vector<std::pair<std::weak_ptr<engine::DisplayObject>, engine::Color>> invertedColors;

    // ---- booster cannons: the arrows of the last build, per record (also in the record's name slots)
    int canonBuild = 0;                    // each build's number
    engine::ListenerId canonListener = 0;  // the frame listener that blinks the last build's arrows
    std::vector<std::array<ImagePtr, 3>> canonArrows;
    std::vector<ObjPtr> canonZones;
    std::vector<ObjPtr> canonSensors;      // levels 6 and 12: the sensors that switch the grey cannons on
    std::vector<std::string> canonStates;  // per record: "blink", "grey" or "" (neither)

    // ---- tutorial dialogs asked for while one was open, opened in turn as each one closes
    struct Talk {
        std::string title, message;
        std::function<void()> before, after;  // run just before and just after the dialog opens
    };
    std::vector<Talk> pendingTalks;

    // ---- the functions the rules call
    std::function<void()> rotateMirror, rotateInvert, mirrorFlipOn, mirrorFlipOff, invertFlipOn,
        invertFlipOff;
    std::function<void(bool)> setInvertFilter;
    std::function<void()> moveRandomly, updateClock;
    // A copy of the player's car at (x, y), the body turned by `rotation`, the wheels by theirs.
    std::function<GroupPtr(double x, double y, double rotation, double backWheelRotation,
                           double frontWheelRotation)>
        makeMirrorImage;
};

// The level objects of the race now built (null outside a race).
LevelObjects* levelObjects(RaceContext& ctx);

// Installs the build steps into every race (called once at start-up, by registerRaceScene).
void registerLevelObjects();

// Build steps, in create's order (each file holds one concern).
void buildSwitchesAndLockBlocks(RaceContext& ctx);  // switches.cpp
void buildLevel5Backdrops(RaceContext& ctx);        // switches.cpp
void buildBoulders(RaceContext& ctx);               // bridges.cpp
void buildGatesAndPortals(RaceContext& ctx);        // gates.cpp
void buildBridgesPitMirrorSpin(RaceContext& ctx);   // bridges.cpp
void buildFurniture(RaceContext& ctx);              // furniture.cpp
void buildFlipCycles(RaceContext& ctx);             // flips.cpp
void installDialogs(RaceContext& ctx);              // dialogs.cpp
// The tutorial dialog's layout (dim cover, box, title, text) over the HUD: it pauses the world and the race;
// a tap on the cover runs `onTap` from `tapAfterMs` on (at once when 0). Returns the cover.
std::shared_ptr<engine::Rect> buildTutorialDialog(RaceContext& ctx, const std::string& title,
                                                  const std::string& message, double tapAfterMs,
                                                  std::function<void()> onTap);
// Opens the next dialog asked for while one was open, if none is open now.
void openNextTalk(RaceContext& ctx);
void installBoosterCanons(RaceContext& ctx);  // cannons.cpp

// Pure parts, for tests.
// The tag of secret switch k (from 1) on a level; empty: no tag.
std::string secretSwitchTag(int level, int k);
// The clock hands' angles (hour, minute, second) for a time of day, or at nine when stopped.
std::array<double, 3> clockAngles(int hour, int minute, int second, bool nineOClock);
// Plank centre x of plank i (from 1) of a bridge, and the joint x between plank i-1 and i.
double plankX(const Bridge& b, int i);
// Where bubble k (from 1) of the parting goes.
engine::Vec2 bubbleSlot(int k);
// The state of cannon i (from 1) on a level: "blink", "grey" or "".
std::string canonState(int level, int i, const Globals& g);
// A blinking arrow's alpha `t` ms into the blink, with its fade-in and hold times.
double canonArrowAlpha(double t, double in, double hold);

}  // namespace qv::race

namespace qv::race::objects_detail {

// A sprite from a layout record's sheet and sequences, playing `sequence`.
SpritePtr recordSprite(engine::Group* parent, const std::string& image, const qv::SheetLayout& layout,
                       const std::vector<qv::SpriteSequence>& sequences, const std::string& sequence);
// A sprite of a fixed sheet (frames w x h, n of them on a sheetW x sheetH sheet) with its sequences.
SpritePtr sheetSprite(engine::Group* parent, const std::string& image, double w, double h, int n,
                      double sheetW, double sheetH, std::vector<engine::SpriteSequence> sequences,
                      const std::string& sequence);
// A pausable tween (tag "pause") in gameTransitions.
engine::TransitionHandle pauseTween(RaceContext& ctx, const ObjPtr& target, engine::TweenProps props,
                                    double ms,
                                    std::function<void(engine::DisplayObject&)> onComplete = nullptr);
// An invisible rectangle with a static sensor body and a tag.
ObjPtr sensorRect(engine::Group& parent, double x, double y, double w, double h, const std::string& tag,
                  double rotation = 0);
// Keeps a weak reference to `object` in a layout record's `name` slot.
void keepInSlot(ObjectSlot& slot, const ObjPtr& object);

}  // namespace qv::race::objects_detail
