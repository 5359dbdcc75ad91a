// The menu scene: module load, the opening of create (music, archives, the owed usage count, stars,
// logo and buttons), the counter, the badges, the info popups and the life cycle.
#include "menu/menu_scene.hpp"

#include <sstream>

#include "app/launch/race_setup.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/save_store.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/color_tween.hpp"
#include "app/state/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/display/image.hpp"
#include "engine/input/runtime_events.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/keyboard.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/files.hpp"
#include "engine/store/paths.hpp"
#include "engine/store/zip.hpp"
#include "menu/menu.hpp"
#include "menu/refresh_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {
namespace {

// Splits the setting's text at commas and keeps the parts made of the digits 1-4 and blanks,
// dropping the rest without a message. The length check then catches what was dropped: "1,3,x,4"
// gives three numbers where eight are expected, so the whole setting is refused. An unset key
// takes the fallback text through the same path.
std::vector<int> sequenceSetting(const char* key, const char* fallback, std::size_t length) {
    std::vector<int> out;
    std::stringstream in(appSettings().value(key).value_or(fallback));
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty() && part.find_first_not_of("1234 ") == std::string::npos)
            out.push_back(std::stoi(part));
    if (out.size() != length) {
        engine::log::warn(std::string("menu: setting ") + key + " is not a sequence of " +
                          std::to_string(length) + " logo pieces (1-4); using the built-in one");
        // The list is emptied first so that the built-in sequence never mixes with numbers already
        // read from the refused setting. The fallback is parsed without the digit filter, so
        // callers must pass a well-formed list of the right length.
        out.clear();
        std::stringstream def(fallback);
        while (std::getline(def, part, ',')) out.push_back(std::stoi(part));
    }
    return out;
}

// A sequence's next step after a tap on `piece`: on, or back to the start (the start again when the
// tap begins the sequence anew).
int advance(const std::vector<int>& seq, int step, int piece) {
    // The bounds test must come first, as it keeps `seq[step]` inside the list. With the sequence
    // 1,3,2,4,4,2,3,1 and step 2 (1 and 3 tapped), piece 2 gives step 3, piece 1 gives step 1
    // because it opens the sequence again, and piece 4 gives 0.
    if (step < static_cast<int>(seq.size()) && seq[step] == piece) return step + 1;
    return !seq.empty() && seq[0] == piece ? 1 : 0;
}

// An empty setting means the archives lie in the resource directory; any other text is used as a
// folder path as it stands, without a check that the folder exists.
std::filesystem::path archiveFolder() {
    const std::string folder = appSettings().archiveFolder;
    return folder.empty() ? engine::store::directory(engine::store::Dir::Resource)
                          : std::filesystem::path(folder);
}

}  // namespace

// Returns a reference to a flag that lives as long as the process, so callers both read and set it
// through the call. There are two flags: one for "ais.zip" and one shared by any other name, so a
// third archive would need its own. `unpackShipped` writes it before it reports the outcome.
bool& archiveMissing(const std::string& name) {
    static bool ads = false, ais = false;
    return name == "ais.zip" ? ais : ads;
}

namespace {

// One archive in flight at a time per name; a later creation that finds one running leaves it be.
bool& unpacking(const std::string& name) {
    // Kept outside the scene on purpose: an unpack can outlast the menu that began it, and the
    // next creation has to see that it still runs.
    static bool ads = false, ais = false;
    return name == "ais.zip" ? ais : ads;
}

// Unpacks an archive shipped with the game into the documents folder, trying again after a failure up to
// kUnpackTries times; `done(ok)` runs on the loop.
void unpackShipped(const std::string& name, int attempt, std::function<void(bool)> done) {
    // Attempts count from 1. Each path ends in one call of `done`: true after a successful unpack,
    // false when the archive is missing or the last try failed. Callers rely on this to clear
    // their in-flight flag.
    const auto archive = archiveFolder() / name;
    // Captures copies because it runs after this function has returned. A retry starts
    // `unpackShipped` from the top, so the archive's presence is tested again on each try. With a
    // limit of 3, for instance, tries 1 and 2 start another and try 3 reports false.
    auto failed = [name, attempt, done](const std::string& why) {
        engine::log::warn("menu: unpacking " + name + " failed (try " + std::to_string(attempt) +
                          "): " + why);
        if (attempt < kUnpackTries)
            unpackShipped(name, attempt + 1, done);
        else
            done(false);
    };
    if (!engine::store::fileExists(archive)) {
        // Not shipped (yet): nothing to unpack and nothing to retry; the next creation looks again.
        engine::log::warn("menu: " + name + " is not there to unpack");
        // Set before `done(false)`, because the callback for "ais.zip" reads this flag to tell a
        // missing archive, which stays quiet, from a failed unpack, which shows an alert. Here
        // `done` runs before `unpackShipped` returns, not later on.
        archiveMissing(name) = true;
        done(false);
        return;
    }
    archiveMissing(name) = false;
    engine::store::UnzipDef def;
    def.archive = archive;
    def.destination = engine::store::directory(engine::store::Dir::Documents);
    // "ais.zip" unpacks into "ais/" only: a changed archive cannot put files beside the save files. The
    // folder is unpacked once per archive; later starts find its stamp and write nothing.
    def.folder = name.substr(0, name.rfind('.'));
    // The unpack goes on in the background and keeps what it needs through the copies in the
    // callback. No scene is captured, so leaving the menu does not disturb it.
    engine::store::unpackFolderOnceAsync(def, [failed, done](const engine::store::ZipEvent& e) {
        if (e.isError)
            failed(e.errorMessage);
        else
            done(true);
    });
}

}  // namespace

