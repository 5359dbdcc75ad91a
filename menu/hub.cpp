// The hub half of the menu: badge pulses, challenge payouts, log-out and the first run (the profile panel:
// hub_profile.cpp).
#include "menu/hub.hpp"

#include "app/launch/race_setup.hpp"
#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/widget/button.hpp"
#include "menu/hub_names.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {

namespace n = hubnames;

Hub::Hub(MenuScene& scene) : s_(scene), g_(globals()) {}

// Holds one running transition per key: a handle arriving under a key already in use cancels the
// earlier one, so two transitions can't pull at the same property of an object.
void Hub::keep(const std::string& key, engine::TransitionHandle h) {
    if (auto it = keyed_.find(key); it != keyed_.end()) engine::transition::cancel(it->second);
    keyed_[key] = h;
}

void Hub::tap() {
    qv::ui::playTap();
}

// Callers set menuBusy before coming here, and on success it stays set, so taps during the effect
// are ignored. When the scene isn't registered or the manager declines, it is cleared; otherwise
// the menu would stay on screen with dead buttons. The registration test comes first, so
// gotoScene() isn't asked for an unknown name.
void Hub::go(const std::string& scene, const std::string& effect, double ms) {
    engine::SceneOptions o;
    o.effect = effect;
    o.time = ms;
    if (!engine::SceneManager::current().isRegistered(scene) || !engine::composer::gotoScene(scene, o)) {
        engine::log::info("menu: the change to " + scene + " was refused");
        s_.menuBusy = false;
    }
}

// Also ends the badge loops: their next step starts from the completion of a transition cancelled
// here.
void Hub::hide() {
    for (auto& [key, h] : keyed_) engine::transition::cancel(h);
    keyed_.clear();
}

// Transitions are cancelled first, while their objects are still held. After that the hub just
// lets go of its references; it removes nothing from the display itself.
void Hub::destroy() {
    hide();
    profilePanel_.reset();
    popupLayer_.reset();
    logoutBox_.reset();
    carChoice_.reset();
    offer_.reset();
    handPointer_.reset();
    humanWinLossText_.reset();
    aiWinLossText_.reset();
    offerText_.reset();
}

// ---- Badges ----

void Hub::badgePulse(const std::shared_ptr<engine::DisplayObject>& o, std::function<int()> count,
                     const std::string& key) {
    // A null badge is accepted and starts no loop.
    if (!o) return;
    // The count is asked for again at each step, so the badge reacts to a change without being
    // told. With a count of 3 the alpha targets are 0.1 and 1.0 in turn; with 0 both are 0, and
    // the loop runs on unseen until something is waiting. Dim and Bright have separate keys, so a
    // step started from the other's completion doesn't cancel the transition that is just
    // completing.
    keepLooping(o, [count, key](bool first, engine::TransitionDef& def) {
        const bool waiting = count() > 0;
        def.props.alpha = waiting ? (first ? 0.1 : 1.0) : 0.0;
        def.time = 1500;
        return key + (first ? "Dim" : "Bright");
    });
}

void Hub::keepLooping(const std::shared_ptr<engine::DisplayObject>& o,
                      std::function<std::string(bool flag, engine::TransitionDef& def)> build) {
    // The step restarts itself, so it lives in a shared function that it captures weakly; a strong
    // capture would make it own itself and it would never be freed. It also uses a bare this, so
    // the loops have to be stopped with hide() before the hub goes.
    auto step = std::make_shared<std::function<void(bool)>>();
    std::weak_ptr<engine::DisplayObject> weak = o;
    std::weak_ptr<std::function<void(bool)>> self = step;
    *step = [this, weak, self, build](bool flag) {
        // The loop ends quietly when the object or the step itself is gone.
        auto obj = weak.lock();
        auto again = self.lock();
        if (!obj || !again) return;
        engine::TransitionDef def;
        // build() both fills in def and names the key, so it has to run before the transition is
        // started and stored.
        const std::string key = build(flag, def);
        // The strong reference keeps the step alive until this transition completes; the flag then
        // flips, so the two halves alternate.
        def.onComplete = [again, flag](engine::DisplayObject&) { (*again)(!flag); };
        keep(key, engine::transition::to(obj, def));
    };
    // The listener owns the step between rounds. On removal of the object the function is emptied,
    // which also frees what build() captured.
    o->addRemoveListener([step](engine::DisplayObject&) mutable { *step = nullptr; });
    (*step)(true);
}

