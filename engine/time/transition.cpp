// Transitions: property and value tweens stepped once per frame on the virtual clock.
#include "engine/time/transition.hpp"

#include <algorithm>
#include <cassert>

namespace engine {
namespace {
// Moves object properties and plain numbers from start to end values over time. to(), from(),
// value() and blink() build a Tween and pass it to start(), which appends it to tweens_; update()
// then calls step() for each live, unpaused tween and sweeps out the dead ones. Cancel, pause and
// resume all go through forHandle or forEach into apply(). Callbacks may start or cancel tweens at
// nearly any point, so tweens are marked dead first and erased only when no update is walking the
// list.
Transitions* gTransitions = nullptr;

// The loops below count from 0 to PCount, so a new property goes before PCount and needs a case in
// readProp, writeProp and propOf. The order here is also the order in which properties are read
// and written.
enum Prop { PX, PY, PRotation, PAlpha, PXScale, PYScale, PWidth, PHeight, PCount };

double readProp(const DisplayObject& o, int p) {
    switch (p) {
        case PX:
            return o.x;
        case PY:
            return o.y;
        case PRotation:
            return o.rotation;
        case PAlpha:
            return o.alpha;
        case PXScale:
            return o.xScale;
        case PYScale:
            return o.yScale;
        case PWidth:
            return o.width();
        case PHeight:
            return o.height();
    }
    return 0;
}

void writeProp(DisplayObject& o, int p, double v) {
    switch (p) {
        case PX:
            o.x = v;
            break;
        case PY:
            o.y = v;
            break;
        case PRotation:
            o.rotation = v;
            break;
        case PAlpha:
            o.alpha = v;
            break;
        case PXScale:
            o.xScale = v;
            break;
        case PYScale:
            o.yScale = v;
            break;
        // Width and height go through setters, unlike the plain fields above.
        case PWidth:
            o.setWidth(v);
            break;
        case PHeight:
            o.setHeight(v);
            break;
    }
}

// Returns a reference, so the same function serves to ask whether a property was given and to fill
// one in. Height sits after the switch because every path has to return something.
std::optional<double>& propOf(TweenProps& t, int p) {
    switch (p) {
        case PX:
            return t.x;
        case PY:
            return t.y;
        case PRotation:
            return t.rotation;
        case PAlpha:
            return t.alpha;
        case PXScale:
            return t.xScale;
        case PYScale:
            return t.yScale;
        case PWidth:
            return t.width;
        case PHeight:
            break;
    }
    return t.height;
}

// One property on its way: `from` is what the object had when the tween started, `to` what was
// asked.
struct Channel {
    int prop;
    double from, to;
};

enum Action { Cancel, Pause, Resume };
}  // namespace

// One record for both kinds of tween; isValue decides which group of fields is used.
struct Transitions::Tween {
    std::uint64_t id = 0;
    std::weak_ptr<DisplayObject> target;
    const DisplayObject* raw = nullptr;  // for matching after the object is gone
    std::string tag;
    // `created` is the base for measuring time rather than a fixed record: resuming moves it
    // forward, and each repeat resets it.
    double created = 0, delay = 0, time = 0;
    easing::Fn ease = easing::linear;
    // `iterations` of 0 or less repeats without end; `iteration` counts the rounds finished.
    int iterations = 1, iteration = 0;
    bool started = false, paused = false, alive = true;
    double pausedAt = 0;
    // Property tweens: the end values asked, the channels fixed when it starts.
    bool isFrom = false;
    TweenProps props;
    std::vector<Channel> channels;
    std::function<void(DisplayObject&)> onStart, onComplete, onCancel;
    // Value tweens.
    bool isValue = false;
    std::vector<double> vFrom, vTo, vNow;
    std::function<void(const std::vector<double>&)> onUpdate;
    std::function<void()> onValueComplete;
};

Transitions::Transitions(const Clock& clock) : clock_(clock) {
    gTransitions = this;
    // Removing an object ends its tweens without calling onCancel. They are only marked here,
    // because the removal can come from a callback inside update().
    removeHook_ = DisplayObject::addGlobalRemoveListener([this](DisplayObject& o) {
        for (auto& t : tweens_)
            if (t->raw == &o) t->alive = false;
    });
}

Transitions::~Transitions() {
    // The listener holds `this`, so it has to go before the object does.
    DisplayObject::removeGlobalRemoveListener(removeHook_);
    if (gTransitions == this) gTransitions = nullptr;
}

TransitionHandle Transitions::start(std::unique_ptr<Tween> tween) {
    // Ids rise and new tweens go to the back, which keeps tweens_ sorted by id. The binary search
    // in forHandle depends on it.
    tween->id = ++nextId_;
    tween->created = clock_.nowMs();
    TransitionHandle h{tween->id};
    tweens_.push_back(std::move(tween));
    return h;
}

TransitionHandle Transitions::to(const std::shared_ptr<DisplayObject>& target, TransitionDef def) {
    // A missing or removed target gives a default handle and starts nothing.
    if (!target || target->isRemoved()) return {};
    auto t = std::make_unique<Tween>();
    t->target = target;
    t->raw = target.get();
    t->tag = def.tag;
    t->delay = std::max(0.0, def.delay);
    t->time = std::max(0.0, def.time);
    t->ease = def.easing ? def.easing : easing::linear;
    t->iterations = def.iterations;
    // Only the end values are stored now. The start values are read in step() after the delay, so
    // a delayed tween sets off from wherever the object is by then.
    t->props = def.props;
    t->onStart = std::move(def.onStart);
    t->onComplete = std::move(def.onComplete);
    t->onCancel = std::move(def.onCancel);
    return start(std::move(t));
}

TransitionHandle Transitions::from(const std::shared_ptr<DisplayObject>& target, TransitionDef def) {
    if (!target || target->isRemoved()) return {};
    // The object jumps to the given values now and tweens back to where it was.
    TweenProps back;
    // With x at 100 and 0 given, x becomes 0 at once, even if there is a delay, and 100 becomes
    // the goal handed to to(). Each current value must be read before it is overwritten.
    for (int p = 0; p < PCount; ++p) {
        const auto& v = propOf(def.props, p);
        if (!v) continue;
        double current = readProp(*target, p);
        propOf(back, p) = current;
        writeProp(*target, p, *v);
    }
    def.props = back;
    return to(target, std::move(def));
}

TransitionHandle Transitions::value(ValueTweenDef def) {
    auto t = std::make_unique<Tween>();
    t->isValue = true;
    t->target = def.target;
    // Stays null without a target; step() then runs the tween without looking for an object.
    t->raw = def.target.lock().get();
    t->tag = def.tag;
    t->delay = std::max(0.0, def.delay);
    t->time = std::max(0.0, def.time);
    t->ease = def.easing ? def.easing : easing::linear;
    t->vFrom = def.from;
    t->vTo = def.to;
    // Both lists must have the same length for step(): from {1, 2} and to {5} gives the goal {5,
    // 0}, and surplus goals are dropped.
    t->vTo.resize(t->vFrom.size(), 0.0);
    t->onUpdate = std::move(def.onUpdate);
    t->onValueComplete = std::move(def.onComplete);
    return start(std::move(t));
}

TransitionHandle Transitions::blink(const std::shared_ptr<DisplayObject>& target, double time,
                                    const std::string& tag) {
    TransitionDef def;
    // `time` covers a full blink, out and back, because continuousLoop reaches its goal halfway.
    // With 1000 ms, alpha is 1 at the start, 0.5 at 250, 0 at 500 and 1 again at 1000.
    def.props.alpha = 0;
    def.time = time;
    def.tag = tag;
    def.iterations = 0;
    def.easing = easing::continuousLoop;
    // The tween reads its start value from the object, so alpha has to be 1 before it begins. A
    // null target is left for to() to turn down.
    if (target) target->alpha = 1;
    return to(target, std::move(def));
}

// Returns whether the tween changed, which is what the public calls count: pausing a paused tween
// or resuming a running one gives false.
bool Transitions::apply(Tween& t, int action, double now) {
    if (action == Cancel) {
        // Cleared before the callback, so a cancel made from inside it passes this tween over.
        t.alive = false;
        if (t.onCancel) {
            if (auto obj = t.target.lock()) {
                // Runs a copy, since a cancel inside the callback can sweep this tween away
                // together with its function. The locked pointer keeps the object for the length
                // of the call.
                auto fn = t.onCancel;
                fn(*obj);
            }
        }
        return true;
    }
    if (action == Pause && !t.paused) {
        t.paused = true;
        t.pausedAt = now;
        return true;
    }
    if (action == Resume && t.paused) {
        t.paused = false;
        // Shifts the time base by the length of the pause: paused at 300 and resumed at 800 adds
        // 500, so the tween goes on with the progress it had.
        t.created += now - t.pausedAt;
        return true;
    }
    return false;
}

// During update() nothing may be erased, as that would shift the positions it is walking; its own
// sweep at the end does the work instead.
void Transitions::sweepAfter(int action, int changed) {
    // Outside update() only a cancel leaves dead tweens behind: sweep when one did.
    if (!updating_ && action == Cancel && changed > 0)
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->alive; }),
                      tweens_.end());
}