// The hub receives a reference to this scene and is owned by it, so it cannot outlive what it
// refers to. The two logo sequences are read once here, with fixed lengths of 8 and 7, and stay
// the same for the life of the object.
MenuScene::MenuScene() : g_(globals()), kept_(shell::menuModuleLoad()), hub_(std::make_unique<Hub>(*this)) {
    startCurrency_ = kept_.startCurrency;
    ballSequence_ = sequenceSetting("ballSequence", "1,3,2,4,4,2,3,1", 8);
    musicSequence_ = sequenceSetting("musicSequence", "4,4,3,3,1,2,1", 7);
}

MenuScene::~MenuScene() {
    // The music state is shared and outlives the scene, so its hook is cleared here as well as in
    // `destroy`; a hook left behind could call into a scene that is gone.
    shell::musicState().reloadTableview = nullptr;
}

// Wraps a callback so that it runs only while the current `life_` token exists. The wrapper holds
// the token weakly, and `destroy` replaces the token, which turns wrappers made earlier into
// no-ops. That makes it possible for `fn` to capture `this`.
std::function<void()> MenuScene::guarded(std::function<void()> fn) {
    return [w = std::weak_ptr<int>(life_), fn = std::move(fn)] {
        if (w.lock()) fn();
    };
}

// Delayed work has two stops: the timer handle is recorded so that `hide` and `destroy` can cancel
// it, and the guard covers a call that arrives after `destroy` anyway. Work that must survive
// leaving the menu does not belong here.
void MenuScene::later(double ms, std::function<void()> fn) {
    menuTimers_.push_back(
        performWithDelay(ms, [fn = guarded(std::move(fn))](const engine::TimerEvent&) { fn(); }));
}

void MenuScene::create(engine::SceneEvent&) {
    const auto& s = shell::shellState();
    // Leaving through `navigate` or `play` sets `menuBusy` and does not clear it, so a new
    // creation has to, or the buttons would ignore taps. Half-entered logo sequences start over as
    // well.
    menuBusy = false;
    ballStep_ = musicStep_ = 0;
    challengesPopupOpen_ = false;
    for (bool& h : headerShown_) h = false;
    acceptRunning_ = false;

    startMusic();
    g_.secretSound = engine::audio::loadSound("sounds/secretSound2.ogg");
    // An unset effects volume counts as full volume, 1. Channel 13 is the one `logoTap` plays the
    // secret sound on, so its level has to be set here before a sequence can be completed.
    const float fx = static_cast<float>(g_.collectTable.FXVolume.value_or(1));
    engine::audio::setVolume(13, fx);
    engine::audio::setVolume(shell::kTapChannel, fx);
    g_.singleChallenge.usersChallenged.reset();
    g_.singleChallenge.wager.reset();
    unpackArchives();
    retryCustomerCount();
    rebuildRecordStars(g_);

    // The content's size: the drift's growth to 1.05 outruns its 5-unit shift, so no edge ever shows.
    auto bg = engine::display::newImageRect(&view(), "images/newBgBlank.png", s.W, s.H);
    bg->name = names::kMenuBackground;
    bg->x = s.W / 2;
    bg->y = s.H / 2;
    // `background_` is a weak handle, as the view owns the picture. `show` locks it before
    // starting the drift and skips the drift if the picture is gone.
    background_ = bg;
    buildLogo();
    buildButtons();
    showBallButton();
    showMusicButton();
    hub_->buildProfilePanel();

    // The received list and its badge stay fresh without opening the popup.
    fetchChallenges("received");
    // A one-time request left by another part of the game. It is cleared before the popup opens,
    // so the next creation of the menu does not open it again.
    if (g_.goToChallenges) {
        g_.goToChallenges = false;
        openChallengesPopup();
    }
    hub_->raisePopupLayer();
    hub_->buildFirstRun();
    openPopupFromCommandLine();
}

