// The widgets' shared look: the dark theme's colours and the touch distances they agree on.
#pragma once

#include "engine/display/color.hpp"

namespace engine::widget::theme {

inline const Color kFace = Color::rgb(0.20, 0.21, 0.24);
inline const Color kFacePressed = Color::rgb(0.36, 0.38, 0.43);
inline const Color kStroke = Color::rgb(0.48, 0.50, 0.56);
inline const Color kAccent = Color::rgb(0.16, 0.62, 0.92);
inline const Color kTrack = Color::rgb(0.32, 0.33, 0.36);
inline const Color kLabel = Color::rgb(0.95, 0.95, 0.95);
inline const Color kLabelPressed = Color::rgb(0.72, 0.72, 0.72);
inline const Color kBackground = Color::rgb(0.12, 0.12, 0.14);
inline const Color kLine = Color::rgb(0.28, 0.28, 0.31);

// A disabled control is drawn at this alpha.
inline constexpr double kDisabledAlpha = 0.45;
// Content units a finger moves before a press turns into a scroll or a drag.
inline constexpr double kDragSlop = 6;
// How far a finger may move and still tap (the input's tap distance).
inline constexpr double kTapSlop = 10;
// Sideways travel that makes a table-row touch a swipe.
inline constexpr double kSwipeDistance = 30;

}  // namespace engine::widget::theme
