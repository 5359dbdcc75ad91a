// The base of every display object: transform, look, name, listeners and removal.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/listener_list.hpp"
#include "engine/core/memory.hpp"
#include "engine/display/color.hpp"
#include "engine/display/geometry.hpp"
#include "engine/display/touch_event.hpp"

namespace engine {

class Group;
class DrawContext;

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
  public:
    using TouchListener = std::function<bool(const TouchEvent&)>;  // true: handled, stops propagation
    using TapListener = std::function<bool(const TapEvent&)>;
    using RemoveListener = std::function<void(DisplayObject&)>;

    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    // Transform, relative to the parent group. Rotation in degrees clockwise; a negative scale flips.
    double x = 0, y = 0;
    double rotation = 0;
    double xScale = 1, yScale = 1;
    // Which point of the object sits at (x, y): 0 left/top, 0.5 centre, 1 right/bottom. Groups ignore it.
    double anchorX = 0.5, anchorY = 0.5;
    double alpha = 1;
    bool isVisible = true;
    // Hit even while invisible or fully transparent (cover rectangles that must swallow touches).
    bool isHitTestable = false;
    std::string name;

    // Fill and outline; a group ignores them, text uses the fill colour.
    Paint fill;
    Color strokeColor{1, 1, 1, 1};
    double strokeWidth = 0;
    BlendMode blendMode = BlendMode::Normal;
    void setFillColor(double r, double g, double b, double a = 1) { fill.color = Color::rgb(r, g, b, a); }
    void setFillColor(double grey) { fill.color = Color::grey(grey); }
    void setStrokeColor(double r, double g, double b, double a = 1) { strokeColor = Color::rgb(r, g, b, a); }

    // Size in the object's own units (before scale). Objects without an own size report their bounds.
    virtual double width() const { return localBounds().width(); }
    virtual double height() const { return localBounds().height(); }
    virtual void setWidth(double) {}
    virtual void setHeight(double) {}

    // The box the object covers in its own coordinates, anchor applied: (0, 0) is the point at (x, y).
    virtual Bounds localBounds() const;
    // Whether a point in own coordinates is on the object (default: inside localBounds()).
    virtual bool hitLocal(Vec2 p) const { return localBounds().contains(p); }

    // This object as a group, or nullptr: the tree walks (hit tests, lookups) ask it of every object, and a
    // dynamic_cast there cost more than the test itself.
    virtual Group* asGroup() { return nullptr; }
    virtual const Group* asGroup() const { return nullptr; }

    // Matrices: own coordinates to the parent's, and to content coordinates through all parents.
    Matrix localMatrix() const;
    Matrix contentMatrix() const;
    Vec2 localToContent(Vec2 p) const { return contentMatrix().apply(p); }
    Vec2 contentToLocal(Vec2 p) const { return contentMatrix().inverse().apply(p); }
    // The axis-aligned box around the object in content coordinates.
    Bounds contentBounds() const;

    Group* parent() const { return parent_; }
    // Whether it is drawn: visible with alpha above 0 here and in every parent, and attached to `root`.
    bool isShownUnder(const DisplayObject* root) const;

    // Detaches the object (and its children), tells the remove listeners and makes it inert: it can no
    // longer be inserted, receives no events and draws nothing. Safe to call twice or on a detached object.
    void removeSelf();
    bool isRemoved() const { return removed_; }

    void toFront();
    void toBack();

    // Listeners; ids from the add calls remove them. Removing from inside a listener is safe.
    ListenerId addTouchListener(TouchListener fn) { return touch_.add(std::move(fn)); }
    void removeTouchListener(ListenerId id) { touch_.remove(id); }
    ListenerId addTapListener(TapListener fn) { return tap_.add(std::move(fn)); }
    void removeTapListener(ListenerId id) { tap_.remove(id); }
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool dispatchTouch(const TouchEvent& event);
    bool dispatchTap(const TapEvent& event);

    // Called once when the object is removed (physics drops its body here).
    ListenerId addRemoveListener(RemoveListener fn) { return removeListeners_.add(std::move(fn)); }
    void removeRemoveListener(ListenerId id) { removeListeners_.remove(id); }
    // Called for every object that is removed, anywhere (transitions cancel their tweens of it).
    static ListenerId addGlobalRemoveListener(RemoveListener fn);
    static void removeGlobalRemoveListener(ListenerId id);

    // Drawing: draw() applies visibility, alpha and the transform, then calls drawSelf().
    // New kinds (sprites, emitters) override drawSelf(); `alpha` is the product of the parents' alphas.
    virtual void draw(DrawContext& ctx, const Matrix& parentToContent, double parentAlpha);
    virtual void drawSelf(DrawContext& ctx, const Matrix& toContent, double alpha);

    // For tree dumps: the kind ("rect", "group", ...) and extra fields in " key=value" form.
    virtual const char* kind() const = 0;
    virtual void describe(std::ostream& out) const;

    std::shared_ptr<DisplayObject> self() { return shared_from_this(); }

    // Display objects alive anywhere, attached or not (tests check that a scene left frees its own).
    static std::size_t liveCount() { return LiveCount<DisplayObject>::live(); }

  protected:
    DisplayObject() = default;
    // Draws fill then outline of a shape given in own coordinates (used by the vector shapes).
    void drawShape(DrawContext& ctx, const Matrix& toContent, double alpha, const std::vector<Vec2>& outline,
                   bool convex);
    // The fill colour with the object's drawn alpha applied.
    Color fillWith(double drawnAlpha) const;
    virtual void onRemoved() {}

  private:
    bool drawShapeCached(DrawContext& ctx, const Matrix& toContent, double alpha,
                         const std::vector<Vec2>& outline, bool convex, bool hasFill, bool hasStroke);
    friend class Group;
    void markRemoved();
    Group* parent_ = nullptr;
    bool removed_ = false;
    ListenerList<TouchListener> touch_;
    ListenerList<TapListener> tap_;
    ListenerList<RemoveListener> removeListeners_;
    LiveCount<DisplayObject> counted_;
};

using DisplayObjectPtr = std::shared_ptr<DisplayObject>;
using DisplayObjectRef = std::weak_ptr<DisplayObject>;

}  // namespace engine
