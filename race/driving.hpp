// Driving a race: the controls, the countdown, the clock and ghost recording, the replay of rivals, the
// drive loop, laps and the finish. One `Drive` per race, made by the "driving" extension on the race's
// fresh context and dropped with it; its pieces live in the drive_*.cpp files of this folder.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/save/ghost_sample.hpp"
#include "engine/core/listener_list.hpp"
#include "engine/display/display.hpp"
#include "engine/time/timer.hpp"
#include "race/control_schemes.hpp"
#include "race/race_context.hpp"
#include "race/thumb_dial.hpp"

namespace qv::race {

// The start light's state values (`started`).
enum StartState { kNoStart = 0, kPerfectDue = 1, kJumped = 5, kWipeOutDue = 6 };

// One replayed car (the ghost or a holo rival).
struct Replay {
    const GhostRun* run = nullptr;
    double scale = 1;  // the time scale of its rows
    GroupPtr group;
    ObjPtr back, front;
    SpritePtr body3;
    std::shared_ptr<engine::Emitter> emitter;
    ImagePtr dot;
    int k = 1;
    double prevT = 0, lead = 0;
    int turns = 0;
    double alpha = 1;
    bool running = false, ended = false;
};

// The replay's timing rules, kept pure for tests.
double replayLead(const GhostRun& run);
double replayDuration(double Tk, double Tprev, double clock, double lead);  // ms
// The rotation the car turns to for row k: `turns` is updated by the pair (p, q) of the last two rows.
double replayTarget(double p, double q, int& turns);
// The body rotation folded into 0-360 for the jump code.
double foldCarRotation(double r);
// Rotation races: the world's gravity and the surge pair (rotationupXRightY, rotationupYRightX) for a view
// turned r degrees.
engine::Vec2 rotationGravity(double r);
engine::Vec2 rotationPair(double r);

struct Drive {
    RaceContext* ctx = nullptr;

    // ---- countdown and start
    GroupPtr stopLightGroup;
    std::shared_ptr<engine::Rect> startWallA, startWallB;
    engine::ListenerId preStartBoostSound = 0, lightSlide = 0, earlyPressCheck = 0, yellowPressCheck = 0,
                       goPressCheck = 0;
    double slideY = 0;
    double countdownStartedAt = -1;  // engine ms of `startCountdown`, -1 before

    // ---- clock, obstacles, ghost
    bool clockOn = false;
    double accumulated = 0, lastDelta = 0;
    double lastFactorTime = 0;
    // Level 10's two sand spawners (sand_balls.cpp); slots count from 1.
    struct SandSpawner {
        int next = 1, oldest = 1;
        double count = 0;
        bool ready = true, fadePending = false;
    };
    std::array<SandSpawner, 2> sand{};
    GhostRecording ghost;

    // ---- replay and drive loop
    Replay ghostReplay;
    std::array<Replay, 3> holoReplay;
    std::array<ImagePtr, 3> holoMiniMe;
    engine::ListenerId moveAlong = 0;
    bool activated = false;

    // ---- controls
    ImagePtr gravity, gravityArrow, jumpButton, gasButton, gasArrow, brakeButton, reverseArrow, surgeButton,
        crossHair, gasBoost;
    TextPtr gravityLabel, boostLabel, gasBoostLabel;
    engine::ListenerId gravityTouch = 0, jumpTouch = 0, gasTouch = 0, brakeTouch = 0, nitroBoost = 0,
                       nitroBoost2 = 0, boostTouch = 0, surgeTouch = 0, joyStick = 0, keys = 0;
    std::shared_ptr<ThumbDial> stick;
    int surgeTapCount = 0;
    // the thrust along the body, the view's rotation when the stick last aimed, and its turn since
    double xDirection = 0, yDirection = 0, aimViewRotation = 0, rotateDelta = 0;
    // the pedal ramp
    int rampStep = 1;
    bool overTopSpeed = false;
    double stepDelay = 100;
    double rampDue = 0;  // engine ms the next ramp step falls due
    // The top speed the race began with: a wipe-out start restores this, never a value taken while the
    // tenth was in force (a control rebuild inside the 2000 ms would otherwise keep the car slow).
    double raceTopSpeed = 0;
    // keys held in a window, as extra fingers
    std::array<bool, 8> keyHeld{};
    bool stickKeyDown_ = false;
    std::array<bool, 6> keyTouchDown{};  // a key finger's touch is down on a zone (by finger from 1001)
    // A gravity change builds the controls afresh under the player's fingers: a touch held on a pedal, the
    // boost or the stick is lifted off the old control as the rebuild starts and put down on its successor
    // once it is attached, and so are the held keys, so the gas held through a gate keeps driving.
    struct HeldTouch {
        int id;
        double x, y;
        int control;  // 0 gas (the boost in zero gravity), 1 brake, 2 stick
    };
    std::vector<HeldTouch> heldThroughRebuild;
    bool rebuilding = false;

    // ---- laps and end
    bool finished = false;
    // Run at a counted finish crossing that ends lap 1 or 2 (its number), before the lap changes.
    std::vector<std::function<void(int lap)>> lapEndRules;
    std::vector<std::shared_ptr<engine::Text>> notices;

    // ---- hooks into the race
    void controllerSetup();
    void attachControls();
    void startCountdown();
    void activateGame();
    void wholeTimer();
    void finishRace();
    void displayNotice(const std::string& text);
    // Makes the race active after any stop: the clock takes no stopped time and obstacles do not jump.
    void resumeRace();
    void startRotate();
    void rotationFrame();

    // Internals shared between the drive_*.cpp files.
    bool startControlHeld() const;
    void accelStep();
    void pressPedal(bool gas);
    void releasePedal(bool gas);
    void jump();
    void surge(bool gas, int numTaps);
    void liftHeld();
    void handOnHeld();
    void sendKey(int idx, bool down);
    void pushStick();
    void flipGravity();
    void joyStickFrame();
    void moveAlongFrame();
    void myTimerFrame(double now);
    void moveObstacles(double k);
    void sandBallsFrame();
    void removeSandBalls();
    double frameFactor(double now);
    void replayStep(Replay& r);
    void startReplay(Replay& r, const GhostRun& run, double scale);
    bool carBodyCollision(const engine::physics::CollisionEvent& e);
    void finishRule();
    GhostState ghostState() const;
    void removeStartListeners();
    void onHide();
    void onDestroy();
    void installKeys();
    bool onKey(const engine::KeyEvent& e);
    double now() const;
};

// The current race's driving state (null outside a race).
Drive* currentDrive();

// Registers the "driving" extension (start-up calls it through registerRaceScene).
void installDriving();

}  // namespace qv::race