// `--setting menuPopup=NAME` opens one popup at the first creation of the run (for screenshots and for
// trying a popup by hand); its first-visit tutorial counts as seen.
void MenuScene::openPopupFromCommandLine() {
    // `done` is static, so it holds for the whole run and not for one scene. It is set only once a
    // name has been found.
    static bool done = false;
    const auto name = appSettings().value("menuPopup");
    if (done || !name || name->empty()) return;
    done = true;
    auto& t = g_.collectTable;
    t.firstTimeChallenges = t.firstTimeFriends = t.firstTimeRecords = true;
    const std::string which = *name;
    // The wait lets the creation finish first, and `hide` cancels it if the menu is left within
    // 600 ms. `menuBusy` is cleared so that the popup is not refused. "search" and "requests" are
    // parts of the friends popup, which therefore opens before them.
    later(600, [this, which] {
        menuBusy = false;
        if (which == "challenges")
            openChallengesPopup();
        else if (which == "records")
            openRecordsPopup();
        else if (which == "friends" || which == "search" || which == "requests") {
            openFriendsPopup();
            if (which == "search") openSearchPanel();
            if (which == "requests") showFriendRequests();
        } else if (which == "music")
            openMusicPlayer();
        else if (which == "info")
            showInfoPopup("Tutorial",
                          "Here you can view Challenges you've issued to and received from your friends.");
        else if (which == "profile" || which == "result" || which == "none")
            hub_->openFromCommandLine(which);
        else
            engine::log::warn("menu: no popup named " + which);
    });
}

void MenuScene::show(engine::SceneEvent& e) {
    // Everything below waits for the Did phase, when the scene is fully on screen. `buildBadges`
    // also depends on `create` having run, since it places the badges by the buttons made there.
    if (e.phase != engine::ScenePhase::Did) return;
    shell::loadingScreenReg(0);
    const auto& s = shell::shellState();
    if (auto bg = background_.lock()) {
        hub_->keepLooping(bg, [s](bool out, engine::TransitionDef& def) {
            // 5 right, 5 up and to 1.05, then back, 10000 ms each; one fixed key, so the list does not grow.
            def.props.x = out ? s.W / 2 + 5 : s.W / 2;
            // On a screen 480 by 320 the picture's centre drifts from (240, 160) to (245, 155). At
            // scale 1.05 it reaches 12 units further on the left and right and 8 further at the
            // top and bottom, more than the shift of 5.
            def.props.y = out ? s.H / 2 - 5 : s.H / 2;
            def.props.xScale = def.props.yScale = out ? 1.05 : 1.0;
            def.time = 10000;
            return std::string("backgroundDrift");
        });
    }
    if (engine::composer::previousName() == "gameSettings") (void)saveStore().dbPush();
    buildBadges();
    hub_->show();
    engine::composer::removeHidden(true);
}

void MenuScene::hide(engine::SceneEvent& e) {
    // Acts in the Will phase, before the scene leaves the screen, so no timer of the menu fires
    // during the change. The display objects and their handles stay until `destroy`, and a later
    // `show` finds the badges already built.
    if (e.phase != engine::ScenePhase::Will) return;
    hub_->hide();
    for (auto t : menuTimers_) engine::timer::cancel(t);
    menuTimers_.clear();
    for (auto t : sceneTransitions_) engine::transition::cancel(t);
    sceneTransitions_.clear();
}

void MenuScene::destroy(engine::SceneEvent&) {
    hub_->destroy();
    // Cancelled again although `hide` did the same: timers and transitions may have been added
    // since, or the scene may be destroyed without having been hidden.
    for (auto t : menuTimers_) engine::timer::cancel(t);
    menuTimers_.clear();
    for (auto t : sceneTransitions_) engine::transition::cancel(t);
    sceneTransitions_.clear();
    g_.secretSoundChannel = 0;
    // The sound is loaded anew by each `create`, so it is released here. Emptying the handle
    // afterwards keeps a second `destroy` from disposing of it twice.
    if (g_.secretSound) engine::audio::dispose(g_.secretSound);
    g_.secretSound = {};
    g_.musicMenuOpen = false;
    shell::musicState().reloadTableview = nullptr;
    challengesPopupOpen_ = false;
    challengesPopup_.reset();
    detailPopup_.reset();
    choicePopup_.reset();
    challengeList_.reset();
    musicPopup_.reset();
    trackList_.reset();
    recordsPopup_.reset();
    recordsList_.reset();
    friendsPopup_.reset();
    searchPanel_.reset();
    confirmGroup_.reset();
    friendsListView_.reset();
    addFriendTableview_.reset();
    popupCover_.reset();
    currencyText_.reset();
    // These handles are also tests for "already built". `buildBadges` makes the blue badge only
    // while `blueBackground_` is empty, so a handle kept past this point would leave the next view
    // without its badge.
    challengesButton_.reset();
    friendsButton_.reset();
    blueBackground_.reset();
    blueText_.reset();
    redBackground_.reset();
    redText_.reset();
    // Answers still on their way find no scene to draw into.
    life_ = std::make_shared<int>(0);
}