// ---- Challenge payouts ----

void Hub::show() {
    // A missing value counts as not chosen. Picking a car doesn't set carChosen; answering the
    // tutorial offer does, so a player who leaves in between gets the choice again.
    if (!g_.collectTable.carChosen.value_or(false)) showCarChoice();
    // The conditions are tested again when the delay is over, since the player may have started a
    // log-out in that half second.
    if (isOnline(g_)) s_.later(500, [this] { payChallengeResults(); });
}

void Hub::payChallengeResults() {
    // One payout at a time: a second show() during the requests would otherwise read the same
    // results and count them twice.
    if (paying_ || loggingOut_ || !isOnline(g_)) return;
    // The local copy merely decides whether asking the backend is worth it; the amounts come from
    // the fresh read below.
    if (!sharedResults(g_).any()) {
        g_.newWins = g_.newLosses = 0;
        return;
    }
    // An empty id and "0" both mean there is no object to read. The local results are left alone,
    // so a later show() can try again.
    if (g_.userDataObjId.empty() || g_.userDataObjId == "0") return;
    // Besides a second payout, this flag holds back performLogout() until the answers are in.
    paying_ = true;
    // The sign-in's copy may be stale or damaged: the object is read afresh, reset, and only what the reset
    // took off the backend is counted, so nothing is paid twice and nothing that arrived meanwhile is lost.
    const std::string id = g_.userDataObjId;
    // The answers can arrive after the menu is gone. An expired life means that this, and with it
    // g_ and s_, must not be touched.
    std::weak_ptr<int> life = s_.life_;
    nubix.getObject("userData", id, [this, life, id](const NubixResponse& r, const engine::net::HttpEvent&) {
        // Called on each way out of the exchange; if one missed it, paying_ would stay set and
        // block both later payouts and the log-out.
        auto paid = [this, life] {
            if (!life.expired()) paying_ = false;
        };
        // Nothing has been changed yet, neither here nor on the backend, so giving up leaves the
        // results for the next attempt.
        if (r.failed() || !r.result.is_object()) {
            engine::log::warn("menu: challenge results not read: " + r.error.value_or("no record"));
            paid();
            return;
        }
        const ChallengeResults results = checkedResults(r.result);
        // Fetched anew rather than through g_, which belongs to a hub that may no longer exist.
        Globals& g = globals();
        // The backend has nothing left to pay, so the local copy was out of date and is cleared to
        // match.
        if (!results.any()) {
            g.messages = Json::array();
            g.newWins = g.newLosses = 0;
            paid();
            return;
        }
        // The reset comes before any credit. If it fails, no record or currency has moved and the
        // same results can be read again next time.
        nubix.updateObject(
            "userData", id, {{"messages", "[]"}, {"newLosses", 0}, {"newWins", 0}},
            [this, life, results, paid](const NubixResponse& u, const engine::net::HttpEvent&) {
                // Must come before the checks below, so that a failed reset frees the flag too.
                paid();
                if (u.failed()) {
                    engine::log::warn("menu: challenge results not reset, paid later: " +
                                      u.error.value_or(""));
                    return;
                }
                // This branch repeats the sums of resultsReset(), which needs a living hub. A
                // change to the amounts or to the record slots has to be made in both places.
                if (life.expired()) {
                    // The menu is gone: the results are still counted and paid, without popups.
                    Globals& g = globals();
                    g.collectTable.winRecord = g.collectTable.winRecord.value_or(0) + results.wins;
                    g.collectTable.lossRecord = g.collectTable.lossRecord.value_or(0) + results.losses;
                    // A short record is padded with zeros first, so that slot 0 for wins and slot
                    // 2 for losses exist.
                    if (g.winLossRecord.size() < kWinLossSize) g.winLossRecord.resize(kWinLossSize, 0.0);
                    g.winLossRecord[0] += results.wins;
                    g.winLossRecord[2] += results.losses;
                    // Same rule as in resultsReset(): counters without messages go into the
                    // records but earn nothing.
                    if (!results.messages.empty())
                        g.CURRENCY += 500LL * results.wins + 250LL * results.losses;
                    g.messages = Json::array();
                    g.newWins = g.newLosses = 0;
                    progressSync().saveProgress();
                    return;
                }
                resultsReset(results);
            });
    });
}

