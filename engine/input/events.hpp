// The app-wide events: frame, key, accelerometer, system and resize.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct FrameEvent {
    double time = 0;          // engine ms of this frame
    double frameMs = 0;       // length of the frame
    std::uint64_t frame = 0;  // frame number, 1 for the first
};

enum class KeyPhase { Down, Up };

struct KeyEvent {
    KeyPhase phase = KeyPhase::Down;
    std::string keyName;  // "back", "menu", "a", "left", "space", ...
    bool isShiftDown = false, isCtrlDown = false, isAltDown = false;
};

struct AccelerometerEvent {
    double xGravity = 0, yGravity = 0, zGravity = -1;  // in g, smoothed
    double xInstant = 0, yInstant = 0, zInstant = 0;   // change since the last event
    bool isShake = false;
    double deltaTime = 0;  // seconds since the last event
};

enum class SystemEventType { ApplicationStart, ApplicationSuspend, ApplicationResume, ApplicationExit };

struct SystemEvent {
    SystemEventType type = SystemEventType::ApplicationStart;
};

// "applicationStart", ... and back; false for an unknown name.
const char* systemEventName(SystemEventType type);
bool systemEventFromName(const std::string& name, SystemEventType& type);
const char* keyPhaseName(KeyPhase phase);

struct ResizeEvent {
    int pixelWidth = 0, pixelHeight = 0;
};

}  // namespace engine