template <class Pred>
int Transitions::forEach(Pred pred, int action) {
    int n = 0;
    double now = clock_.nowMs();
    // Walks by index and reads the size afresh each time, because an onCancel callback can add
    // tweens. Those are visited in the same pass and acted on too if they match.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = *tweens_[i];
        if (t.alive && pred(t) && apply(t, action, now)) ++n;
    }
    sweepAfter(action, n);
    return n;
}

int Transitions::forHandle(TransitionHandle h, int action) {
    // Tweens are kept in the order they started, so their ids rise: a scene that cancels its hundreds of
    // handles on the way out finds each without walking them all.
    auto it = std::lower_bound(tweens_.begin(), tweens_.end(), h.id,
                               [](const std::unique_ptr<Tween>& t, std::uint64_t id) { return t->id < id; });
    // The search gives the first id not below the one asked. Swept tweens leave gaps, so it may be
    // a different tween and the id has to be compared.
    if (it == tweens_.end() || (*it)->id != h.id || !(*it)->alive) return 0;
    const int n = apply(**it, action, clock_.nowMs()) ? 1 : 0;
    sweepAfter(action, n);
    return n;
}

int Transitions::cancel(TransitionHandle h) {
    return forHandle(h, Cancel);
}
int Transitions::cancel(const DisplayObject* o) {
    // The test of `o` matters: value tweens without a target have a null `raw`, and a null
    // argument would otherwise match them all.
    return forEach([&](Tween& t) { return o && t.raw == o; }, Cancel);
}
int Transitions::cancel(const std::string& tag) {
    return forEach([&](Tween& t) { return t.tag == tag; }, Cancel);
}
int Transitions::cancelAll() {
    return forEach([](Tween&) { return true; }, Cancel);
}
int Transitions::pause(TransitionHandle h) {
    return forHandle(h, Pause);
}
int Transitions::pause(const DisplayObject* o) {
    return forEach([&](Tween& t) { return o && t.raw == o; }, Pause);
}
int Transitions::pause(const std::string& tag) {
    return forEach([&](Tween& t) { return t.tag == tag; }, Pause);
}
int Transitions::pauseAll() {
    return forEach([](Tween&) { return true; }, Pause);
}
int Transitions::resume(TransitionHandle h) {
    return forHandle(h, Resume);
}
int Transitions::resume(const DisplayObject* o) {
    return forEach([&](Tween& t) { return o && t.raw == o; }, Resume);
}
int Transitions::resume(const std::string& tag) {
    return forEach([&](Tween& t) { return t.tag == tag; }, Resume);
}
int Transitions::resumeAll() {
    return forEach([](Tween&) { return true; }, Resume);
}