// Runs once the backend has confirmed the reset, so from here on these results exist nowhere but
// in this call. Records are booked at once; the popups, the payment and the final save follow.
void Hub::resultsReset(const ChallengeResults& r) {
    auto& t = g_.collectTable;
    t.winRecord = t.winRecord.value_or(0) + r.wins;
    t.lossRecord = t.lossRecord.value_or(0) + r.losses;
    if (g_.winLossRecord.size() < kWinLossSize) g_.winLossRecord.resize(kWinLossSize, 0.0);
    g_.winLossRecord[0] += r.wins;
    g_.winLossRecord[2] += r.losses;
    // The text exists only while the profile panel has built it; without it the new record is
    // simply not drawn.
    if (humanWinLossText_) humanWinLossText_->setText(humanWinLossText(g_));
    g_.newWins = g_.newLosses = 0;
    if (r.messages.empty()) {
        // Counters without sentences come only from damaged data: the records are kept, nothing is paid.
        g_.messages = Json::array();
        progressSync().saveProgress();
        return;
    }
    // The messages stay in the globals until the last popup is confirmed, which clears them and
    // saves.
    g_.messages = Json(r.messages);
    // Two wins and one loss pay 2 * 500 + 1 * 250 = 1250. The LL factors make the sum 64 bits
    // wide.
    const long long pay = 500LL * r.wins + 250LL * r.losses;
    // The list is shared because the button of each popup hands it on to the next one, long after
    // this call has returned.
    showResultPopup(std::make_shared<std::vector<std::string>>(r.messages), r.messages.size(), pay);
}

// Shows message k, counted from 1, and works downwards: with three messages the order is index 2,
// 1, 0. k must be at least 1, as k - 1 would wrap around at 0; resultsReset() returns early on an
// empty list for that reason. The payment goes with the first popup, and the following ones get 0,
// so it is credited once.
void Hub::showResultPopup(std::shared_ptr<std::vector<std::string>> messages, std::size_t k, long long pay) {
    const auto& sh = shell::shellState();
    auto group = engine::display::newGroup(&s_.view());
    group->name = n::kResultPopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double bw = 0.6 * sh.W, bh = 0.4 * sh.H;
    qv::ui::newBox(group.get(), {.x = sh.W / 2, .y = sh.H / 2, .width = bw, .height = bh});
    ui::text(*group, "Challenge Results", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 7, 14);
    auto msg =
        ui::text(*group, (*messages)[k - 1], 0.5 * sh.W, 0.45 * sh.H, 12, engine::TextAlign::Center, 330);
    msg->name = n::kResultText;
    // The button sits inside the group, so its handler holds the group weakly; a strong reference
    // would keep both alive in a circle.
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(
        group.get(), {.id = n::kResultOk,
                      .label = "OK",
                      .art = "greenButton",
                      .x = sh.W / 2,
                      .y = sh.H / 2 + 0.25 * bh,
                      .width = 0.15 * sh.W,
                      .height = 0.05625 * sh.W,
                      .fontSize = 14,
                      .onRelease = s_.alive([this, weak, messages, k] {
                          tap();
                          // While something else holds the menu the popup stays up, and the chain
                          // goes on with a later tap.
                          if (s_.menuBusy) {
                              s_.updateBlueBadge();
                              return;
                          }
                          s_.menuBusy = true;
                          if (auto p = weak.lock()) p->removeSelf();
                          s_.menuBusy = false;
                          if (k > 1) {
                              // The next popup is built a moment later, outside the handler of the
                              // button whose group has just been removed.
                              s_.later(20, [this, messages, k] { showResultPopup(messages, k - 1, 0); });
                              return;
                          }
                          // Reached with k at 1, after the last message: the whole batch is now
                          // read, so it is cleared and saved in one go.
                          g_.messages = Json::array();
                          g_.newWins = g_.newLosses = 0;
                          progressSync().saveProgress();
                      })});
    // Credited as soon as the first popup stands, not on OK, so the currency doesn't depend on
    // tapping through the messages.
    if (pay > 0) s_.addCurrency(pay);
}

