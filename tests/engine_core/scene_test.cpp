// Scene manager: event order with recycle and removal, previous name, effects, errors and scene timers.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/display/display.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/testing/harness.hpp"

using namespace engine;

namespace {
using Log = std::vector<std::string>;

// Scene that writes each event it receives to a log shared with the test, prefixed by its tag. Two
// recorders on one log therefore show how the events of the old and new scenes interleave.
class Recorder : public Scene {
  public:
    // Counts constructed objects, while the ":create" entries count views. The two differ when a
    // view is recycled and its scene object is kept.
    Recorder(Log& log, std::string tag, int& built) : log_(log), tag_(std::move(tag)) { ++built; }
    void create(SceneEvent&) override {
        log_.push_back(tag_ + ":create");
        // Placed in the scene's own view, so looking up "aRect" or "bRect" tells whether that view
        // still exists.
        auto r = display::newRect(&view(), 10, 10, 20, 20);
        r->name = tag_ + "Rect";
    }
    // Called twice in a change, first with Will and then with Did, so the phase goes into the log
    // entry.
    void show(SceneEvent& e) override {
        log_.push_back(tag_ + (e.phase == ScenePhase::Will ? ":show will" : ":show did"));
    }
    void hide(SceneEvent& e) override {
        log_.push_back(tag_ + (e.phase == ScenePhase::Will ? ":hide will" : ":hide did"));
    }
    void destroy(SceneEvent&) override { log_.push_back(tag_ + ":destroy"); }

  private:
    Log& log_;
    std::string tag_;
};

struct Fixture {
    engine::testing::Harness h;
    Log log;
    int builtA = 0, builtB = 0;
    // Bound from h, so h must stay declared above it: members are initialised in declaration
    // order.
    SceneManager& sm = h.engine().scenes();
    Fixture() {
        // The factories capture this and write to the fixture's members, so a fixture has to stay
        // at one address while its scenes are in use.
        sm.registerScene("a", [this] { return std::make_unique<Recorder>(log, "a", builtA); });
        sm.registerScene("b", [this] { return std::make_unique<Recorder>(log, "b", builtB); });
    }
};
}  // namespace

TEST(Scenes, EventOrderAcrossAChangeWithAnEffect) {
    Fixture f;
    // Without an effect the whole change ends inside the call, Did event included. There is no
    // scene to leave yet, so no hide events appear.
    f.sm.gotoScene("a");
    EXPECT_EQ(f.log, (Log{"a:create", "a:show will", "a:show did"}));
    f.log.clear();
    // With an effect, create and both Will events run at once, and the two Did events wait until
    // the 400 ms are over.
    f.sm.gotoScene("b", {"fade", 400, {}});
    EXPECT_EQ(f.log, (Log{"b:create", "a:hide will", "b:show will"}));
    EXPECT_TRUE(f.sm.isChanging());
    // The names switch at the start of the change, while the effect is still running.
    EXPECT_EQ(f.sm.currentName(), "b");
    EXPECT_EQ(f.sm.previousName(), "a");
    f.h.advance(200);
    EXPECT_EQ(f.log.size(), 3u);
    // Brings the total past 400 ms, which ends the effect and releases the Did events.
    f.h.advance(220);
    EXPECT_EQ(f.log, (Log{"b:create", "a:hide will", "b:show will", "a:hide did", "b:show did"}));
    EXPECT_FALSE(f.sm.isChanging());
    EXPECT_FALSE(f.sm.scene("a")->view().isVisible);
}

