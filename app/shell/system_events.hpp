// The app-wide listeners start-up installs for good: suspend and resume (with the drop of the online
// session after a long absence), resize, the hardware back key, and the black letterbox bars.
#pragma once

#include <functional>
#include <string>

#include "engine/input/events.hpp"
#include "engine/native/alert.hpp"

namespace qv::shell {

// An absence of this many seconds or more drops the online session.
constexpr double kSessionDropSeconds = 60;

void onSystemEvent(const engine::SystemEvent& event);
void onResize(const engine::ResizeEvent& event);
// True when it handled the key, so the platform does nothing more.
bool onKeyEvent(const engine::KeyEvent& event);
// The exit confirmation: "Yes" (button 1) ends the app.
void onExitAlertAction(const engine::native::AlertEvent& event);

// What the back key does on a scene.
enum class BackAction {
    ToLogin,      // go to `login`, fade 400 ms
    ToMenu,       // go to `menu`, fade 400 ms
    SceneCancel,  // the scene's own Cancel exit (unsaved edits are put back); `menu` when it installed none
    ConfirmExit,  // "Are you sure you want to exit?"
};
BackAction backActionFor(const std::string& sceneName);

// A scene with edits that must not outlive it (the garage, the settings) installs the exit its Cancel
// button takes; the back key then takes the same one. An empty function removes it.
void setSceneCancelExit(const std::string& sceneName, std::function<void()> exit);

// Registers the system, resize and key listeners (once per engine).
void installSystemListeners();

// Left and right bars always; top and bottom when the content's height to width is above 0.66.
void drawLetterboxBars();
inline constexpr const char* kLetterboxNames[] = {"letterboxLeft", "letterboxRight", "letterboxTop",
                                                  "letterboxBottom"};

}  // namespace qv::shell