// ---- Log-out ----

void Hub::requestLogout() {
    if (s_.menuBusy) return;
    s_.menuBusy = true;
    tap();
    // Clears menuBusy again once its box is up; without that neither Cancel nor Yes would respond.
    confirmLogout();
    // The notice lies above the confirmation, so the player reads it first.
    if (!g_.collectTable.onlineAccount.value_or(false)) s_.showInfoPopup("Log Out", logoutNotice(g_));
}

void Hub::confirmLogout() {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    // Needs a standing profilePanel_ and popupLayer_. The cover hangs on the panel and the box on
    // the layer, so the cover dims the panel while the box stays above it.
    auto cover = qv::ui::newCover(profilePanel_.get(), {.scale = 1.5});
    cover->name = n::kLogoutCover;
    // The position is in the panel's coordinates: with H at 320 and an unscaled panel at y 40 it
    // becomes 120, which is 160 on the screen, its middle.
    cover->y = H / 2 - profilePanel_->y;  // over the whole screen, wherever the panel stands
    cover->xScale = cover->yScale = 2;
    logoutBox_ = engine::display::newGroup(popupLayer_.get());
    logoutBox_->name = n::kLogoutPopup;
    qv::ui::newBox(logoutBox_.get(), {.x = W / 2, .y = H / 2, .width = 0.5 * W, .height = 0.5 * H});
    auto title = ui::text(*logoutBox_, "Logout?", W / 2, H / 2 - 52, 15);
    s_.menuBusy = false;
    // bx is a fifth of the box's width. At W 480 the centres lie 48 to either side and the buttons
    // are 60 wide, which leaves a gap of 36 between them.
    const double bw = 0.125 * W, bh = 0.0625 * W, bx = 0.2 * 0.5 * W;
    std::weak_ptr<engine::DisplayObject> weakCover = cover;
    qv::ui::newPictureButton(logoutBox_.get(), {.id = n::kLogoutCancel,
                                                .label = "Cancel",
                                                .art = "redButton",
                                                .x = W / 2 - bx,
                                                .y = H / 2 + 20,
                                                .width = bw,
                                                .height = bh,
                                                .fontSize = 12,
                                                .onRelease = s_.alive([this, weakCover] {
                                                    if (s_.menuBusy) return;
                                                    s_.menuBusy = true;
                                                    tap();
                                                    if (logoutBox_) logoutBox_->removeSelf();
                                                    logoutBox_.reset();
                                                    // The cover isn't a child of the box, so it has to
                                                    // be removed on its own or the panel would stay
                                                    // darkened.
                                                    if (auto c = weakCover.lock()) c->removeSelf();
                                                    s_.menuBusy = false;
                                                })});
    qv::ui::newPictureButton(logoutBox_.get(), {.id = n::kLogoutYes,
                                                .label = "Yes",
                                                .art = "greenButton",
                                                .x = W / 2 + bx,
                                                .y = H / 2 + 20,
                                                .width = bw,
                                                .height = bh,
                                                .fontSize = 12,
                                                .onRelease = s_.alive([this] { performLogout(); })});
    (void)title;
}