// Paused tweens count as active, as do those still waiting out their delay.
bool Transitions::isActive(TransitionHandle h) const {
    return std::any_of(tweens_.begin(), tweens_.end(),
                       [&](const auto& t) { return t->alive && t->id == h.id; });
}

std::size_t Transitions::count() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->alive; }));
}

void Transitions::step(Tween& t, double now) {
    // A plain pointer while the weak one is alive (this runs for every tween every frame); the object is
    // held only around callbacks, which may drop its last owner.
    DisplayObject* obj = t.target.expired() ? nullptr : const_cast<DisplayObject*>(t.raw);
    // A property tween cannot do without its object; a value tween needs one only if it was given
    // a target.
    bool needsObject = !t.isValue || t.raw != nullptr;
    if (needsObject && (!obj || obj->isRemoved())) {
        // Ends silently: neither onCancel nor a completion callback runs when the object is gone.
        t.alive = false;
        return;
    }
    double elapsed = now - t.created - t.delay;
    // Still in the delay. With 200 ms of delay, a tween created at 1000 first moves at the first
    // frame from 1200 on.
    if (elapsed < 0) return;
    if (!t.started) {
        t.started = true;
        if (!t.isValue) {
            t.channels.clear();
            // Reads the start values before onStart runs, so changes the callback makes to these
            // same properties are overwritten by the writes further down.
            for (int p = 0; p < PCount; ++p)
                if (const auto& v = propOf(t.props, p)) t.channels.push_back({p, readProp(*obj, p), *v});
            if (t.onStart) {
                auto fn = t.onStart;
                auto keep = t.target.lock();
                fn(*obj);
                // onStart may have cancelled the tween or removed the object; nothing more may be
                // written then.
                if (!t.alive || obj->isRemoved()) return;
            }
        }
    }
    // A time of 0 counts as finished at once, which also avoids dividing by zero.
    double progress = t.time > 0 ? std::min(1.0, elapsed / t.time) : 1.0;
    bool done = progress >= 1.0;
    // The last step writes the end values exactly, whatever the easing gives at 1.
    double eased = done && t.ease != easing::continuousLoop ? 1.0 : t.ease(progress);
    // Value tweens run a single round: nothing here looks at `iterations`.
    if (t.isValue) {
        t.vNow.resize(t.vFrom.size());
        for (std::size_t i = 0; i < t.vFrom.size(); ++i)
            t.vNow[i] = done ? t.vTo[i] : t.vFrom[i] + (t.vTo[i] - t.vFrom[i]) * eased;
        if (t.onUpdate) {
            // Copied like the other callbacks, so the function being run does not depend on the
            // tween's own member.
            auto fn = t.onUpdate;
            fn(t.vNow);
        }
        // `alive` is looked at again because onUpdate may have cancelled the tween, and then its
        // completion must not be reported.
        if (done && t.alive) {
            t.alive = false;
            if (t.onValueComplete) {
                auto fn = t.onValueComplete;
                fn();
            }
        }
        return;
    }
    // From 100 to 300 in 1000 ms, linear, gives 150 after 250 ms. On the last step `to` is written
    // as it stands, except for continuousLoop, whose final 0 brings the property back to `from`.
    for (const auto& c : t.channels)
        writeProp(*obj, c.prop,
                  done && t.ease != easing::continuousLoop ? c.to : c.from + (c.to - c.from) * eased);
    if (!done) return;
    ++t.iteration;
    // The new base makes the elapsed time 0 at this frame, so the delay applies to the first round
    // only. Time past the end is not carried over: a 1000 ms round that ends on a frame at 1016
    // starts again from 1016. The properties return to `from` in this same step.
    if (t.iterations <= 0 || t.iteration < t.iterations) {
        // Next round from the same start values.
        t.created = now - t.delay;
        for (const auto& c : t.channels) writeProp(*obj, c.prop, c.from);
        return;
    }
    // Marked dead before onComplete, so inside the callback this tween is no longer active and a
    // cancel by object or tag does not reach it.
    t.alive = false;
    if (t.onComplete) {
        auto fn = t.onComplete;
        // Keeps the object alive through the call, even if the callback drops its last other
        // owner.
        auto keep = t.target.lock();
        fn(*obj);
    }
}

