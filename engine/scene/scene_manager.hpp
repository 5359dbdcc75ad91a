// Scenes by name: changes with an effect, recycling and removal, the current and previous names.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/display/stage.hpp"
#include "engine/scene/scene.hpp"

namespace engine {

struct SceneOptions {
    // "fade", "crossFade", "slideUp", "slideDown", "slideLeft", "slideRight", "zoomOutIn"; empty: at once.
    std::string effect;
    double time = 500;  // ms
    std::map<std::string, std::any> params;
};

class SceneManager {
  public:
    using Factory = std::function<std::unique_ptr<Scene>()>;

    explicit SceneManager(Stage& stage);
    ~SceneManager();

    // The factory runs at the first change to the scene, and again after removeScene dropped it.
    void registerScene(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const;

    // Order: create (new, when it has no view), hide will (old), show will (new), the effect,
    // hide did (old), show did (new); then the old scene is recycled when recycleOnSceneChange is on.
    // Going to the current scene does nothing. An unknown name logs an error, returns false and
    // leaves the current scene as it is. A change asked during another one finishes that one first.
    bool gotoScene(const std::string& name, const SceneOptions& options = {});

    // Recycle: destroy runs and the view goes, the scene object stays. Remove: the object goes too,
    // so the next change builds it anew from the factory. The scene being shown cannot be removed; the one
    // being left can, even from the new scene's create (its view goes at once, the change goes on).
    bool removeScene(const std::string& name, bool recycleOnly = false);
    // Every scene but the one being shown.
    void removeHidden(bool recycleOnly = false);

    void setRecycleOnSceneChange(bool on) { recycleOnSceneChange_ = on; }
    bool recycleOnSceneChange() const { return recycleOnSceneChange_; }

    std::string currentName() const { return current_; }
    std::string previousName() const { return previous_; }
    Scene* scene(const std::string& name) const;  // the live object, or nullptr
    Scene* currentScene() const { return scene(current_); }
    bool isChanging() const { return change_ != nullptr; }
    // False while an effect runs: touches then skip the scenes (the stage layer still gets them).
    bool scenesTouchable() const { return scenesTouchable_; }
    // Whether a scene object exists / its view exists.
    bool isLoaded(const std::string& name) const { return scene(name) != nullptr; }
    bool hasView(const std::string& name) const;

    // The loop's transition phase moves the effect.
    void update(double frameMs);
    // Runs after a scene's view has been destroyed (the engine lets go of what only that scene drew).
    std::function<void()> onViewDropped;

    static SceneManager& current();
    static bool exists();

  private:
    struct Change;
    Scene* load(const std::string& name);
    void ensureView(Scene& scene, const std::map<std::string, std::any>& params);
    void finishChange();
    void applyEffect(double progress);
    void drop(const std::string& name, bool recycleOnly);
    void runPending();
    const std::string& showing() const;

    Stage& stage_;
    std::map<std::string, Factory> factories_;
    std::map<std::string, std::unique_ptr<Scene>> scenes_;
    std::string current_, previous_, entering_;
    std::unique_ptr<Change> change_;
    bool recycleOnSceneChange_ = false;
    bool scenesTouchable_ = true;
    bool dispatching_ = false;
    std::unique_ptr<std::pair<std::string, SceneOptions>> pending_;
    std::vector<std::unique_ptr<Scene>> graveyard_;
    std::set<std::string> dropping_;
};

namespace composer {
// Shorthands on the running engine's scene manager.
bool gotoScene(const std::string& name, const SceneOptions& options = {});
bool removeScene(const std::string& name, bool recycleOnly = false);
void removeHidden(bool recycleOnly = false);
std::string currentName();
std::string previousName();
}  // namespace composer

}  // namespace engine
