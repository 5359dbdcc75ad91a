// The start-up sequence, the storage gate and the sign-in decision.
#include "app/shell/startup.hpp"

#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/save/sign_in.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/push.hpp"
#include "app/shell/restart_scenes.hpp"
#include "app/shell/shell_state.hpp"
#include "app/shell/system_events.hpp"
#include "app/state/device_players.hpp"
#include "app/state/globals.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/paths.hpp"
#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/native/device.hpp"
#include "engine/native/permissions.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/paths.hpp"
#include "engine/store/zip.hpp"
#include "engine/time/timer.hpp"

namespace qv::shell {
namespace {

// Runs start-up as a chain of timer steps that pass their data through shared globals. main
// prepares the state and schedules waitForStorage, which polls until recheckStorage or
// onPermissionResult has set storageReady. readDeviceAccount then goes to the login scene or on to
// signInAtStart, which picks signInOnline or the offline steps offlineOpenAccount,
// offlineReadRecord and offlineFinish. A step whose store call fails returns without scheduling
// the next, so the chain stops there. The counter below belongs to the poll and is zeroed by main
// and by a restart after a stall.
int gStoragePolls = 0;

// Steps are plain function pointers, so nothing is captured: a step sees the globals as they are
// when it fires, not when it was scheduled.
void after(double ms, void (*step)()) {
    engine::timer::performWithDelay(ms, [step](const engine::TimerEvent&) { step(); });
}

void toScene(const std::string& name, double fadeMs) {
    gotoFade(name, fadeMs);
}

void toLogin() {
    engine::log::info("start-up: to the sign-in scene");
    loopMenuMusic();
    toScene("login", 400);
}

// The documents folder can be made and written: the permission alone does not make storage usable.
bool storageUsable() {
    std::error_code ec;
    const std::filesystem::path docs = engine::Paths::current().documents;
    // The error_code overload does not throw; a folder that could not be made shows up in the
    // check that follows.
    std::filesystem::create_directories(docs, ec);
    return std::filesystem::is_directory(docs, ec) && ::access(docs.c_str(), W_OK) == 0;
}

void alertTitled(const std::string& text) {
    engine::native::showAlert(kGameTitle, text, {"OK"});
}

void explainAndRequestStorage() {
    const std::string text =
        std::string("Thanks for Playing Quorvex Racing!") + "\n\n\n" + "Visit " +
        appSettings().productWebAddress + " for more info." + "\n\n\n\n\n" +
        "Quorvex Racing will only use the Storage Permission for saving and recalling game "
        "progress.";
    // The request starts in the alert's callback, so the player has answered the explanation
    // before the system asks. The listener ignores the result it is given, because
    // onPermissionResult queries the platform again.
    engine::native::showAlert(kGameTitle, text, {"Understood"}, [](const engine::native::AlertEvent&) {
        engine::native::PermissionRequest request;
        request.appPermission = {"Storage"};
        request.urgency = "Critical";
        request.rationaleTitle = "Quorvex Racing needs permissions!";
        request.rationaleDescription =
            "Quorvex Racing needs Storage Permission to save and recall game progress.";
        request.listener = [](const engine::native::PermissionResult&) { onPermissionResult(); };
        engine::native::requestAppPermission(request);
    });
}

void signInOnline() {
    const Globals& g = globals();
    // Tested again although readDeviceAccount did so, since signInAtStart has read the special
    // record once more in between.
    if (g.autoFBLogin == 0) {
        toLogin();
        return;
    }
    engine::log::info("start-up: signing in online");
    loopMenuMusic();
    // Calling an empty std::function throws, so the hook must be filled before this step fires;
    // main does that before it schedules the first poll.
    shellState().nubixLogin();
}

// The flags are set before the push so that the save is made in the offline state. The push result
// is dropped: the menu opens even if that save fails.
void offlineFinish() {
    Globals& g = globals();
    g.localPlay = true;
    g.localPlayHard = true;
    g.playedOffline = 1;
    (void)saveStore().dbPushSpecial();
    engine::log::info("start-up: offline, from the local save file, to the menu");
    loopMenuMusic();
    toScene("menu", 500);
}

void offlineReadRecord() {
    if (!saveStore().dbPullAll()) return;  // the save store's alert leads to login
    // Set only after the full read succeeded, because dropSession takes it as leave to write the
    // shared table back to the store.
    shellState().progressLoaded = true;
    after(kSignInStepMs, offlineFinish);
}

void offlineOpenAccount() {
    Globals& g = globals();
    // waitForStorage made its createDatabase call with the e-mail set to kDeviceEmail; this one
    // runs with the e-mail the device record has left in the globals.
    if (!saveStore().createDatabase()) return;
    if (g.email == kDeviceEmail || g.autoFBLogin == 0) {
        toLogin();
        return;
    }
    if (!saveStore().dbPull()) return;
    after(kSignInStepMs, offlineReadRecord);
}

}  // namespace

bool isValueInTable(const std::vector<std::string>& list, const std::string& value) {
    for (const auto& v : list)
        if (v == value) return true;
    return false;
}

bool hasStoragePermission() {
    auto granted = engine::native::grantedAppPermissions();
    return !granted || isValueInTable(*granted, "Storage");
}

// With the permission held but the folder unusable, nothing is shown here: the flag stays down and
// the poll goes on until its own limit brings up an alert.
void recheckStorage() {
    ShellState& s = shellState();
    if (hasStoragePermission()) {
        if (storageUsable()) s.storageReady = true;
    } else if (engine::native::canRequestPermissions()) {
        explainAndRequestStorage();
    } else {
        alertTitled(
            "Permission to use your Device Storage cannot be requested. Please go to Settings and grant this "
            "app access.");
    }
    // The stalled flag is cleared before the chain restarts, so a later resume cannot start a
    // second one. As storageReady is already true, waitForStorage goes straight to the device
    // file.
    if (s.storageReady && s.storageStalled) {
        s.storageStalled = false;
        gStoragePolls = 0;
        waitForStorage();
    }
}

// Success only raises the flag. A poll that is still running picks it up at its next try, at most
// about 100 ms later; after a stall, the next recheckStorage does.
void onPermissionResult() {
    if (hasStoragePermission() && storageUsable()) {
        shellState().storageReady = true;
        return;
    }
    alertTitled("Required permissions not granted... give user chance to accept again.");
}

void waitForStorage() {
    ShellState& s = shellState();
    if (s.storageReady) {
        // The device file, while the e-mail still holds its "no account" value.
        globals().email = kDeviceEmail;
        if (!saveStore().createDatabase()) return;
        after(kDeviceReadDelayMs, readDeviceAccount);
        return;
    }
    // The count rises before the test, so calls 1 to 299 reschedule and call 300 gives up. That is
    // 299 waits of 100 ms, 29.9 s after the first poll.
    if (++gStoragePolls >= kStoragePollLimit) {
        s.storageStalled = true;
        engine::log::warn("storage is not usable; start-up waits for the next resume");
        alertTitled(
            "Quorvex Racing cannot use your Device Storage, so game progress cannot be saved or recalled. "
            "Please go to Settings and grant this app access, then return to the game.");
        return;
    }
    after(kStoragePollMs, waitForStorage);
}

void readDeviceAccount() {
    Globals& g = globals();
    if (!saveStore().dbPullSpecial()) return;
    // waitForStorage put kDeviceEmail in place before the read, so finding it still there means
    // the record named no account.
    if (g.email == kDeviceEmail || g.autoFBLogin == 0) {
        toLogin();
        return;
    }
    // onlineAccount is overwritten only if the table, the player's entry and the entry's online
    // flag are all present. Otherwise it keeps its earlier value, and signInAtStart treats an
    // unset one as offline.
    if (g.collectTable.playerTable) {
        if (const PlayerEntry* entry = findDevicePlayer(*g.collectTable.playerTable, g.email)) {
            if (auto online = devicePlayerOnline(*entry)) g.collectTable.onlineAccount = *online;
        }
    }
    signInAtStart();
}

void signInAtStart() {
    const Globals& g = globals();
    // Copied into a local before the second read of the special record, so that read does not
    // alter the branch taken below.
    const bool online = isOnline(g) && g.collectTable.onlineAccount.value_or(false);
    loadingScreenReg(1);
    if (!saveStore().dbPullSpecial()) return;
    after(kSignInStepMs, online ? signInOnline : offlineOpenAccount);
}

void showSaveAlert(const SaveAlert& alert) {
    // The callback captures the alert by value, since it runs after this call has returned and the
    // reference may be dead by then.
    engine::native::showAlert(alert.title, alert.text, {alert.button},
                              [alert](const engine::native::AlertEvent&) {
                                  if (!alert.toLogin) return;
                                  if (alert.registrationOverlay) loadingScreenReg(1);
                                  toScene("login", 400);
                              });
}

void main(const Settings& settings) {
    engine::native::setStatusBar(engine::native::StatusBar::Hidden);

    // The shared modules, fresh for this run.
    appSettings() = settings;
    // The settings are stored first because applyBackendSettings reads them, and the globals are
    // replaced before it because it writes into them.
    globals() = Globals();
    applyBackendSettings(globals(), appSettings());
    // Has to come before the nubixLogin assignment below, as the reset would empty that hook
    // again.
    resetShellState();
    musicState() = MusicState{};
    gStoragePolls = 0;
    saveStore().setAlertSink(showSaveAlert);
    progressSync().setAlertSink(showSaveAlert);
    SignInHooks hooks = engineSignInHooks();
    hooks.alert = showSaveAlert;
    hooks.goToLogin = [] { gotoFade("login", 400); };
    hooks.goToMenu = [] { gotoFade("menu", 400); };
    hooks.registrationOverlay = [](int on) { loadingScreenReg(on ? 1 : 0); };
    signIn().setHooks(std::move(hooks));
    shellState().nubixLogin = [] { signIn().nubixLogin(); };

    // An unpack killed half-way left its staging folder; nothing unpacks yet, so every one is stale.
    engine::store::clearStaleStaging(engine::store::directory(engine::store::Dir::Documents));
    engine::store::clearStaleStaging(engine::store::directory(engine::store::Dir::Temporary));

    engine::composer::removeHidden();
    engine::SceneManager::current().setRecycleOnSceneChange(true);
    registerRestartScenes();

    nubix.init({.appId = globals().appId2, .apiKey = globals().apiKey2});

    engine::native::setIdleTimer(false);
    engine::native::setNavigationBar("immersiveSticky");

    Globals& g = globals();
    g.cameFromMain = true;
    g.checkConnect = true;
    g.localPlay = false;
    g.localPlayHard = false;
    g.guestAccount = 0;
    g.filesUnzipped = false;
    g.localUserFile = false;
    g.tempQuorBall = false;
    g.stopMenuMusic = false;
    g.tapSound = engine::audio::loadSound("sounds/tapsound.ogg");
    engine::audio::setVolume(kTapChannel, static_cast<float>(g.collectTable.FXVolume.value_or(0.5)));

    ShellState& s = shellState();
    // Replaces the fixed seed 1 with the clock in whole seconds, so two starts within the same
    // second draw the same sequence.
    s.random.seed(
        static_cast<std::mt19937::result_type>(std::floor(engine::Engine::current().clock().osTime())));
    s.W = engine::display::contentWidth();
    s.H = engine::display::contentHeight();

    // Runs before the first poll is scheduled: if storage is usable by now, that poll passes at
    // once, 350 ms from here.
    recheckStorage();
    (void)musicTable();
    musicState().songSelected = 1;

    runConnectionTest(ConnectionAlerts::StartUp, showSaveAlert);

    // Needs W and H from above and must precede the bars, which test it. At 480 by 320 it is
    // 0.667, just over their 0.66 limit.
    g.ratio = s.H / s.W;
    drawLetterboxBars();
    setupPush();

    after(kFirstStoragePollMs, waitForStorage);
    // Installed once the state, hooks and sizes that the handlers use are in place.
    installSystemListeners();
}

}  // namespace qv::shell
