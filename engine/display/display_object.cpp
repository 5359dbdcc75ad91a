// Display object and group: transforms, bounds, removal, listeners and the draw walk.
#include "engine/display/display_object.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/core/log.hpp"
#include "engine/display/draw_context.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/renderer.hpp"

namespace engine {
namespace {
// Keeps a tree of display objects in which groups own their children and each child holds a plain
// pointer back to its parent. Drawing walks down the tree, multiplying matrices and alphas, while
// coordinate queries walk up through the parents. Removal detaches an object, marks it and its
// descendants as dead for good and then tells the listeners, whereas detaching alone lets an
// object be inserted again. Plain upright shapes are drawn through cached textures and the rest
// directly.
ListenerList<DisplayObject::RemoveListener>& globalRemoveListeners() {
    static ListenerList<DisplayObject::RemoveListener> list;
    return list;
}

// All four corners are transformed because rotation can make any of them the extreme one. A 40 by
// 20 box turned by 90 degrees yields a box 20 wide and 40 high.
Bounds transformBounds(const Matrix& m, const Bounds& b) {
    const Vec2 corners[4] = {m.apply({b.xMin, b.yMin}), m.apply({b.xMax, b.yMin}), m.apply({b.xMax, b.yMax}),
                             m.apply({b.xMin, b.yMax})};
    return boundsOf(corners);
}
}  // namespace

const char* phaseName(TouchPhase phase) {
    switch (phase) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "?";
}

DisplayObject::~DisplayObject() = default;

Bounds DisplayObject::localBounds() const {
    return {};
}

// Read right to left, a point is scaled first, then rotated, then moved, so scale and rotation act
// around the object's own (0, 0). The upright shortcut gives the same matrix.
Matrix DisplayObject::localMatrix() const {
    if (rotation == 0) return {xScale, 0, 0, yScale, x, y};  // most objects are upright; skip the sine
    return Matrix::translate(x, y) * Matrix::rotateDegrees(rotation) * Matrix::scale(xScale, yScale);
}

Matrix DisplayObject::contentMatrix() const {
    Matrix m = localMatrix();
    // Each parent is multiplied on the left, so it applies after its child. A child at x = 10 in a
    // group at x = 100 with scale 2 has its origin at 2 * 10 + 100 = 120.
    for (const DisplayObject* p = parent_; p; p = p->parent_) m = p->localMatrix() * m;
    return m;
}

Bounds DisplayObject::contentBounds() const {
    return transformBounds(contentMatrix(), localBounds());
}

// The root itself must pass the visibility test too. Running out of parents before meeting the
// root means the object is not attached to it, which gives false.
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

// The flag is set first, so a listener that calls removeSelf again returns at once. A group's
// children are removed in onRemoved, so their listeners run before the group's own, and the global
// listeners come last for each object.
void DisplayObject::markRemoved() {
    if (removed_) return;
    removed_ = true;
    touch_.clear();
    tap_.clear();
    onRemoved();
    removeListeners_.dispatch([this](RemoveListener& fn) {
        fn(*this);
        // False means not handled, so the remaining listeners are still told.
        return false;
    });
    removeListeners_.clear();
    globalRemoveListeners().dispatch([this](RemoveListener& fn) {
        fn(*this);
        return false;
    });
}

ListenerId DisplayObject::addGlobalRemoveListener(RemoveListener fn) {
    return globalRemoveListeners().add(std::move(fn));
}
void DisplayObject::removeGlobalRemoveListener(ListenerId id) {
    globalRemoveListeners().remove(id);
}

void DisplayObject::toFront() {
    if (!parent_) return;
    Group* p = parent_;
    // Detaching gives up the parent's reference, so this pointer keeps the object alive until it
    // is inserted again. Unlike removal, it leaves the listeners in place.
    auto keep = p->detach(this);
    p->insert(keep);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    Group* p = parent_;
    auto keep = p->detach(this);
    // Index 0 is drawn first, so the siblings cover this object.
    p->insert(0, keep);
}

bool DisplayObject::dispatchTouch(const TouchEvent& event) {
    if (removed_) return false;
    // A listener may remove the object and drop its last reference; this keeps it alive until
    // dispatch ends. The removed_ test then stops further listeners from running.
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
    // Alphas multiply down the tree: 0.5 inside a group of 0.5 draws at 0.25. A zero anywhere
    // skips the whole subtree.
    double a = parentAlpha * alpha;
    if (a <= 0) return;
    Matrix m = parentToContent * localMatrix();
    // A position gone to NaN or infinity (a physics blow-up) draws nothing rather than garbage.
    if (!std::isfinite(m.a + m.b + m.c + m.d + m.tx + m.ty)) return;
    drawSelf(ctx, m, a);
}

void DisplayObject::drawSelf(DrawContext&, const Matrix&, double) {}

void DisplayObject::describe(std::ostream&) const {}

Color DisplayObject::fillWith(double drawnAlpha) const {
    Color c = fill.color;
    c.a = static_cast<float>(c.a * drawnAlpha);
    return c;
}

namespace {
// Multiplying after each XOR makes the result depend on the order of the values as well as on the
// values themselves.
void mix(std::uint64_t& h, std::int64_t v) {
    h ^= static_cast<std::uint64_t>(v);
    h *= 1099511628211ull;
}
}  // namespace

// Returns true once the shape has been drawn. False means nothing was drawn and the caller must
// draw it directly.
bool DisplayObject::drawShapeCached(DrawContext& ctx, const Matrix& toContent, double a,
                                    const std::vector<Vec2>& outline, bool convex, bool hasFill,
                                    bool hasStroke) {
    if (!fill.image.empty() || fill.source || blendMode != BlendMode::Normal) return false;
    // The texture is drawn opaque and faded as a whole afterwards, which works only if fill and
    // outline share one alpha.
    if (hasFill && hasStroke && fill.color.a != strokeColor.a) return false;
    Matrix px = ctx.contentToPixels() * toContent;
    if (px.b != 0 || px.c != 0 || px.a <= 0 || px.d <= 0)
        return false;  // turned or flipped: draw it directly
    const double sx = px.a, sy = px.d;
    const double margin = hasStroke ? strokeWidth : 0;  // square caps reach past the corners
    Bounds lb = boundsOf(outline);
    // Leaves one spare pixel on each side beyond the stroke margin, matched by the + 2 in the
    // size. At scale 2, a 40 by 20 shape with stroke 3 needs ceil(46 * 2) + 2 = 94 by 54 pixels.
    double ox = lb.xMin - margin - 1 / sx, oy = lb.yMin - margin - 1 / sy;
    int w = static_cast<int>(std::ceil((lb.width() + 2 * margin) * sx)) + 2;
    int h = static_cast<int>(std::ceil((lb.height() + 2 * margin) * sy)) + 2;
    if (w * h > 256 * 256) return false;  // a large shape is one cheap fill; not worth a texture

    // The key covers kind, outline, colours, stroke and size. Position and alpha are left out, so
    // equal shapes in different places or at different fades can share one texture.
    std::uint64_t hash = 1469598103934665603ull;
    for (const char* k = kind(); *k; ++k) mix(hash, *k);
    for (const auto& p : outline) {
        // Points are measured from the texture's corner and rounded to a sixteenth of a pixel, so
        // tiny floating-point differences seldom create a new texture.
        mix(hash, std::llround((p.x - ox) * sx * 16));
        mix(hash, std::llround((p.y - oy) * sy * 16));
    }
    auto byteOf = [](float v) { return static_cast<std::int64_t>(v * 255 + 0.5f); };
    // Packs the colour into one number, pure red being 255 << 16. The -1 for no fill cannot clash
    // with a packed colour, since those are not negative.
    mix(hash, hasFill ? byteOf(fill.color.r) << 16 | byteOf(fill.color.g) << 8 | byteOf(fill.color.b) : -1);
    mix(hash,
        hasStroke ? byteOf(strokeColor.r) << 16 | byteOf(strokeColor.g) << 8 | byteOf(strokeColor.b) : -1);
    mix(hash, hasStroke ? std::llround(strokeWidth * sx * 16) : 0);
    mix(hash, w * 65536 + h);

    TexturePtr tex = ctx.renderer().cachedDrawing("shape:" + std::to_string(hash), w, h, [&](Renderer& off) {
        DrawContext octx(off, Matrix{}, 1);
        // Moves the texture's corner to zero and then scales, turning own units into texture
        // pixels.
        Matrix m = Matrix::scale(sx, sy) * Matrix::translate(-ox, -oy);
        Color f = fill.color, s = strokeColor;
        f.a = s.a = 1;  // the shared alpha is applied when the texture is drawn
        if (hasFill) {
            if (convex)
                octx.fillConvex(m, outline, f);
            else
                octx.fillPolygon(m, outline, f);
        }
        if (hasStroke) octx.stroke(m, outline, strokeWidth, s, true);
    });
    if (!tex) return false;
    float shared = hasFill ? fill.color.a : strokeColor.a;
    // Dividing by the scale turns the pixel size back into own units, so the copy lands at one
    // texture pixel per output pixel. A fill alpha of 0.5 drawn at 0.5 gives 0.25.
    ctx.texturedQuad(toContent, Bounds{ox, oy, ox + w / sx, oy + h / sy}, tex.get(),
                     Color{1, 1, 1, static_cast<float>(shared * a)});
    return true;
}

void DisplayObject::drawShape(DrawContext& ctx, const Matrix& toContent, double a,
                              const std::vector<Vec2>& outline, bool convex) {
    bool hasFill = fill.visible && fill.color.a > 0;
    bool hasStroke = strokeWidth > 0 && strokeColor.a > 0;
    // Fewer than three points enclose no area, so neither fill nor outline is drawn.
    if (outline.size() < 3 || (!hasFill && !hasStroke)) return;
    // Upright shapes are drawn once into a cached texture and then copied, which SDL's software renderer
    // does several times faster than filling their triangles every frame.
    if (drawShapeCached(ctx, toContent, a, outline, convex, hasFill, hasStroke)) return;
    if (hasFill) {
        TexturePtr tex;
        int iw = 0, ih = 0;
        // A made texture takes precedence over an image path. An image whose size cannot be read
        // gets the placeholder, while a source that returns no texture falls back to the plain
        // colour, unless an image path is set too.
        if (fill.source)
            tex = fill.source->texture(ctx.renderer());
        else if (!fill.image.empty() && imageFileSize(fill.image, iw, ih))
            tex = ctx.renderer().imageTexture(fill.image);
        if (!fill.image.empty() && !tex) tex = ctx.placeholderTexture();
        if (tex)
            ctx.fillPolygon(toContent, outline, fillWith(a), tex.get(), localBounds());
        else if (convex)
            ctx.fillConvex(toContent, outline, fillWith(a));
        else
            ctx.fillPolygon(toContent, outline, fillWith(a));
    }
    // Drawn after the fill so that the outline lies on top of it.
    if (hasStroke) {
        Color s = strokeColor;
        s.a = static_cast<float>(s.a * a);
        ctx.stroke(toContent, outline, strokeWidth, s, true);
    }
}

// ---- Group

void Group::insert(DisplayObjectPtr child) {
    insert(children_.size(), std::move(child));
}

// Takes the child from its old parent, so an object sits in one group at a time. A null child is
// ignored; a removed child or group is refused with a warning.
void Group::insert(std::size_t index, DisplayObjectPtr child) {
    if (!child) return;
    if (child->removed_ || removed_) {
        log::warn("a removed display object cannot be inserted");
        return;
    }
    // Walks up from this group, itself included. Inserting an ancestor would close a loop, and the
    // upward walks would not end.
    for (const DisplayObject* p = this; p; p = p->parent_) {
        if (p == child.get()) {
            log::warn("a group cannot be inserted into itself");
            return;
        }
    }
    if (child->parent_) child->parent_->detach(child.get());
    // Clamped after the detach, which may have shortened this same list. Moving a child of a
    // three-child group to index 3 finds two left and uses index 2.
    index = std::min(index, children_.size());
    child->parent_ = this;
    children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

// Returns the owning pointer, or null when the object is not a direct child. The copy is taken
// before the erase, which may drop the last other reference.
DisplayObjectPtr Group::detach(DisplayObject* child) {
    auto it = std::find_if(children_.begin(), children_.end(),
                           [&](const DisplayObjectPtr& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    DisplayObjectPtr keep = *it;
    children_.erase(it);
    keep->parent_ = nullptr;
    return keep;
}

// A missing child gives the child count, so callers must compare with that before using the index.
std::size_t Group::indexOf(const DisplayObject* child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == child) return i;
    return children_.size();
}

// Searches from the topmost child down, testing each child's name and then its subtree before the
// next sibling. With duplicate names, a match nested in an upper group wins over a direct child
// below it.
DisplayObject* Group::find(std::string_view wanted) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        DisplayObject* c = it->get();
        if (c->name == wanted) return c;
        if (auto* g = c->asGroup()) {
            if (DisplayObject* found = g->find(wanted)) return found;
        }
    }
    return nullptr;
}

Bounds Group::localBounds() const {
    Bounds out;
    // The first child's box replaces the default one, so the group's origin is not drawn into the
    // union. Invisible children count too, and an empty group returns the default box.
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
    // Later children are drawn over earlier ones. The count is read again on each pass, so the
    // loop follows a list that changes length while drawing.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->draw(ctx, toContent, a);
}

void Group::onRemoved() {
    // The list is moved out first, so listeners that run during the loop cannot change what it
    // walks. Each child loses its parent pointer before it is marked, and nested groups repeat
    // this for their own children.
    auto children = std::move(children_);
    children_.clear();
    for (auto& c : children) {
        c->parent_ = nullptr;
        c->markRemoved();
    }
}

}  // namespace engine
