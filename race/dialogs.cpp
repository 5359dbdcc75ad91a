// Tutorial dialogs: a modal box that holds the race until tapped, and its follow-up lessons.
#include <optional>
#include <set>

#include "app/shell/shell_state.hpp"
#include "engine/scene/scene.hpp"
#include "race/level_objects.hpp"
#include "race/world.hpp"

namespace qv::race {

namespace {

void pauseWorld(RaceContext& ctx) {
    if (ctx.isPaused) return;
    auto& w = engine::physics::World::current();
    w.pause();
    w.setTimeStep(-1);
    ctx.isPaused = true;
}

void resumeWorld(RaceContext& ctx) {
    if (!ctx.isPaused) return;
    auto& w = engine::physics::World::current();
    w.start();
    w.setTimeStep(0);
    ctx.isPaused = false;
}

void openTalk(RaceContext& ctx, const std::string& title, const std::string& message,
              std::function<void()> before = nullptr, std::function<void()> after = nullptr) {
    Globals& g = globals();
    // One dialog at a time: one asked for meanwhile opens when this one closes, so no dim layer is left
    // without the tap that lifts it.
    if (!g.tutorialGroup.expired()) {
        ctx.pendingTalks->list.push_back({title, message, std::move(before), std::move(after)});
        return;
    }
    if (before) before();
    buildTutorialDialog(ctx, title, message, 1500, [] {
        if (globals().screenTouched) globals().screenTouched();
    });
    if (after) after();
}

void closeTalk(RaceContext& ctx) {
    Globals& g = globals();
    auto group = g.tutorialGroup.lock();
    if (!group) return;
    group->removeSelf();
    g.tutorialGroup.reset();
    g.bgBlurTutorialTalk.reset();
    g.tutorialTalkBg.reset();
    resumeWorld(ctx);
    ctx.gameIsActive = RaceActivity::Running;
    if (g.sendAMess) {
        g.sendAMess = false;
        g.sendAnotherMessage();
    }
    if (g.sendAMess2) {
        g.sendAMess2 = false;
        g.sendAnotherMessage2();
    }
    if (g.sendAMess3) {
        g.sendAMess3 = false;
        g.sendAnotherMessage3();
    }
    openNextTalk(ctx);
}

void giveSurge(RaceContext& ctx) {
    ctx.nitroLeft = 1;
    if (ctx.nitroText) ctx.nitroText->setText("= 1");
}

}  // namespace

std::shared_ptr<engine::Rect> buildTutorialDialog(RaceContext& ctx, const std::string& title,
                                                  const std::string& message, double tapAfterMs,
                                                  std::function<void()> onTap) {
    Globals& g = globals();
    const double W = ctx.W, H = ctx.H;
    // Over the HUD, in the scene's own view, so that it goes with the scene.
    auto group = engine::display::newGroup(ctx.gameScene ? &ctx.gameScene->view() : nullptr);
    group->name = "tutorialGroup";
    g.tutorialGroup = group;
    auto dim = engine::display::newRect(group.get(), 0.5 * W, 0.5 * H, W, H);
    dim->setFillColor(0, 0, 0, 0.6);
    dim->name = "bgBlurTutorialTalk";
    dim->isHitTestable = true;
    // It takes every touch and tap, so nothing beneath reacts; its own tap counts only after the wait, and
    // only from a touch that began on it: the release of a finger or key held from before (the gas) is no
    // answer, or a hint shown while the gas is held would be gone unread.
    struct Fresh {
        std::set<int> down;               // fingers that began on the dialog and are still down
        std::optional<engine::Vec2> end;  // where such a finger just lifted, for the tap that follows
        double endTime = 0;
    };
    auto fresh = std::make_shared<Fresh>();
    dim->addTouchListener([fresh](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Began) {
            fresh->down.insert(e.id);
        } else if (e.phase != engine::TouchPhase::Moved) {
            const bool mine = fresh->down.erase(e.id) > 0 && e.phase == engine::TouchPhase::Ended;
            fresh->end = mine ? std::optional<engine::Vec2>(engine::Vec2{e.x, e.y}) : std::nullopt;
            fresh->endTime = e.time;
        }
        return true;
    });
    auto tapGate = std::make_shared<bool>(tapAfterMs <= 0);
    dim->addTapListener([tapGate, onTap, fresh](const engine::TapEvent& e) {
        // A tap follows its touch's release at once, at the same place and time.
        const bool mine =
            fresh->end && fresh->end->x == e.x && fresh->end->y == e.y && fresh->endTime == e.time;
        fresh->end.reset();
        if (*tapGate && mine && onTap) onTap();
        return true;
    });
    g.bgBlurTutorialTalk = dim;
    pauseWorld(ctx);
    ctx.gameIsActive = RaceActivity::Held;
    const double bw = 0.65 * W, bh = 0.5 * H;
    auto box = engine::display::newImageRect(group.get(), "images/blankBox.png", bw, bh);
    box->x = 0.5 * W;
    box->y = 0.5 * H;
    box->setFillColor(0.6);
    box->name = "tutorialTalkBg";
    g.tutorialTalkBg = box;
    engine::TextDef t;
    t.text = title;
    t.font = shell::kDisplayFont;
    t.fontSize = 16;
    t.align = engine::TextAlign::Center;
    engine::display::newText(group.get(), t, 0.5 * W, 0.5 * H - 0.46 * bh)->name = "tutorialTitle";
    engine::TextDef m;
    m.text = message;
    m.font = shell::kDisplayFont;
    m.fontSize = 10;
    m.width = 330;
    m.align = engine::TextAlign::Center;
    engine::display::newText(group.get(), m, 0.5 * W, 0.5 * H - 0.095 * bh)->name = "tutorialMessage";
    group->toFront();
    if (tapAfterMs > 0) ctx.timer(tapAfterMs, [tapGate] { *tapGate = true; });
    return dim;
}

void openNextTalk(RaceContext& ctx) {
    auto& pending = ctx.pendingTalks->list;
    if (!globals().tutorialGroup.expired() || pending.empty()) return;
    auto next = pending.front();
    pending.erase(pending.begin());
    openTalk(ctx, next.title, next.message, next.before, next.after);
}

void installDialogs(RaceContext& ctx) {
    Globals& g = globals();
    g.sendAMess = g.sendAMess2 = g.sendAMess3 = false;
    g.tutorialGroup.reset();
    RaceContext* c = &ctx;
    g.displayTalk = [c](const std::string& title, const std::string& message) {
        openTalk(*c, title, message);
    };
    g.screenTouched = [c] { closeTalk(*c); };
    g.sendAnotherMessage = [c] {
        openTalk(*c, "Tutorial",
                 "You now have a Surge.\nThese things will give you a burst of speed left or right, even if "
                 "you're airborn.\n\nDouble Tap the Right or Left arrow to activate them.",
                 [c] { giveSurge(*c); });
    };
    g.sendAnotherMessage2 = [] {
        globals().displayTalk(
            "Tutorial",
            "\n\nThe fun and challenge is in figuring them out.\n\nGood luck and have fun with that!");
    };
    g.sendAnotherMessage3 = [c] {
        openTalk(*c, "Tutorial",
                 "\n\nNote that Surge is still available in this mode.\n\nBoost around until you're "
                 "comfortable with the controls.\n\n\nWhen you're ready, exit the Zero Gravity area on the "
                 "left to continue.",
                 nullptr, [c] { giveSurge(*c); });
    };
}

}  // namespace qv::race