void MenuScene::startMusic() {
    // The flag skips the restart for one creation only and is used up here. In that case
    // `songSelected` is left as it was too, since no other track has been started.
    if (g_.cameFromMain) {
        g_.cameFromMain = false;
        return;
    }
    shell::loopMenuMusic();
    shell::musicState().songSelected = 1;
}

void MenuScene::unpackArchives() {
    if (!g_.filesUnzipped2 && !unpacking("ads.zip")) {
        // The flag must be set before the call, not after it: with a missing archive the callback
        // runs inside `unpackShipped` and clears the flag at once. Setting it afterwards would
        // leave it true for the rest of the run and block later tries.
        unpacking("ads.zip") = true;
        unpackShipped("ads.zip", 1, [](bool ok) {
            unpacking("ads.zip") = false;
            if (ok) globals().filesUnzipped2 = true;
        });
    }
    // `numZips` is 1 while the rival data is still to be unpacked and 0 otherwise. It is set
    // before the in-flight test, so a menu created during a running unpack reports the same
    // number.
    g_.collectTable.numZips = 0;
    if (!g_.filesUnzipped) {
        g_.collectTable.numZips = 1;
        if (unpacking("ais.zip")) return;
        unpacking("ais.zip") = true;
        // The callback goes through `globals()` and captures nothing, because the scene may be
        // gone when it runs. Success also takes back an earlier failure mark. On failure
        // `filesUnzipped` stays false, which is what lets the next creation try again.
        unpackShipped("ais.zip", 1, [](bool ok) {
            unpacking("ais.zip") = false;
            if (ok) {
                globals().filesUnzipped = true;
                globals().filesUnzipFailed = false;
                return;
            }
            // Launches stop waiting for rivals that cannot come; the next menu creation tries again.
            globals().filesUnzipFailed = true;
            // An archive that is not there gets no alert, as trying again would not help the
            // player; the log line from `unpackShipped` is the only notice. The failure mark above
            // is set in both cases.
            if (archiveMissing("ais.zip")) return;
            engine::native::showAlert(
                "Race Data",
                "The race data could not be prepared.\n\nRaces against recorded rivals need it; "
                "the menu will try again next time.",
                {"Okay"});
        });
    }
}

// `gotNumberOffline` means that one count is still owed to the server. Without a connection the
// debt is kept and the save is pushed. With one, the stored number is fetched and written back one
// higher, so 41 becomes 42.
void MenuScene::retryCustomerCount() {
    auto& t = g_.collectTable;
    if (!t.gotNumberOffline.value_or(false)) return;
    if (g_.internetAvailable != 1) {
        (void)saveStore().dbPush();
        return;
    }
    // Cleared before the request goes out, so that a menu created while the answer is on its way
    // does not count a second time. Both failure paths call `owed`, which sets the debt again and
    // saves it.
    t.gotNumberOffline = false;
    const std::string id = appSettings().customerCountObjectId;
    auto owed = [] {
        globals().collectTable.gotNumberOffline = true;
        (void)saveStore().dbPush();
    };
    nubix.getObject("customerCount", id, [id, owed](const NubixResponse& r, const engine::net::HttpEvent&) {
        // The answer is checked for its shape as well as for failure: a missing or non-numeric
        // `trial` is treated like a failed request, because adding 1 to it would throw or write
        // nonsense.
        if (r.failed() || !r.result.is_object() || !r.result.contains("trial") ||
            !r.result["trial"].is_number()) {
            owed();
            return;
        }
        const double trial = r.result["trial"].get<double>();
        nubix.updateObject("customerCount", id, {{"trial", trial + 1}},
                           [owed](const NubixResponse& u, const engine::net::HttpEvent&) {
                               if (u.failed()) {
                                   owed();
                                   return;
                               }
                               Globals& g = globals();
                               g.collectTable.gotNumberOffline = false;
                               (void)saveStore().dbPush();
                               if (isOnline(g)) progressSync().nubixPush();
                           });
    });
}

