// The race's working state in the shared table: sounds, display groups, installed functions and flags.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/state/handles.hpp"
#include "app/state/json_fields.hpp"

namespace qv {

using Fn = std::function<void()>;
// Floating text at a level position ("-" and an amount above a monster or fireball).
using TextAtFn = std::function<void(const std::string& text, double x, double y)>;
using PointFn = std::function<void(double x, double y)>;

// A boss-level monster and the box it wanders in (its group's point and half sizes).
struct EnemyBox {
    ObjectRef enemy;
    double x = 0, y = 0, xMax = 0, yMax = 0;
};

// Whether the race runs (`gameIsActive`): held before GO, while paused and in cut-scenes; running while
// the clock counts and the controls act; over once finished, lost or left. The numbers are the old ones.
enum class RaceActivity { Held = 0, Running = 1, Over = 3 };

// The race resets these when its module loads; the values here are what it reads before it sets them.
struct RaceScratch {
    // sounds of the race and the results scene, and the channels they last played on
    SoundRef appearSound;
    Channel appearChannel = 0;
    SoundRef bossDefeatedSound;
    Channel bossDefeatedChannel = 0;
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
    SoundRef raceFinishedSound;
    Channel raceFinishedChannel = 0;
    SoundRef silverArrowSound;
    SoundRef slamSound;
    Channel slamChannel = 0;
    Channel zeroGBoostChannel = 0;
    Channel bgMusicChannel = 0;
    Channel bgMusicChannel2 = 0;
    SoundRef bossFightSound2;
    Channel bossFightChannel2 = 0;
    SoundRef bossSound;
    Channel bossSoundChannel = 0;
    Channel counterSoundChannel = 0;
    Fn playPigSound;  // starts the ambient creature-sound loop (levels 9 and 18)
    SoundRef raceFinishedSoundLoss;
    Channel raceLoseJingleChannel = 0;
    Channel raceWinJingleChannel = 0;
    Channel secretSoundChannel = 0;
    Channel typingChannel = 0;
    // functions the race installs (and `activateButtons`, the results scene's button bar)
    TextAtFn affectCoinsFunction;
    TextAtFn affectCoinsFunction2;
    Fn battleLostFinish;
    Fn coinsAtZero;
    Fn deleteGoldBall;
    Fn deleteGoldBall2;
    PointFn dropCoinFunction;
    Fn teleportToStart;
    Fn activateButtons;
    // objects, lists, counters and flags
    ObjectRef MyStick;
    ObjectRef addedBg;
    ObjectRef addedBg2;
    double angle = 0;
    double audioSlowDown = 0;
    // start x of the player's car before its per-car offset: 0, the ghost's or the rearmost rival's
    double backCar = 0;
    double backWheelOffsetX = 0;
    ObjectRef ballDoor;
    ObjectRef ballDoor2;
    bool boostCanonFirstTime = false;
    bool boostSoundActive = false;
    int boosted = 1;
    bool bossBattleWon = false;
    bool bossFightStarted = false;
    int bossForm = 0;
    double bossLocX = 0;
    double bossLocY = 0;
    bool bossTransforming = false;
    int brakePressed1 = 0;
    bool bridgeDestroyed = false;
    ObjectRef bridgePost;
    ObjectRef bridgePost2;
    ObjectList bridgeTable;
    ObjectList bridgeTable2;
    bool bwceilingTouch = false;
    bool bwgroundTouch = false;
    bool cameFromNorm = false;
    bool cameFromZero = false;
    bool carContact = false;
    bool carJoinedGoldBall1 = false;
    bool carJoinedGoldBall2 = false;
    double carRotation = 0;
    int checkPoint1Count = 0;
    int checkPoint2Count = 0;
    int checkPoint3Count = 0;
    int checkPoint4Count = 0;
    int currentInvert = 0;
    int currentMirror = 0;
    Fn delayContact;
    Fn deleteFireBall3;
    Fn directPig;
    Fn displayBoosterCanon;
    bool enemyContact = true;
    std::vector<EnemyBox> enemyTable;
    bool fireBallMade = false;
    TimerId fireBallTimer;
    bool firstFrame = false;
    double frontWheelOffsetX = 0;
    bool fwceilingTouch = false;
    bool fwgroundTouch = false;
    RaceActivity gameIsActive = RaceActivity::Held;
    TimerList gameTimers;
    TransitionList gameTransitions;
    std::optional<double> gasBoost;
    int gasPressed = 0;
    int gasPressed1 = 0;
    bool ghostedEmitter = false;  // the car wears the ghosted finish's emitter
    bool goldBallJoined = false;
    bool goldBallMade = false;
    std::optional<int> gravity;
    bool gravityOn = false;
    bool gravitySwitchOn = false;
    bool group1Active = false;
    bool group2Active = false;
    Json holo1RaceTable1;
    Json holo1RaceTable2;
    Json holo2RaceTable1;
    Json holo2RaceTable2;
    Json holo3RaceTable1;
    Json holo3RaceTable2;
    bool inPortal = false;
    bool isPaused = false;
    bool jointMade = false;
    int lapCount = 1;
    bool level11PortalsMet = false;
    int level13SwitchCount = 0;
    bool level6ActivateCanon1 = false;
    bool level6ActivateCanon3 = false;
    int loopSensor1Count = 0;
    int loopSensor2Count = 0;
    int loopSensor3Count = 0;
    bool mapCollected = false;
    bool mirrorImageExists = false;
    double moveSpeed = 0;
    bool nineOClock = false;
    bool partBubbles = false;
    bool perfectStart = false;
    Fn pigDestroyed;
    int pigHit = 0;
    ObjectList portalsIn;
    ObjectList portalsOut;
    std::optional<double> prevFrameTime;  // unset: the next counted frame adds nothing
    bool redWheelCollected = false;
    double rotation = 0;
    double rotationupXRightY = 0;
    double rotationupYRightX = -10;
    double roundedTime = 0;
    ObjectList sandTable;
    ObjectList sandTable2;
    ObjectRef secretSwitch;
    ObjectRef timerGateLine;  // the last green line of the timed gate
    bool silverArrowCollected = false;
    int singleJump = 0;
    int special2 = 0;
    Fn startEnemies;
    int started = 0;  // the start light's verdict: 0, 5 (jumped), 1 (perfect due), 6 (wipe-out due)
    bool superDuperSecretSwitchActivated = false;
    bool superSecretSwitchActivated = false;
    bool textSensor1Hit = false;
    bool textSensor2Hit = false;
    bool textSensor3Hit = false;
    bool textSensor4Hit = false;
    bool timerComplete = false;
    bool timerMade = false;
    bool timerStarted = false;
    bool touchingBallDoor = false;
    bool touchingBallDoor2 = false;
    bool touchingGoldFireBall = false;
    bool wipeOutStart = false;
};

}  // namespace qv
