// The sign-in chain: login answer, offline merge, profile load, userData answer, menu.
#include "app/save/sign_in.hpp"

#include <ctime>
#include <utility>

#include "app/save/save_record.hpp"
#include "app/state/device_players.hpp"
#include "engine/core/engine.hpp"
#include "engine/store/json_text.hpp"
#include "engine/time/timer.hpp"

namespace qv {
namespace {

using json_fields::readField;

// Takes the player from typed details or a kept session to the menu through a chain of backend
// calls, each started from the callback of the one before. The login answer supplies the session
// token, the offline merge may push local progress, and then the user record and the userData
// record are read into the shared Globals. A resumed session skips the login answer and joins at
// the merge. The token must be set on the client before the user record is asked for. Callbacks
// hold a weak pointer to life_ and do nothing once the object is gone.
constexpr double kSettleMs = 1000;

}  // namespace

// Clock hooks can be called before an engine exists: systemMs then yields 0 and osTime falls back
// to the C library clock, so neither touches a null engine.
SignInHooks engineSignInHooks() {
    SignInHooks h;
    h.after = [](double ms, std::function<void()> fn) {
        engine::timer::performWithDelay(ms, [fn = std::move(fn)](const engine::TimerEvent&) { fn(); });
    };
    h.systemMs = [] { return engine::Engine::exists() ? engine::Engine::current().clock().nowMs() : 0.0; };
    h.osTime = [] {
        return engine::Engine::exists() ? engine::Engine::current().clock().osTime()
                                        : static_cast<double>(std::time(nullptr));
    };
    return h;
}

SignIn::SignIn(Globals& g, const Settings& settings, SaveStore& store, ModNubix& client,
               ProgressSync& progress, SocialSync& social, SignInHooks hooks)
    : g_(g),
      settings_(settings),
      store_(store),
      client_(client),
      progress_(progress),
      social_(social),
      hooks_(std::move(hooks)) {}

// Without a timer hook the function runs at once, inside this call, so callers must have their
// state ready before they call later.
void SignIn::later(double ms, std::function<void()> fn) {
    if (hooks_.after)
        hooks_.after(ms, std::move(fn));
    else
        fn();
}

// Clears autoFBLogin first, whichever way the failure is reported. An installed alert sink takes
// over completely, including the way to login; without one, only an alert marked toLogin changes
// the scene.
void SignIn::fail(SaveAlert alert) {
    g_.autoFBLogin = 0;
    if (hooks_.alert)
        hooks_.alert(alert);
    else if (alert.toLogin && hooks_.goToLogin)
        hooks_.goToLogin();
}

void SignIn::nubixLogin() {
    // "0" counts as no password, just like an empty one. With password "0" and a kept token, typed
    // is false and session is true, so the token is resumed; with neither, the player is sent to
    // login.
    bool typed = !g_.password.empty() && g_.password != "0";
    bool session = g_.sessionToken && !g_.sessionToken->empty();
    if (g_.email == "0" || g_.email.empty() || (!typed && !session)) {
        g_.autoFBLogin = 1;
        if (hooks_.registrationOverlay) hooks_.registrationOverlay(0);
        if (hooks_.goToLogin) hooks_.goToLogin();
        return;
    }
    std::weak_ptr<int> life = life_;
    if (!typed) {
        // Automatic sign-in resumes the kept session; an expired one fails at getMe and leads to login.
        client_.setSessionToken(*g_.sessionToken);
        mergeThenReadBack();
        return;
    }
    // A typed password takes precedence over a kept token, which stays in place until afterLogin
    // replaces it.
    client_.loginUser(g_.email, g_.password,
                      [this, life](const NubixResponse& r, const engine::net::HttpEvent&) {
                          if (!life.expired()) afterLogin(r);
                      });
}

void SignIn::afterLogin(const NubixResponse& r) {
    // An answer without an error but with a body that is not an object is also a failure; the
    // alert then uses the fallback text. The overlay is taken down before the alert is raised.
    if (r.failed() || !r.result.is_object()) {
        if (hooks_.registrationOverlay) hooks_.registrationOverlay(0);
        fail(
            SaveAlert{"Error Logging In", r.error.value_or("No answer from the server."), "OK", false, true});
        return;
    }
    std::string objectId = r.result.value("objectId", "");
    // An empty blockedUserId turns the check off. It runs before the token and user id are stored,
    // so a blocked login leaves both as they were.
    if (!settings_.blockedUserId.empty() && objectId == settings_.blockedUserId) {
        fail(SaveAlert{"Error Getting User",
                       "Sorry, there was an error getting your data our server, please login again.", "OK",
                       true, true});
        return;
    }
    g_.sessionToken = r.result.value("sessionToken", "");
    g_.userId = objectId;
    client_.setSessionToken(*g_.sessionToken);
    // Both clocks are sampled at the same point: milliseconds since the app started, and seconds
    // since the epoch.
    if (hooks_.systemMs) g_.systemStartTime = hooks_.systemMs();
    if (hooks_.osTime) g_.systemStartTime2 = hooks_.osTime();

    // The device entry gets a verifier of the password the backend has just accepted.
    auto& players = g_.collectTable.playerTable;
    if (!players) players.emplace();
    // The verifier work is skipped only when the device has both an entry for this e-mail and a
    // local file. An entry without the file is refreshed, and a missing entry is added.
    if (!(findDevicePlayer(*players, g_.email) && g_.localUserFile)) {
        auto verifier = makePasswordVerifier(g_.password, verifierCostFromSetting(settings_.verifierCost));
        std::optional<std::string> p;
        // If no verifier could be made, p stays empty: an existing entry keeps the p it had, a new
        // entry is added without one, and g_.passwordVerifier is not changed.
        if (verifier) p = verifier.value();
        if (PlayerEntry* entry = findDevicePlayer(*players, g_.email)) {
            if (p) entry->p = p;
            entry->u = "true";
        } else {
            players->push_back(PlayerEntry{g_.email, p, g_.name, "true", Json::object()});
        }
        if (p) g_.passwordVerifier = p;
    }
    mergeThenReadBack();
}

void SignIn::mergeThenReadBack() {
    std::weak_ptr<int> life = life_;
    // The merge runs only when playedOffline is 1 and both local-play flags are off. Otherwise the
    // read-back simply follows after the 1000 ms delay.
    if (!(g_.playedOffline == 1 && !g_.localPlay && !g_.localPlayHard)) {
        later(kSettleMs, [this, life] {
            if (!life.expired()) readBack();
        });
        return;
    }
    // The offline progress goes up first; the read-back waits for the backend's answer to it.
    if (!store_.dbPullAll()) return;  // reported by the store, which leads to login
    later(kSettleMs, [this, life] {
        if (life.expired()) return;
        // The pair holds "delay over" and "push answer", the latter empty until it arrives. Both
        // the push callback and the timer call go, and only the call that finds both set
        // continues. An answer after 300 ms waits for the timer at 1000 ms; with an answer after
        // 2500 ms the timer's call returns and the push callback goes on.
        auto state = std::make_shared<std::pair<bool, std::optional<bool>>>(false, std::nullopt);
        auto go = [this, life, state] {
            if (life.expired() || !state->first || !state->second) return;
            if (*state->second) {
                // The marker is cleared only after the backend has accepted the push, so a refused
                // push is tried again.
                g_.playedOffline = 0;
                readBack();
                return;
            }
            // The backend did not take the offline progress: reading its older copy back would replace
            // it. Play on from the local files; the marker stays for the next sign-in.
            g_.localPlayHard = true;
            if (hooks_.goToMenu) hooks_.goToMenu();
        };
        progress_.nubixPush([state, go](bool accepted) {
            state->second = accepted;
            go();
        });
        later(kSettleMs, [state, go] {
            state->first = true;
            go();
        });
    });
}

// Reached from the typed and the resumed path alike, with the client already holding the session
// token.
void SignIn::readBack() {
    std::weak_ptr<int> life = life_;
    client_.getMe([this, life](const NubixResponse& r, const engine::net::HttpEvent&) {
        if (!life.expired()) loadProfile(r);
    });
}

void SignIn::loadProfile(const NubixResponse& r) {
    if (r.failed() || !r.result.is_object() || !r.result.contains("objectId")) {
        fail(SaveAlert{"Error Logging In", r.error.value_or("No user record."), "OK", true, true});
        return;
    }
    const Json& user = r.result;
    // Repeated here because a resumed session never passes through afterLogin.
    if (!settings_.blockedUserId.empty() && user.value("objectId", "") == settings_.blockedUserId) {
        fail(SaveAlert{"Error Updating User",
                       "Sorry, there was an error updating to our server, please login again.", "OK", false,
                       true});
        return;
    }
    // The fields are read from a copy, so the later lookups of FriendsList and userDataObjId still
    // see the record as it was received.
    Json rest = user;
    readField(rest, "objectId", g_.userId);
    readField(rest, "name", g_.name);
    readField(rest, "email", g_.email);
    readField(rest, "Pic", g_.Pic);
    readField(rest, "fb_user_id", g_.fb_user_id);
    readField(rest, "messages", g_.messages);
    readField(rest, "currency", g_.CURRENCY);
    readField(rest, "carSelection", g_.CAR_SELECTION);
    // The device account list belongs to the device: the copy inside the backend's progress is not taken.
    auto devicePlayers = g_.collectTable.playerTable;
    readField(rest, "collectibles", g_.collectTable);
    // Puts back the list saved before collectibles was read. A missing list becomes an empty one,
    // because refreshDevicePlayer below dereferences it.
    g_.collectTable.playerTable = devicePlayers ? std::move(devicePlayers) : std::vector<PlayerEntry>{};
    readCarAndLockTables(rest, g_);
    g_.collectTable.onlineAccount = true;
    refreshDevicePlayer(*g_.collectTable.playerTable, g_.email, g_.name, true);
    if (auto it = user.find("FriendsList"); it != user.end())
        if (auto friends = friendsFromJson(*it)) g_.friendsList = std::move(*friends);
    holdProgressRanges(g_);

    if (!g_.pushplayerId || g_.pushplayerId->empty()) g_.pushplayerId = "00000000";
    std::weak_ptr<int> life = life_;
    // This update runs beside the load: a failure raises an alert without leading to login, and
    // the chain does not wait for it.
    client_.updateUser({{"pushplayerId", *g_.pushplayerId}}, [this, life](const NubixResponse& u,
                                                                          const engine::net::HttpEvent&) {
        if (life.expired() || !u.failed()) return;
        if (hooks_.alert)
            hooks_.alert(SaveAlert{"Error updating nubix user", u.error.value_or(""), "ok", false, false});
    });
    // An id in the user record replaces the one already held; if it is absent or not a string, the
    // held id is used for the requests below.
    if (auto it = user.find("userDataObjId"); it != user.end() && it->is_string())
        g_.userDataObjId = it->get<std::string>();
    if (g_.userDataObjId != "0")
        client_.updateObject("userData", g_.userDataObjId, {{"pushplayerId", *g_.pushplayerId}}, nullptr);
    store_.createDatabase();
    client_.getObject("userData", g_.userDataObjId,
                      [this, life](const NubixResponse& d, const engine::net::HttpEvent&) {
                          if (!life.expired()) loadUserData(d);
                      });
    social_.updateFriendRequests();
}

void SignIn::loadUserData(const NubixResponse& r) {
    if (r.failed() || !r.result.is_object()) {
        fail(SaveAlert{"Error Logging In", "\nError Getting User Data.", "OK", false, true});
        return;
    }
    Json data = r.result;
    readField(data, "records", g_.records);
    readField(data, "newLosses", g_.newLosses);
    readField(data, "newWins", g_.newWins);
    readField(data, "rank", g_.rank);
    readField(data, "winLossRecord", g_.winLossRecord);
    // Replaces the messages taken from the user record, but only if this record has the key. The
    // value may be JSON text or plain JSON: the text "[1,2]" gives a list of two, while anything
    // that does not decode to an array gives an empty list.
    if (auto it = r.result.find("messages"); it != r.result.end()) {
        Json decoded = it->is_string() ? engine::store::parseJsonText(it->get_ref<const std::string&>(),
                                                                      "userData messages")
                                       : *it;
        g_.messages = decoded.is_array() ? decoded : Json::array();
    }
    // Needed again because records, wins, losses and rank were read after the call in loadProfile.
    holdProgressRanges(g_);
    g_.autoFBLogin = 1;
    store_.dbPush();
    store_.dbPushSpecial();
    // queryChallenges also resets this count, but it is not called when the player is offline.
    g_.numChallenges = 0;
    g_.localPlay = false;
    g_.localPlayHard = false;
    if (isOnline(g_)) {
        social_.queryChallenges();
        social_.buildFriendsList();
    }
    // The menu opens without waiting for the challenge and friend answers, which may fill their
    // lists later.
    if (hooks_.goToMenu) hooks_.goToMenu();
}

// Built on the first call. It keeps references to the process-wide objects rather than copies, so
// changes made to them elsewhere are seen here.
SignIn& signIn() {
    static SignIn sign(globals(), appSettings(), saveStore(), nubix, progressSync(), socialSync(),
                       engineSignInHooks());
    return sign;
}

}  // namespace qv
