// Challenge actions: accept (download, unpack, read and check the package, "The Choice", the race),
// decline, cancel, delete and the expired case.
#include "app/launch/race_setup.hpp"
#include "app/save/online.hpp"
#include "app/shell/music.hpp"
#include "app/shell/overlays.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/settings.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/log.hpp"
#include "engine/display/display.hpp"
#include "engine/native/alert.hpp"
#include "engine/net/http.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/store/files.hpp"
#include "engine/store/json.hpp"
#include "engine/store/paths.hpp"
#include "engine/store/zip.hpp"
#include "levels/level_facts.hpp"
#include "levels/level_library.hpp"
#include "menu/menu.hpp"
#include "menu/menu_scene.hpp"
#include "menu/ui.hpp"

namespace qv::menu {

namespace {

// A package is a few hundred kilobytes; anything near this is not one.
constexpr std::uint64_t kMaxPackageBytes = 4ull << 20;

std::filesystem::path temporary() {
    return engine::store::directory(engine::store::Dir::Temporary);
}

void removeQuietly(const std::filesystem::path& file) {
    (void)engine::store::removeFile(file);
}

// Reads a text field, giving empty text for a missing key or another type. The order of the tests
// matters: operator[] on a const object needs the key to exist, and get<std::string>() throws on a
// value that is not text.
std::string str(const Json& r, const char* k) {
    return r.is_object() && r.contains(k) && r[k].is_string() ? r[k].get<std::string>() : std::string();
}

}  // namespace

void MenuScene::acceptChallenge() {
    // A second accept is ignored while one is under way. The flag is raised just before the
    // request goes out and lowered again on the ways back to the menu: challengeUnavailable, a
    // completed expiry, and the wait limit in startChallengeRace.
    if (acceptRunning_) return;
    qv::ui::playTap();
    const Json row = detailRow_;
    menuBusy = true;
    downloadChallengePackage(row);
}

void MenuScene::downloadChallengePackage(const Json& row) {
    menuBusy = false;
    // Both flags must be present and true; an unset one counts as false. The level is not known
    // until the package has been read, so the boss level exception is applied only in
    // readChallengePackagePart.
    const bool choice =
        g_.collectTable.gotAllFirst.value_or(false) && g_.collectTable.choiceChecked.value_or(false);
    shell::loadingScreenReg(choice ? 1 : 2);
    auto ref = packageRef(row, appSettings().downloadAddress);
    // No reference means that no request is made and no file is touched, and `acceptRunning_` has
    // not been raised yet.
    if (!ref) {
        engine::log::warn("menu: a challenge points at a package outside the download address");
        challengeUnavailable("bad package reference");
        return;
    }
    acceptRunning_ = true;
    const auto file = temporary() / ref->zipName;
    // A file left from an earlier attempt has to go first, because packageDownloaded takes the
    // existence of this file as part of the proof that the download worked.
    removeQuietly(file);
    (void)engine::store::makeDirectories(temporary());
    engine::net::RequestDef def;
    def.url = ref->url;
    def.responseFile = file;
    def.timeoutMs = 60000;
    def.progress = engine::net::ProgressKind::Download;
    // The callback runs after this method has returned, so it captures its own copies of the row
    // and the reference.
    const PackageRef r = *ref;
    engine::net::request(def, alive([this, row, r](const engine::net::HttpEvent& e) {
                             // Progress events arrive through the same callback; only the final
                             // one moves the accept on.
                             if (e.phase != engine::net::Phase::Ended) return;
                             packageDownloaded(row, r, e);
                         }));
}

void MenuScene::packageDownloaded(const Json& row, const PackageRef& ref, const engine::net::HttpEvent& e) {
    const auto file = temporary() / ref.zipName;
    // Tested before the general failure check, which would also match 404. The difference matters
    // because challengeExpired deletes the challenge on the server, while challengeUnavailable
    // leaves it open.
    if (!e.isError && e.status == 404) {
        // Only the file host's "not found" means the package is gone for good.
        challengeExpired();
        return;
    }
    // A transport error, a status outside 200 to 299 or a missing file all end here. A 503, for
    // example, is logged as "download answered 503" and the challenge can be tried again.
    if (e.isError || e.status < 200 || e.status > 299 || !engine::store::fileExists(file)) {
        removeQuietly(file);
        challengeUnavailable(e.isError ? e.errorMessage : "download answered " + std::to_string(e.status));
        return;
    }
    engine::audio::stop();
    // From here on a failure has to bring the menu music back, and challengeUnavailable and
    // challengeExpired tell that by this flag.
    g_.stopMenuMusic = true;
    // The parameters are references, so the delayed step captures copies.
    later(500, [this, row, ref] { unpackChallengePackage(row, ref); });
}

void MenuScene::unpackChallengePackage(const Json& row, const PackageRef& ref) {
    engine::store::UnzipDef def;
    def.archive = temporary() / ref.zipName;
    def.destination = temporary();
    // Only the one named text member is asked for, and both limits are 4 MiB (4 << 20 = 4194304
    // bytes), for the member alone and for the total.
    def.members = {ref.txtName};
    def.maxMemberBytes = kMaxPackageBytes;
    def.maxTotalBytes = kMaxPackageBytes;
    // Clears an older text file of the same name, so the read that follows cannot pick up the
    // content of a previous challenge.
    removeQuietly(temporary() / ref.txtName);
    engine::store::unzipAsync(def, alive([this, row, ref](const engine::store::ZipEvent& e) {
                                  // The archive is of no further use whether unpacking worked or
                                  // not. After an error the text file goes too, as it may be
                                  // incomplete.
                                  removeQuietly(temporary() / ref.zipName);
                                  if (e.isError) {
                                      removeQuietly(temporary() / ref.txtName);
                                      challengeUnavailable("unpack: " + e.errorMessage);
                                      return;
                                  }
                                  readChallengePackagePart(row, ref);
                              }));
}

void MenuScene::readChallengePackagePart(const Json& row, const PackageRef& ref) {
    const auto txt = temporary() / ref.txtName;
    auto bytes = engine::store::readFile(txt);
    // The content is already in memory, so the file is deleted before the checks and none of the
    // exits below has to clean it up.
    removeQuietly(txt);
    if (!bytes) {
        challengeUnavailable("read: " + bytes.error().message);
        return;
    }
    const Json package = engine::store::parseJsonText(bytes.value(), "challenge package");
    std::string why;
    // The creator's id comes from the challenge row, not from the package, so the reader has
    // something outside the package to compare with. The race fields below are reached only with
    // an accepted package; the reason for a refusal goes to the log.
    auto pkg = readChallengePackage(package, str(row, "creatorObjId"), g_, &why);
    if (!pkg) {
        challengeUnavailable("package refused: " + why);
        return;
    }
    auto& c = g_.challengeData;
    // The race fields are filled first and the challenge's own data after them. A style name that
    // is not recognised falls back to Normal instead of refusing the package.
    launch::writeRaceFields({.level = pkg->level,
                             .style = raceStyleFromName(pkg->raceStyle).value_or(RaceStyle::Normal),
                             .kind = launch::RaceKind::Challenge},
                            g_);
    // The challenger's run is the ghost opponent.
    c.friendsGhostTable = pkg->ghostTable;
    c.friendsGhostTable2 = pkg->ghostTable2;
    // The challenger's finishing time is stored twice, as the challenge time and as the boss time.
    c.challengeTime = pkg->timeComplete;
    g_.bossTime = pkg->timeComplete;
    launch::setGhostCar(g_, {pkg->carSelection, pkg->carColor, pkg->carWheel, pkg->carDecal});
    c.challengerId = pkg->host;
    c.challenger = pkg->hostName;
    if (package.contains("hostpushplayerId") && package["hostpushplayerId"].is_string())
        c.challengerPushId = package["hostpushplayerId"].get<std::string>();
    c.backup = pkg->backup;
    c.challengeType = "PRC";
    c.challengeTable = 1;
    c.recordChallenge = false;
    // Ties the race to its row on the server; empty if the row carries no text id.
    c.activeChallenge = str(row, "objectId");

    engine::audio::stop();
    auto& music = shell::musicState();
    if (music.menuSound) engine::audio::dispose(music.menuSound);
    // The handle is cleared right after disposal, so a later test of `menuSound` does not find a
    // sound that is gone.
    music.menuSound = {};
    music.playMenuSound = 0;
    g_.stopMenuMusic = true;

    const bool choice =
        g_.collectTable.gotAllFirst.value_or(false) && g_.collectTable.choiceChecked.value_or(false);
    // Boss levels skip the question even when the choice is switched on, and go straight to the
    // race.
    if (choice && !isBossLevel(g_.currentLevel))
        showTheChoice();
    else
        startChallengeRace();
}

// Builds the popup and returns; the accept continues only when one of its two buttons calls
// `pick`, which stores the gravity and starts the race.
void MenuScene::showTheChoice() {
    const auto& s = shell::shellState();
    shell::loadingScreen(0);
    choicePopup_ = engine::display::newGroup(&view());
    choicePopup_->name = names::kChoicePopup;
    qv::ui::newCover(choicePopup_.get(), {.scale = 1.5});
    const double bw = 0.75 * s.W, bh = 0.65 * s.H;
    qv::ui::newBox(choicePopup_.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
    ui::text(*choicePopup_, "The Choice", s.W / 2, s.H / 2 - 0.4 * bh, 16);
    ui::text(*choicePopup_, "Choose your preferred control scheme.", s.W / 2, s.H / 2 - 0.1 * bh, 10);
    auto pick = [this](bool zero) {
        // The first tap raises `menuBusy`, so a second tap on either button during the handling
        // cannot store another gravity or start the race twice.
        if (menuBusy) return;
        menuBusy = true;
        qv::ui::playTap();
        if (choicePopup_) choicePopup_->removeSelf();
        choicePopup_.reset();
        const int level = g_.currentLevel;
        const auto& s = shell::shellState();
        // The choice is stored in the shared library before the race starts, because
        // chosenGravity() is what the race's load reads. The answer, whether it goes against the
        // level's own gravity, is kept in `playingOpp`.
        g_.playingOpp = LevelLibrary::shared({s.W, s.H}).chooseGravity(level, zero ? "zero" : "norm");
        shell::loadingScreenReg(2);
        startChallengeRace();
        menuBusy = false;
    };
    // The two buttons sit 0.17 of the width either side of the centre. On a 480 by 320 screen `bh`
    // is 208, so they stand at x 158.4 and 321.6, both at y 212. Each handler holds its own copy
    // of `pick`, which is a local.
    qv::ui::newPictureButton(choicePopup_.get(), {.id = names::kChoiceNormal,
                                                  .label = "Normal",
                                                  .art = "greenButton",
                                                  .x = s.W / 2 - 0.17 * s.W,
                                                  .y = s.H / 2 + 0.25 * bh,
                                                  .width = ui::menuButtonWidth(),
                                                  .height = ui::menuButtonHeight(),
                                                  .fontSize = 10,
                                                  .onRelease = alive([pick] { pick(false); })});
    qv::ui::newPictureButton(choicePopup_.get(), {.id = names::kChoiceZero,
                                                  .label = "Zero",
                                                  .art = "redButton",
                                                  .x = s.W / 2 + 0.17 * s.W,
                                                  .y = s.H / 2 + 0.25 * bh,
                                                  .width = ui::menuButtonWidth(),
                                                  .height = ui::menuButtonHeight(),
                                                  .fontSize = 10,
                                                  .onRelease = alive([pick] { pick(true); })});
    shell::loadingScreenReg(0);
    // `pick` returns early while this is set, so it has to be down before the buttons can answer.
    menuBusy = false;
}

// Waits for the unpacked game files by looking once at the start and then once a second, until
// they are ready, known to be absent, or the wait limit is reached.
void MenuScene::startChallengeRace() {
    unzipWaitedMs_ = 0;
    auto look = std::make_shared<std::function<void()>>();
    // The function refers to itself through a weak pointer; a shared one stored inside its own
    // closure would form a cycle and never be freed.
    std::weak_ptr<std::function<void()>> weak = look;
    *look = [this, weak] {
        auto self = weak.lock();
        if (!self) return;
        // An archive the game does not ship will never be unpacked; a challenge race needs none of it.
        if (g_.filesUnzipped || archiveMissing("ais.zip")) {
            // The game scene is entered three seconds after the files are found ready, with a two
            // second fade.
            later(3000, [] {
                engine::SceneOptions o;
                o.effect = "fade";
                o.time = 2000;
                engine::composer::gotoScene("game", o);
            });
            return;
        }
        // Readiness is tested first, so files that arrive just at the limit still count. With a
        // limit of 3000, the looks come at 0, 1000, 2000 and 3000 ms, and the last one gives up.
        if (unzipWaitedMs_ >= kUnzipWaitLimitMs) {
            // The rival archive never came: say so and give the menu back, with the challenge still open.
            acceptRunning_ = false;
            shell::loadingScreenReg(0);
            shell::loadingScreen(0);
            g_.stopMenuMusic = false;
            g_.challengeRace = false;
            // Takes back the mark set when the package was accepted, so the menu is not left with
            // a challenge race pending.
            g_.challengeData.challengeTable = 0;
            menuBusy = false;
            engine::native::showAlert("Race Data",
                                      "The race data could not be prepared.\n\nThe challenge stays open; "
                                      "try again later.",
                                      {"Okay"});
            return;
        }
        unzipWaitedMs_ += 1000;
        // The queued step holds a shared pointer, which keeps the function alive until the next
        // look.
        later(1000, [self] { (*self)(); });
    };
    pendingLook_ = look;
    (*look)();
}

// The common exit for failures that leave the challenge on the server. The reason goes only to the
// log, while the player sees one fixed text whatever went wrong.
void MenuScene::challengeUnavailable(const std::string& why) {
    engine::log::warn("menu: challenge unavailable: " + why);
    acceptRunning_ = false;
    shell::loadingScreenReg(0);
    shell::loadingScreenSimple(0);
    menuBusy = false;
    // The music is restarted only if the accept had got far enough to stop it. A bad reference or
    // a failed download happens earlier, while the menu music is still untouched.
    if (g_.stopMenuMusic) {
        g_.stopMenuMusic = false;
        shell::loopMenuMusic();
    }
    engine::native::showAlert(
        "Challenge Unavailable",
        "This Challenge could not be loaded right now.\n\nIt stays open; try again later.", {"Okay"});
}

void MenuScene::challengeExpired() {
    nubix.deleteObject(
        "Challenges", sentChallenge_, alive([this](const NubixResponse& r, const engine::net::HttpEvent&) {
            // If the deletion fails, the challenge still exists on the server, so the count and
            // the list stay as they are and the player is told it remains open.
            if (r.failed()) {
                challengeUnavailable("expired, and its deletion failed: " + r.error.value_or(""));
                return;
            }
            acceptRunning_ = false;
            // The test keeps the count from dropping below zero.
            if (g_.numChallenges > 0) --g_.numChallenges;
            if (challengeList_) challengeList_->deleteAllRows();
            if (isOnline(g_)) {
                later(500, [this] {
                    // Index 0 stands for the received list, as 1 does for the sent and 2 for the
                    // completed one in removeChallenge. The list is marked as wanted before the
                    // fetch is sent.
                    headerShown_[0] = false;
                    wantList_ = 0;
                    fetchChallenges("received");
                });
            } else {
                shell::loadingScreenSimple(0);
            }
            shell::loadingScreenReg(0);
            if (detailPopup_) detailPopup_->removeSelf();
            detailPopup_.reset();
            if (g_.stopMenuMusic) {
                g_.stopMenuMusic = false;
                shell::loopMenuMusic();
            }
            const auto& s = shell::shellState();
            auto group = engine::display::newGroup(&view());
            group->name = names::kExpiredPopup;
            qv::ui::newCover(group.get(), {.scale = 1.5});
            const double bw = 0.7 * s.W, bh = 0.6 * s.H;
            qv::ui::newBox(group.get(), {.x = s.W / 2, .y = s.H / 2, .width = bw, .height = bh});
            ui::text(*group, "Challenge Expired", s.W / 2, s.H / 2 - 0.4 * bh, 16);
            ui::text(*group,
                     "This Challenge has Expired.\n\nChallenges will automatically expire after 7 days.",
                     s.W / 2, s.H / 2 - 0.05 * bh, 10, engine::TextAlign::Center, 300);
            // The handler belongs to a button inside this group, so a shared pointer in it would
            // let the group keep itself alive.
            std::weak_ptr<engine::Group> weak = group;
            qv::ui::newPictureButton(group.get(), {.id = names::kExpiredOk,
                                                   .label = "OK",
                                                   .art = "greenButton",
                                                   .x = s.W / 2,
                                                   .y = s.H / 2 + 0.32 * bh,
                                                   .width = ui::menuButtonWidth(),
                                                   .height = ui::menuButtonHeight(),
                                                   .fontSize = 10,
                                                   .onRelease = alive([this, weak] {
                                                       qv::ui::playTap();
                                                       if (auto p = weak.lock()) p->removeSelf();
                                                       updateBlueBadge();
                                                       menuBusy = false;
                                                   })});
            shell::loadingScreenSimple(0);
            menuBusy = false;
        }));
}

void MenuScene::declineChallenge() {
    menuBusy = false;
    qv::ui::playTap();
    // The connection is checked before the detail popup is closed, so offline the player keeps the
    // challenge in view behind the message.
    if (!isOnline(g_)) {
        // Nothing can be declined offline: the list stays and the player is told why.
        serverRequiredPopup(
            "A Connection to the Quorvex Racing Servers is Required to Accept, View, and Issue Race "
            "Challenges with your Friends.");
        return;
    }
    shell::loadingScreenSimple(1);
    if (detailPopup_) detailPopup_->removeSelf();
    detailPopup_.reset();
    nubix.deleteObject("Challenges", sentChallenge_,
                       alive([this](const NubixResponse& r, const engine::net::HttpEvent&) {
                           // The count drops only if the server confirmed the deletion, but the
                           // list is fetched again either way, so after a failure the challenge
                           // can show up again.
                           if (!r.failed() && g_.numChallenges > 0) --g_.numChallenges;
                           menuBusy = false;
                           // Fetched once the deletion answered, so the declined challenge is gone from the
                           // new list.
                           if (challengeList_) challengeList_->deleteAllRows();
                           headerShown_[0] = false;
                           wantList_ = 0;
                           if (isOnline(g_))
                               fetchChallenges("received");
                           else
                               shell::loadingScreenSimple(0);
                           if (r.failed() && !isOnline(g_)) shell::loadingScreenSimple(0);
                       }));
}

// Serves both the completed list (`isDelete` true) and the sent list (false). Offline it does
// nothing beyond the tap sound and clearing `menuBusy`.
void MenuScene::removeChallenge(const Json& row, bool isDelete) {
    qv::ui::playTap();
    menuBusy = false;
    if (!isOnline(g_)) return;
    const std::string id = str(row, "objectId");
    nubix.deleteObject("Challenges", id,
                       alive([this, isDelete](const NubixResponse& r, const engine::net::HttpEvent&) {
                           // A failed deletion returns before the rows are cleared, so the list on
                           // screen stays as it was.
                           if (r.failed()) return;
                           shell::loadingScreenSimple(1);
                           if (challengeList_) challengeList_->deleteAllRows();
                           if (isOnline(g_)) {
                               if (g_.numChallenges > 0) --g_.numChallenges;
                               if (isDelete) {
                                   headerShown_[2] = false;
                                   wantList_ = 2;
                                   // The completed list is put together from two separate
                                   // requests. Both held results are emptied first, so that an
                                   // answer from before the deletion cannot be combined with a new
                                   // one.
                                   complete1_.reset();
                                   complete2_.reset();
                                   fetchChallenges("complete1");
                                   fetchChallenges("complete2");
                               } else {
                                   headerShown_[1] = false;
                                   wantList_ = 1;
                                   fetchChallenges("sent");
                               }
                           } else {
                               shell::loadingScreenSimple(0);
                           }
                           menuBusy = false;
                       }));
}

}  // namespace qv::menu
