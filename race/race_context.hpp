// The race context: everything one race builds and the rules act on, made fresh for every race.
//
// The scene `game` owns one context from its create to its destroy. The world builders (this folder)
// fill it in create; the controls, contact rules, loop, pause menu, level objects and bosses are further
// files of race/ that reach the same context through the hook lists below (see docs/race.md).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/save/ghost_file.hpp"
#include "app/state/globals.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/listener_list.hpp"
#include "engine/display/display.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/physics/world.hpp"
#include "levels/cars.hpp"
#include "levels/level_layout.hpp"
#include "levels/level_shape.hpp"
#include "race/race_state.hpp"

namespace engine {
class Scene;
class Emitter;
}  // namespace engine

namespace qv::race {

struct RaceContext;
struct FlipCycles;
struct PendingTalks;
class LevelObject;
// The rule files' own per-race state, each defined in its file (see the context's last block).
struct Drive;
struct BossBattle;
struct SensorState;
struct PickupState;
struct ZoneState;
struct PauseMenuState;
struct ObjectTags;
std::shared_ptr<ObjectTags> makeObjectTags();
using GroupPtr = std::shared_ptr<engine::Group>;
using ObjPtr = std::shared_ptr<engine::DisplayObject>;
using ImagePtr = std::shared_ptr<engine::Image>;
using TextPtr = std::shared_ptr<engine::Text>;
using SpritePtr = std::shared_ptr<engine::Sprite>;
using Hook = std::function<void(RaceContext&)>;

// Places where later rule files add their work. Each list runs in the order the hooks were added.
struct RaceHooks {
    std::vector<Hook>
        levelObjects;  // create: after the coins, before the ghost car (switches .. furniture, bosses)
    std::vector<Hook>
        beforeCar;  // create: after the rivals, just before the player's car (flips, dialogs, cannons)
    std::vector<Hook> afterWorld;  // create: the world, rivals and HUD are built, the car is not yet
    std::vector<Hook> carBuilt;    // the timed build made the car's bodies, joints and setSpeed
    std::vector<Hook> showWill;
    std::vector<Hook> showDid;  // after the layers went into `camera` and the follow started
    std::vector<Hook> hide;     // hide (will): before the race's own hide work
    std::vector<Hook> destroy;  // destroy: before the race's own clean-up
};

// The race's sounds, by their field names, and the channel each last played on.
struct RaceSounds {
    engine::audio::SoundHandle bgSound, bgSound2, raceFinishedSound, raceFinishedSoundLoss, raceWinJingle,
        raceLoseJingle, gravityUpSound, gravityDownSound, jumpSound, engineStartSound, zeroGBoostSound,
        engineStopSound, tileCollectSound, secretSound, portalInSound, portalOutSound, boostCanonSound,
        nitroBoostSound, timerSound, countGoSound, count1Sound, correctAnswerSound, wrongAnswerSound,
        wipeoutStartSound, count2Sound, lapComplete, count3Sound, itemCollectSound, silverArrowSound,
        typeSound, counterSound, gravSensorIn, gravSensorOut, secretSound2;
    // Loaded by the boss, enemy and fight files when they build; disposed with the others.
    engine::audio::SoundHandle bossBounceSound, ghostSound, skullSound, pigSquealSound, punchSound,
        bossFightSound2, bossGrowSound;
    int bgMusicChannel = 0, bgMusicChannel2 = 0, secretSoundChannel2 = 0;
    // The channel each effect last played on (0: not yet in this race).
    int count1Channel = 0, count2Channel = 0, count3Channel = 0, countGoChannel = 0, engineStartChannel = 0,
        engineStopChannel = 0, gravityUpChannel = 0, gravityDownChannel = 0, jumpChannel = 0,
        nitroBoostChannel = 0, wipeoutStartChannel = 0, gravInChannel = 0, gravOutChannel = 0,
        portalInChannel = 0, portalOutChannel = 0, bossBounceChannel = 0, punchChannel = 0,
        lapCompleteChannel = 0, tileCollectChannel = 0, itemCollectChannel = 0;
    // Every handle above, for loading checks and disposal.
    std::vector<engine::audio::SoundHandle*> all();
};

// One rival car's parts (holo rivals and the ghost car share the build).
struct CarLooks {
    GroupPtr group;
    ObjPtr directionArrow;
    SpritePtr body3;  // boost sprite
    ImagePtr body, body2;
    ObjPtr backWheel, frontWheel;  // wheel images
    std::vector<SpritePtr> flames;
    std::shared_ptr<engine::Emitter> emitter;
};

// The race's flags, counts and installed functions (`RaceState`, race_state.hpp) are reached flat:
// `ctx.lapCount`, `ctx.gameIsActive`.
struct RaceContext : RaceState {
    // ---- module state set by the load
    engine::Scene* gameScene = nullptr;
    int level = 1;  // `currentLevel` at load
    LevelPhysics levelPhysics;
    // The shared layout of the level, read and never written: what the race changes (laps, start point,
    // start light, portals, gravity) is its own.
    const LevelLoad* levelLoad = nullptr;
    std::string gravityMode = "norm";  // "norm" or "zeroGravity"
    const CarRecord* carRecord = nullptr;
    const CarRecord* ghostCarRecord = nullptr;  // null when `ghostCarSelection` is unset
    // The race's own copy of the stat record: the tutorial writes its fixed stats here, never into the
    // stored record, so the player's values survive however the race is left.
    CarStats playerCarTable;
    int nitroLeft = 0;
    int gravityFlipped = 0;
    double W = 480, H = 320;
    bool bossMode = false;            // level 9 or 18 with bossLevel and not developerRace
    BattleShortcuts battleShortcuts;  // the set-up's shortcuts into the boss fight (screenshots, tests)
    int carScale = 1;
    int portalSequence = 1;  // the portal last entered

