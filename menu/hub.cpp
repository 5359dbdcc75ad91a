// The hub half of the menu: badge pulses, challenge payouts, the profile panel, log-out and the first run.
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

void Hub::keep(const std::string& key, engine::TransitionHandle h) {
    if (auto it = keyed_.find(key); it != keyed_.end()) engine::transition::cancel(it->second);
    keyed_[key] = h;
}

void Hub::tap() {
    s_.tapSound();
}

void Hub::go(const std::string& scene, const std::string& effect, double ms) {
    engine::SceneOptions o;
    o.effect = effect;
    o.time = ms;
    if (!engine::SceneManager::current().isRegistered(scene) || !engine::composer::gotoScene(scene, o)) {
        engine::log::info("menu: the change to " + scene + " was refused");
        s_.menuBusy = false;
    }
}

void Hub::hide() {
    for (auto& [key, h] : keyed_) engine::transition::cancel(h);
    keyed_.clear();
}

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
    if (!o) return;
    keepLooping(o, [count, key](bool first, engine::TransitionDef& def) {
        const bool waiting = count() > 0;
        def.props.alpha = waiting ? (first ? 0.1 : 1.0) : 0.0;
        def.time = 1500;
        return key + (first ? "Dim" : "Bright");
    });
}

void Hub::keepLooping(const std::shared_ptr<engine::DisplayObject>& o,
                      std::function<std::string(bool flag, engine::TransitionDef& def)> build) {
    auto step = std::make_shared<std::function<void(bool)>>();
    std::weak_ptr<engine::DisplayObject> weak = o;
    std::weak_ptr<std::function<void(bool)>> self = step;
    *step = [this, weak, self, build](bool flag) {
        auto obj = weak.lock();
        auto again = self.lock();
        if (!obj || !again) return;
        engine::TransitionDef def;
        const std::string key = build(flag, def);
        def.onComplete = [again, flag](engine::DisplayObject&) { (*again)(!flag); };
        keep(key, engine::transition::to(obj, def));
    };
    o->addRemoveListener([step](engine::DisplayObject&) mutable { *step = nullptr; });
    (*step)(true);
}

// ---- Challenge payouts ----

void Hub::show() {
    if (!g_.collectTable.carChosen.value_or(false)) showCarChoice();
    if (isOnline(g_)) s_.later(500, [this] { payChallengeResults(); });
}

