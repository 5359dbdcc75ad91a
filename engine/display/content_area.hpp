// The content area: its size chosen from the screen's pixel size, and its letterbox fit to the screen.
#pragma once

#include "engine/display/geometry.hpp"

namespace engine {

// The configuration record: width is the short side (portrait), as the rules state it.
struct ContentSize {
    double width = 0;
    double height = 0;
    double step = 1;  // the scale step the walk chose (1 when none passed)
};

// The content size for a screen of `pixelWidth` by `pixelHeight` given short side first.
ContentSize chooseContentSize(double pixelWidth, double pixelHeight);

// Landscape content area fitted into the output pixels with letterbox scaling.
class ContentArea {
  public:
    static constexpr int kFramesPerSecond = 60;

    // Chooses the content size from the pixel size (either orientation) and fits it.
    void configure(int pixelWidth, int pixelHeight);
    // Keeps the content size and fits it into a new output size.
    void fit(int pixelWidth, int pixelHeight);

    // Content width and height as the game sees them (landscape: width is the long side).
    double width() const { return width_; }
    double height() const { return height_; }
    int pixelWidth() const { return pixelW_; }
    int pixelHeight() const { return pixelH_; }

    // Output pixels per content unit, and where content (0, 0) lands in pixels.
    double scale() const { return scale_; }
    double offsetX() const { return offsetX_; }
    double offsetY() const { return offsetY_; }

    // The whole screen in content coordinates (wider than the content area by the bars).
    double screenOriginX() const { return -offsetX_ / scale_; }
    double screenOriginY() const { return -offsetY_ / scale_; }
    double actualWidth() const { return pixelW_ / scale_; }
    double actualHeight() const { return pixelH_ / scale_; }

    Vec2 screenToContent(Vec2 pixel) const {
        return {(pixel.x - offsetX_) / scale_, (pixel.y - offsetY_) / scale_};
    }
    Vec2 contentToScreen(Vec2 content) const {
        return {content.x * scale_ + offsetX_, content.y * scale_ + offsetY_};
    }
    Matrix contentToPixels() const { return {scale_, 0, 0, scale_, offsetX_, offsetY_}; }

  private:
    double width_ = 480, height_ = 320;
    int pixelW_ = 960, pixelH_ = 640;
    double scale_ = 2, offsetX_ = 0, offsetY_ = 0;
};

}  // namespace engine
