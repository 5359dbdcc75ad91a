// A group that draws, and lets touches reach its children, only inside its box from (0, 0) to (w, h).
#pragma once

#include <memory>

#include "engine/display/group.hpp"

namespace engine::widget {

class ClipGroup : public Group {
  public:
    static std::shared_ptr<ClipGroup> create(double w, double h) {
        return std::shared_ptr<ClipGroup>(new ClipGroup(w, h));
    }
    double clipWidth, clipHeight;

    // Clips to the box's axis-aligned extent on screen (scrolling views are never turned).
    void draw(DrawContext& ctx, const Matrix& parentToContent, double parentAlpha) override;
    bool hitsChildrenAt(Vec2 p) const override {
        return p.x >= 0 && p.y >= 0 && p.x <= clipWidth && p.y <= clipHeight;
    }
    const char* kind() const override { return "clipGroup"; }

  protected:
    ClipGroup(double w, double h) : clipWidth(w), clipHeight(h) {}
};

}  // namespace engine::widget