void Hub::payChallengeResults() {
    if (paying_ || loggingOut_ || !isOnline(g_)) return;
    if (!sharedResults(g_).any()) {
        g_.newWins = g_.newLosses = 0;
        return;
    }
    if (g_.userDataObjId.empty() || g_.userDataObjId == "0") return;
    paying_ = true;
    // The sign-in's copy may be stale or damaged: the object is read afresh, reset, and only what the reset
    // took off the backend is counted, so nothing is paid twice and nothing that arrived meanwhile is lost.
    const std::string id = g_.userDataObjId;
    std::weak_ptr<int> life = s_.life_;
    nubix.getObject("userData", id, [this, life, id](const NubixResponse& r, const engine::net::HttpEvent&) {
        auto paid = [this, life] {
            if (!life.expired()) paying_ = false;
        };
        if (r.failed() || !r.result.is_object()) {
            engine::log::warn("menu: challenge results not read: " + r.error.value_or("no record"));
            paid();
            return;
        }
        const ChallengeResults results = checkedResults(r.result);
        Globals& g = globals();
        if (!results.any()) {
            g.messages = Json::array();
            g.newWins = g.newLosses = 0;
            paid();
            return;
        }
        nubix.updateObject(
            "userData", id, {{"messages", "[]"}, {"newLosses", 0}, {"newWins", 0}},
            [this, life, results, paid](const NubixResponse& u, const engine::net::HttpEvent&) {
                paid();
                if (u.failed()) {
                    engine::log::warn("menu: challenge results not reset, paid later: " +
                                      u.error.value_or(""));
                    return;
                }
                if (life.expired()) {
                    // The menu is gone: the results are still counted and paid, without popups.
                    Globals& g = globals();
                    g.collectTable.winRecord = g.collectTable.winRecord.value_or(0) + results.wins;
                    g.collectTable.lossRecord = g.collectTable.lossRecord.value_or(0) + results.losses;
                    if (g.winLossRecord.size() < kWinLossSize) g.winLossRecord.resize(kWinLossSize, 0.0);
                    g.winLossRecord[0] += results.wins;
                    g.winLossRecord[2] += results.losses;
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

void Hub::resultsReset(const ChallengeResults& r) {
    auto& t = g_.collectTable;
    t.winRecord = t.winRecord.value_or(0) + r.wins;
    t.lossRecord = t.lossRecord.value_or(0) + r.losses;
    if (g_.winLossRecord.size() < kWinLossSize) g_.winLossRecord.resize(kWinLossSize, 0.0);
    g_.winLossRecord[0] += r.wins;
    g_.winLossRecord[2] += r.losses;
    if (humanWinLossText_) humanWinLossText_->setText(humanWinLossText(g_));
    g_.newWins = g_.newLosses = 0;
    if (r.messages.empty()) {
        // Counters without sentences come only from damaged data: the records are kept, nothing is paid.
        g_.messages = Json::array();
        progressSync().saveProgress();
        return;
    }
    g_.messages = Json(r.messages);
    const long long pay = 500LL * r.wins + 250LL * r.losses;
    showResultPopup(std::make_shared<std::vector<std::string>>(r.messages), r.messages.size(), pay);
}

void Hub::showResultPopup(std::shared_ptr<std::vector<std::string>> messages, std::size_t k, long long pay) {
    const auto& sh = shell::shellState();
    auto group = engine::display::newGroup(&s_.view());
    group->name = n::kResultPopup;
    ui::cover(*group);
    const double bw = 0.6 * sh.W, bh = 0.4 * sh.H;
    ui::box(*group, sh.W / 2, sh.H / 2, bw, bh);
    ui::text(*group, "Challenge Results", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 7, 14);
    auto msg =
        ui::text(*group, (*messages)[k - 1], 0.5 * sh.W, 0.45 * sh.H, 12, engine::TextAlign::Center, 330);
    msg->name = n::kResultText;
    std::weak_ptr<engine::Group> weak = group;
    ui::button(*group, n::kResultOk, "OK", "greenButton", sh.W / 2, sh.H / 2 + 0.25 * bh, 0.15 * sh.W,
               0.05625 * sh.W, 14, s_.alive([this, weak, messages, k] {
                   tap();
                   if (s_.menuBusy) {
                       s_.updateBlueBadge();
                       return;
                   }
                   s_.menuBusy = true;
                   if (auto p = weak.lock()) p->removeSelf();
                   s_.menuBusy = false;
                   if (k > 1) {
                       s_.later(20, [this, messages, k] { showResultPopup(messages, k - 1, 0); });
                       return;
                   }
                   g_.messages = Json::array();
                   g_.newWins = g_.newLosses = 0;
                   progressSync().saveProgress();
               }));
    if (pay > 0) s_.addCurrency(pay);
}

// ---- Profile panel ----

void Hub::buildProfilePanel() {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    profilePanelOpen_ = 0;
    profilePanel_ = engine::display::newGroup(&s_.view());
    profilePanel_->name = n::kProfilePanel;
    auto& p = *profilePanel_;
    const double boxH = 0.42 * H, boxY = 1 - 0.139 * H;
    const double stripY = boxY + boxH / 2 - 0.035 * H;  // the strip on screen while closed
    const double upperY = stripY - 0.13 * H;            // shown once the panel slides down

    engine::widget::ButtonDef def;
    def.id = n::kProfileButton;
    def.x = W / 2;
    def.y = boxY;
    def.width = 0.8 * W;
    def.height = boxH;
    def.defaultFile = def.overFile = "images/blankBox.png";
    def.onRelease = [this](const engine::widget::ButtonEvent&) { toggleProfilePanel(); };
    // The label stands on its tab above the box's picture: grey 0.9, 0.1 while the box is pressed.
    auto labelRef = std::make_shared<std::weak_ptr<engine::Text>>();
    def.onEvent = [labelRef](const engine::widget::ButtonEvent& e) {
        if (auto t = labelRef->lock()) t->setFillColor(e.target && e.target->isPressed() ? 0.1 : 0.9);
    };
    engine::widget::newButton(&p, def);
    auto tab = engine::display::newRoundedRect(&p, W / 2, boxY - 0.125 * H, 0.12 * W, 0.05 * H, 4);
    tab->setFillColor(0.5, 0.5, 0.5, 0.5);
    auto label = ui::text(p, "Profile", W / 2, boxY - 0.125 * H, 12);
    label->setFillColor(0.9);
    label->name = n::kProfileLabel;
    *labelRef = label;

    auto icon = engine::display::newImageRect(&p, "images/menuIcon.png", 0.05 * H, 0.05 * H);
    icon->x = 0.14 * W;
    icon->y = stripY;

    if (!g_.collectTable.firstTimeProfileMenu.value_or(false)) {
        auto hand = engine::display::newImageRect(&s_.view(), "images/handPoint.png", 35, 42);
        hand->name = n::kHandPointer;
        hand->x = 0.5 * W;
        hand->y = 0.07 * H + 24;
        handPointer_ = hand;
        keepLooping(hand, [](bool shrink, engine::TransitionDef& d) {
            d.props.xScale = d.props.yScale = shrink ? 0.8 : 1.0;
            d.time = 1000;
            return std::string(shrink ? "handShrink" : "handGrow");
        });
    }

    buildRank(p, upperY);
    buildProgress(p, upperY);
    s_.menuBusy = false;

    // Name and e-mail: plain text; the name cut by its measured width at size 8.
    const std::string name = plainText(g_.name);
    auto probe = ui::text(p, name, 0, 0, 8);
    probe->isVisible = false;
    const std::string shown = cutName(name, 0.271875 * W, [&probe](const std::string& t) {
        probe->setText(t);
        return probe->width();
    });
    probe->removeSelf();
    auto nameText = ui::text(p, shown, 0.56 * W, stripY, 8, engine::TextAlign::Center, 0.5 * W);
    nameText->name = n::kProfileName;
    auto email =
        ui::text(p, plainText(g_.email), 0.56 * W, stripY - 0.045 * H, 6, engine::TextAlign::Center, 380);
    email->name = n::kProfileEmail;

    ui::button(p, n::kLogoutButton, "Logout", "blueButton", 0.5 * W, upperY, 0.156 * W, 0.07 * W, 11,
               s_.alive([this] { requestLogout(); }));

    buildStatus(p, stripY, upperY);

    struct WL {
        const char* caption;
        std::string record;
        double alpha, grey;
        const char* name;
    };
    const WL boxes[2] = {{"HUM W - L", humanWinLossText(g_), 0.3, 1.0, n::kHumanWinLoss},
                         {"AI W - L", aiWinLossText(g_), 0.1, 0.7, n::kAiWinLoss}};
    for (int i = 0; i < 2; ++i) {
        const double x = 0.24 * W + i * 64;
        auto r = engine::display::newRect(&p, x, stripY, 62, 0.06 * H);
        r->setFillColor(0.5, 0.5, 0.5, 1);
        r->alpha = boxes[i].alpha;
        ui::text(p, boxes[i].caption, x, stripY - 0.012 * H, 8, engine::TextAlign::Center, 60);
        auto rec = ui::text(p, boxes[i].record, x, stripY + 0.015 * H, 7, engine::TextAlign::Center, 60);
        rec->setFillColor(boxes[i].grey);
        rec->name = boxes[i].name;
        (i == 0 ? humanWinLossText_ : aiWinLossText_) = rec;
    }
}

void Hub::buildRank(engine::Group& p, double y) {
    const auto& sh = shell::shellState();
    const double h = 0.102 * sh.W, x = 0.3 * sh.W;
    ui::text(p, "Rank", x, y - h / 2 - 6, 8);
    auto badge = engine::display::newGroup(&p);
    badge->name = n::kRankBadge;
    ui::rankBadge(*badge, g_.rank, std::max(0, g_.collectTable.extremeLevel.value_or(0)), x, y, h);
}

void Hub::buildProgress(engine::Group& p, double y) {
    const auto& sh = shell::shellState();
    const Progress pr = computeProgress(g_);
    g_.collectTable.calcPercent = percentText(pr.percent);
    const double x = 0.17 * sh.W, h = 0.102 * sh.W;
    ui::text(p, "Progress", x, y - h / 2 - 6, 8);
    auto t = ui::text(p, *g_.collectTable.calcPercent + "%", x, y, 12);
    t->name = n::kProgressText;

    // Music unlock: the whole game done, or into Xtreme mode.
    if ((pr.done >= pr.total || pr.percent >= 100) && !g_.collectTable.musicUnlocked.value_or(false)) {
        g_.collectTable.musicUnlocked = true;
        progressSync().saveProgress();
        s_.showMusicButton();
        s_.showInfoPopup(
            "Quorvex Music Unlocked",
            "You have 100 percented the game or braved into Xtreme Mode.  You now have access to all of the "
            "Music of Quorvex Racing.");
    }
}

void Hub::buildStatus(engine::Group& p, double stripY, double upperY) {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    const double capX = 0.78 * W;
    auto caption = ui::text(p, "Online Status", capX, stripY, 8);
    caption->setFillColor(0.7);
    struct State {
        const char* light;
        const char* label;
        const char* art;  // "" for the grey face that answers no tap
        const char* text;
    };
    const char* disconnected = "You are disconnected from\nthe Quorvex Racing Servers";
    const OnlineStatus st = onlineStatus(g_);
    const State states[4] = {
        {"greenBall", "Connected", "", "You are connected to the\n  Quorvex Racing Servers"},
        {"redBall", "Reconnect", "", "Network Connection Required\n    to Connect to Servers"},
        {"yellowBall", "Account Setup", "greenButton", disconnected},
        {"yellowBall", "Reconnect", "yellowButton", disconnected},
    };
    const State& s = states[static_cast<int>(st)];
    const double light = 0.04 * H, lx = capX + caption->width() / 2 + light;
    auto ball = engine::display::newImageRect(&p, std::string("images/") + s.light + ".png", light, light);
    ball->x = lx;
    ball->y = stripY;
    ball->name = n::kStatusLight;
    auto frame = engine::display::newImageRect(&p, "images/lightFrame.png", light, light);
    frame->x = lx;
    frame->y = stripY;

    engine::widget::ButtonDef def;
    def.id = n::kStatusButton;
    def.label = s.label;
    def.x = capX;
    def.y = upperY;
    def.width = 0.13 * W;
    def.height = 0.061875 * W;
    def.font = shell::kDisplayFont;
    def.fontSize = 8;
    def.labelDefault = engine::Color::rgb(0.9, 0.9, 0.9);
    const std::string art = *s.art ? s.art : "greyButton";
    def.defaultFile = "images/" + art + ".png";
    def.overFile = *s.art ? "images/" + art + "Over.png" : def.defaultFile;
    def.labelOver = *s.art ? engine::Color::rgb(0.1, 0.1, 0.1) : def.labelDefault;
    if (st == OnlineStatus::LocalAccount)
        def.onRelease = s_.alive([this](const engine::widget::ButtonEvent&) {
            if (s_.menuBusy) return;
            s_.menuBusy = true;
            tap();
            go("gameStore", "slideLeft", 500);
        });
    else if (st == OnlineStatus::Disconnected)
        def.onRelease = s_.alive([this](const engine::widget::ButtonEvent&) { reconnect(); });
    engine::widget::newButton(&p, def);
    auto text = ui::text(p, s.text, capX, upperY - 0.065 * H, 6);
    text->name = n::kStatusCaption;
}

void Hub::reconnect() {
    if (s_.menuBusy) return;
    if (!engine::SceneManager::current().isRegistered("refresh")) {
        engine::log::info("menu: the refresh scene is not registered");
        return;
    }
    s_.menuBusy = true;
    tap();
    (void)saveStore().dbPush();
    g_.playedOffline = 1;
    (void)saveStore().dbPushSpecial();
    shell::loadingScreenReg(1);
    s_.later(1000, [this] { go("refresh", "fade", 500); });
}

void Hub::toggleProfilePanel() {
    tap();
    if (!g_.collectTable.firstTimeProfileMenu.value_or(false)) {
        g_.collectTable.firstTimeProfileMenu = true;
        s_.showInfoPopup(
            "Tutorial",
            "This is your Profile Menu.\n\nYou can see your current game progress and\nWin-Loss records "
            "here.\n\nYou can also log out and view your server connection status.");
    }
    if (handPointer_) {
        handPointer_->removeSelf();
        handPointer_.reset();
    }
    if (!profilePanel_) return;
    engine::TransitionDef def;
    def.time = 300;
    def.delay = 30;
    def.props.x = 0;
    if (profilePanelOpen_ == 0) {
        profilePanelOpen_ = 1;
        def.props.y = 0.3 * shell::shellState().H;
    } else {
        profilePanelOpen_ = 0;
        def.props.y = 0;
    }
    keep("profileSlide", engine::transition::to(profilePanel_, def));
}

void Hub::openFromCommandLine(const std::string& which) {
    if (which == "profile") {
        g_.collectTable.firstTimeProfileMenu = true;
        toggleProfilePanel();
    } else if (which == "result") {
        auto text = std::make_shared<std::vector<std::string>>(
            std::vector<std::string>{"Your time of 41.37 beat Rival's time of 43.02 on a Level 3 Mirror "
                                     "Challenge and you earned 500 Rezur!"});
        showResultPopup(text, 1, 0);
    }
}

// ---- Log-out ----

void Hub::requestLogout() {
    if (s_.menuBusy) return;
    s_.menuBusy = true;
    tap();
    confirmLogout();
    // The notice lies above the confirmation, so the player reads it first.
    if (!g_.collectTable.onlineAccount.value_or(false)) s_.showInfoPopup("Log Out", logoutNotice(g_));
}

void Hub::confirmLogout() {
    const auto& sh = shell::shellState();
    const double W = sh.W, H = sh.H;
    auto cover = ui::cover(*profilePanel_);
    cover->name = n::kLogoutCover;
    cover->y = H / 2 - profilePanel_->y;  // over the whole screen, wherever the panel stands
    cover->xScale = cover->yScale = 2;
    logoutBox_ = engine::display::newGroup(popupLayer_.get());
    logoutBox_->name = n::kLogoutPopup;
    ui::box(*logoutBox_, W / 2, H / 2, 0.5 * W, 0.5 * H);
    auto title = ui::text(*logoutBox_, "Logout?", W / 2, H / 2 - 52, 15);
    s_.menuBusy = false;
    const double bw = 0.125 * W, bh = 0.0625 * W, bx = 0.2 * 0.5 * W;
    std::weak_ptr<engine::DisplayObject> weakCover = cover;
    ui::button(*logoutBox_, n::kLogoutCancel, "Cancel", "redButton", W / 2 - bx, H / 2 + 20, bw, bh, 12,
               s_.alive([this, weakCover] {
                   if (s_.menuBusy) return;
                   s_.menuBusy = true;
                   tap();
                   if (logoutBox_) logoutBox_->removeSelf();
                   logoutBox_.reset();
                   if (auto c = weakCover.lock()) c->removeSelf();
                   s_.menuBusy = false;
               }));
    ui::button(*logoutBox_, n::kLogoutYes, "Yes", "greenButton", W / 2 + bx, H / 2 + 20, bw, bh, 12,
               s_.alive([this] { performLogout(); }));
    (void)title;
}

void Hub::performLogout() {
    // Not while a payout's answers are on their way: their count and save would land on the reset state.
    if (s_.menuBusy || paying_) return;
    s_.menuBusy = true;
    tap();
    loggingOut_ = true;
    // The session is the client's alone from here: no save writes its token into a credential row.
    const bool session =
        g_.email != "0" && !g_.localPlay && g_.sessionToken.has_value() && !nubix.sessionToken().empty();
    g_.autoFBLogin = 0;
    g_.sessionToken.reset();
    (void)saveStore().dbPush();
    (void)saveStore().dbPushSpecial();
    resetAfterLogout(g_);
    shell::shellState().progressLoaded = false;

    const auto& sh = shell::shellState();
    if (logoutBox_) {
        logoutBox_->removeSelf();
        logoutBox_.reset();
    }
    logoutBox_ = engine::display::newGroup(&s_.view());
    logoutBox_->name = n::kLogoutPopup;
    ui::box(*logoutBox_, sh.W / 2, sh.H / 2, 0.5 * sh.W, 0.5 * sh.H);
    ui::text(*logoutBox_, "Logging Out", sh.W / 2, sh.H / 2, 15)->name = n::kLoggingOut;
    s_.later(2000, [this, session] {
        if (!session) {
            g_.localPlay = false;
            finishLogout();
            return;
        }
        nubix.logoutUser(
            s_.alive([this](const NubixResponse&, const engine::net::HttpEvent&) { finishLogout(); }));
    });
}

void Hub::finishLogout() {
    if (logoutBox_) logoutBox_->removeSelf();
    logoutBox_.reset();
    g_.email = "0";
    nubix.clearSessionToken();
    g_.sessionToken.reset();
    go("login", "fade", 500);
}

// ---- First run ----

void Hub::raisePopupLayer() {
    if (!popupLayer_) popupLayer_ = engine::display::newGroup(&s_.view());
    popupLayer_->name = n::kPopupLayer;
    popupLayer_->toFront();
}

void Hub::buildFirstRun() {
    // A popup asked for on the command line is shown over a menu past its first run.
    if (const auto popup = appSettings().value("menuPopup"); popup && !popup->empty())
        g_.collectTable.carChosen = true;
    if (g_.cameFromTutorial) {
        g_.cameFromTutorial = false;
        tutorialComplete();
    }
    s_.menuBusy = false;
    if (!g_.collectTable.carChosen.value_or(false)) {
        g_.collectTable.carChosen = false;
        carChoice_ = engine::display::newGroup(&s_.view());
        carChoice_->name = n::kCarChoice;
    }
}

void Hub::tutorialComplete() {
    const auto& sh = shell::shellState();
    auto group = engine::display::newGroup(&s_.view());
    group->name = n::kTutorialComplete;
    ui::cover(*group);
    const double bw = 0.75 * sh.W, bh = 0.5 * sh.H;
    ui::box(*group, sh.W / 2, sh.H / 2, bw, bh);
    ui::text(*group, "Tutorial Complete", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 8, 16);
    ui::text(*group,
             "Great Job!!! Now you know how to race Quorvex Style!\n\nBut before you start racing, let's go "
             "spend some of "
             "that Rezur upgrading your car in Garage.",
             sh.W / 2, sh.H / 2 - 0.095 * bh, 10, engine::TextAlign::Center, 350);
    std::weak_ptr<engine::Group> weak = group;
    ui::button(*group, n::kFirstRunOkay, "Okay", "greenButton", sh.W / 2, sh.H / 2 + 0.3 * bh, 0.234 * sh.W,
               0.075125 * sh.W, 12, s_.alive([this, weak] {
                   if (s_.menuBusy) return;
                   s_.menuBusy = true;
                   tap();
                   if (auto p = weak.lock()) p->removeSelf();
                   progressSync().saveProgress();
                   go("garage", "slideRight", 500);
               }));
}

void Hub::showCarChoice() {
    if (!carChoice_) {
        carChoice_ = engine::display::newGroup(&s_.view());
        carChoice_->name = n::kCarChoice;
    }
    carChoice_->toFront();
    const auto& sh = shell::shellState();
    auto& grp = *carChoice_;
    ui::cover(grp);
    const double bx = sh.W / 2, by = sh.H / 2, bh = 0.5 * sh.H;
    ui::box(grp, bx, by, 0.65 * sh.W, bh);
    ui::text(grp, "Welcome to Quorvex Racing!", bx, by - bh / 2 + 7 + 8, 14);
    ui::text(grp, "Choose your starter car.", bx, by - 0.2 * bh, 14);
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
        const double x = bx + c.side * 1.35 * c.w, y = by + 1.3 * c.h;
        // The body art is near white: it takes the car's own paint.
        const int color = g_.carTable(c.car).CAR_COLOR.value_or(1);
        for (const char* art : {c.body, c.top}) {
            auto img = engine::display::newImageRect(&grp, art, c.w, c.h);
            img->x = x;
            img->y = y;
            if (art == c.body && color >= 1 && color <= static_cast<int>(g_.colorTable.size())) {
                const auto& rgb = g_.colorTable[color - 1];
                img->setFillColor(rgb.r, rgb.g, rgb.b);
            }
        }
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
        def.fillDefault = engine::Color::rgb(1, 1, 1, 0.01);
        def.fillOver = engine::Color::rgb(1, 1, 1, 0.1);
        const int car = c.car;
        def.onRelease = s_.alive([this, car](const engine::widget::ButtonEvent&) {
            if (s_.menuBusy) return;
            tap();
            g_.CAR_SELECTION = car;
            if (carChoice_) carChoice_->removeSelf();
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
    ui::cover(*group);
    const double bh = 0.5 * sh.H;
    ui::box(*group, sh.W / 2, sh.H / 2, 0.65 * sh.W, bh);
    ui::text(*group, g_.CAR_SELECTION == 2 ? "Daradiv Chosen!" : "McQuor Chosen!", sh.W / 2,
             sh.H / 2 - bh / 2 + 7 + 8, 16)
        ->name = n::kCarChosenTitle;
    ui::text(*group, "You can always visit the Garage to switch, customize, and upgrade your cars.", sh.W / 2,
             sh.H / 2 - 0.095 * bh, 10, engine::TextAlign::Center, 320);
    std::weak_ptr<engine::Group> weak = group;
    ui::button(*group, n::kFirstRunOkay, "Okay", "greenButton", sh.W / 2, sh.H / 2 + 0.3 * bh, 0.234 * sh.W,
               0.075125 * sh.W, 12, s_.alive([this, weak] {
                   if (s_.menuBusy) return;
                   s_.menuBusy = true;
                   tap();
                   if (auto p = weak.lock()) p->removeSelf();
                   offerTutorial();
               }));
}

void Hub::offerTutorial() {
    const auto& sh = shell::shellState();
    offer_ = engine::display::newGroup(&s_.view());
    offer_->name = n::kTutorialOffer;
    ui::cover(*offer_);
    const double bw = 0.65 * sh.W, bh = 0.5 * sh.H;
    ui::box(*offer_, sh.W / 2, sh.H / 2, bw, bh);
    ui::text(*offer_, "Welcome to Quorvex Racing!", sh.W / 2, sh.H / 2 - bh / 2 + 7 + 7, 12);
    offerText_ = ui::text(*offer_, "Would you like to play the tutorial.", sh.W / 2, sh.H / 2 - 0.095 * bh,
                          10, engine::TextAlign::Center, 350);
    offerText_->name = n::kTutorialOfferText;
    const double y = sh.H / 2 + 0.3 * bh, w = 0.234 * sh.W, h = 0.075125 * sh.W;
    ui::button(*offer_, n::kTutorialYes, "Yes", "greenButton", sh.W / 2 + 0.25 * bw, y, w, h, 12,
               s_.alive([this] { startTutorial(); }));
    ui::button(*offer_, n::kTutorialNo, "No", "redButton", sh.W / 2 - 0.25 * bw, y, w, h, 12,
               s_.alive([this] { declineTutorial(); }));
    s_.menuBusy = false;
}

void Hub::startTutorial() {
    if (s_.menuBusy) return;
    s_.menuBusy = true;
    tap();
    if (offer_) offer_->removeSelf();
    offer_.reset();
    g_.collectTable.carChosen = true;
    progressSync().saveProgress();
    launch::writeRaceFields({.kind = launch::RaceKind::Tutorial}, g_);
    shell::loadingScreen(1);
    engine::audio::stop();
    auto& music = shell::musicState();
    if (music.menuSound) {
        engine::audio::dispose(music.menuSound);
        music.menuSound = {};
        music.playMenuSound = 0;
    }
    g_.stopMenuMusic = true;
    s_.menuBusy = false;
    s_.later(1000, [this] {
        s_.menuBusy = true;
        go("game", "fade", 2000);
    });
}

void Hub::declineTutorial() {
    if (s_.menuBusy || !offer_) return;
    s_.menuBusy = true;
    tap();
    for (const char* id : {n::kTutorialYes, n::kTutorialNo})
        for (std::size_t i = offer_->numChildren(); i-- > 0;)
            if (auto c = offer_->child(i); c && c->name == id) c->removeSelf();
    g_.collectTable.carChosen = true;
    progressSync().saveProgress();
    s_.menuBusy = false;
    offerText_->setText(
        "Okay, but before you start racing, let's go spend some of that Rezur upgrading your car in Garage.");
    const auto& sh = shell::shellState();
    std::weak_ptr<engine::Group> weak = offer_;
    ui::button(*offer_, n::kFirstRunOkay, "Okay", "greenButton", sh.W / 2, sh.H / 2 + 0.3 * 0.5 * sh.H,
               0.234 * sh.W, 0.075125 * sh.W, 12, s_.alive([this, weak] {
                   if (s_.menuBusy) return;
                   s_.menuBusy = true;
                   tap();
                   if (auto p = weak.lock()) p->removeSelf();
                   offer_.reset();
                   go("garage", "slideRight", 500);
               }));
}

}  // namespace qv::menu
