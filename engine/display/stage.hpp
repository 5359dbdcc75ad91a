// The top of the display: the scenes layer, the stage layer above it, the content area and touch focus.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/display/content_area.hpp"
#include "engine/display/group.hpp"

namespace engine {

class Renderer;

class Stage {
  public:
    Stage();
    ~Stage();

    // root holds, back to front: the scenes layer (one view per scene) and the stage layer.
    Group& root() { return *root_; }
    Group& scenesLayer() { return *scenes_; }
    // Objects that belong to no scene (letterbox bars, loading overlays, alerts); they survive scene changes.
    Group& stageLayer() { return *overlay_; }
    GroupPtr scenesLayerPtr() { return scenes_; }
    GroupPtr stageLayerPtr() { return overlay_; }

    ContentArea& content() { return content_; }
    const ContentArea& content() const { return content_; }

    // Touch focus: while set, every event of that finger goes to `object` only. nullptr releases it.
    void setFocus(DisplayObject* object, int fingerId = 0);
    DisplayObject* focus(int fingerId) const;
    void clearFocus();

    // Front-most object with this name in the whole tree (stage layer first, then the scenes).
    DisplayObject* find(const std::string& name) const;

    // Draws the tree; the bars outside the content area stay the clear colour (black). Without `present` the
    // frame stays in the back buffer, where readPixels() finds it (a window's buffer is undefined after it).
    void render(Renderer& renderer, bool present = true);

    // One line per object, indented by depth: kind, name, position and the object's own fields.
    std::string dump() const;

    // The stage of the running engine.
    static Stage& current();
    static bool exists();

  private:
    GroupPtr root_, scenes_, overlay_;
    ContentArea content_;
    std::map<int, DisplayObjectRef> focus_;
    ListenerId removeHook_ = 0;
};

}  // namespace engine