void Hub::performLogout() {
    // Not while a payout's answers are on their way: their count and save would land on the reset state.
    if (s_.menuBusy || paying_) return;
    // Stays set through the delay and the request up to the scene change, so nothing else in the
    // menu can be started on the reset state.
    s_.menuBusy = true;
    tap();
    // Keeps a payout still waiting in its delay from starting on the state that is cleared below.
    loggingOut_ = true;
    // The session is the client's alone from here: no save writes its token into a credential row.
    const bool session =
        g_.email != "0" && !g_.localPlay && g_.sessionToken.has_value() && !nubix.sessionToken().empty();
    // The line above decided whether there is a session to end; it had to be worked out before the
    // token and the account fields are wiped.
    g_.autoFBLogin = 0;
    g_.sessionToken.reset();
    (void)saveStore().dbPush();
    (void)saveStore().dbPushSpecial();
    // The pushes above come first, while the globals still hold this player's state; after the
    // reset they would find the cleared one.
    resetAfterLogout(g_);
    shell::shellState().progressLoaded = false;

    const auto& sh = shell::shellState();
    // The question gives way to a box without buttons, which hangs on the scene's view rather than
    // on the popup layer.
    if (logoutBox_) {
        logoutBox_->removeSelf();
        logoutBox_.reset();
    }
    logoutBox_ = engine::display::newGroup(&s_.view());
    logoutBox_->name = n::kLogoutPopup;
    qv::ui::newBox(logoutBox_.get(),
                   {.x = sh.W / 2, .y = sh.H / 2, .width = 0.5 * sh.W, .height = 0.5 * sh.H});
    ui::text(*logoutBox_, "Logging Out", sh.W / 2, sh.H / 2, 15)->name = n::kLoggingOut;
    // session is passed by value, since the fields it came from are already reset when the delay
    // ends.
    s_.later(2000, [this, session] {
        // Without a session there is nothing to tell the backend, so local play is switched off
        // and the log-out ends here.
        if (!session) {
            g_.localPlay = false;
            finishLogout();
            return;
        }
        // The answer isn't looked at: a failed request still logs the player out on this device.
        // The client keeps its token until finishLogout(), because this call still needs it.
        nubix.logoutUser(
            s_.alive([this](const NubixResponse&, const engine::net::HttpEvent&) { finishLogout(); }));
    });
}

// Both ways through performLogout() end here. An email of "0" marks the signed-out state, the same
// value that performLogout() tests for.
void Hub::finishLogout() {
    if (logoutBox_) logoutBox_->removeSelf();
    logoutBox_.reset();
    g_.email = "0";
    nubix.clearSessionToken();
    // Reset a second time, so a token set during the delay or the request doesn't survive the
    // log-out.
    g_.sessionToken.reset();
    go("login", "fade", 500);
}

// ---- First run ----

void Hub::raisePopupLayer() {
    // The layer is made once and then reused; bringing it to the front each time puts it above
    // groups added to the view since.
    if (!popupLayer_) popupLayer_ = engine::display::newGroup(&s_.view());
    popupLayer_->name = n::kPopupLayer;
    popupLayer_->toFront();
}

void Hub::buildFirstRun() {
    // A popup asked for on the command line is shown over a menu past its first run.
    if (const auto popup = appSettings().value("menuPopup"); popup && !popup->empty())
        g_.collectTable.carChosen = true;
    if (g_.cameFromTutorial) {
        // Cleared before the popup is built, so coming back to the menu later doesn't congratulate
        // the player again.
        g_.cameFromTutorial = false;
        tutorialComplete();
    }
    s_.menuBusy = false;
    if (!g_.collectTable.carChosen.value_or(false)) {
        // Turns a missing value into a plain false. The group made next is still empty;
        // showCarChoice() fills it when the menu is shown.
        g_.collectTable.carChosen = false;
        carChoice_ = engine::display::newGroup(&s_.view());
        carChoice_->name = n::kCarChoice;
    }
}