    // ---- layers (display groups). Shared-table groups are also published as weak refs in globals().
    GroupPtr sceneView, camera, hudGroup, hudSpareGroup, bodyGroup, carGroup, backWheel, frontWheel,
        ghostCarGroup, levelObjectsFront, levelObjectsBack, levelObjectsMiddle, loopObjects, flipGroup,
        holo1Group, holo2Group, holo3Group, pauseGroup, finishImageGroup, timersGroup, ground2Group,
        groundGroup, midground3Group, midground2Group, midgroundGroup, backgroundGroup, levelBlockGroundGroup,
        levelBlockCeilingGroup, levelBlockBlueGroup;

    // ---- HUD
    ImagePtr hudBarTop, hudBarBottom, buttonGrid, buttonGridZG, nitroTank, miniMap, finishLineSign;
    TextPtr timeText, lapText, lastLapText, nitroText, speedText, rezurText, finishLapText;
    double miniMapX = 0, miniMapY = 0;  // the minimap's anchor: the middle of its bottom edge

    // ---- terrain
    ImagePtr ceilingBody, walls;
    std::vector<ImagePtr> lvlBlksTableGround, lvlBlksTableCeiling, lvlBlksTableBlue;
    ImagePtr lastBlockGround, lastBlockCeiling;  // null when none was built

    // ---- ghost car and holo rivals
    CarLooks ghostCar;
    std::array<CarLooks, 3> holo;
    std::vector<double> holoTimes;
    std::array<int, 3> holoRuns{};                   // run numbers picked, 0 for a rival left out
    std::optional<GhostRun> ghostRun;                // the ghost car's checked run
    std::array<std::optional<GhostRun>, 3> holoRun;  // each rival's checked run, unset when left out

    // ---- player car
    ImagePtr body, body2, backWheel1, frontWheel1, backWheel2, frontWheel2, backWheel3, frontWheel3,
        silverArrow2;
    SpritePtr body3;
    ObjPtr directionArrow;
    std::shared_ptr<engine::Emitter> emitter;
    std::vector<SpritePtr> fireWheelTable;
    ImagePtr playerMiniMe, ghostMiniMe;
    engine::physics::BodyPtr bodyPhys, backWheelPhys, frontWheelPhys;
    std::shared_ptr<engine::physics::PivotJoint> backWheelJoint, frontWheelJoint;
    std::shared_ptr<engine::physics::DistanceJoint> wheelDistanceJoint;
    // Damping ratio the controls want on `wheelDistanceJoint` (0.1 normal, 1 zero gravity); held here so
    // that it reaches the joint whether the controls or the car's timed build come first.
    double wheelDampingRatio = 0.1;
    double startX = 0;  // x0 of the car
    bool carReady = false;
    std::function<void(double)> setSpeed;   // the motor method of `carGroup`, from the timed build on
    int backCanJump = 0, frontCanJump = 0;  // each wheel's `canJump`, set by the jump rules
    int superColorPick = 24, ghostSuperColorPick = 24;
    bool superColorRunning = false;

    // ---- sounds
    RaceSounds sounds;

    // ---- functions installed for the rules (also on globals() where the shared table names them)
    std::function<void()> zoomOutSmall, zoomInSmall, moveMiniDot;
    std::function<void(RaceContext&)> pauseGame;  // the shake's handler; unset: the stand-in exits
    std::function<void()> cyclePig;               // the boss's next step, where the boss rules install it
    TextPtr countDownText;                        // the boss countdown, while shown

    // ---- the level objects (race/level_objects.hpp), the flip cycles and the dialogs waiting to open
    std::shared_ptr<FlipCycles> flips;
    std::shared_ptr<PendingTalks> pendingTalks;
    // One object per level-object kind, in build order (race/objects/level_object.hpp).
    std::vector<std::shared_ptr<LevelObject>> objectKinds;
    // The race's object of kind T (null when the race made none); defined in race/objects/level_object.hpp.
    template <class T>
    T* kind() const;

