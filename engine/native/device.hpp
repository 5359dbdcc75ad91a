// Phone settings the desktop has no use for: vibration, status bar, navigation bars, idle timer.
#pragma once

#include <string>

namespace engine::native {

enum class StatusBar { Default, Hidden, Translucent, Dark };

// Accepted and remembered (tests can read them back); nothing changes on the desktop.
void vibrate();
void setStatusBar(StatusBar mode);
// "immersiveSticky", "immersive", "lowProfile", "default", ...
void setNavigationBar(const std::string& mode);
void setIdleTimer(bool enabled);

struct DeviceState {
    int vibrations = 0;
    StatusBar statusBar = StatusBar::Default;
    std::string navigationBar = "default";
    bool idleTimer = true;
};
// What the game asked for in the running engine.
const DeviceState& deviceState();

}  // namespace engine::native
