// The scene `miniGame`: Quor Ball, a one-player ball-and-paddle game. The paddle at the left edge follows
// drags anywhere on the screen, the ball bounces off the other edges and bends round a magnet, every
// paddle hit scores a point and speeds the ball up, and each point pays 3 Rezur once the game is over.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/listener_list.hpp"
#include "engine/display/sprite/sprite.hpp"
#include "engine/display/text.hpp"
#include "engine/input/events.hpp"
#include "engine/scene/scene.hpp"
#include "engine/time/transition.hpp"
#include "minigame/ball_loop.hpp"

namespace qv::minigame {

inline constexpr const char* kSceneName = "miniGame";
inline constexpr double kPayoutDelayMs = 2500;
inline constexpr int kBounceChannel = 4, kLossChannel = 5, kStartChannel = 6;

// Names the harness finds the scene's parts by.
inline constexpr const char* kBackground = "quorBallBackground";
inline constexpr const char* kPaddle = "quorBallPaddle";
inline constexpr const char* kBall = "quorBallBall";
inline constexpr const char* kScoreText = "quorBallScore";
inline constexpr const char* kRezurText = "quorBallRezur";
inline constexpr const char* kScoreBoard = "quorBallScoreBoard";
inline constexpr const char* kTitle = "quorBallTitle";
inline constexpr const char* kPlayButton = "quorBallPlayButton";
inline constexpr const char* kExitButton = "quorBallExitButton";
inline constexpr const char* kSettingsButton = "quorBallSettingsButton";

// Registers `miniGame` (before the placeholders, which then leave the name alone).
void registerMiniGameScene();

// For the screenshots: the next show of the scene plays a game that ends at once with this score, so
// the game-over sequence and its overlay can be pictured headless.
void endFirstGameOnShow(int score);

class MiniGameScene : public engine::Scene {
  public:
    MiniGameScene();
    ~MiniGameScene() override;

    void create(engine::SceneEvent&) override;
    void show(engine::SceneEvent&) override;
    void hide(engine::SceneEvent&) override;
    void destroy(engine::SceneEvent&) override;

    // A new game; first pays a finished game whose payout step has not come yet.
    void startGame();
    // Back into the paused game where it stopped.
    void resumeGame();
    // Game over: best score, the score reveal and, 2500 ms later, the payout and the game-over overlay.
    void endGame();
    void shakeScreen();

    const BallState& state() const { return s_; }
    BallState& state() { return s_; }
    bool running() const { return running_; }
    bool launched() const { return launched_; }
    // The score of a finished game not paid yet.
    std::optional<int> unpaidScore() const { return unpaid_; }
    // Moves the drawn paddle and ball to the state (after a test or the loop changed it).
    void syncDisplay();

  private:
    void build();
    void onFrame(const engine::FrameEvent& e);
    bool onBackgroundTouch(const engine::TouchEvent& e);
    void onSettingsButton();
    void payout();
    void payoutStep();
    void stopReveal();
    void play(engine::audio::SoundHandle sound, int channel) const;
    void remember(engine::TimerHandle t);
    void remember(engine::TransitionHandle t);
    void drift(bool out);
    std::shared_ptr<engine::DisplayObject> sceneButton(const std::string& name, const std::string& file,
                                                       const std::string& label, double x, double y, double w,
                                                       double h, void (MiniGameScene::*action)());
    void actPlay();
    void actExit();
    void removeStartButtons();

    Field field_;
    BallState s_;
    bool running_ = false, launched_ = false;
    bool shown_ = false;
    std::optional<int> unpaid_;
    int overScore_ = 0, overBest_ = 0;  // what the game-over overlay shows
    engine::TimerHandle payoutTimer_, lockTimer_;
    double lastFrameTime_ = 0;
    bool dragging_ = false;
    double dragStartY_ = 0;
    engine::ListenerId frameListener_ = 0, systemListener_ = 0;
    std::vector<engine::TimerHandle> timers_;
    std::vector<engine::TransitionHandle> transitions_;

    engine::GroupPtr background_, play_, hud_;
    std::shared_ptr<engine::DisplayObject> bg_, paddle_, board_, title_, playButton_, exitButton_;
    engine::SpritePtr ball_;
    std::shared_ptr<engine::Text> scoreText_, rezurText_;
    engine::audio::SoundHandle bounce_, loss_, start_;
};

}  // namespace qv::minigame