    // ---- hooks and life cycle
    RaceHooks hooks;
    std::vector<engine::ListenerId> frameListeners;
    bool shown = false;
    bool followOn = false;
    bool pauseOpen = false;

    // ---- the rule files' state for this race, made by each extension's installer on this fresh context
    // and gone with it: no rule keeps a race's state in a static, so nothing of a race outlives it.
    std::shared_ptr<Drive> drive;               // driving.hpp (`currentDrive()`)
    std::shared_ptr<BossBattle> battle;         // boss_battle.hpp (`bossBattle()`), boss mode only
    std::shared_ptr<SensorState> sensors;       // sensor_rules.cpp
    std::shared_ptr<PickupState> pickups;       // pickups.cpp
    std::shared_ptr<ZoneState> zones;           // zone_rules.cpp
    std::shared_ptr<PauseMenuState> pauseMenu;  // pause_menu.cpp
    // The collision tags of the race's objects (`objType`, `myName`): they go with the race.
    std::shared_ptr<ObjectTags> tags = makeObjectTags();

    // The ghost car's and the rivals' parts under the names the rules use (rival k: holo[k - 1]).
    SpritePtr& ghostCarBody3() { return ghostCar.body3; }
    ImagePtr& ghostCarBody() { return ghostCar.body; }
    ImagePtr& ghostCarBody2() { return ghostCar.body2; }
    ObjPtr& ghostBackWheel() { return ghostCar.backWheel; }
    ObjPtr& ghostFrontWheel() { return ghostCar.frontWheel; }
    std::shared_ptr<engine::Emitter>& emitter3() { return ghostCar.emitter; }
    SpritePtr& holoCarBody3(int k) { return holo.at(k - 1).body3; }
    ImagePtr& holoBody(int k) { return holo.at(k - 1).body; }
    ObjPtr& holoBackWheel(int k) { return holo.at(k - 1).backWheel; }
    ObjPtr& holoFrontWheel(int k) { return holo.at(k - 1).frontWheel; }

    // Registers a per-frame listener that hide removes.
    engine::ListenerId addFrameListener(engine::RuntimeEvents::FrameListener fn);
    // A race timer (kept in gameTimers, dies with the scene) and a tween (kept in gameTransitions).
    engine::TimerHandle timer(double ms, std::function<void()> fn);
    engine::TransitionHandle tween(const ObjPtr& target, engine::TransitionDef def);
    void run(const std::vector<Hook>& list);
};

// Installers that every race runs on its fresh context at load, before create: the rule files add
// their hooks this way (`addRaceExtension("laps", [](RaceContext& c) { c.hooks.carBuilt.push_back(...); })`).
void addRaceExtension(const std::string& name, Hook install);
void removeRaceExtension(const std::string& name);
const std::vector<std::pair<std::string, Hook>>& raceExtensions();

// The context of the race now built (null outside a race), for tests and tools.
RaceContext* currentRace();
// Whether the race now built runs (`Held` while none is built), for the loops that wait for GO.
RaceActivity currentActivity();

// The collision tag of a race object ("ground", "coin", "finishBox", ...): the rules read it from the
// other object of a collision. `myName` is a second tag some objects carry (a portal's list position).
// Tags belong to the race now built (its context keeps them): outside a race nothing is tagged.
void setObjType(engine::DisplayObject& object, const std::string& type);
const std::string& objType(const engine::DisplayObject* object);
void setMyName(engine::DisplayObject& object, const std::string& name);
const std::string& myName(const engine::DisplayObject* object);

// Static sensor: density 0, friction 0, bounce 0, sensor flag; on an invisible rectangle by default.
engine::physics::BodyPtr addStaticSensor(engine::DisplayObject& object, const std::string& type,
                                         engine::physics::Filter filter = {});

// Collision categories: every fixture is category 1 and meets all, but for these.
// Coins are category 2, and a pit ball leaves them out of its mask: a coin bobbing over a resting ball
// would wake it every frame (a moved static body wakes what it touches), and through the balls touching
// it the whole pit, which then never sleeps. Only the car takes coins, so the pair never mattered.
inline constexpr std::uint16_t kCoinCategory = 0x0002;
inline constexpr std::uint16_t kPitBallMask = 0xFFFF & ~kCoinCategory;

// Plays `sound` on `channel`, `loops` more times (-1: without end); the channel, or 0 when the sound is
// missing (a missing sound plays nothing and stops nothing).
int playOn(const engine::audio::SoundHandle& sound, int channel, int loops = 0);
// The same, once, with `done` when it ends; a missing sound calls `done` at once as not completed, so a
// chain that waits on it goes on.
int playOn(const engine::audio::SoundHandle& sound, int channel,
           std::function<void(const engine::audio::CompletionEvent&)> done);

// A stored volume setting as the mixer takes it: full when unset, held to 0-1.
float volumeOf(const std::optional<double>& stored);

// The car's body and both wheels stand still (linear and angular velocity 0).
void stopCar(RaceContext& ctx);

}  // namespace qv::race
