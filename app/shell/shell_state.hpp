// The shell's own process-wide state: content size, storage gate, random generator and app-wide hooks.
#pragma once

#include <functional>
#include <random>
#include <string>

#include "engine/core/listener_list.hpp"

namespace qv::shell {

struct ShellState {
    // The save store may be used; set by the storage gate, never cleared.
    bool storageReady = false;
    // The storage poll gave up; the next resume that finds storage usable goes on with start-up.
    bool storageStalled = false;
    // The account's progress is in the shared table (not the defaults), so saving it is safe.
    bool progressLoaded = false;
    // Content width and height (the game's _W and _H), re-read on resize.
    double W = 480, H = 320;
    std::mt19937 random{1};
    // The race's per-frame clock listener `myTimer` (0: none); the restart scene removes it.
    engine::ListenerId myTimer = 0;
    // Signs in online with the shared table's e-mail and password and leads to `menu` or `login` itself:
    // start-up points it at the sign-in layer's nubixLogin (tests may put their own in its place).
    std::function<void()> nubixLogin;
};

ShellState& shellState();
// Back to a fresh state (start-up does this first, so a new engine never sees an old one's values).
void resetShellState();

// A whole number from `low` to `high` (both included) from the seeded generator.
int randomInt(int low, int high);

// A scene change with a fade of `ms`.
void gotoFade(const std::string& scene, double ms);

// The game's bold display font.
inline constexpr const char* kDisplayFont = "fonts/DejaVuSans-Bold.ttf";
inline constexpr const char* kGameTitle = "Quorvex Racing";

}  // namespace qv::shell
