// Input routing: hit testing through transforms, touch focus per finger, propagation, taps and device events.
#include "engine/input/input.hpp"

#include <cmath>

namespace engine {
namespace {

// Fills `out` front to back; a group follows its hit children. Returns whether anything under `o` was hit.
bool collect(DisplayObject& o, const Matrix& parentToContent, Vec2 p, const Group* skip,
             std::vector<DisplayObjectPtr>& out) {
    // Returning here leaves out the whole subtree, which is how hitList() shuts off the scenes
    // layer.
    if (o.isRemoved() || &o == skip) return false;
    // `isHitTestable` lets an invisible or fully transparent object still take touches.
    if ((!o.isVisible || o.alpha <= 0) && !o.isHitTestable) return false;
    // Maps local coordinates to content, so its inverse brings the point into the object's own
    // space.
    Matrix m = parentToContent * o.localMatrix();
    if (auto* g = o.asGroup()) {
        if (!g->hitsChildrenAt(m.inverse().apply(p))) return false;
        bool any = false;
        const auto& kids = g->children();
        // Walks the children from last to first, and goes on after a hit: objects further back
        // must be listed too, so that an event the front one does not handle can reach them.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (collect(**it, m, p, skip, out)) any = true;
        if (any) out.push_back(o.self());
        return any;
    }
    if (m.determinant() == 0) return false;  // squashed flat: covers nothing
    if (!o.hitLocal(m.inverse().apply(p))) return false;
    out.push_back(o.self());
    return true;
}

}  // namespace

namespace {
std::vector<std::pair<std::uint64_t, Input::TouchObserver>>& touchObservers() {
    // Shared by all Input objects and created on first use.
    static std::vector<std::pair<std::uint64_t, Input::TouchObserver>> list;
    return list;
}
}  // namespace

std::uint64_t Input::addTouchObserver(TouchObserver observer) {
    // Ids start at 1 and are not reused, so removing with an old id cannot take out a newer
    // observer.
    static std::uint64_t next = 0;
    touchObservers().emplace_back(++next, std::move(observer));
    return next;
}

void Input::removeTouchObserver(std::uint64_t id) {
    auto& list = touchObservers();
    std::erase_if(list, [id](const auto& o) { return o.first == id; });
}

Input::Input(Stage& stage, RuntimeEvents& runtime, const Clock& clock)
    : stage_(stage), runtime_(runtime), clock_(clock) {}

std::vector<DisplayObjectPtr> Input::hitList(Vec2 p) const {
    std::vector<DisplayObjectPtr> out;
    // With no callback set, scenes are touchable.
    const Group* skip = scenesTouchable && !scenesTouchable() ? &stage_.scenesLayer() : nullptr;
    collect(stage_.root(), Matrix{}, p, skip, out);
    return out;
}

void Input::dispatchQueued() {
    // Events posted by listeners wait for the next frame.
    std::deque<Event> now;
    now.swap(queue_);
    for (const auto& e : now) dispatch(e);
}

// Only touches and keys report whether they were handled; the other events return false.
bool Input::dispatch(const Event& event) {
    if (const auto* t = std::get_if<RawTouch>(&event)) {
        return touch(*t);
    } else if (const auto* k = std::get_if<KeyEvent>(&event)) {
        bool handled = runtime_.dispatchKey(*k);
        // The fallback runs on release, and only if no listener handled that release; the press
        // does not trigger it.
        if (!handled && k->keyName == "back" && k->phase == KeyPhase::Up && onUnhandledBack)
            onUnhandledBack();
        return handled;
    } else if (const auto* a = std::get_if<AccelerometerEvent>(&event)) {
        runtime_.dispatchAccelerometer(*a);
    } else if (const auto* s = std::get_if<SystemEvent>(&event)) {
        runtime_.dispatchSystem(*s);
    } else if (const auto* r = std::get_if<ResizeEvent>(&event)) {
        // Runs before the resize listeners, so they see whatever it has updated.
        if (onResize) onResize(*r);
        runtime_.dispatchResize(*r);
    }
    return false;
}

bool Input::touch(const RawTouch& t) {
    // A new press replaces any leftover entry for this id, resetting both the start point and
    // `moved`.
    if (t.phase == TouchPhase::Began) fingers_[t.id] = {t.x, t.y, false, t.x, t.y};
    auto f = fingers_.find(t.id);
    // A move or lift without a recorded press starts from its own position, so the distance below
    // is zero.
    if (f == fingers_.end()) f = fingers_.emplace(t.id, Finger{t.x, t.y, false, t.x, t.y}).first;
    f->second.x = t.x, f->second.y = t.y;
    // Never cleared during the touch: a finger that wanders off and comes back is no longer a tap.
    if (std::hypot(t.x - f->second.xStart, t.y - f->second.yStart) > kTapSlop) f->second.moved = true;

    TouchEvent e;
    e.phase = t.phase;
    e.x = t.x;
    e.y = t.y;
    e.xStart = f->second.xStart;
    e.yStart = f->second.yStart;
    e.id = t.id;
    e.time = clock_.nowMs();

    // A copy: an observer may add or remove observers.
    auto observers = touchObservers();
    // Observers see each touch before the objects do and cannot stop it.
    for (const auto& [id, observe] : observers) observe(e);

    bool handled = false;
    // A focused object gets the touch without a hit test, even when the finger is outside it. If
    // it does not handle the touch, nothing else is offered it.
    if (DisplayObject* focused = stage_.focus(t.id)) {
        // Keeps the object alive in case its own listener removes it.
        auto keep = focused->self();
        e.target = focused;
        handled = focused->dispatchTouch(e);
    } else {
        for (const auto& o : hitList({t.x, t.y})) {
            // The list was made before any listener ran, so an earlier one may have removed this
            // object since.
            if (o->isRemoved() || !o->hasTouchListeners()) continue;
            e.target = o.get();
            if ((handled = o->dispatchTouch(e))) break;
        }
    }

    if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled) {
        // Read before the erase, which invalidates `f`.
        bool wasTap = t.phase == TouchPhase::Ended && !f->second.moved;
        fingers_.erase(t.id);
        // A finger that lifts gives its focus up, so a forgotten release cannot capture the next touch.
        stage_.setFocus(nullptr, t.id);
        // Comes after the finger and its focus are gone, and does not depend on `handled`: a touch
        // that was handled can still be a tap.
        if (wasTap) tap(t.x, t.y);
    }
    return handled;
}

std::vector<Input::HeldFinger> Input::heldFingers() const {
    std::vector<HeldFinger> out;
    for (const auto& [id, f] : fingers_) out.push_back({id, f.x, f.y});
    return out;
}

void Input::tap(double x, double y) {
    double now = clock_.nowMs();
    // Compares with the previous tap, not the first of the series. With a delay of 300, taps on
    // one spot at 0, 200 and 400 ms count 1, 2, 3, and one at 800 starts again at 1.
    if (now - lastTapTime_ <= tapDelayMs_ && std::hypot(x - lastTapX_, y - lastTapY_) <= 2 * kTapSlop)
        ++tapCount_;
    else
        tapCount_ = 1;
    lastTapTime_ = now;
    lastTapX_ = x;
    lastTapY_ = y;
    TapEvent e;
    e.x = x;
    e.y = y;
    e.numTaps = tapCount_;
    e.time = now;
    // Hit tests afresh, since the touch listeners may have moved or removed objects. The first
    // object to handle the tap ends the walk.
    for (const auto& o : hitList({x, y})) {
        if (o->isRemoved() || !o->hasTapListeners()) continue;
        e.target = o.get();
        if (o->dispatchTap(e)) break;
    }
}

}  // namespace engine
