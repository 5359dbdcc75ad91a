// Quor Ball's rules without any display: the ball's sub-steps, edges, paddle hits, magnet pull and the
// paddle drag. The scene draws what these compute; tests check the rules here directly.
#pragma once

#include <string>
#include <vector>

namespace qv::minigame {

inline constexpr double kStartSpeed = 600;   // px/s
inline constexpr double kSpeedPerHit = 10;   // px/s, no upper limit
inline constexpr double kSubStepPiece = 50;  // share of the speed per sub-step
inline constexpr double kStartAngle = 70;    // degrees from the vertical
inline constexpr double kMaxAngle = 70;
inline constexpr double kMinAngle = 10;
inline constexpr double kHitLockMs = 100;
inline constexpr double kBallRadius = 15.5;  // half the ball's 31 px frame
inline constexpr double kPaddleWidth = 25, kPaddleHeight = 90;
inline constexpr double kPaddleHalfWidth = kPaddleWidth / 2, kPaddleHalfHeight = kPaddleHeight / 2;
inline constexpr double kMagnetRadius = 120;
inline constexpr double kPullReach =
    kMagnetRadius + 2 * kBallRadius;  // the zone's radius plus the ball's width
inline constexpr double kPullX = 0.35, kPullY = 0.25;
inline constexpr int kRezurPerPoint = 3;

// The playfield: content size and the magnet's centre.
struct Field {
    double W = 480, H = 320;
    double magnetX() const { return 0.6 * W; }
    double magnetY() const { return 0.5 * H; }
    double paddleStartX() const { return 0.1 * W; }
    double paddleStartY() const { return 0.5 * H; }
};

struct BallState {
    double ballX = 0, ballY = 0;
    double paddleX = 0, paddleY = 0;
    double speed = kStartSpeed;
    double angle = kStartAngle;  // positive moves right, negative left
    bool movingUp = true;        // y falls
    int score = 0;
    bool hitLockOpen = true;
};

// What one sub-step or one frame did.
struct StepOutcome {
    int bounces = 0;  // bounce sounds (edges and paddle hits)
    int hits = 0;     // paddle hits
    bool lost = false;
};

// The sub-step pieces of one frame at `speed`: 600 gives twelve of 50, 610 twelve of 50 and one of 10.
std::vector<double> subStepPieces(double speed);

// A new game: speed, angle and direction as at the start, score 0, paddle at its start and the ball
// resting on its right side.
void resetForGame(BallState& s, const Field& field);
// The ball's resting place: touching the paddle's right side.
void restBallOnPaddle(BallState& s);

// One sub-step of `piece` over a frame of `dt` seconds. A hit closes the hit lock (the caller opens it
// again kHitLockMs later).
StepOutcome subStep(BallState& s, const Field& field, double piece, double dt);
// One frame: the sub-steps of the speed at its start, stopping at the one that loses the ball.
StepOutcome advanceFrame(BallState& s, const Field& field, double dt);

// The angle after a hit: (ball y + paddle y) / 45 * 70, then held to 70 at most and 10 at least in size.
double hitAngle(double ballY, double paddleY);

// The paddle's y for a drag: (touch y - its start) * factor + the paddle's y at the drag's start, held
// by half the paddle's height so that the paddle never leaves the screen.
double dragPaddleY(double touchY, double touchStartY, double dragStartY, double factor, double H);

}  // namespace qv::minigame