TEST(Scenes, RecycleOnChangeDestroysTheViewAndKeepsTheObject) {
    Fixture f;
    f.sm.setRecycleOnSceneChange(true);
    f.sm.gotoScene("a");
    f.sm.gotoScene("b");
    // The old view is destroyed last, after both Did events, so its hide handlers still have the
    // view to work with.
    EXPECT_EQ(f.log, (Log{"a:create", "a:show will", "a:show did", "b:create", "a:hide will", "b:show will",
                          "a:hide did", "b:show did", "a:destroy"}));
    EXPECT_TRUE(f.sm.isLoaded("a"));
    EXPECT_FALSE(f.sm.hasView("a"));
    EXPECT_EQ(f.h.find("aRect"), nullptr);
    f.log.clear();
    f.sm.gotoScene("a");
    EXPECT_EQ(f.log.front(), "a:create");  // a new view, the same object
    EXPECT_EQ(f.builtA, 1);
}

TEST(Scenes, WithoutRecycleAHiddenSceneKeepsItsView) {
    Fixture f;
    f.sm.gotoScene("a");
    f.sm.gotoScene("b");
    f.log.clear();
    f.sm.gotoScene("a");
    // No "a:create" here: the view made on the first visit is shown again.
    EXPECT_EQ(f.log, (Log{"b:hide will", "a:show will", "b:hide did", "a:show did"}));
    EXPECT_EQ(f.sm.previousName(), "b");
}

TEST(Scenes, RemoveSceneDropsTheObjectAndRecycleKeepsIt) {
    Fixture f;
    f.sm.gotoScene("a");
    f.sm.gotoScene("b");
    // Refused with false because "b" is on screen.
    EXPECT_FALSE(f.sm.removeScene("b"));  // the current scene stays
    f.log.clear();
    // The second argument asks to destroy the view but keep the scene object, so isLoaded stays
    // true.
    EXPECT_TRUE(f.sm.removeScene("a", true));
    EXPECT_EQ(f.log, (Log{"a:destroy"}));
    EXPECT_TRUE(f.sm.isLoaded("a"));
    // Still returns true without a view, because the scene object was there to drop.
    EXPECT_TRUE(f.sm.removeScene("a"));
    EXPECT_EQ(f.log, (Log{"a:destroy"}));  // no view left, so no second destroy
    EXPECT_FALSE(f.sm.isLoaded("a"));
    f.sm.gotoScene("a");
    EXPECT_EQ(f.builtA, 2);  // built anew from the factory
}

TEST(Scenes, RemoveHiddenLeavesTheCurrentOne) {
    Fixture f;
    f.sm.gotoScene("a");
    f.sm.gotoScene("b");
    // Drops the hidden scene object as well as its view, unlike recycling, which would leave "a"
    // loaded.
    f.sm.removeHidden();
    EXPECT_FALSE(f.sm.isLoaded("a"));
    EXPECT_TRUE(f.sm.hasView("b"));
    EXPECT_NE(f.h.find("bRect"), nullptr);
}

TEST(Scenes, UnknownNameIsAnErrorAndTheSceneStays) {
    Fixture f;
    f.sm.gotoScene("a");
    f.log.clear();
    // The name is checked before any event is sent, so a failed change leaves the current scene
    // visible and gets no hide event.
    EXPECT_FALSE(f.sm.gotoScene("nowhere", {"fade", 400, {}}));
    EXPECT_EQ(f.sm.currentName(), "a");
    EXPECT_TRUE(f.log.empty());
    EXPECT_TRUE(f.sm.scene("a")->view().isVisible);
    EXPECT_FALSE(f.sm.gotoScene("a"));  // the current scene: nothing happens
    EXPECT_TRUE(f.log.empty());
}

