// The phone settings kept as state only.
#include "engine/native/device.hpp"

#include "engine/native/engine_state.hpp"

namespace engine::native {

// Each setter writes one field of the current engine's DeviceState and vibrate counts its calls,
// so deviceState reads back the requests and a new engine starts from the defaults.
void vibrate() {
    ++perEngine<DeviceState>().vibrations;
}
void setStatusBar(StatusBar mode) {
    perEngine<DeviceState>().statusBar = mode;
}
void setNavigationBar(const std::string& mode) {
    perEngine<DeviceState>().navigationBar = mode;
}
void setIdleTimer(bool enabled) {
    perEngine<DeviceState>().idleTimer = enabled;
}
const DeviceState& deviceState() {
    return perEngine<DeviceState>();
}

}  // namespace engine::native
