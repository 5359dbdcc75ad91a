// Mouse-wheel scrolling on the desktop: the wheel scrolls the innermost scrolling view under the pointer.
#pragma once

namespace engine::widget {

// Held by every scrolling view while it exists; the wheel is watched while any is held and SDL's video is up.
class WheelWatch {
  public:
    WheelWatch();
    ~WheelWatch();
    WheelWatch(const WheelWatch&) = delete;
    WheelWatch& operator=(const WheelWatch&) = delete;

  private:
    bool counted_ = false;
};

// Content units one wheel notch scrolls.
inline constexpr double kWheelStep = 40;

}  // namespace engine::widget
