// Quor Ball's rules: sub-steps, edges, hits, the magnet and the paddle's drag.
#include "minigame/ball_loop.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace qv::minigame {
namespace {

// Checks the mini-game's pure rules without an engine: each test sets up a BallState, runs one
// rule on it and reads the state and the returned counts back. Most of the collision tests call
// subStep with a time of 0, so the ball doesn't travel and a change comes from the rule under
// test. The frame tests use advanceFrame, which cuts the speed into pieces and steps them in
// order. Coordinates are centres in a field 480 wide and 320 high, with y growing downwards.
const Field kField{480, 320};

// A ball far from the magnet's reach and the paddle, moving straight up-right.
BallState freeBall(double x = 300, double y = 40) {
    // Fields left alone keep their defaults, which the tests lean on: angle 70, speed 600 and an
    // open hit lock.
    BallState s;
    s.paddleX = 48;
    s.paddleY = 280;
    s.ballX = x;
    s.ballY = y;
    return s;
}

// 600 splits into twelve pieces of 50, and 610 into the same twelve with the remaining 10 last. A
// speed below 50 is one piece of its own size. Zero and NaN give no pieces, so such a frame moves
// nothing.
TEST(QuorBallRules, SubStepsAreFiftiesAndTheRest) {
    EXPECT_EQ(subStepPieces(600), std::vector<double>(12, 50));
    std::vector<double> after = std::vector<double>(12, 50);
    after.push_back(10);
    EXPECT_EQ(subStepPieces(610), after);
    EXPECT_EQ(subStepPieces(30), std::vector<double>{30});
    EXPECT_TRUE(subStepPieces(0).empty());
    EXPECT_TRUE(subStepPieces(NAN).empty());
}

TEST(QuorBallRules, AFrameMovesTheBallSpeedTimesDt) {
    BallState s = freeBall(300, 40);
    s.movingUp = false;
    s.angle = 90;  // straight right
    s.ballX = 100;
    // The ball's lower edge is at 300 + 15.5 = 315.5, short of the bottom at 320, so no bounce
    // disturbs the straight path. At 600 a second, one frame adds 10 to x.
    s.ballY = 300;  // outside the magnet's reach and clear of the paddle
    const double dt = 1.0 / 60;
    const auto out = advanceFrame(s, kField, dt);
    EXPECT_EQ(out.bounces, 0);
    EXPECT_NEAR(s.ballX, 100 + 600 * dt, 1e-9);
    EXPECT_NEAR(s.ballY, 300, 1e-9);
}

TEST(QuorBallRules, RightEdgeExactlyOnTheWallSoundsButKeepsTheDirection) {
    // The wall position is 480 - 15.5 = 464.5. Touching it exactly counts as a bounce but leaves
    // the angle at 70; only going past it mirrors the angle to -70 and puts the ball back at
    // 464.5.
    BallState s = freeBall(kField.W - kBallRadius, 40);
    auto out = subStep(s, kField, 50, 0);
    EXPECT_EQ(out.bounces, 1);
    EXPECT_DOUBLE_EQ(s.angle, 70);
    EXPECT_DOUBLE_EQ(s.ballX, kField.W - kBallRadius);

    s.ballX = kField.W - kBallRadius + 3;
    out = subStep(s, kField, 50, 0);
    EXPECT_EQ(out.bounces, 1);
    EXPECT_DOUBLE_EQ(s.angle, -70);
    EXPECT_DOUBLE_EQ(s.ballX, kField.W - kBallRadius);
}

TEST(QuorBallRules, LostOnlyOnceTheRightEdgeReachesZero) {
    // The ball's right edge is its centre plus 15.5. At 0.01 it is still in play, at exactly 0 it
    // is lost.
    BallState s = freeBall(-kBallRadius + 0.01, 100);
    s.paddleY = 280;
    EXPECT_FALSE(subStep(s, kField, 50, 0).lost);
    s.ballX = -kBallRadius;
    EXPECT_TRUE(subStep(s, kField, 50, 0).lost);

    // A frame stops at the sub-step that loses the ball.
    BallState f = freeBall(-kBallRadius + 1, 100);
    f.angle = -90;
    EXPECT_TRUE(advanceFrame(f, kField, 1.0 / 60).lost);
    // Each piece moves 50 / 60 = 0.833. The right edge goes from 1 to 0.167 and then to -0.667, so
    // two steps are taken and the other ten are skipped.
    EXPECT_NEAR(f.ballX, -kBallRadius + 1 - 2 * 50.0 / 60, 1e-9);  // the second sub-step loses it
}

TEST(QuorBallRules, TopAndBottomSetTheSenseAndSoundWhileOver) {
    // With no travel the ball stays over the edge between calls. The sense is therefore set to
    // down rather than flipped, or the second call would send it up again.
    BallState s = freeBall(300, kBallRadius - 1);
    EXPECT_EQ(subStep(s, kField, 50, 0).bounces, 1);
    EXPECT_FALSE(s.movingUp);
    EXPECT_EQ(subStep(s, kField, 50, 0).bounces, 1);  // still over the edge: sounds again, stays down
    EXPECT_FALSE(s.movingUp);
    // The lower edge is now exactly at 320, and touching is enough here too.
    s.ballY = kField.H - kBallRadius;
    EXPECT_EQ(subStep(s, kField, 50, 0).bounces, 1);
    EXPECT_TRUE(s.movingUp);
}

TEST(QuorBallRules, HitAngleIsTheSumOverHalfThePaddle) {
    struct Case {
        double ballY, paddleY, angle;
    };
    // The angle is (ballY + paddleY) * 70 / 45, held between 10 and 70. 100 + 120 is far over the
    // top and gives 70, 20 + 15 gives 54.44, and 2 + 2 would give 6.2 and is raised to 10.
    for (const auto& c : std::vector<Case>{{100, 120, 70}, {20, 15, 35.0 * 70 / 45}, {2, 2, 10}, {0, 0, 10}})
        EXPECT_NEAR(hitAngle(c.ballY, c.paddleY), c.angle, 1e-9) << c.ballY << " + " << c.paddleY;
    EXPECT_NEAR(hitAngle(20, 15), 54.444, 1e-3);
}

TEST(QuorBallRules, APaddleHitScoresSpeedsUpAndLocks) {
    BallState s;
    s.paddleX = 48;
    s.paddleY = 120;
    s.ballX = 48 + kPaddleHalfWidth + kBallRadius;  // touching the paddle's right side
    s.ballY = 100;
    s.angle = -60;
    s.movingUp = false;
    auto out = subStep(s, kField, 50, 0);
    EXPECT_EQ(out.hits, 1);
    EXPECT_EQ(out.bounces, 1);
    // The sum 100 + 120 is capped at 70, and its positive sign sends the ball right, away from the
    // paddle.
    EXPECT_DOUBLE_EQ(s.angle, 70);
    EXPECT_FALSE(s.movingUp);  // the vertical sense stays
    EXPECT_EQ(s.score, 1);
    EXPECT_DOUBLE_EQ(s.speed, 610);
    EXPECT_FALSE(s.hitLockOpen);
    // Locked: no second hit until the lock opens again.
    s.angle = -60;
    EXPECT_EQ(subStep(s, kField, 50, 0).hits, 0);
    // Opening the lock is the sole change since the refused hit, so the lock alone was holding it
    // back.
    s.hitLockOpen = true;
    EXPECT_EQ(subStep(s, kField, 50, 0).hits, 1);
    EXPECT_EQ(s.score, 2);

    // The bounds of the paddle's band are part of it, one more is not.
    for (double dy : {-45.0, 45.0, 45.5}) {
        BallState b = s;
        // The copy inherits the lock closed by the last hit and the angle 70 it gave, so both are
        // set again before each try.
        b.hitLockOpen = true;
        b.ballY = b.paddleY + dy;
        b.ballX = 48 + kPaddleHalfWidth + kBallRadius;
        b.angle = -60;
        EXPECT_EQ(subStep(b, kField, 50, 0).hits, std::abs(dy) <= 45 ? 1 : 0) << dy;
    }
}

TEST(QuorBallRules, AHitsSpeedCountsFromTheNextFrame) {
    BallState s;
    s.paddleX = 48;
    s.paddleY = 160;
    s.ballY = 160;
    // The gap to the paddle is 1, and a frame at speed 600 covers 10, so the hit falls inside this
    // frame.
    s.ballX = 48 + kPaddleHalfWidth + kBallRadius + 1;
    s.angle = -90;  // straight left, into the paddle
    const double dt = 1.0 / 60;
    advanceFrame(s, kField, dt);
    EXPECT_EQ(s.score, 1);
    EXPECT_DOUBLE_EQ(s.speed, 610);
    // 610 makes twelve fifties and a 10, one piece more than the twelve that 600 gives.
    EXPECT_EQ(subStepPieces(s.speed).size(), 13u);
}

TEST(QuorBallRules, TheMagnetPullsAFixedStepWithinReachAndNotOnItsCentre) {
    BallState s = freeBall();
    s.ballX = kField.magnetX() + 100;
    s.ballY = kField.magnetY();
    s.movingUp = true;
    subStep(s, kField, 50, 0);
    // The pull is 0.35 even though the step's time is 0, so it depends on the number of sub-steps
    // and not on dt.
    EXPECT_NEAR(s.ballX, kField.magnetX() + 100 - 0.35, 1e-9);
    EXPECT_NEAR(s.ballY, kField.magnetY(), 1e-9);

    // On the centre there is no direction to pull in, so the ball must stay put.
    s.ballX = kField.magnetX();
    s.ballY = kField.magnetY();
    subStep(s, kField, 50, 0);
    EXPECT_DOUBLE_EQ(s.ballX, kField.magnetX());

    s.ballX = kField.magnetX();
    s.ballY = kField.magnetY() + kPullReach;  // at the reach: out of it
    subStep(s, kField, 50, 0);
    EXPECT_DOUBLE_EQ(s.ballY, kField.magnetY() + kPullReach);
}

TEST(QuorBallRules, TheDragIsHeldByHalfThePaddlesHeight) {
    // Start position plus finger travel times sensitivity: 160 + 10 * 1.4 = 174. The next two
    // would land at -200 and 460 and are held at 45 and 320 - 45 = 275.
    EXPECT_DOUBLE_EQ(dragPaddleY(110, 100, 160, 1.4, 320), 174);
    EXPECT_DOUBLE_EQ(dragPaddleY(100, 300, 160, 1.8, 320), 45);
    EXPECT_DOUBLE_EQ(dragPaddleY(300, 0, 160, 1.0, 320), 275);
    EXPECT_DOUBLE_EQ(dragPaddleY(145, 100, 0, 1.0, 320), 45);
}

TEST(QuorBallRules, ANewGameRestsTheBallOnThePaddle) {
    BallState s;
    s.score = 8;
    s.speed = 700;
    s.angle = -20;
    s.movingUp = false;
    resetForGame(s, kField);
    EXPECT_EQ(s.score, 0);
    EXPECT_DOUBLE_EQ(s.speed, 600);
    EXPECT_DOUBLE_EQ(s.angle, 70);
    EXPECT_TRUE(s.movingUp);
    EXPECT_DOUBLE_EQ(s.paddleX, 48);
    EXPECT_DOUBLE_EQ(s.paddleY, 160);
    // Paddle centre, half the paddle's width and the ball's radius add up to 76, so the ball just
    // touches the paddle's right side.
    EXPECT_DOUBLE_EQ(s.ballX, 48 + 12.5 + 15.5);
    EXPECT_DOUBLE_EQ(s.ballY, 160);
}

}  // namespace
}  // namespace qv::minigame
