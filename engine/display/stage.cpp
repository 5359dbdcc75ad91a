// The stage: the two layers, touch focus, lookup, rendering and the text dump of the tree.
#include "engine/display/stage.hpp"

#include <cassert>
#include <sstream>

#include "engine/display/draw_context.hpp"
#include "engine/display/renderer.hpp"

namespace engine {
namespace {
// Holds the display tree under one root and registers itself as the process's current stage, which
// other code reaches through current() and exists(). Rendering and the text dump both walk down
// from the root. Touch focus is a map from finger to weak reference, kept tidy by a global remove
// hook that lives as long as the stage.
Stage* gStage = nullptr;

// Fields at their default value are left out to keep lines short; children follow their group, two
// spaces deeper per level.
void dumpObject(std::ostream& out, const DisplayObject& o, int depth) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << o.kind();
    if (!o.name.empty()) out << " \"" << o.name << "\"";
    out << " x=" << o.x << " y=" << o.y;
    if (o.rotation != 0) out << " rot=" << o.rotation;
    if (o.xScale != 1 || o.yScale != 1) out << " scale=" << o.xScale << "," << o.yScale;
    if (o.alpha != 1) out << " alpha=" << o.alpha;
    if (!o.isVisible) out << " hidden";
    o.describe(out);
    out << "\n";
    if (const Group* g = o.asGroup())
        for (const auto& c : g->children()) dumpObject(out, *c, depth + 1);
}
}  // namespace

Stage::Stage() : root_(Group::create()), scenes_(Group::create()), overlay_(Group::create()) {
    root_->name = "stage";
    scenes_->name = "scenes";
    overlay_->name = "stageLayer";
    // Insertion order is drawing order, so the overlay must come second to lie above the scenes.
    root_->insert(scenes_);
    root_->insert(overlay_);
    gStage = this;
    // A removed object drops the focus it held, so later events of that finger go nowhere.
    removeHook_ = DisplayObject::addGlobalRemoveListener([this](DisplayObject& o) {
        // Expired references are swept out along with the removed object's; one object may hold
        // several fingers, so the loop runs to the end.
        for (auto it = focus_.begin(); it != focus_.end();) {
            auto held = it->second.lock();
            if (!held || held.get() == &o)
                it = focus_.erase(it);
            else
                ++it;
        }
    });
}

Stage::~Stage() {
    // The hook captures this, so it has to go before the members it uses.
    DisplayObject::removeGlobalRemoveListener(removeHook_);
    focus_.clear();
    root_->removeSelf();
    // A stage created later may have taken over the pointer; it must not be cleared then.
    if (gStage == this) gStage = nullptr;
}

void Stage::setFocus(DisplayObject* object, int fingerId) {
    if (!object || object->isRemoved()) {
        focus_.erase(fingerId);
        return;
    }
    // A weak reference: focus does not keep the object alive.
    focus_[fingerId] = object->weak_from_this();
}

DisplayObject* Stage::focus(int fingerId) const {
    auto it = focus_.find(fingerId);
    if (it == focus_.end()) return nullptr;
    auto held = it->second.lock();
    // The lock ends on return, so the caller gets a plain pointer that owns nothing.
    return held && !held->isRemoved() ? held.get() : nullptr;
}

void Stage::clearFocus() {
    focus_.clear();
}

DisplayObject* Stage::find(const std::string& name) const {
    return root_->find(name);
}

void Stage::render(Renderer& renderer, bool present) {
    renderer.frameBegins();
    renderer.clear(Color{0, 0, 0, 1});
    DrawContext ctx(renderer, content_.contentToPixels(), content_.scale());
    // Starts with the identity and full alpha, since the context already carries the
    // content-to-pixel transform.
    root_->draw(ctx, Matrix{}, 1.0);
    if (present) renderer.present();
}

std::string Stage::dump() const {
    std::ostringstream out;
    dumpObject(out, *root_, 0);
    return out.str();
}

Stage& Stage::current() {
    assert(gStage && "no engine is running");
    return *gStage;
}

bool Stage::exists() {
    return gStage != nullptr;
}

}  // namespace engine
