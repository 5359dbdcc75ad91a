// Quor Ball's overlays over the scene: the settings overlay (sound, paddle sensitivity, "Continue",
// "Quit") and the game-over overlay (score, best, "Exit", "Play Again"). At most one at a time, in a
// layer of its own on the stage layer; only its buttons catch touches.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/display/group.hpp"

namespace qv::minigame {

struct MenuOptions {
    // Settings overlay: "game" when opened during a game ("Continue" resumes), else "none" or absent
    // ("Continue" starts a new game).
    std::optional<std::string> from;
    // The scene's resume (from "game") or start-game operation.
    std::function<void()> onComplete;
    // Game-over overlay: the game's score and the best score after it.
    int score = 0;
    int highscore = 0;
};

// Names the harness finds the overlays' parts by.
inline constexpr const char* kOverlayLayer = "quorBallOverlay";
inline constexpr const char* kSoundButton = "quorBallSoundButton";
inline constexpr const char* kSoundText = "quorBallSoundText";
inline constexpr const char* kSenseButton = "quorBallSenseButton";
inline constexpr const char* kSenseText = "quorBallSenseText";
inline constexpr const char* kContinueButton = "quorBallContinueButton";
inline constexpr const char* kQuitButton = "quorBallQuitButton";
inline constexpr const char* kGameOverBox = "quorBallGameOverBox";
inline constexpr const char* kGameOverScore = "quorBallGameOverScore";
inline constexpr const char* kGameOverBest = "quorBallGameOverBest";
inline constexpr const char* kGameOverExit = "quorBallGameOverExit";
inline constexpr const char* kPlayAgainButton = "quorBallPlayAgainButton";

class MiniGameMenus {
  public:
    // Removes the overlay that is shown, then by name: "play" calls `onComplete` (no overlay),
    // "settings" and "gameOver" build their overlay, any other name leaves the new layer empty.
    void showMenu(const std::string& name, const MenuOptions& options = {});
    // Takes the overlay away (every way out of the scene does this first).
    void removeOverlay();
    engine::Group* overlay() const;

  private:
    void buildSettings(engine::Group& layer, const MenuOptions& options);
    void buildGameOver(engine::Group& layer, const MenuOptions& options);
    std::weak_ptr<engine::Group> layer_;
};

// The menus of this process.
MiniGameMenus& miniGameMenus();

}  // namespace qv::minigame