TEST(Scenes, EffectsMoveTheViewsAndEndInPlace) {
    // Expected offsets of the old view (from) and the new view (to) at the halfway point.
    struct Case {
        const char* effect;
        double fromX, fromY, toX, toY;
    };
    // Half way through a 500 ms change on a 480 x 320 content area.
    const Case cases[] = {{"slideLeft", -240, 0, 240, 0},
                          {"slideRight", 240, 0, -240, 0},
                          {"slideUp", 0, -160, 0, 160},
                          {"slideDown", 0, 160, 0, -160}};
    for (const auto& c : cases) {
        Fixture f;
        f.sm.gotoScene("a");
        f.sm.gotoScene("b", {c.effect, 500, {}});
        // Exactly 15 frames, half of 500 ms. For slideLeft the old view has gone from 0 to -240 on
        // its way to -480, and the new one from 480 to 240 on its way to 0.
        f.h.advance(250);
        Group& from = f.sm.scene("a")->view();
        Group& to = f.sm.scene("b")->view();
        EXPECT_NEAR(from.x, c.fromX, 1e-6) << c.effect;
        EXPECT_NEAR(from.y, c.fromY, 1e-6) << c.effect;
        EXPECT_NEAR(to.x, c.toX, 1e-6) << c.effect;
        EXPECT_NEAR(to.y, c.toY, 1e-6) << c.effect;
        // Takes the change to 550 ms, past its end, where the new view must sit at exactly 0 and
        // not merely close to it.
        f.h.advance(300);
        EXPECT_EQ(to.x, 0);
        EXPECT_EQ(to.y, 0);
        EXPECT_EQ(to.alpha, 1);
    }
}

TEST(Scenes, FadeAndCrossFadeAlphas) {
    Fixture f;
    f.sm.gotoScene("a");
    f.sm.gotoScene("b", {"fade", 400, {}});
    // Fade uses its time in two halves: the old view fades out over the first 200 ms, then the new
    // one fades in. At 100 ms the old is half gone and the new still at 0; at 300 ms the new is
    // half in.
    f.h.advance(100);
    EXPECT_NEAR(f.sm.scene("a")->view().alpha, 0.5, 0.05);
    EXPECT_EQ(f.sm.scene("b")->view().alpha, 0);
    f.h.advance(200);
    EXPECT_NEAR(f.sm.scene("b")->view().alpha, 0.5, 0.05);
    // Lets the fade end before the next change is asked for, so the crossFade starts from settled
    // views.
    f.h.advance(200);
    f.sm.gotoScene("a", {"crossFade", 400, {}});
    // A crossFade moves both alphas over the whole time, so at 200 of 400 ms both are near 0.5.
    f.h.advance(200);
    EXPECT_NEAR(f.sm.scene("a")->view().alpha, 0.5, 0.05);
    EXPECT_NEAR(f.sm.scene("b")->view().alpha, 0.5, 0.05);
}

TEST(Scenes, AChangeAskedDuringAnotherFinishesTheFirst) {
    Fixture f;
    f.sm.gotoScene("a");
    f.sm.gotoScene("b", {"slideLeft", 500, {}});
    f.h.advance(100);
    f.log.clear();
    // Asked 100 ms into a 500 ms slide. The first change is brought to its end inside this call,
    // so its Did events come before the Will events of the second.
    f.sm.gotoScene("a", {"fade", 300, {}});
    EXPECT_EQ(f.log, (Log{"a:hide did", "b:show did", "b:hide will", "a:show will"}));
    f.h.advance(400);
    EXPECT_EQ(f.sm.currentName(), "a");
    EXPECT_TRUE(f.sm.scene("a")->view().isVisible);
    EXPECT_FALSE(f.sm.scene("b")->view().isVisible);
}

TEST(Scenes, TimerOfARemovedSceneNeverFires) {
    Fixture f;
    f.sm.gotoScene("a");
    int fired = 0;
    // Started through the scene, which ties the timer to the scene's life.
    f.sm.scene("a")->performWithDelay(500, [&](const TimerEvent&) { ++fired; });
    // "a" has to be left first, since the current scene cannot be removed. Both calls happen
    // before any time passes, well ahead of the 500 ms due time.
    f.sm.gotoScene("b");
    f.sm.removeScene("a");
    f.h.advance(1000);
    EXPECT_EQ(fired, 0);
}

