// Quor Ball's rules.
#include "minigame/ball_loop.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::minigame {
namespace {

double radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

}  // namespace

std::vector<double> subStepPieces(double speed) {
    std::vector<double> pieces;
    if (!(speed > 0) || !std::isfinite(speed)) return pieces;
    double remaining = speed;
    while (remaining > 0) {
        const double piece = remaining >= kSubStepPiece ? kSubStepPiece : remaining;
        pieces.push_back(piece);
        remaining -= piece;
    }
    return pieces;
}

void restBallOnPaddle(BallState& s) {
    s.ballX = s.paddleX + kPaddleHalfWidth + kBallRadius;
    s.ballY = s.paddleY;
}

void resetForGame(BallState& s, const Field& field) {
    s.score = 0;
    s.speed = kStartSpeed;
    s.angle = kStartAngle;
    s.movingUp = true;
    s.paddleX = field.paddleStartX();
    s.paddleY = field.paddleStartY();
    restBallOnPaddle(s);
}

double hitAngle(double ballY, double paddleY) {
    double angle = (ballY + paddleY) / kPaddleHalfHeight * kMaxAngle;
    if (std::abs(angle) > kMaxAngle) angle = std::copysign(kMaxAngle, angle);
    if (std::abs(angle) < kMinAngle) angle = std::copysign(kMinAngle, angle);
    return angle;
}

StepOutcome subStep(BallState& s, const Field& field, double piece, double dt) {
    StepOutcome out;
    // Move.
    s.ballX += std::sin(radians(s.angle)) * piece * dt;
    const double dy = std::cos(radians(s.angle)) * piece * dt;
    s.ballY += s.movingUp ? -dy : dy;

    // Right edge, else loss once the ball has wholly left on the left.
    if (s.ballX + kBallRadius >= field.W) {
        ++out.bounces;
        if (s.ballX + kBallRadius > field.W) {
            s.ballX = field.W - kBallRadius;
            s.angle = -std::abs(s.angle);
        }
    } else if (s.ballX + kBallRadius <= 0) {
        out.lost = true;
        return out;
    }

    // Top and bottom: the sense is set, not toggled, and the position is left as it is.
    if (s.ballY - kBallRadius <= 0) {
        s.movingUp = false;
        ++out.bounces;
    } else if (s.ballY + kBallRadius >= field.H) {
        s.movingUp = true;
        ++out.bounces;
    }

    // Paddle hit.
    const bool withinPaddle =
        s.ballY >= s.paddleY - kPaddleHalfHeight && s.ballY <= s.paddleY + kPaddleHalfHeight;
    if (withinPaddle && s.ballX - kBallRadius <= s.paddleX + kPaddleHalfWidth &&
        s.ballX + kBallRadius >= s.paddleX && s.hitLockOpen) {
        s.hitLockOpen = false;
        ++out.bounces;
        ++out.hits;
        s.angle = hitAngle(s.ballY, s.paddleY);
        ++s.score;
        s.speed += kSpeedPerHit;
    }

    // Magnet: a fixed pull per sub-step inside its reach; none on the centre itself.
    const double mx = field.magnetX() - s.ballX, my = field.magnetY() - s.ballY;
    const double d = std::hypot(mx, my);
    if (d < kPullReach && d > 0) {
        s.ballX += kPullX * mx / d;
        s.ballY += kPullY * my / d;
    }
    return out;
}

StepOutcome advanceFrame(BallState& s, const Field& field, double dt) {
    StepOutcome frame;
    // The speed at the frame's start: a hit's increase counts from the next frame.
    for (double piece : subStepPieces(s.speed)) {
        const StepOutcome o = subStep(s, field, piece, dt);
        frame.bounces += o.bounces;
        frame.hits += o.hits;
        if (o.lost) {
            frame.lost = true;
            break;
        }
    }
    return frame;
}

double dragPaddleY(double touchY, double touchStartY, double dragStartY, double factor, double H) {
    const double y = (touchY - touchStartY) * factor + dragStartY;
    return std::clamp(y, kPaddleHalfHeight, std::max(kPaddleHalfHeight, H - kPaddleHalfHeight));
}

}  // namespace qv::minigame