void Transitions::update() {
    const double now = clock_.nowMs();
    // While this is set, cancels only mark tweens, so the indexes and the count below stay valid.
    updating_ = true;
    std::size_t count = tweens_.size();  // tweens started by callbacks wait for the next frame
    for (std::size_t i = 0; i < count; ++i) {
        // Fetched by index each time because a callback may make the vector reallocate. The Tween
        // itself stays in place, being held by a unique_ptr.
        Tween* t = tweens_[i].get();
        if (t->alive && !t->paused) step(*t, now);
    }
    updating_ = false;
    // Removes what was finished, cancelled or orphaned since the last sweep. The remaining order
    // is unchanged, so the ids stay sorted.
    tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return !t->alive; }),
                  tweens_.end());
}

Transitions& Transitions::current() {
    // The free functions in `transition` all come through here, so they need a Transitions object
    // to exist; exists() tells.
    assert(gTransitions && "no engine is running");
    return *gTransitions;
}
bool Transitions::exists() {
    return gTransitions != nullptr;
}

namespace transition {
TransitionHandle to(const std::shared_ptr<DisplayObject>& t, TransitionDef d) {
    return Transitions::current().to(t, std::move(d));
}
TransitionHandle from(const std::shared_ptr<DisplayObject>& t, TransitionDef d) {
    return Transitions::current().from(t, std::move(d));
}
TransitionHandle value(ValueTweenDef d) {
    return Transitions::current().value(std::move(d));
}
TransitionHandle blink(const std::shared_ptr<DisplayObject>& t, double time, const std::string& tag) {
    return Transitions::current().blink(t, time, tag);
}
int cancel(TransitionHandle h) {
    return Transitions::current().cancel(h);
}
int cancel(const DisplayObject* o) {
    return Transitions::current().cancel(o);
}
int cancel(const std::string& tag) {
    return Transitions::current().cancel(tag);
}
int cancelAll() {
    return Transitions::current().cancelAll();
}
int pause(const std::string& tag) {
    return Transitions::current().pause(tag);
}
int resume(const std::string& tag) {
    return Transitions::current().resume(tag);
}
}  // namespace transition

}  // namespace engine
