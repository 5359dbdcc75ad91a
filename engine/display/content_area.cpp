// Content size from the screen's pixel size, and the letterbox fit.
#include "engine/display/content_area.hpp"

#include <algorithm>

namespace engine {

// Picks a content size by dividing the screen by growing steps until it would drop below 320 by
// 480, then letterboxes that size into the output. A 1080 by 1920 screen passes step 3 as 360 by
// 640 and fails step 4 at 270. Configure chooses the size and calls fit; fit alone keeps it.
ContentSize chooseContentSize(double pixelWidth, double pixelHeight) {
    ContentSize out{pixelWidth, pixelHeight, 1};
    for (double step : {1.0, 1.5, 2.0, 3.0, 4.0, 6.0, 8.0}) {
        double w = pixelWidth / step, h = pixelHeight / step;
        if (w < 320 || h < 480) break;
        out = {w, h, step};
    }
    // Squarish screens get a fixed size: 768 by 1024 has ratio 0.75, so it uses 360 by 540 and
    // leaves bars.
    if (pixelHeight > 0 && pixelWidth / pixelHeight > 0.74) {
        out.width = 360;
        out.height = 540;
    } else if (out.step < 2) {
        // Small screens scale until both minimums hold: 480 by 800 gives k = 0.667, so 320 by 533.
        double k = std::max(320 / pixelWidth, 480 / pixelHeight);
        out.width = pixelWidth * k;
        out.height = pixelHeight * k;
    }
    return out;
}

void ContentArea::configure(int pixelWidth, int pixelHeight) {
    int shortSide = std::max(1, std::min(pixelWidth, pixelHeight));
    int longSide = std::max(1, std::max(pixelWidth, pixelHeight));
    ContentSize size = chooseContentSize(shortSide, longSide);
    // The game runs in landscape: its width is the configuration's long side.
    width_ = size.height;
    height_ = size.width;
    fit(pixelWidth, pixelHeight);
}

void ContentArea::fit(int pixelWidth, int pixelHeight) {
    pixelW_ = std::max(1, pixelWidth);
    pixelH_ = std::max(1, pixelHeight);
    // The smaller ratio keeps all content visible, and the spare pixels are split evenly between
    // both sides.
    scale_ = std::min(pixelW_ / width_, pixelH_ / height_);
    offsetX_ = (pixelW_ - width_ * scale_) / 2;
    offsetY_ = (pixelH_ - height_ * scale_) / 2;
}

}  // namespace engine
