// Clipping by the renderer's clip box; nested clip groups intersect theirs with the one outside.
#include "engine/widget/clip_group.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/display/draw_context.hpp"

namespace engine::widget {
namespace {
// The clips in force while the tree is drawn (drawing is on the loop thread only).
std::vector<ClipRect>& clipStack() {
    static std::vector<ClipRect> stack;
    return stack;
}
}  // namespace

void ClipGroup::draw(DrawContext& ctx, const Matrix& parentToContent, double parentAlpha) {
    if (!isVisible || isRemoved() || parentAlpha * alpha <= 0) return;
    Matrix toPixels = ctx.contentToPixels() * parentToContent * localMatrix();
    Vec2 corners[4] = {toPixels.apply({0, 0}), toPixels.apply({clipWidth, 0}),
                       toPixels.apply({clipWidth, clipHeight}), toPixels.apply({0, clipHeight})};
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vec2& c : corners) {
        x0 = std::min(x0, c.x);
        x1 = std::max(x1, c.x);
        y0 = std::min(y0, c.y);
        y1 = std::max(y1, c.y);
    }
    ClipRect r{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    int right = static_cast<int>(std::ceil(x1)), bottom = static_cast<int>(std::ceil(y1));
    auto& stack = clipStack();
    if (!stack.empty()) {
        const ClipRect& o = stack.back();
        r.x = std::max(r.x, o.x);
        r.y = std::max(r.y, o.y);
        right = std::min(right, o.x + o.w);
        bottom = std::min(bottom, o.y + o.h);
    }
    r.w = right - r.x;
    r.h = bottom - r.y;
    if (r.w <= 0 || r.h <= 0) return;  // nothing of it is on screen
    stack.push_back(r);
    ctx.renderer().setClip(&r);
    Group::draw(ctx, parentToContent, parentAlpha);
    stack.pop_back();
    ctx.renderer().setClip(stack.empty() ? nullptr : &stack.back());
}

}  // namespace engine::widget