void Hub::tutorialComplete() {
    const auto& sh = shell::shellState();
    auto group = engine::display::newGroup(&s_.view());
    group->name = n::kTutorialComplete;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double bw = 0.75 * sh.W, bh = 0.5 * sh.H;
    qv::ui::newBox(group.get(), {.x = sh.W / 2, .y = sh.H / 2, .width = bw, .height = bh});
    ui::text(*group, "Tutorial Complete", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 8, 16);
    ui::text(*group,
             "Great Job!!! Now you know how to race Quorvex Style!\n\nBut before you start racing, let's go "
             "spend some of "
             "that Rezur upgrading your car in Garage.",
             sh.W / 2, sh.H / 2 - 0.095 * bh, 10, engine::TextAlign::Center, 350);
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(group.get(), {.id = n::kFirstRunOkay,
                                           .label = "Okay",
                                           .art = "greenButton",
                                           .x = sh.W / 2,
                                           .y = sh.H / 2 + 0.3 * bh,
                                           .width = 0.234 * sh.W,
                                           .height = 0.075125 * sh.W,
                                           .fontSize = 12,
                                           .onRelease = s_.alive([this, weak] {
                                               if (s_.menuBusy) return;
                                               // Left set on purpose: go() clears it if the change
                                               // is refused, and until then a second tap can't ask
                                               // for another one.
                                               s_.menuBusy = true;
                                               tap();
                                               if (auto p = weak.lock()) p->removeSelf();
                                               progressSync().saveProgress();
                                               go("garage", "slideRight", 500);
                                           })});
}

void Hub::showCarChoice() {
    // buildFirstRun() normally made the group; this covers the case where it doesn't exist.
    if (!carChoice_) {
        carChoice_ = engine::display::newGroup(&s_.view());
        carChoice_->name = n::kCarChoice;
    }
    // The group can be older than other parts of the view, which would then lie on top of it.
    carChoice_->toFront();
    const auto& sh = shell::shellState();
    auto& grp = *carChoice_;
    qv::ui::newCover(&grp, {.scale = 1.5});
    const double bx = sh.W / 2, by = sh.H / 2, bh = 0.5 * sh.H;
    qv::ui::newBox(&grp, {.x = bx, .y = by, .width = 0.65 * sh.W, .height = bh});
    ui::text(grp, "Welcome to Quorvex Racing!", bx, by - bh / 2 + 7 + 8, 14);
    ui::text(grp, "Choose your starter car.", bx, by - 0.2 * bh, 14);
    // Sizes are those of the body art, and the wheel offsets count from its centre. car is the
    // number used by carTable() and CAR_SELECTION; side is -1 for left of the middle and 1 for
    // right.
    struct Car {
        const char* name;
        const char* body;
        const char* top;
        double w, h, wheelRight, wheelLeft, wheelDy;
        int car;
        double side;
        const char* id;
    };
    const Car cars[2] = {{"Daradiv", "images/cars/tumblerRed.png", "images/cars/tumblerWheelTop.png", 63, 32,
                          40, -40, 2, 2, -1, n::kPickDaradiv},
                         {"McQuor", "images/cars/mcQuorBody1.png", "images/cars/mcQuorBody2.png", 59, 28, 42,
                          -39, 4, 4, 1, n::kPickMcQuor}};
    const std::string wheel = g_.wheelTable.empty() ? "images/cars/wheels/wheel1.png" : g_.wheelTable[0];
    for (const Car& c : cars) {
        // The distance from the middle grows with the car's own width. On a 480 by 320 screen the
        // first car lands at x 240 - 1.35 * 63 = 154.95 and y 160 + 1.3 * 32 = 201.6.
        const double x = bx + c.side * 1.35 * c.w, y = by + 1.3 * c.h;
        // The body art is near white: it takes the car's own paint.
        const int color = g_.carTable(c.car).CAR_COLOR.value_or(1);
        for (const char* art : {c.body, c.top}) {
            auto img = engine::display::newImageRect(&grp, art, c.w, c.h);
            img->x = x;
            img->y = y;
            // Comparing the pointers is enough, as the list holds the very pointers of c; the top
            // art thus keeps its own colours. Paint numbers start at 1, so 3 reads colorTable[2],
            // and a number outside the table leaves the body unpainted.
            if (art == c.body && color >= 1 && color <= static_cast<int>(g_.colorTable.size())) {
                const auto& rgb = g_.colorTable[color - 1];
                img->setFillColor(rgb.r, rgb.g, rgb.b);
            }
        }
        // Drawn after the body, so the wheels lie over it.
        for (double dx : {c.wheelRight, c.wheelLeft}) {
            auto w = engine::display::newImageRect(&grp, wheel, 35, 35);
            w->x = x + dx;
            w->y = y + c.wheelDy;
        }
        ui::text(grp, c.name, x, y - c.h, 11);
        engine::widget::ButtonDef def;
        def.id = c.id;
        def.x = x;
        def.y = y + c.wheelDy;
        def.width = 1.8 * c.w;
        def.height = 35;
        def.shape = engine::widget::ButtonShape::RoundedRect;
        def.cornerRadius = 17;
        // Almost clear, so the car shows through the button laid over it; a press lightens it
        // slightly.
        def.fillDefault = engine::Color::rgb(1, 1, 1, 0.01);
        def.fillOver = engine::Color::rgb(1, 1, 1, 0.1);
        // Copied out because c refers to a local array that is gone by the time the player taps.
        const int car = c.car;
        def.onRelease = s_.alive([this, car](const engine::widget::ButtonEvent&) {
            if (s_.menuBusy) return;
            tap();
            g_.CAR_SELECTION = car;
            if (carChoice_) carChoice_->removeSelf();
            // With the reference dropped, a later showCarChoice() builds a fresh group instead of
            // filling the removed one.
            carChoice_.reset();
            showCarChosen();
        });
        engine::widget::newButton(&grp, def);
    }
}

