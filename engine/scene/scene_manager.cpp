// Scene changes: event order, the change effects, recycling and removal.
#include "engine/scene/scene_manager.hpp"

#include <cassert>

#include "engine/core/log.hpp"

namespace engine {
namespace {
// Carries one scene change at a time from request to end: gotoScene loads the scene, gives it a
// view and runs create and the will handlers, update advances the effect, and finishChange runs
// the did handlers and recycles the old scene if asked. While those handlers run, dispatching_ is
// set and a further gotoScene waits in pending_, which holds just the latest request. Scene
// objects removed outright rest in graveyard_ until the next update. gScenes points at the manager
// built last, and the composer functions work through it.
SceneManager* gScenes = nullptr;

// Keep this list in step with applyEffect: a name known only here would run its full time with
// nothing moving, and one known only there would be finished at once.
bool knownEffect(const std::string& e) {
    return e == "fade" || e == "crossFade" || e == "slideUp" || e == "slideDown" || e == "slideLeft" ||
           e == "slideRight" || e == "zoomOutIn";
}

// Leaves isVisible alone; gotoScene and finishChange decide that.
void resetView(Group& v) {
    v.x = v.y = 0;
    v.xScale = v.yScale = 1;
    v.alpha = 1;
    v.rotation = 0;
}

// Scaling works from the view's origin, so the view is shifted to stay centred: with w 320 and s
// 0.5, x becomes 80 and the content covers 80 to 240, still around 160.
void zoom(Group& v, double s, double w, double h) {
    v.xScale = v.yScale = s;
    v.x = w / 2 * (1 - s);
    v.y = h / 2 * (1 - s);
}
}  // namespace

// The views are held here as well as in their scenes, so finishChange can tell whether a scene
// still has the view the change began with. Either may be null, and the effect then moves the
// other alone.
struct SceneManager::Change {
    std::string from, to;
    GroupPtr fromView, toView;
    std::string effect;
    double time = 0, elapsed = 0;
    std::map<std::string, std::any> params;
};

SceneManager::SceneManager(Stage& stage) : stage_(stage) {
    gScenes = this;
}

SceneManager::~SceneManager() {
    // Views go without destroy events: the process is ending, nothing may run scene code now.
    change_.reset();
    for (auto& [name, s] : scenes_)
        if (s->view_) s->view_->removeSelf();
    scenes_.clear();
    graveyard_.clear();
    // Cleared only if it still points here, so a manager built later stays current.
    if (gScenes == this) gScenes = nullptr;
}

void SceneManager::registerScene(const std::string& name, Factory factory) {
    // Registering a name again replaces the factory but not a scene already built; the new factory
    // is used after that scene has been removed.
    factories_[name] = std::move(factory);
}

bool SceneManager::isRegistered(const std::string& name) const {
    return factories_.count(name) > 0;
}

Scene* SceneManager::scene(const std::string& name) const {
    auto it = scenes_.find(name);
    return it == scenes_.end() ? nullptr : it->second.get();
}

bool SceneManager::hasView(const std::string& name) const {
    Scene* s = scene(name);
    return s && s->view_;
}

Scene* SceneManager::load(const std::string& name) {
    if (Scene* s = scene(name)) return s;
    // Needs a registered name, which gotoScene checks first: the lookup by [] would add an empty
    // factory, and isRegistered would then report the name. An empty factory or a null result ends
    // in the error below.
    std::unique_ptr<Scene> made = factories_[name] ? factories_[name]() : nullptr;
    if (!made) {
        log::error("scene \"" + name + "\" could not be built");
        return nullptr;
    }
    made->name_ = name;
    Scene* raw = made.get();
    scenes_[name] = std::move(made);
    return raw;
}

// The view, its owner for timers and its place in the layer are ready before create runs, so
// create can fill the view and start timers. A scene that still has its view is not created again.
void SceneManager::ensureView(Scene& s, const std::map<std::string, std::any>& params) {
    if (s.view_) return;
    s.view_ = Group::create();
    s.view_->name = s.name_;
    s.lifetime_ = std::make_shared<int>(0);
    stage_.scenesLayer().insert(s.view_);
    SceneEvent e;
    e.params = params;
    s.create(e);
}

bool SceneManager::gotoScene(const std::string& name, const SceneOptions& options) {
    if (!isRegistered(name)) {
        log::error("gotoScene: no scene is registered as \"" + name + "\"; staying on \"" + current_ + "\"");
        return false;
    }
    if (dispatching_) {
        // Asked from a create or "will" handler: run it once this change is set up.
        pending_ = std::make_unique<std::pair<std::string, SceneOptions>>(name, options);
        // True means only that the request is kept: a later one replaces it, and its real result
        // is not reported.
        return true;
    }
    if (change_) finishChange();
    // Compared after finishing, so asking for the scene now coming in ends its effect at once and
    // returns false, unless a did handler has moved on to another scene.
    if (name == current_) return false;

    Scene* next = load(name);
    if (!next) return false;
    Scene* old = scene(current_);

    // From here showing() names the new scene, which protects it from removal by the handlers and
    // leaves the old one free to go.
    entering_ = name;
    dispatching_ = true;
    ensureView(*next, options.params);
    SceneEvent will;
    will.phase = ScenePhase::Will;
    will.params = options.params;
    if (old && old->view_) old->hide(will);
    // Handlers may have dropped scenes; look them up again.
    next = scene(name);
    old = scene(current_);
    if (next && next->view_) {
        next->view_->toFront();
        next->view_->isVisible = true;
        resetView(*next->view_);
        next->show(will);
    }
    dispatching_ = false;

    auto change = std::make_unique<Change>();
    change->from = current_;
    change->to = name;
    change->fromView = old ? old->view_ : nullptr;
    change->toView = next ? next->view_ : nullptr;
    change->effect = options.effect;
    change->time = options.time;
    change->params = options.params;
    if (!options.effect.empty() && !knownEffect(options.effect))
        log::warn("scene effect \"" + options.effect + "\" is unknown; changing at once");
    // The names move only after create and the will handlers, so currentName() still gives the old
    // scene inside them.
    previous_ = current_;
    current_ = name;
    change_ = std::move(change);
    // Without a running time or a known effect the did handlers run before gotoScene returns.
    if (change_->time <= 0 || !knownEffect(change_->effect)) {
        finishChange();
    } else {
        scenesTouchable_ = false;
        // Puts both views at their starting places now, so the new one is not drawn at its final
        // place before the first update.
        applyEffect(0);
    }
    runPending();
    return true;
}

void SceneManager::runPending() {
    // With an effect running, the call from gotoScene stops here, and the one at the end of
    // finishChange starts the held request instead.
    if (!pending_ || dispatching_ || change_) return;
    // Taken out first, so that handlers of the change it starts can store a new request.
    auto p = std::move(pending_);
    gotoScene(p->first, p->second);
}

void SceneManager::applyEffect(double p) {
    Change& c = *change_;
    double w = stage_.content().width(), h = stage_.content().height();
    Group* from = c.fromView.get();
    Group* to = c.toView.get();
    // Each step starts from neutral values, so the branches below set only what their effect
    // alters.
    if (from) resetView(*from);
    if (to) resetView(*to);
    const std::string& e = c.effect;
    if (e == "fade") {
        // The two fades follow each other: at p 0.25 the old view has alpha 0.5 and the new one 0,
        // at 0.75 the old has 0 and the new 0.5.
        if (from) from->alpha = p < 0.5 ? 1 - 2 * p : 0;
        if (to) to->alpha = p < 0.5 ? 0 : 2 * p - 1;
    } else if (e == "crossFade") {
        if (from) from->alpha = 1 - p;
        if (to) to->alpha = p;
    } else if (e == "slideLeft") {
        // The views move edge to edge: with w 320 and p 0.25 the old one is at -80 and the new one
        // at 240, exactly one width apart.
        if (from) from->x = -w * p;
        if (to) to->x = w * (1 - p);
    } else if (e == "slideRight") {
        if (from) from->x = w * p;
        if (to) to->x = -w * (1 - p);
    } else if (e == "slideUp") {
        if (from) from->y = -h * p;
        if (to) to->y = h * (1 - p);
    } else if (e == "slideDown") {
        if (from) from->y = h * p;
        if (to) to->y = -h * (1 - p);
    } else if (e == "zoomOutIn") {
        if (from) {
            // The old view shrinks to nothing in the first half and the new one grows in the
            // second; alpha 0 hides whichever is not having its turn.
            if (p < 0.5)
                zoom(*from, 1 - 2 * p, w, h);
            else
                from->alpha = 0;
        }
        if (to) {
            if (p < 0.5)
                to->alpha = 0;
            else
                zoom(*to, 2 * p - 1, w, h);
        }
    }
}

void SceneManager::finishChange() {
    if (!change_) return;
    // Taken out before any handler runs, so isChanging() is already false for them and a nested
    // finishChange does nothing.
    std::unique_ptr<Change> c = std::move(change_);
    scenesTouchable_ = true;
    if (c->fromView) {
        resetView(*c->fromView);
        c->fromView->isVisible = false;
    }
    if (c->toView) resetView(*c->toView);
    SceneEvent did;
    did.phase = ScenePhase::Did;
    did.params = c->params;
    dispatching_ = true;
    // A scene whose view was dropped or rebuilt since the change began gets no did event. The new
    // scene is looked up only after this handler, which may have removed it.
    if (Scene* old = scene(c->from); old && old->view_ == c->fromView && old->view_) old->hide(did);
    if (Scene* next = scene(c->to); next && next->view_ == c->toView && next->view_) next->show(did);
    dispatching_ = false;
    // The very first change has an empty from and so nothing to recycle.
    if (recycleOnSceneChange_ && !c->from.empty() && c->from != current_) drop(c->from, true);
    runPending();
}

void SceneManager::drop(const std::string& name, bool recycleOnly) {
    auto it = scenes_.find(name);
    if (it == scenes_.end() || dropping_.count(name)) return;  // a destroy handler removing its own scene
    dropping_.insert(name);
    Scene& s = *it->second;
    if (s.view_) {
        SceneEvent e;
        s.destroy(e);
        // Tested again because the destroy handler has just run; until then the view is kept whole
        // for it.
        if (s.view_) s.view_->removeSelf();
        s.view_.reset();
        s.lifetime_.reset();  // its timers die with the view
        if (onViewDropped) onViewDropped();
    }
    if (!recycleOnly) {
        // The object may be running one of its own handlers: it is freed at the next frame.
        it = scenes_.find(name);
        // Looked up afresh, as the destroy handler or onViewDropped may have changed scenes_.
        if (it != scenes_.end()) {
            graveyard_.push_back(std::move(it->second));
            scenes_.erase(it);
        }
    }
    dropping_.erase(name);
}

const std::string& SceneManager::showing() const {
    return dispatching_ ? entering_ : current_;
}

bool SceneManager::removeScene(const std::string& name, bool recycleOnly) {
    if (name == showing()) {
        log::warn("removeScene: \"" + name + "\" is the scene being shown and stays");
        return false;
    }
    if (!scene(name)) return false;
    // The scene being left may go at once (a restart drops the race from its create); the change then
    // carries on with the new view alone.
    if (change_ && change_->fromView && name == change_->from) change_->fromView.reset();
    drop(name, recycleOnly);
    return true;
}

void SceneManager::removeHidden(bool recycleOnly) {
    // The names are copied first because removeScene erases from the map. One that a destroy
    // handler has removed meanwhile just yields false.
    std::vector<std::string> names;
    for (const auto& [name, s] : scenes_)
        if (name != showing()) names.push_back(name);
    for (const auto& n : names) removeScene(n, recycleOnly);
}

void SceneManager::update(double frameMs) {
    // Frees the scenes removed since the last update, so update must not be called from inside a
    // scene's handler.
    graveyard_.clear();
    if (!change_) return;
    change_->elapsed += frameMs;
    // The share of the effect's time that has passed, capped at 1: 125 of 500 ms gives 0.25, and a
    // long frame ending at 600 ms gives 1.
    double p = change_->time > 0 ? std::min(1.0, change_->elapsed / change_->time) : 1.0;
    applyEffect(p);
    if (p >= 1.0) finishChange();
}

SceneManager& SceneManager::current() {
    // Where no engine may be running, ask exists() first.
    assert(gScenes && "no engine is running");
    return *gScenes;
}
bool SceneManager::exists() {
    return gScenes != nullptr;
}

namespace composer {
bool gotoScene(const std::string& name, const SceneOptions& options) {
    return SceneManager::current().gotoScene(name, options);
}
bool removeScene(const std::string& name, bool recycleOnly) {
    return SceneManager::current().removeScene(name, recycleOnly);
}
void removeHidden(bool recycleOnly) {
    SceneManager::current().removeHidden(recycleOnly);
}
std::string currentName() {
    return SceneManager::current().currentName();
}
std::string previousName() {
    return SceneManager::current().previousName();
}
}  // namespace composer

}  // namespace engine
