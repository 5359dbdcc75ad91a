// A scene: a view group and the create, show, hide and destroy handlers the scene manager calls.
#pragma once

#include <any>
#include <map>
#include <memory>
#include <string>

#include "engine/display/group.hpp"
#include "engine/time/timer.hpp"

namespace engine {

enum class ScenePhase { Will, Did };

struct SceneEvent {
    ScenePhase phase = ScenePhase::Will;     // show and hide only
    std::map<std::string, std::any> params;  // from gotoScene's options
};

class Scene {
  public:
    virtual ~Scene() = default;

    virtual void create(SceneEvent&) {}
    virtual void show(SceneEvent&) {}
    virtual void hide(SceneEvent&) {}
    virtual void destroy(SceneEvent&) {}

    // The scene's view; it exists from before create until the scene is recycled or removed.
    Group& view() { return *view_; }
    GroupPtr viewPtr() const { return view_; }
    const std::string& name() const { return name_; }

    // A timer that dies with this scene's view: it never fires once the scene is recycled or removed.
    TimerHandle performWithDelay(double delayMs, Timers::Callback fn, int iterations = 1);

  private:
    friend class SceneManager;
    std::string name_;
    GroupPtr view_;
    std::shared_ptr<int> lifetime_;  // the owner of this view's timers
};

}  // namespace engine
