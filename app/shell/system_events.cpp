// System, resize and back-key events and the letterbox bars.
#include "app/shell/system_events.hpp"

#include <cmath>
#include <map>

#include "app/save/save_store.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/startup.hpp"
#include "app/state/globals.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/device.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/time/timer.hpp"

namespace qv::shell {
namespace {

// Turns runtime events into state changes and scene fades. Suspend and resume store whole seconds
// in the globals, and a long enough gap ends the online session through dropSession; a resize
// refreshes the shared W and H. The back key is mapped by backActionFor to a fade, to the exit a
// scene has put in this map, or to a confirmation that onExitAlertAction answers. The map is
// static, so an entry outlives its scene until it is removed. drawLetterboxBars reads W, H and
// ratio, which must be set first.
std::map<std::string, std::function<void()>>& cancelExits() {
    static std::map<std::string, std::function<void()>> exits;
    return exits;
}

double nowSeconds() {
    return std::floor(engine::Engine::current().clock().osTime());
}

void readContentSize() {
    shellState().W = engine::display::contentWidth();
    shellState().H = engine::display::contentHeight();
}

void fadeTo(const std::string& scene) {
    gotoFade(scene, 400);
}

// The online session ends; the player goes on in local play. The saves record the offline progress for the
// next online sign-in's merge, but only once the account's own progress has been read: before that the
// shared table holds defaults, which would overwrite what is stored.
void dropSession() {
    Globals& g = globals();
    g.playedOffline = 1;
    g.localPlayHard = true;
    g.sessionToken.reset();
    // The token is gone and local play is on even when this returns early; only the two saves are
    // skipped.
    if (!shellState().progressLoaded) {
        engine::log::info("session dropped during start-up; nothing saved before the progress is read");
        return;
    }
    (void)saveStore().dbPush();
    (void)saveStore().dbPushSpecial();
}

}  // namespace

void onSystemEvent(const engine::SystemEvent& event) {
    Globals& g = globals();
    switch (event.type) {
        case engine::SystemEventType::ApplicationSuspend:
            g.suspendTime = nowSeconds();
            break;
        case engine::SystemEventType::ApplicationResume:
            recheckStorage();
            g.afterSuspendTime = nowSeconds();
            // Both times are floored, so the gap can be off by almost a second: suspended at 100.9
            // and resumed at 160.1 gives 160 - 100 = 60 and drops the session after 59.2 s.
            if (g.afterSuspendTime - g.suspendTime >= kSessionDropSeconds) dropSession();
            break;
        default:
            // The save store keeps no file open between its operations.
            break;
    }
}

void onResize(const engine::ResizeEvent&) {
    readContentSize();
    engine::native::setStatusBar(engine::native::StatusBar::Hidden);
    // The size is read at once and again after 700 ms, so a change that settles late, such as the
    // navigation bar hiding, still reaches W and H.
    engine::timer::performWithDelay(700, [](const engine::TimerEvent&) {
        engine::native::setNavigationBar("immersiveSticky");
        readContentSize();
    });
}

BackAction backActionFor(const std::string& scene) {
    static const std::map<std::string, BackAction> table = {
        {"register", BackAction::ToLogin},   {"forgotpassword", BackAction::ToLogin},
        {"levelSelect", BackAction::ToMenu}, {"unlockables", BackAction::ToMenu},
        {"garage", BackAction::SceneCancel}, {"gameSettings", BackAction::SceneCancel},
    };
    auto it = table.find(scene);
    // A scene without an entry, such as `menu`, asks for confirmation, so a new scene gets that
    // unless it is added to the table.
    return it == table.end() ? BackAction::ConfirmExit : it->second;
}

void setSceneCancelExit(const std::string& scene, std::function<void()> exit) {
    // An empty std::function tests false. Installing again for the same scene replaces the earlier
    // exit.
    if (exit)
        cancelExits()[scene] = std::move(exit);
    else
        cancelExits().erase(scene);
}

// Acts on release only; the press returns false and is left to the platform. The menu key is
// swallowed without effect, and no key is handled before a first scene exists.
bool onKeyEvent(const engine::KeyEvent& event) {
    const std::string scene = engine::composer::currentName();
    if (scene.empty() || event.phase != engine::KeyPhase::Up) return false;
    if (event.keyName == "menu") return true;
    if (event.keyName != "back") return false;
    switch (backActionFor(scene)) {
        case BackAction::ToLogin:
            fadeTo("login");
            break;
        case BackAction::ToMenu:
            fadeTo("menu");
            break;
        case BackAction::SceneCancel: {
            auto it = cancelExits().find(scene);
            if (it != cancelExits().end()) {
                auto exit = it->second;  // the exit may remove itself
                exit();
            } else {
                fadeTo("menu");
            }
            break;
        }
        case BackAction::ConfirmExit:
            engine::native::showAlert("Confirmation", "Are you sure you want to exit?", {"Yes", "No"},
                                      onExitAlertAction);
            break;
    }
    return true;
}

void onExitAlertAction(const engine::native::AlertEvent& event) {
    // Index 1 is "Yes", the first label given to showAlert. The engine is checked because the
    // answer arrives later, when it may be gone.
    if (event.action == "clicked" && event.index == 1 && engine::Engine::exists())
        engine::Engine::current().requestExit();
}

void installSystemListeners() {
    engine::runtime::addSystem(onSystemEvent);
    engine::runtime::addResize(onResize);
    engine::runtime::addKey(onKeyEvent);
}

void drawLetterboxBars() {
    const double W = shellState().W, H = shellState().H;
    auto bar = [&](const char* name, double x, double y, double w, double h) {
        auto r = engine::display::newRect(nullptr, x, y, w, h);
        r->setFillColor(0, 0, 0, 1);
        r->name = name;
    };
    // With x and y as centres and W = 480, the left bar is centred at -60 and 120 wide, covering
    // -120 to 0; the right one covers 480 to 600. Both just touch the content.
    bar(kLetterboxNames[0], -0.125 * W, H / 2, 0.25 * W, 1.1 * H);
    bar(kLetterboxNames[1], 1.125 * W, H / 2, 0.25 * W, 1.1 * H);
    if (globals().ratio > 0.66) {
        // Centred at -18.4 and 40 high, the top bar covers -38.4 to 1.6, so it overlaps the
        // content's edge by 1.6 units; the bottom bar mirrors it.
        bar(kLetterboxNames[2], W / 2, -18.4, 1.1 * W, 40);
        bar(kLetterboxNames[3], W / 2, H + 18.4, 1.1 * W, 40);
    }
}

}  // namespace qv::shell