void Hub::showCarChosen() {
    const auto& sh = shell::shellState();
    auto group = engine::display::newGroup(&s_.view());
    group->name = n::kCarChosen;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double bh = 0.5 * sh.H;
    qv::ui::newBox(group.get(), {.x = sh.W / 2, .y = sh.H / 2, .width = 0.65 * sh.W, .height = bh});
    // Any number but 2 reads as the second car, so a third entry in showCarChoice() would need its
    // own title here.
    ui::text(*group, g_.CAR_SELECTION == 2 ? "Daradiv Chosen!" : "McQuor Chosen!", sh.W / 2,
             sh.H / 2 - bh / 2 + 7 + 8, 16)
        ->name = n::kCarChosenTitle;
    ui::text(*group, "You can always visit the Garage to switch, customize, and upgrade your cars.", sh.W / 2,
             sh.H / 2 - 0.095 * bh, 10, engine::TextAlign::Center, 320);
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(group.get(), {.id = n::kFirstRunOkay,
                                           .label = "Okay",
                                           .art = "greenButton",
                                           .x = sh.W / 2,
                                           .y = sh.H / 2 + 0.3 * bh,
                                           .width = 0.234 * sh.W,
                                           .height = 0.075125 * sh.W,
                                           .fontSize = 12,
                                           .onRelease = s_.alive([this, weak] {
                                               if (s_.menuBusy) return;
                                               s_.menuBusy = true;
                                               tap();
                                               if (auto p = weak.lock()) p->removeSelf();
                                               offerTutorial();
                                           })});
}

void Hub::offerTutorial() {
    const auto& sh = shell::shellState();
    // Kept in a member, as is its text, because declineTutorial() rewrites this same popup instead
    // of opening another.
    offer_ = engine::display::newGroup(&s_.view());
    offer_->name = n::kTutorialOffer;
    qv::ui::newCover(offer_.get(), {.scale = 1.5});
    const double bw = 0.65 * sh.W, bh = 0.5 * sh.H;
    qv::ui::newBox(offer_.get(), {.x = sh.W / 2, .y = sh.H / 2, .width = bw, .height = bh});
    ui::text(*offer_, "Welcome to Quorvex Racing!", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 7, 12);
    offerText_ = ui::text(*offer_, "Would you like to play the tutorial.", sh.W / 2, sh.H / 2 - 0.095 * bh,
                          10, engine::TextAlign::Center, 350);
    offerText_->name = n::kTutorialOfferText;
    const double y = sh.H / 2 + 0.3 * bh, w = 0.234 * sh.W, h = 0.075125 * sh.W;
    qv::ui::newPictureButton(offer_.get(), {.id = n::kTutorialYes,
                                            .label = "Yes",
                                            .art = "greenButton",
                                            .x = sh.W / 2 + 0.25 * bw,
                                            .y = y,
                                            .width = w,
                                            .height = h,
                                            .fontSize = 12,
                                            .onRelease = s_.alive([this] { startTutorial(); })});
    qv::ui::newPictureButton(offer_.get(), {.id = n::kTutorialNo,
                                            .label = "No",
                                            .art = "redButton",
                                            .x = sh.W / 2 - 0.25 * bw,
                                            .y = y,
                                            .width = w,
                                            .height = h,
                                            .fontSize = 12,
                                            .onRelease = s_.alive([this] { declineTutorial(); })});
    // The Okay button that led here left menuBusy set. Both answers return at once while it is on,
    // so without this line the offer couldn't be closed.
    s_.menuBusy = false;
}

