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

// The race resets these when its module loads; the values here are what it reads before it sets them.
struct RaceScratch {
    // sounds of the race and the results scene, and the channels they last played on
    SoundRef appearSound;
    Channel appearChannel = 0;
    SoundRef boostCanonSound;
    Channel boostCanonChannel = 0;
    SoundRef bossBounceSound;
    Channel bossBounceChannel = 0;
    SoundRef bossDefeatedSound;
    Channel bossDefeatedChannel = 0;
    SoundRef bossFightSound;
    Channel bossFightChannel = 0;
    SoundRef bossGrowSound;
    Channel bossGrowChannel = 0;
    SoundRef bossIntroSound;
    Channel bossIntroChannel = 0;
    SoundRef correctAnswerSound;
    Channel correctAnswerChannel = 0;
    SoundRef count1Sound;
    Channel count1Channel = 0;
    SoundRef count2Sound;
    Channel count2Channel = 0;
    SoundRef count3Sound;
    Channel count3Channel = 0;
    SoundRef countGoSound;
    Channel countGoChannel = 0;
    SoundRef doorSlamSound;
    Channel doorSlamChannel = 0;
    SoundRef engineStartSound;
    Channel engineStartChannel = 0;
    SoundRef engineStopSound;
    Channel engineStopChannel = 0;
    SoundRef engineSustainSound;
    Channel engineSustainChannel = 0;
    SoundRef fireShootSound;
    Channel fireShootChannel = 0;
    SoundRef flameOnSound;
    Channel flameOnChannel = 0;
    SoundRef gravityDownSound;
    Channel gravityDownChannel = 0;
    SoundRef gravityUpSound;
    Channel gravityUpChannel = 0;
    SoundRef itemCollectSound;
    Channel itemCollectChannel = 0;
    SoundRef jumpSound;
    Channel jumpChannel = 0;
    SoundRef nitroBoostSound;
    Channel nitroBoostChannel = 0;
    SoundRef pigSquealSound;
    Channel pigSquealChannel = 0;
    SoundRef portalInSound;
    Channel portalInChannel = 0;
    SoundRef portalOutSound;
    Channel portalOutChannel = 0;
    SoundRef punchSound;
    Channel punchChannel = 0;
    SoundRef raceFinishedSound;
    Channel raceFinishedChannel = 0;
    SoundRef silverArrowSound;
    Channel silverArrowChannel = 0;
    SoundRef slamSound;
    Channel slamChannel = 0;
    SoundRef tileCollectSound;
    Channel tileCollectChannel = 0;
    SoundRef timerSound;
    Channel timerChannel = 0;
    SoundRef wipeoutStartSound;
    Channel wipeoutStartChannel = 0;
    SoundRef wrongAnswerSound;
    Channel wrongAnswerChannel = 0;
    SoundRef zeroGBoostSound;
    Channel zeroGBoostChannel = 0;
    SoundRef bgSound;
    SoundRef bgSound2;
    Channel bgMusicChannel = 0;
    Channel bgMusicChannel2 = 0;
    SoundRef bossFightSound2;
    Channel bossFightChannel2 = 0;
    SoundRef bossSound;
    Channel bossSoundChannel = 0;
    SoundRef counterSound;
    Channel counterSoundChannel = 0;
    SoundRef ghostSound;
    Channel ghostSoundChannel = 0;
    Channel gravInChannel = 0;
    Channel gravOutChannel = 0;
    Channel lapCompleteChannel = 0;
    Fn playPigSound;  // starts the ambient creature-sound loop (levels 9 and 18)
    SoundRef raceFinishedSoundLoss;
    SoundRef raceLoseJingle;
    Channel raceLoseJingleChannel = 0;
    SoundRef raceWinJingle;
    Channel raceWinJingleChannel = 0;
    SoundRef secretSound2;
    Channel secretSoundChannel = 0;
    Channel secretSoundChannel2 = 0;
    SoundRef skullSound;
    Channel skullSoundChannel = 0;
    SoundRef typeSound;
    Channel typingChannel = 0;
    // display groups
    ObjectRef backgroundGroup;
    ObjectRef finishImageGroup;
    ObjectRef flipGroup;
    ObjectRef ground2Group;
    ObjectRef groundGroup;
    ObjectRef holo1Group;
    ObjectRef holo2Group;
    ObjectRef holo3Group;
    ObjectRef levelBlockCeilingGroup;
    ObjectRef levelBlockGroundGroup;
    ObjectRef lockBlockGroup;
    ObjectRef lockBlockGroup2;
    ObjectRef midground2Group;
    ObjectRef midground3Group;
    ObjectRef midgroundGroup;
    ObjectRef mirrorImageGroup;
    ObjectRef pauseGroup;
    ObjectRef timersGroup;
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
    ObjectRef activeFireBall;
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
    ObjectList boulder;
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
    Fn deleteFireBall2;
    Fn deleteFireBall3;
    Fn directPig;
    Fn displayBoosterCanon;
    ObjectList downUp;
    bool enemyContact = true;
    std::vector<EnemyBox> enemyTable;
    bool fireBallHit = false;
    bool fireBallHit2 = false;
    bool fireBallMade = false;
    TimerId fireBallTimer;
    bool firstFrame = false;
    ObjectRef frontWheel;
    ObjectRef frontWheel1;
    double frontWheelOffsetX = 0;
    bool fwceilingTouch = false;
    bool fwgroundTouch = false;
    int gameIsActive = 0;
    TimerList gameTimers;
    TransitionList gameTransitions;
    std::optional<double> gasBoost;
    int gasPressed = 0;
    int gasPressed1 = 0;
    bool ghostedEmitter = false;  // the car wears the ghosted finish's emitter
    bool goldBallJoined = false;
    bool goldBallMade = false;
    ObjectRef gravSensorIn;
    ObjectRef gravSensorOut;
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
    bool lapComplete = false;
    int lapCount = 1;
    bool level11PortalsMet = false;
    int level13SwitchCount = 0;
    bool level6ActivateCanon1 = false;
    bool level6ActivateCanon3 = false;
    ObjectRef levelObjectsMiddle;
    ObjectRef loopObjects;
    int loopSensor1Count = 0;
    int loopSensor2Count = 0;
    int loopSensor3Count = 0;
    bool mapCollected = false;
    bool mirrorImageExists = false;
    double moveSpeed = 0;
    bool moveTo5 = false;
    bool nineOClock = false;
    bool partBubbles = false;
    bool perfectStart = false;
    Fn pigDestroyed;
    int pigHit = 0;
    bool pigHitByFireBall = false;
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
    int special = 0;
    int special2 = 0;
    ObjectList spinBlock;
    ObjectList spinner;
    Fn startEnemies;
    int started = 0;  // the start light's verdict: 0, 5 (jumped), 1 (perfect due), 6 (wipe-out due)
    bool stillStuck = false;
    bool stuckInWall = false;
    bool superDuperSecretSwitchActivated = false;
    bool superSecretSwitchActivated = false;
    ObjectRef tempPig;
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
    ObjectList upDown;
    int waitAccel = 0;
    bool wipeOutStart = false;
    double xScale = 0;
    Fn zoomInSmall;
    Fn zoomOutSmall;
};

}  // namespace qv
