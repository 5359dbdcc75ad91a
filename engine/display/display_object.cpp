// Display object and group: transforms, bounds, removal, listeners and the draw walk.
#include "engine/display/display_object.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/group.hpp"

namespace engine {
namespace {
ListenerList<DisplayObject::RemoveListener>& globalRemoveListeners() {
    static ListenerList<DisplayObject::RemoveListener> list;
    return list;
}

Bounds transformBounds(const Matrix& m, const Bounds& b) {
    Vec2 corners[4] = {{b.xMin, b.yMin}, {b.xMax, b.yMin}, {b.xMax, b.yMax}, {b.xMin, b.yMax}};
    Bounds out;
    for (int i = 0; i < 4; ++i) {
        Vec2 p = m.apply(corners[i]);
        if (i == 0) {
            out = {p.x, p.y, p.x, p.y};
        } else {
            out.xMin = std::min(out.xMin, p.x);
            out.yMin = std::min(out.yMin, p.y);
            out.xMax = std::max(out.xMax, p.x);
            out.yMax = std::max(out.yMax, p.y);
        }
    }
    return out;
}
}  // namespace

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began: return "began";
        case TouchPhase::Moved: return "moved";
        case TouchPhase::Ended: return "ended";
        case TouchPhase::Cancelled: return "cancelled";
    }
    return "?";
}

DisplayObject::~DisplayObject() = default;

Bounds DisplayObject::localBounds() const { return {}; }

Matrix DisplayObject::localMatrix() const {
    return Matrix::translate(x, y) * Matrix::rotateDegrees(rotation) * Matrix::scale(xScale, yScale);
}

Matrix DisplayObject::contentMatrix() const {
    Matrix m = localMatrix();
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Bounds DisplayObject::contentBounds() const { return transformBounds(contentMatrix(), localBounds()); }

bool DisplayObject::isShownUnder(const DisplayObject* root) const {
    for (const DisplayObject* o = this; o; o = o->parent_) {
        if (o->removed_ || !o->isVisible || o->alpha <= 0) return false;
        if (o == root) return true;
    }
    return false;
}

void DisplayObject::removeSelf() {
    if (removed_) return;
    auto keep = shared_from_this();  // the parent may hold the last reference
    if (parent_) parent_->detach(this);
    markRemoved();
}

void DisplayObject::markRemoved() {
    if (removed_) return;
    removed_ = true;
    touch_.clear();
    tap_.clear();
    onRemoved();
    removeListeners_.dispatch([this](RemoveListener& fn) {
        fn(*this);
        return false;
    });
    removeListeners_.clear();
    globalRemoveListeners().dispatch([this](RemoveListener& fn) {
        fn(*this);
        return false;
    });
}

ListenerId DisplayObject::addGlobalRemoveListener(RemoveListener fn) { return globalRemoveListeners().add(std::move(fn)); }
void DisplayObject::removeGlobalRemoveListener(ListenerId id) { globalRemoveListeners().remove(id); }

void DisplayObject::toFront() {
    if (!parent_) return;
    Group* p = parent_;
    auto keep = p->detach(this);
    p->insert(keep);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* p = parent_;
    auto keep = p->detach(this);
    p->insert(0, keep);
}

bool DisplayObject::dispatchTouch(const TouchEvent& event) {
    if (removed_) return false;
    auto keep = shared_from_this();
    return touch_.dispatch([&](TouchListener& fn) { return !removed_ && fn(event); });
}

bool DisplayObject::dispatchTap(const TapEvent& event) {
    if (removed_) return false;
    auto keep = shared_from_this();
    return tap_.dispatch([&](TapListener& fn) { return !removed_ && fn(event); });
}

void DisplayObject::draw(DrawContext& ctx, const Matrix& parentToContent, double parentAlpha) {
    if (!isVisible || removed_) return;
    double a = parentAlpha * alpha;
    if (a <= 0) return;
    drawSelf(ctx, parentToContent * localMatrix(), a);
}

void DisplayObject::drawSelf(DrawContext&, const Matrix&, double) {}

void DisplayObject::describe(std::ostream&) const {}

Color DisplayObject::fillWith(double drawnAlpha) const {
    Color c = fill.color;
    c.a = static_cast<float>(c.a * drawnAlpha);
    return c;
}

void DisplayObject::drawShape(DrawContext& ctx, const Matrix& toContent, double a, const std::vector<Vec2>& outline,
                              bool convex) {
    if (fill.visible && fill.color.a > 0) {
        TexturePtr tex;
        if (fill.source) tex = fill.source->texture(ctx.renderer());
        else if (!fill.image.empty()) tex = ctx.renderer().imageTexture(fill.image);
        if (!fill.image.empty() && !tex) tex = ctx.placeholderTexture();
        if (tex) ctx.fillPolygon(toContent, outline, fillWith(a), tex.get(), localBounds());
        else if (convex) ctx.fillConvex(toContent, outline, fillWith(a));
        else ctx.fillPolygon(toContent, outline, fillWith(a));
    }
    if (strokeWidth > 0 && strokeColor.a > 0) {
        Color s = strokeColor;
        s.a = static_cast<float>(s.a * a);
        ctx.stroke(toContent, outline, strokeWidth, s, true);
    }
}

// ---- Group

void Group::insert(DisplayObjectPtr child) { insert(children_.size(), std::move(child)); }

void Group::insert(std::size_t index, DisplayObjectPtr child) {
    if (!child) return;
    if (child->removed_ || removed_) {
        log::warn("a removed display object cannot be inserted");
        return;
    }
    for (const DisplayObject* p = this; p; p = p->parent_) {
        if (p == child.get()) {
            log::warn("a group cannot be inserted into itself");
            return;
        }
    }
    if (child->parent_) child->parent_->detach(child.get());
    index = std::min(index, children_.size());
    child->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

DisplayObjectPtr Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(), [&](const DisplayObjectPtr& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    DisplayObjectPtr keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
    return keep;
}

std::size_t Group::indexOf(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return i;
    return children_.size();
}

DisplayObject* Group::find(std::string_view wanted) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject* c = it->get();
        if (c->name == wanted) return c;
        if (auto* g = dynamic_cast<Group*>(c)) {
            if (DisplayObject* found = g->find(wanted)) return found;
        }
    }
    return nullptr;
}

Bounds Group::localBounds() const {
    Bounds out;
    bool any = false;
    for (const auto& c : children_) {
        Bounds b = transformBounds(c->localMatrix(), c->localBounds());
        if (!any) {
            out = b;
            any = true;
        } else {
            out.xMin = std::min(out.xMin, b.xMin);
            out.yMin = std::min(out.yMin, b.yMin);
            out.xMax = std::max(out.xMax, b.xMax);
            out.yMax = std::max(out.yMax, b.yMax);
        }
    }
    return out;
}

void Group::drawSelf(DrawContext& ctx, const Matrix& toContent, double a) {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->draw(ctx, toContent, a);
}

void Group::onRemoved() {
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        c->parent_ = nullptr;
        c->markRemoved();
    }
}

}  // namespace engine
