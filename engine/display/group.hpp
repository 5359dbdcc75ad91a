// A group owns its children and draws them in order, later ones in front.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/display/display_object.hpp"

namespace engine {

class Group : public DisplayObject {
  public:
    static std::shared_ptr<Group> create() { return std::shared_ptr<Group>(new Group()); }

    // Appends (in front); an object already in another group moves here. Removed objects are refused.
    void insert(DisplayObjectPtr child);
    // Inserts at a 0-based position (clamped), 0 being the back.
    void insert(std::size_t index, DisplayObjectPtr child);
    // Takes the child out without removing it (it can be inserted elsewhere); returns it.
    DisplayObjectPtr detach(DisplayObject* child);

    std::size_t numChildren() const { return children_.size(); }
    DisplayObject* child(std::size_t index) const {
        return index < children_.size() ? children_[index].get() : nullptr;
    }
    const std::vector<DisplayObjectPtr>& children() const { return children_; }
    std::size_t indexOf(const DisplayObject* child) const;

    // Depth-first search by name, front-most first; nullptr when none.
    DisplayObject* find(std::string_view name) const;

    Bounds localBounds() const override;
    bool hitLocal(Vec2) const override { return false; }  // a group is hit through its children
    Group* asGroup() override { return this; }
    const Group* asGroup() const override { return this; }
    // Whether touches at this point (own coordinates) may reach the children; clipping groups narrow it.
    virtual bool hitsChildrenAt(Vec2) const { return true; }
    void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha) override;
    const char* kind() const override { return "group"; }

  protected:
    Group() = default;
    void onRemoved() override;

  private:
    friend class DisplayObject;
    std::vector<DisplayObjectPtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

}  // namespace engine
