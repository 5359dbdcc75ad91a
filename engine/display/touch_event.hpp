// The events a display object receives from fingers: touch (per phase) and tap.
#pragma once

#include <string>

namespace engine {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

const char* phaseName(TouchPhase phase);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0, y = 0;              // content coordinates
    double xStart = 0, yStart = 0;    // where this finger began
    int id = 0;                       // finger id
    double time = 0;                  // engine ms
    DisplayObject* target = nullptr;  // the object whose listener is called
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    double time = 0;
    DisplayObject* target = nullptr;
};

}  // namespace engine