void Hub::startTutorial() {
    if (s_.menuBusy) return;
    s_.menuBusy = true;
    tap();
    if (offer_) offer_->removeSelf();
    offer_.reset();
    // Stored before the race starts, so a player who quits during the tutorial isn't asked to
    // choose a car again.
    g_.collectTable.carChosen = true;
    progressSync().saveProgress();
    // The race description has to be written before the game scene is entered.
    launch::writeRaceFields({.kind = launch::RaceKind::Tutorial}, g_);
    shell::loadingScreen(1);
    engine::audio::stop();
    auto& music = shell::musicState();
    // The handle is emptied after being disposed of, so it can't be released twice.
    if (music.menuSound) {
        engine::audio::dispose(music.menuSound);
        music.menuSound = {};
        music.playMenuSound = 0;
    }
    g_.stopMenuMusic = true;
    s_.menuBusy = false;
    // Gives the loading screen a second before the change. menuBusy is taken right before go(),
    // which gives it back if the change is refused.
    s_.later(1000, [this] {
        s_.menuBusy = true;
        go("game", "fade", 2000);
    });
}

void Hub::declineTutorial() {
    // The popup is altered in place, so it must still exist when the tap arrives.
    if (s_.menuBusy || !offer_) return;
    s_.menuBusy = true;
    tap();
    // The children are walked from the last to the first, since a removal moves the later ones
    // down and a forward walk would skip one. The test runs before the decrement, so the unsigned
    // index ends at 0 without reading past the list.
    for (const char* id : {n::kTutorialYes, n::kTutorialNo})
        for (std::size_t i = offer_->numChildren(); i-- > 0;)
            if (auto c = offer_->child(i); c && c->name == id) c->removeSelf();
    g_.collectTable.carChosen = true;
    progressSync().saveProgress();
    // Opened again before the Okay button is added, whose handler ignores taps while it is set.
    s_.menuBusy = false;
    offerText_->setText(
        "Okay, but before you start racing, let's go spend some of that Rezur upgrading your car in Garage.");
    const auto& sh = shell::shellState();
    std::weak_ptr<engine::Group> weak = offer_;
    // Takes the place of both answers: 0.5 * H is the box height used in offerTutorial(), so at H
    // 320 it stands at 160 + 0.3 * 160 = 208, level with the buttons it replaces.
    qv::ui::newPictureButton(offer_.get(), {.id = n::kFirstRunOkay,
                                            .label = "Okay",
                                            .art = "greenButton",
                                            .x = sh.W / 2,
                                            .y = sh.H / 2 + 0.3 * 0.5 * sh.H,
                                            .width = 0.234 * sh.W,
                                            .height = 0.075125 * sh.W,
                                            .fontSize = 12,
                                            .onRelease = s_.alive([this, weak] {
                                                if (s_.menuBusy) return;
                                                s_.menuBusy = true;
                                                tap();
                                                if (auto p = weak.lock()) p->removeSelf();
                                                // The hub's own reference goes too, so a late call
                                                // of declineTutorial() finds no offer and returns.
                                                offer_.reset();
                                                go("garage", "slideRight", 500);
                                            })});
}

}  // namespace qv::menu
