// A race's working flags, counts and installed functions: the state the rules share within one race.
// `RaceContext` carries these (race_context.hpp), so each race starts from the values written here and
// none of them outlives its race.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/state/handles.hpp"
#include "app/state/json_fields.hpp"

namespace qv {

// Whether the race runs (`gameIsActive`): held before GO, while paused and in cut-scenes; running while
// the clock counts and the controls act; over once finished, lost or left. The numbers are the old ones.
enum class RaceActivity { Held = 0, Running = 1, Over = 3 };

// A boss-level monster and the box it wanders in (its group's point and half sizes).
struct EnemyBox {
    ObjectRef enemy;
    double x = 0, y = 0, xMax = 0, yMax = 0;
};

namespace race {

using Fn = std::function<void()>;
// Floating text at a level position ("-" and an amount above a monster or fireball).
using TextAtFn = std::function<void(const std::string& text, double x, double y)>;
using PointFn = std::function<void(double x, double y)>;

struct RaceState {
    // ---- clock, start and laps
    RaceActivity gameIsActive = RaceActivity::Held;
    bool isPaused = false;  // the physics held by the pause menu
    int started = 0;        // the start light's verdict: 0, 5 (jumped), 1 (perfect due), 6 (wipe-out due)
    bool perfectStart = false;
    bool wipeOutStart = false;
    double roundedTime = 0;
    std::optional<double> prevFrameTime;  // unset: the next counted frame adds nothing
    bool firstFrame = false;
    int lapCount = 1;
    // The race's own course values, set by the load from the layout, which stays as read: the laps (level
    // 1: one in the tutorial, else two), the terrain's start point (level 5's own) and the start light
    // ("round" on the boss levels' battles, "arrow" on their other races).
    int numLaps = 1;
    double startCoordX = 0, startCoordY = 0;  // where the terrain is placed
    std::string stopLightType;
    int checkPoint1Count = 0, checkPoint2Count = 0, checkPoint3Count = 0, checkPoint4Count = 0;
    TimerList gameTimers;
    TransitionList gameTransitions;

    // ---- driving, jumps, surges and gravity
    ObjectRef MyStick;
    double angle = 0;
    double rotation = 0;
    double rotationupXRightY = 0;
    double rotationupYRightX = 0;
    int singleJump = 0;
    double moveSpeed = 0;
    double carRotation = 0;
    int boosted = 1;
    int gasPressed = 0;
    int gasPressed1 = 0;
    int brakePressed1 = 0;
    std::optional<double> gasBoost;
    std::optional<int> gravity;
    bool gravityOn = true;
    bool cameFromNorm = false;
    bool cameFromZero = false;
    bool bwgroundTouch = false, bwceilingTouch = false, fwgroundTouch = false, fwceilingTouch = false;
    bool carContact = false;
    double audioSlowDown = 0;
    bool inPortal = false;  // the car is held by a portal, a bat or a cut-scene
    bool boostSoundActive = false;
    int special2 = 0;
    int currentMirror = 0;  // 1 on a Mirror race
    int currentInvert = 0;  // 1 on an Invert race

    // ---- sounds of the race and the channels they last played on
    SoundRef bossFightSound;
    Channel bossFightChannel = 0;
    SoundRef bossGrowSound;
    SoundRef bossIntroSound;
    Channel bossIntroChannel = 0;
    SoundRef doorSlamSound;
    Channel doorSlamChannel = 0;
    SoundRef flameOnSound;
    Channel flameOnChannel = 0;
    Channel pigSquealChannel = 0;
    Channel zeroGBoostChannel = 0;
    Channel bgMusicChannel = 0;
    Channel bgMusicChannel2 = 0;
    SoundRef bossFightSound2;
    Channel bossFightChannel2 = 0;
    SoundRef bossSound;
    Channel bossSoundChannel = 0;
    Channel counterSoundChannel = 0;
    Channel raceLoseJingleChannel = 0;
    Channel raceWinJingleChannel = 0;
    Channel secretSoundChannel = 0;
    Channel typingChannel = 0;

    // ---- functions the rules install for each other
    Fn playPigSound;  // starts the ambient creature-sound loop (levels 9 and 18)
    TextAtFn affectCoinsFunction;
    TextAtFn affectCoinsFunction2;
    Fn battleLostFinish;
    Fn coinsAtZero;
    Fn deleteGoldBall;
    Fn deleteGoldBall2;
    PointFn dropCoinFunction;
    Fn teleportToStart;
    Fn delayContact;
    Fn deleteFireBall3;
    Fn directPig;
    Fn displayBoosterCanon;
    Fn pigDestroyed;
    Fn startEnemies;

    // ---- rivals and the car's start
    Json holo1RaceTable1, holo1RaceTable2, holo2RaceTable1, holo2RaceTable2, holo3RaceTable1, holo3RaceTable2;
    // start x of the player's car before its per-car offset: 0, the ghost's or the rearmost rival's
    double backCar = 0;
    double backWheelOffsetX = 0;
    double frontWheelOffsetX = 0;
    bool ghostedEmitter = false;  // the car wears the ghosted finish's emitter

    // ---- level objects: switches, gates, cannons, portals, bridges, sensors
    ObjectRef addedBg, addedBg2;
    ObjectRef ballDoor, ballDoor2;
    ObjectRef bridgePost, bridgePost2;
    ObjectList bridgeTable, bridgeTable2;
    bool bridgeDestroyed = false;
    ObjectList sandTable, sandTable2;
    ObjectList portalsIn, portalsOut;
    ObjectRef secretSwitch;
    ObjectRef timerGateLine;  // the last green line of the timed gate
    bool boostCanonFirstTime = true;
    bool level6ActivateCanon1 = false, level6ActivateCanon3 = false;
    bool group1Active = false, group2Active = false;
    bool level11PortalsMet = false;
    int level13SwitchCount = 0;
    int loopSensor1Count = 0, loopSensor2Count = 0, loopSensor3Count = 0;
    bool textSensor1Hit = false, textSensor2Hit = false, textSensor3Hit = false, textSensor4Hit = false;
    bool mirrorImageExists = false;
    bool nineOClock = false;
    bool partBubbles = false;
    bool superSecretSwitchActivated = false;
    bool superDuperSecretSwitchActivated = false;
    bool gravitySwitchOn = false;
    bool timerStarted = false, timerComplete = false, timerMade = false;

    // ---- pickups and the boss battle
    bool redWheelCollected = false;
    bool silverArrowCollected = false;
    bool mapCollected = false;
    bool bossFightStarted = false;
    int bossForm = 1;
    double bossLocX = 0, bossLocY = 0;
    bool bossTransforming = false;
    int pigHit = 0;
    bool enemyContact = true;
    bool fireBallMade = false;
    TimerId fireBallTimer;
    bool goldBallMade = false, goldBallJoined = false, jointMade = false;
    bool carJoinedGoldBall1 = false, carJoinedGoldBall2 = false;
    bool touchingBallDoor = false, touchingBallDoor2 = false, touchingGoldFireBall = false;
};

}  // namespace race
}  // namespace qv
