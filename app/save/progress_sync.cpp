// Pushes and pulls of the progress against the backend's user record and `userData` object.
#include "app/save/progress_sync.hpp"

#include <ctime>
#include <utility>

#include "app/save/save_record.hpp"
#include "engine/store/json.hpp"

namespace qv {
namespace {

using engine::store::dumpJson;
using json_fields::readField;

// Sends the player's progress to the backend, reads it back, and records locally when the backend
// has fallen behind. saveProgress writes the local store first, then either queues a push or marks
// the progress as played offline. Pushes and friends-list updates share one queue and run one at a
// time through startNext and finishJob, while nubixPull goes straight to the client. A push has
// two steps: the user record and then, from its answer, the `userData` object.
std::string text(const Json& value) {
    return dumpJson(value);
}

}  // namespace

Json localDateRecord(double secondsSinceEpoch) {
    std::time_t t = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm tm{};
    localtime_r(&t, &tm);
    // The C calendar counts years from 1900 and months, weekdays and days of the year from 0, so
    // tm_year 124 with tm_mon 0 becomes year 2024, month 1.
    return Json{{"year", tm.tm_year + 1900}, {"month", tm.tm_mon + 1}, {"day", tm.tm_mday},
                {"hour", tm.tm_hour},        {"min", tm.tm_min},       {"sec", tm.tm_sec},
                {"wday", tm.tm_wday + 1},    {"yday", tm.tm_yday + 1}, {"isdst", tm.tm_isdst > 0}};
}

Json buildUserUpdate(const Globals& g, const Json& updatedAt) {
    // Works on a copy, because the account list is removed from it and must stay in the live
    // progress.
    CollectTable progress = g.collectTable;
    progress.playerTable.reset();
    Json collectibles = toJson(progress);
    collectibles.erase("playerTable");  // also a copy kept unparsed among the unknown keys

    Json u = {
        {"currency", g.CURRENCY},
        {"collectibles", text(collectibles)},
        {"carSelection", g.CAR_SELECTION},
        {"car1Table", text(toJson(g.car1Table))},
        {"car2Table", text(toJson(g.car2Table))},
        {"car3Table", text(toJson(g.car3Table))},
        {"car4Table", text(toJson(g.car4Table))},
        {"car5Table", text(toJson(g.car5Table))},
        {"levelLockTable", text(listToJson(g.levelLockTable))},
        {"modeLockTable", text(listToJson(g.modeLockTable))},
        {"holoLockTable", text(listToJson(g.holoLockTable))},
        {"rank", g.rank},
        {"updatedAt", updatedAt},
    };
    if (g.playedOffline != 1) {
        if (g.fb_user_id) u["fb_user_id"] = *g.fb_user_id;
        if (g.pushplayerId) u["pushplayerId"] = *g.pushplayerId;
        u["FriendsList"] = text(listToJson(g.friendsList));
    }
    return u;
}

Json buildUserDataUpdate(Globals& g, const Json& updatedAt) {
    // A short list is padded with zeros before the slots are written; a longer one is not cut.
    // Indexes 3 to 5 are the fourth to sixth entries, and the change is made in the live Globals,
    // not in a copy.
    if (g.winLossRecord.size() < kWinLossSize) g.winLossRecord.resize(kWinLossSize, 0.0);
    g.winLossRecord[3] = g.collectTable.AiWinRecord.value_or(0);
    g.winLossRecord[4] = g.collectTable.AiTieRecord.value_or(0);
    g.winLossRecord[5] = g.collectTable.AiLossRecord.value_or(0);
    Json d = {
        {"records", listToJson(g.records)},
        {"winLossRecord", text(json_fields::Codec<WinLossRecord>::write(g.winLossRecord))},
        {"rank", g.rank},
        {"updatedAt", updatedAt},
        {"xtremeLevel", g.collectTable.extremeLevel.value_or(0)},
    };
    if (g.collectTable.calcPercent) d["calcPercent"] = *g.collectTable.calcPercent;
    if (g.pushplayerId) d["pushplayerId"] = *g.pushplayerId;
    if (g.fb_user_id) d["fb_user_id"] = *g.fb_user_id;
    return d;
}

ProgressSync::ProgressSync(Globals& g, const Settings& settings, SaveStore& store, ModNubix& client,
                           SaveAlertSink alerts, OsTime osTime)
    : g_(g),
      settings_(settings),
      store_(store),
      client_(client),
      alerts_(std::move(alerts)),
      osTime_(std::move(osTime)) {
    if (!osTime_) osTime_ = [] { return static_cast<double>(std::time(nullptr)); };
}

void ProgressSync::saveProgress() {
    // A failure is reported by the store; the backend copy is still worth sending.
    if (pendingGhost_) {
        const auto& p = *pendingGhost_;
        if (store_.dbPushWithGhost(p.level, p.style, p.samples, p.samples2, p.car)) pendingGhost_.reset();
    } else {
        store_.dbPush();
    }
    if (isOnline(g_)) {
        nubixPush();
        return;
    }
    // Set before the device file is written, so that the mark is already in place for that write.
    g_.playedOffline = 1;
    store_.dbPushSpecial();
}

void ProgressSync::nubixPush(Done done) {
    enqueue(JobKind::Push, std::move(done));
}

void ProgressSync::sendFriendsList(Done done) {
    enqueue(JobKind::FriendsList, std::move(done));
}

void ProgressSync::enqueue(JobKind kind, Done done) {
    // Only the last waiting job can be joined, which keeps the order of the two kinds: push,
    // friends list, push stays three jobs, while push, push becomes one with two callbacks. The
    // running job has left the queue and is not joined, since its request was built from earlier
    // state.
    if (!queue_.empty() && queue_.back().kind == kind)
        queue_.back().done.push_back(std::move(done));
    else
        queue_.push_back(Job{kind, {std::move(done)}});
    if (!inFlight_) startNext();
}

void ProgressSync::startNext() {
    if (inFlight_ || queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.erase(queue_.begin());
    current_ = std::move(job.done);
    // Must be set before the job starts, because startPush can finish within the call for a
    // blocked account. finishJob then clears the flag, and setting it afterwards would leave the
    // queue stuck.
    inFlight_ = true;
    if (job.kind == JobKind::Push)
        startPush();
    else
        startFriendsList();
}

void ProgressSync::startPush() {
    if (!settings_.blockedUserId.empty() && g_.userId == settings_.blockedUserId) {
        g_.autoFBLogin = 0;
        if (alerts_)
            alerts_(SaveAlert{"Error Updating User",
                              "Sorry, there was an error updating to our server, please login again.", "OK",
                              true, true});
        // No request goes out for this account, so the job ends here and the queue moves on.
        finishJob(false);
        return;
    }
    Json updatedAt = localDateRecord(osTime_());
    // The answers capture `this`, which may be gone by the time they arrive. The weak pointer
    // expires with the object, so each answer tests it before touching a member.
    std::weak_ptr<int> life = life_;
    client_.updateUser(buildUserUpdate(g_, updatedAt),
                       [this, life, updatedAt](const NubixResponse& r, const engine::net::HttpEvent&) {
                           if (life.expired()) return;
                           if (r.failed()) {
                               markBehind();
                               finishJob(false);
                               return;
                           }
                           // An empty id or "0" means there is no `userData` object to update; the
                           // user record was taken, so the push counts as accepted.
                           if (g_.userDataObjId.empty() || g_.userDataObjId == "0") {
                               finishJob(true);
                               return;
                           }
                           // The statistics are built when the first answer arrives, so they can
                           // be newer than the user record just sent, though both carry the same
                           // `updatedAt`.
                           client_.updateObject(
                               "userData", g_.userDataObjId, buildUserDataUpdate(g_, updatedAt),
                               [this, life](const NubixResponse& data, const engine::net::HttpEvent&) {
                                   if (life.expired()) return;
                                   // `accepted` speaks of the user record alone, so a failure here
                                   // marks the progress as behind but still reports true.
                                   if (data.failed()) markBehind();
                                   finishJob(true);
                               });
                       });
}

void ProgressSync::startFriendsList() {
    std::weak_ptr<int> life = life_;
    Json update = {{"FriendsList", dumpJson(listToJson(g_.friendsList))}};
    client_.updateUser(update, [this, life](const NubixResponse& r, const engine::net::HttpEvent&) {
        if (life.expired()) return;
        // Unlike a push, a failed friends-list update does not mark the progress as played
        // offline.
        finishJob(!r.failed());
    });
}

void ProgressSync::finishJob(bool accepted) {
    // The hook runs while the job still counts as under way, so a push it asks for is queued and
    // starts from startNext below. An accepted friends-list update runs it too.
    if (accepted && afterAcceptedPush_) afterAcceptedPush_();
    // The callbacks are moved out first because startNext fills `current_` with those of the next
    // job.
    std::vector<Done> done = std::move(current_);
    current_.clear();
    inFlight_ = false;
    // What was asked for meanwhile goes now, before anyone hears of this one.
    startNext();
    for (auto& d : done)
        if (d) d(accepted);
}

void ProgressSync::markBehind() {
    // The mark comes before both saves, so the account file and the device file are written with
    // it already set.
    g_.playedOffline = 1;
    store_.dbPush();
    store_.dbPushSpecial();
}

// Does not pass through the queue, so it is not ordered against a push under way. Without a user
// id it reports false at once and shows no alert; if this object is gone when the answer arrives,
// `done` is not called.
void ProgressSync::nubixPull(Done done) {
    if (!g_.userId) {
        if (done) done(false);
        return;
    }
    std::weak_ptr<int> life = life_;
    client_.getUser(*g_.userId, [this, life, done = std::move(done)](const NubixResponse& r,
                                                                     const engine::net::HttpEvent&) {
        if (life.expired()) return;
        if (r.failed() || !r.result.is_object()) {
            if (alerts_)
                alerts_(SaveAlert{"Error syncing User Account from nubix user",
                                  r.error.value_or("No user record."), "ok", false, false});
            if (done) done(false);
            return;
        }
        if (!settings_.blockedUserId.empty() && r.result.value("objectId", "") == settings_.blockedUserId) {
            g_.autoFBLogin = 0;
            if (alerts_)
                alerts_(SaveAlert{
                    "Error Getting User",
                    "Sorry, there was an error getting your data from our server, please login again.", "OK",
                    false, true});
            if (done) done(false);
            return;
        }
        Json user = r.result;
        readField(user, "currency", g_.CURRENCY);
        readField(user, "carSelection", g_.CAR_SELECTION);
        // Reading `collectibles` may overwrite the whole table, and pushes leave the account list
        // out of it, so the device's own list is set aside and put back afterwards.
        auto devicePlayers = g_.collectTable.playerTable;
        readField(user, "collectibles", g_.collectTable);
        g_.collectTable.playerTable = std::move(devicePlayers);
        readCarAndLockTables(user, g_);
        // Runs after the reads, so that it works on the pulled values and before `done` hears of
        // them.
        holdProgressRanges(g_);
        if (done) done(true);
    });
}

ProgressSync& progressSync() {
    // Built on the first call, with the system clock and no alert sink; alerts are dropped until
    // setAlertSink provides one.
    static ProgressSync sync(globals(), appSettings(), saveStore(), nubix);
    return sync;
}

}  // namespace qv