TEST(Scenes, ParamsReachTheHandlers) {
    engine::testing::Harness h;
    struct P : Scene {
        int* got;
        explicit P(int* g) : got(g) {}
        // The value must have been stored as exactly an int, or any_cast throws; at() throws when
        // the key is missing.
        void create(SceneEvent& e) override { *got = std::any_cast<int>(e.params.at("level")); }
    };
    int got = 0;
    h.engine().scenes().registerScene("p", [&] { return std::make_unique<P>(&got); });
    h.engine().scenes().gotoScene("p", {"", 0, {{"level", 7}}});
    EXPECT_EQ(got, 7);
}

TEST(Scenes, TouchesSkipScenesDuringAChangeButTheStageLayerGetsThem) {
    Fixture f;
    f.sm.gotoScene("a");
    int sceneTouches = 0, overlayTouches = 0;
    // The comma expression counts the touch and then returns true.
    f.h.find("aRect")->addTouchListener([&](const TouchEvent&) { return ++sceneTouches, true; });
    f.sm.gotoScene("b", {"fade", 400, {}});
    f.h.touchAt(10, 10, TouchPhase::Began);
    EXPECT_EQ(sceneTouches, 0);
    // A null parent puts the rectangle on the stage and not in a scene view, so it still gets
    // touches while the change runs. It is made after Began, so it counts only the Ended touch.
    auto cover = display::newRect(nullptr, 10, 10, 50, 50);
    cover->addTouchListener([&](const TouchEvent&) { return ++overlayTouches, true; });
    f.h.touchAt(10, 10, TouchPhase::Ended);
    EXPECT_EQ(overlayTouches, 1);
}

TEST(Scenes, TheSceneBeingLeftCanBeRemovedFromTheNewScenesCreate) {
    engine::testing::Harness h;
    auto& sm = h.engine().scenes();
    Log log;
    int built = 0;
    // Removes the scene being left while the change to the new one is still in its create step.
    struct Restart : Recorder {
        using Recorder::Recorder;
        void create(SceneEvent& e) override {
            Recorder::create(e);
            SceneManager::current().removeScene("game");
        }
    };
    sm.registerScene("game", [&] { return std::make_unique<Recorder>(log, "game", built); });
    sm.registerScene("restart", [&] { return std::make_unique<Restart>(log, "restart", built); });
    sm.gotoScene("game");
    log.clear();
    EXPECT_FALSE(sm.removeScene("game"));  // shown: stays
    sm.gotoScene("restart", {"fade", 500, {}});
    h.advance(600);
    // "game" loses its protection as the current scene once the change is under way, so it is
    // destroyed during restart's create and gets no hide events. The fade must then finish with
    // only the new view.
    EXPECT_EQ(log, (Log{"restart:create", "game:destroy", "restart:show will", "restart:show did"}));
    EXPECT_FALSE(sm.isLoaded("game"));
    // The previous name outlives the scene object it refers to.
    EXPECT_EQ(sm.previousName(), "game");
    EXPECT_EQ(sm.scene("restart")->view().alpha, 1);
    sm.gotoScene("game");
    EXPECT_EQ(built, 3);  // game, restart, and game again from its factory
}

TEST(Scenes, DestroyHandlerThatRemovesItsOwnSceneRunsOnce) {
    engine::testing::Harness h;
    auto& sm = h.engine().scenes();
    int destroyed = 0;
    struct SelfRemoving : Scene {
        int* count;
        explicit SelfRemoving(int* c) : count(c) {}
        // Asks for its own removal while that removal is running. The nested request must not call
        // destroy again, which would recurse without end.
        void destroy(SceneEvent&) override {
            ++*count;
            SceneManager::current().removeScene("self");  // cleanup code that also asks for the removal
        }
    };
    Log log;
    int built = 0;
    sm.registerScene("self", [&] { return std::make_unique<SelfRemoving>(&destroyed); });
    sm.registerScene("other", [&] { return std::make_unique<Recorder>(log, "other", built); });
    sm.gotoScene("self");
    sm.gotoScene("other");
    EXPECT_TRUE(sm.removeScene("self"));
    // Runs a frame before counting, so a second destroy put off until later would show up too.
    h.frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(sm.isLoaded("self"));
}