void MenuScene::showInfoPopup(const std::string& title, const std::string& text) {
    const auto& s = shell::shellState();
    auto group = engine::display::newGroup(&view());
    group->name = names::kInfoPopup;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double bw = 0.75 * s.W, bh = 0.65 * s.H;
    qv::ui::newBox(group.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    // The title's top edge 0.46 of the box height above the centre: inside the box, under its rim.
    auto heading = ui::text(*group, title, s.W / 2, s.H / 2 - 0.46 * bh, 16);
    heading->anchorY = 0;
    heading->name = names::kInfoPopupTitle;
    auto body = ui::text(*group, text, s.W / 2, s.H / 2 - 0.095 * bh, 10, engine::TextAlign::Center, 330);
    // The button sits inside the group, so a strong pointer in its handler would make the group
    // keep itself alive. The weak one also makes a tap after removal harmless.
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(group.get(), {.id = names::kGotIt,
                                           .label = "Got It",
                                           .art = "greenButton",
                                           .x = s.W / 2,
                                           .y = s.H / 2 + 0.3 * bh,
                                           .width = 0.234 * s.W,
                                           .height = 0.075125 * s.W,
                                           .fontSize = 12,
                                           .onRelease = alive([this, weak] {
                                               // `menuBusy` is held during the close and released
                                               // at the end, so the popup cannot be dismissed while
                                               // the menu is leaving or busy with something else.
                                               // Progress is saved here because callers mark a
                                               // tutorial as seen before showing it.
                                               if (menuBusy) return;
                                               menuBusy = true;
                                               qv::ui::playTap();
                                               if (auto p = weak.lock()) p->removeSelf();
                                               progressSync().saveProgress();
                                               menuBusy = false;
                                           })});
}

void MenuScene::messagePopup(const std::string& title, const std::string& text) {
    engine::native::showAlert(title, text, {"Okay"});
}

void MenuScene::serverRequiredPopup(const std::string& text) {
    const auto& s = shell::shellState();
    auto group = engine::display::newGroup(&view());
    group->name = names::kServerRequired;
    qv::ui::newCover(group.get(), {.scale = 1.5});
    const double bw = 0.7 * s.W, bh = 0.6 * s.H;
    qv::ui::newBox(group.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    ui::text(*group, "Server Connection Required", s.W / 2, s.H / 2 - 0.4 * bh, 14);
    ui::text(*group, text, s.W / 2, s.H / 2 - 0.05 * bh, 10, engine::TextAlign::Center, 300);
    std::weak_ptr<engine::Group> weak = group;
    qv::ui::newPictureButton(group.get(), {.id = names::kOkay,
                                           .label = "Okay",
                                           .art = "greenButton",
                                           .x = s.W / 2,
                                           .y = s.H / 2 + 0.32 * bh,
                                           .width = ui::menuButtonWidth(),
                                           .height = ui::menuButtonHeight(),
                                           .fontSize = 10,
                                           .onRelease = alive([this, weak] {
                                               // Unlike the info popup, this one neither looks at
                                               // `menuBusy` nor saves progress: it records nothing,
                                               // and it can be closed while another action is
                                               // marked as running.
                                               qv::ui::playTap();
                                               if (auto p = weak.lock()) p->removeSelf();
                                           })});
}

// The balance changes at once; the frame listener only handles the display, the sound and the
// save. An amount of zero or below is still added, but the text is not rewritten and nothing is
// saved here.
void MenuScene::addCurrency(long long amount) {
    g_.CURRENCY += amount;
    if (amount <= 0) return;
    auto frame = std::make_shared<int>(0);
    // The listener has to remove itself, yet its id is known only after it has been added. The
    // shared cell bridges that: it is filled on return and read on the second frame.
    auto id = std::make_shared<engine::ListenerId>(0);
    std::weak_ptr<engine::Text> text = currencyText_;
    *id = engine::runtime::addEnterFrame(
        [this, frame, id, text, w = std::weak_ptr<int>(life_)](const engine::FrameEvent&) {
            // Each step writes the balance as it stands, so overlapping credits end on the whole amount.
            if (auto t = text.lock()) t->setText(" " + std::to_string(globals().CURRENCY));
            // Frame 1 writes the text and plays the tap, frame 2 writes it again, removes the
            // listener and saves. The sound needs a living scene, but the save does not, so a
            // credit is kept even if the menu is destroyed in between.
            if (++*frame == 1) {
                if (w.lock()) qv::ui::playTap();
                return;
            }
            engine::runtime::removeEnterFrame(*id);
            progressSync().saveProgress();
        });
}

void MenuScene::buildLogo() {
    const auto& s = shell::shellState();
    const double w = 0.42 * s.W, barH = 0.07 * s.W, pieceW = 0.2 * s.W, pieceH = 0.1 * s.W;
    const double cx = s.W / 2, top = 0.2 * s.H;
    // Added before the pieces so that it lies behind them, and moved 3 units right and down from
    // the logo's centre.
    auto shadow = engine::display::newImageRect(&view(), "images/menuLogoShadow.png", w * 1.06,
                                                barH * 2 + pieceH * 1.1);
    shadow->x = cx + 3;
    shadow->y = top + barH + pieceH / 2 - barH / 2 + 3;
    struct Piece {
        const char* art;
        double x, y, w, h;
    };
    // The order matters: index plus one is the piece number used by the secret sequences, so 1 is
    // the top bar, 2 the lower bar, 3 the left piece and 4 the right. At a width of 480 the bars
    // are 33.6 high and the lower pieces begin 50.4 below `top`, where the second bar ends.
    const Piece pieces[4] = {
        {"menuLogoTop", cx, top, w, barH},
        {"menuLogoBottom", cx, top + barH, w, barH},
        {"menuLogoLeft", cx - pieceW / 2 - 2, top + barH * 1.5 + pieceH / 2, pieceW, pieceH},
        {"menuLogoRight", cx + pieceW / 2 + 2, top + barH * 1.5 + pieceH / 2, pieceW, pieceH}};
    for (int i = 0; i < 4; ++i) {
        const Piece& p = pieces[i];
        qv::ui::newPictureButton(&view(), {.id = names::kLogoPiece + std::to_string(i + 1),
                                           .label = "",
                                           .art = p.art,
                                           .x = p.x,
                                           .y = p.y,
                                           .width = p.w,
                                           .height = p.h,
                                           .fontSize = 10,
                                           .onRelease = alive([this, i] { logoTap(i + 1); })});
    }
}

// One tap feeds both sequences, which advance independently and stop listening once their own
// unlock flag is set. A completed sequence returns to step 0, sets its flags and saves before its
// button is shown.
void MenuScene::logoTap(int piece) {
    qv::ui::playTap();
    auto found = [this] { g_.secretSoundChannel = engine::audio::play(g_.secretSound, {.channel = 13}); };
    if (!g_.collectTable.quorBallUnlocked.value_or(false)) {
        ballStep_ = advance(ballSequence_, ballStep_, piece);
        if (ballStep_ == static_cast<int>(ballSequence_.size())) {
            ballStep_ = 0;
            found();
            g_.collectTable.quorBallFound = true;
            g_.tempQuorBall = true;
            progressSync().saveProgress();
            showBallButton();
        }
    }
    if (!g_.collectTable.musicUnlocked.value_or(false)) {
        musicStep_ = advance(musicSequence_, musicStep_, piece);
        if (musicStep_ == static_cast<int>(musicSequence_.size())) {
            musicStep_ = 0;
            found();
            g_.tempMusic = true;
            g_.collectTable.musicFound = true;
            progressSync().saveProgress();
            showMusicButton();
        }
    }
}

void MenuScene::navigate(const std::string& scene, const std::string& effect, double ms) {
    if (menuBusy) return;
    // Tested before `menuBusy` is set, so a tap for an unregistered scene leaves the menu usable.
    // Past this point the flag stays true, which swallows further taps until the scene has
    // changed.
    if (!engine::SceneManager::current().isRegistered(scene)) {
        engine::log::info("menu: the " + scene + " scene is not built yet");
        return;
    }
    menuBusy = true;
    qv::ui::playTap();
    engine::SceneOptions o;
    o.effect = effect;
    o.time = ms;
    engine::composer::gotoScene(scene, o);
}

void MenuScene::play() {
    if (menuBusy) return;
    if (engine::SceneManager::current().isRegistered("levelSelect")) {
        // `navigate` does its own `menuBusy` check and tap sound. Setting the flag before this
        // call would make it return without going anywhere.
        navigate("levelSelect", "slideUp", 500);
        return;
    }
    // No level select yet: the stand-in test race on level 1.
    menuBusy = true;
    qv::ui::playTap();
    // The race fields are written before the fade is scheduled, so they are in place when the game
    // scene starts. The fade goes through `later`, so hiding the menu within the second cancels
    // it.
    launch::writeRaceFields({.level = 1}, g_);
    g_.stopMenuMusic = true;
    engine::audio::stop();
    shell::loadingScreen(1);
    later(1000, [] { shell::gotoFade("game", 500); });
}

// The profile panel's Logout.
void MenuScene::logOut() {
    hub_->requestLogout();
}

void MenuScene::buildButtons() {
    const auto& s = shell::shellState();
    const double bw = ui::menuButtonWidth(), bh = ui::menuButtonHeight();
    const double left = 0.15 * s.W, right = 0.85 * s.W;
    // At 480 by 320 `squareH` is about 37.5 and `topY` about 45.7, so the top buttons begin near y
    // 27, some 4 units below the strip's end at 22.7.
    const double square = 0.1 * s.W, squareH = 0.0781875 * s.W;
    // Top right, but below the closed profile strip (its box ends 0.071 H below the top edge), which would
    // otherwise take the taps on the store button's upper half.
    const double topY = 1 + 0.071 * s.H + 0.01 * s.H + squareH / 2;
    qv::ui::newPictureButton(&view(),
                             {.id = names::kStore,
                              .label = "",
                              .art = "storeButton",
                              .x = 0.84 * s.W,
                              .y = topY,
                              .width = square,
                              .height = squareH,
                              .fontSize = 10,
                              .onRelease = alive([this] { navigate("gameStore", "slideLeft", 500); })});
    auto settingsBtn = qv::ui::newPictureButton(
        &view(), {.id = names::kSettings,
                  .label = "",
                  .art = "settingsButton",
                  .x = 0.95 * s.W,
                  .y = topY,
                  .width = square,
                  .height = squareH,
                  .fontSize = 10,
                  .onRelease = alive([this] { navigate("gameSettings", "slideLeft", 500); })});
    if (g_.rank == 19) {
        auto mark = engine::display::newImageRect(&view(), "images/xtremeFont.png", 0.117 * s.W, 0.017 * s.W);
        mark->name = names::kXtremeMark;
        mark->x = settingsBtn->x;
        // Centred on the lower edge of the settings button, so the mark overlaps it by half its
        // height; it has to follow that button if it is moved.
        mark->y = settingsBtn->y + squareH / 2;
        engine::transition::blink(mark, 2500);
    }
    qv::ui::newPictureButton(&view(), {.id = names::kRecords,
                                       .label = "Records",
                                       .art = "redButton",
                                       .x = left,
                                       .y = 0.42 * s.H,
                                       .width = bw,
                                       .height = bh,
                                       .fontSize = 10,
                                       .onRelease = alive([this] { openRecordsPopup(); })});
    qv::ui::newPictureButton(&view(),
                             {.id = names::kUnlocks,
                              .label = "Unlocks",
                              .art = "yellowButton",
                              .x = left,
                              .y = 0.56 * s.H,
                              .width = bw,
                              .height = bh,
                              .fontSize = 10,
                              .onRelease = alive([this] { navigate("unlockables", "slideRight", 500); })});
    qv::ui::newPictureButton(&view(),
                             {.id = names::kGarage,
                              .label = "Garage",
                              .art = "blueButton",
                              .x = left,
                              .y = 0.70 * s.H,
                              .width = bw,
                              .height = bh,
                              .fontSize = 10,
                              .onRelease = alive([this] { navigate("garage", "slideRight", 500); })});
    // This button and the challenges button are the two whose handles are kept, because
    // `buildBadges` reads their positions to put a badge on their left edge.
    friendsButton_ = qv::ui::newPictureButton(&view(), {.id = names::kFriends,
                                                        .label = "Friends",
                                                        .art = "yellowButton",
                                                        .x = 0.86 * s.W,
                                                        .y = 0.45 * s.H,
                                                        .width = bw,
                                                        .height = bh,
                                                        .fontSize = 10,
                                                        .onRelease = alive([this] { openFriendsPopup(); })});
    challengesButton_ =
        qv::ui::newPictureButton(&view(), {.id = names::kChallenges,
                                           .label = "Challenges",
                                           .art = "blueButton",
                                           .x = right,
                                           .y = 0.75 * s.H,
                                           .width = bw,
                                           .height = bh,
                                           .fontSize = 10,
                                           .onRelease = alive([this] { openChallengesPopup(); })});
    qv::ui::newPictureButton(&view(), {.id = names::kPlay,
                                       .label = "Play",
                                       .art = "greenButton",
                                       .x = s.W / 2,
                                       .y = 0.79 * s.H,
                                       .width = 0.313 * s.W,
                                       .height = 0.1 * s.W,
                                       .fontSize = 12,
                                       .onRelease = alive([this] { play(); })});

    auto coin = engine::display::newImageRect(&view(), "images/coin.png", 30, 28);
    coin->x = 0.4 * s.W;
    coin->y = 0.96 * s.H;
    // The balance as it stands now (payouts and garage spending since the module loaded included).
    currencyText_ = ui::text(view(), " " + std::to_string(g_.CURRENCY), coin->x + 17, coin->y, 22,
                             engine::TextAlign::Left);
    currencyText_->name = names::kCurrencyText;
}

void MenuScene::pulse(const std::shared_ptr<engine::DisplayObject>& o, bool on) {
    if (!o) return;
    // A running transition is cancelled first, so that two chains do not pull at the same alpha.
    // Switching off then fades to 0 in 300 ms; switching on starts an endless swing between 1.0
    // and 0.1, 1500 ms each way.
    engine::transition::cancel(o.get());
    if (!on) {
        engine::TransitionDef def;
        def.props.alpha = 0;
        def.time = 300;
        sceneTransitions_.push_back(engine::transition::to(o, def));
        return;
    }
    auto step = std::make_shared<std::function<void(bool)>>();
    std::weak_ptr<engine::DisplayObject> weak = o;
    // The function refers to itself weakly, since a strong pointer would form a cycle and never be
    // freed. It is kept alive by the remove listener and by the `onComplete` of the transition in
    // progress.
    std::weak_ptr<std::function<void(bool)>> self = step;
    *step = [this, weak, self](bool up) {
        auto obj = weak.lock();
        auto again = self.lock();
        if (!obj || !again) return;
        engine::TransitionDef def;
        def.props.alpha = up ? 1.0 : 0.1;
        def.time = 1500;
        def.onComplete = [again, up](engine::DisplayObject&) { (*again)(!up); };
        sceneTransitions_.push_back(engine::transition::to(obj, def));
    };
    o->addRemoveListener([step](engine::DisplayObject&) mutable { *step = nullptr; });
    (*step)(true);
}

void MenuScene::buildBadges() {
    // The blue badge is built even when the list is empty, because challenges may arrive later and
    // `updateBlueBadge` can then simply show it. The handle test keeps a repeated `show` from
    // building a second one.
    if (challengesButton_ && !blueBackground_) {
        const double x = challengesButton_->x - ui::menuButtonWidth() / 2, y = challengesButton_->y;
        auto c = engine::display::newCircle(&view(), x, y, 14);
        c->setFillColor(0, 0, 1);
        c->name = names::kBlueBadge;
        c->alpha = 0;
        auto t = ui::text(view(), "0", x, y, 15);
        t->setFillColor(0.357, 0.361, 0.369);
        t->name = names::kBlueText;
        t->alpha = 0;
        blueBackground_ = c;
        blueText_ = t;
        // The count is read from the global list at each call instead of being fixed now, so the
        // pulse follows later fetches. Anything that is not an array counts as 0.
        auto count = [this] {
            return g_.receivedChallenges.is_array() ? static_cast<int>(g_.receivedChallenges.size()) : 0;
        };
        hub_->badgePulse(blueBackground_, count, "blueBackground");
        hub_->badgePulse(blueText_, count, "blueText");
    }
    updateBlueBadge();
    const int requests =
        g_.receivedFriendRequests.is_array() ? static_cast<int>(g_.receivedFriendRequests.size()) : 0;
    // The red badge, by contrast, is made only when a request is waiting, so its handles can be
    // empty for the whole visit.
    if (friendsButton_ && requests > 0 && !redBackground_) {
        const double x = friendsButton_->x - ui::menuButtonWidth() / 2, y = friendsButton_->y;
        auto c = engine::display::newCircle(&view(), x, y, 14);
        c->setFillColor(1, 0.157, 0.365);
        c->name = names::kRedBadge;
        c->alpha = 0;
        c->alpha = 0.1;
        auto t = ui::text(view(), std::to_string(requests), x, y, 15);
        t->setFillColor(0.357, 0.361, 0.369);
        t->name = names::kRedText;
        t->alpha = 0.1;
        redBackground_ = c;
        redText_ = t;
        auto count = [this] {
            return g_.receivedFriendRequests.is_array() ? static_cast<int>(g_.receivedFriendRequests.size())
                                                        : 0;
        };
        hub_->badgePulse(redBackground_, count, "redBackground");
        hub_->badgePulse(redText_, count, "redText");
    }
}

void MenuScene::updateBlueBadge() {
    if (!blueBackground_ || !blueText_) return;
    const int n = g_.receivedChallenges.is_array() ? static_cast<int>(g_.receivedChallenges.size()) : 0;
    // The pulse reads the list at each step; here the number is written and the badge shown or hidden.
    if (n > 0) static_cast<engine::Text&>(*blueText_).setText(std::to_string(n));
    // At 0 the old number stays in the text, which does no harm as both parts are hidden. The cast
    // above relies on `blueText_` holding the text object that `buildBadges` put there.
    blueBackground_->isVisible = blueText_->isVisible = n > 0;
}

void MenuScene::updateRedBadges() {
    const int n =
        g_.receivedFriendRequests.is_array() ? static_cast<int>(g_.receivedFriendRequests.size()) : 0;
    // Both handles are tested because the badge may not have been built. This function writes the
    // number or hides the badge; building it is left to `buildBadges`.
    if (redText_ && n > 0) static_cast<engine::Text&>(*redText_).setText(std::to_string(n));
    if (n < 1)
        for (auto* o : {redBackground_.get(), redText_.get()})
            if (o) o->isVisible = false;
}

void registerMenuScene() {
    // Registers a factory, not an object: a `MenuScene` comes into being when the manager asks for
    // "menu". This has to run before the first change to that scene, and it registers the refresh
    // scene along with it.
    engine::SceneManager::current().registerScene("menu", [] { return std::make_unique<MenuScene>(); });
    registerRefreshScene();
}

}  // namespace qv::menu
