// Friend challenges from the results: the settle of a raced challenge and the issue of the run just driven.
#include "results/challenges.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/online.hpp"
#include "app/save/progress_sync.hpp"
#include "app/shell/push.hpp"
#include "app/shell/shell_state.hpp"
#include "app/state/seconds_text.hpp"
#include "app/state/settings.hpp"
#include "engine/core/engine.hpp"
#include "engine/store/json_text.hpp"
#include "engine/store/paths.hpp"
#include "engine/store/zip.hpp"

namespace qv::results {
namespace {

// Settles a raced challenge against the player's time, and packs and sends the run just driven as
// a new one. A settle is booked locally at once and queued in the save record; sendPendingSettles
// delivers the queue when online, and again after each accepted progress push once
// installSettleSender has run. Issuing is a chain of callbacks: text file, zip, upload, backend
// record, then the push to the friend. Smaller functions prepare the friend list and the age texts
// for the popup.
constexpr const char* kPendingKey =
    "pendingSettles";  // [{challengeId, friendTime}] not yet taken by the backend
constexpr const char* kPaidKey = "settledChallenges";  // ids of challenges already paid on this account
// Cap on the remembered ids, so the saved list cannot grow without end.
constexpr std::size_t kPaidKept = 500;

// Returns a list inside the save record that is certain to be an array. A missing key or a value
// of another type is replaced by an empty array, so callers can append and iterate without checks.
Json& listIn(Globals& g, const char* key) {
    if (!g.saveRecordExtra.is_object()) g.saveRecordExtra = Json::object();
    Json& list = g.saveRecordExtra[key];
    if (!list.is_array()) list = Json::array();
    return list;
}

bool paidAlready(Globals& g, const std::string& id) {
    const Json& paid = listIn(g, kPaidKey);
    return std::any_of(paid.begin(), paid.end(),
                       [&](const Json& j) { return j.is_string() && j.get<std::string>() == id; });
}

void markPaid(Globals& g, const std::string& id) {
    // New ids go to the end and the front is trimmed, so the oldest are forgotten first: the 501st
    // id pushes out the first.
    Json& paid = listIn(g, kPaidKey);
    paid.push_back(id);
    while (paid.size() > kPaidKept) paid.erase(paid.begin());
}

void dropPending(Globals& g, const std::string& id) {
    // Rebuilds the list without the id, which also removes repeated entries for it. Entries that
    // are not objects are kept.
    Json& list = listIn(g, kPendingKey);
    Json kept = Json::array();
    for (const auto& j : list)
        if (!j.is_object() || j.value("challengeId", "") != id) kept.push_back(j);
    list = std::move(kept);
}

// Settles on their way to the backend, so a second push does not send them twice at once.
std::set<std::string>& inFlight() {
    // Held in memory only. After a restart the set is empty, and whatever is still pending in the
    // save record can be sent again.
    static std::set<std::string> ids;
    return ids;
}

double nowEpoch() {
    // Takes the engine's clock when an engine is running and the system clock otherwise, so it
    // also works without one.
    return engine::Engine::exists() ? engine::Engine::current().clock().osTime()
                                    : static_cast<double>(std::time(nullptr));
}

// A stored file name as the backend gives it: one name, no folder part, no leading dot.
bool singleName(const std::string& name) {
    // An empty name is refused first, which also makes the front() test valid. The leading dot
    // rule covers "..", so "a.zip" passes while "../a.zip" and "b/a.zip" do not.
    return !name.empty() && name.size() <= 255 && name.front() != '.' &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

void removeQuietly(const std::filesystem::path& p) {
    // The error code overload reports failures through ec instead of throwing, and ec is ignored:
    // a leftover or already missing file must not break the send.
    std::error_code ec;
    std::filesystem::remove(p, ec);
}

}  // namespace

// Takes a const Globals, so it cannot use listIn, which may create the list; a missing one gives
// an empty result. Entries without a string id are skipped, as in sendPendingSettles.
std::vector<std::string> pendingSettles(const Globals& g) {
    std::vector<std::string> out;
    if (!g.saveRecordExtra.is_object() || !g.saveRecordExtra.contains(kPendingKey)) return out;
    for (const auto& j : g.saveRecordExtra.at(kPendingKey))
        if (j.is_object() && j.contains("challengeId") && j["challengeId"].is_string())
            out.push_back(j["challengeId"].get<std::string>());
    return out;
}

// Compares v.levelTime with the challenge time and fills in the message and bonus of the visit.
// Two kinds are handled: a friend's record, which ends with the message and bonus, and a "PRC"
// challenge, which also counts in the tallies, tells the challenger and is queued for the backend.
// Without a challengeTable of 1 nothing happens.
void settleOutcome(Globals& g, Visit& v) {
    ChallengeData& c = g.challengeData;
    if (c.challengeTable != 1) return;
    CarStats& car = g.carTable(std::clamp(g.CAR_SELECTION, 1, 5));
    auto returnSurges = [&] {
        // With 3 in the tank and 2 used the car gets 5, or kMaxNitroTank if that is less.
        // nitrosUsed goes to 0 so that the same surges cannot be given back twice.
        car.NITRO_FILL = std::min(car.NITRO_FILL.value_or(0) + g.nitrosUsed, kMaxNitroTank);
        g.nitrosUsed = 0;
    };
    const bool validTime = c.challengeTime && std::isfinite(*c.challengeTime) && *c.challengeTime > 0;
    if (c.recordChallenge) {
        // Cleared before the time is checked, so a record challenge is handled once even when its
        // time turns out unusable.
        c.recordChallenge = false;
        if (!validTime) return;
        const std::string t = secondsText(*c.challengeTime);
        // The times are compared exactly, not as shown: two runs can read the same in the message
        // text and still not count as a tie.
        if (v.levelTime < *c.challengeTime) {
            v.message = "Very Nice!!!\n\nYou beat your friend's\nrecord time of " + t +
                        "!!!\n\nReturning Surge used.";
            v.bonusRezur = 500;
            returnSurges();
        } else if (v.levelTime == *c.challengeTime) {
            v.message =
                "Nice!!!\n\nYou tied your friend's\nrecord time of " + t + "!!!\n\nReturning Surge used.";
            v.bonusRezur = 500;
            returnSurges();
        } else {
            v.message =
                "Nice try!!!\n\nBut your friend's\nrecord time of " + t + " was faster.\n\nSurge lost.";
            v.bonusRezur = 250;
        }
        return;
    }
    if (c.challengeType != "PRC") return;
    // What another player's package says is checked before anything is paid or sent.
    const bool validStyle = c.raceStyle && raceStyleFromName(*c.raceStyle);
    // Everything used further down is covered here: the time, the style name for the push text and
    // the id for the paid list. The dereferences below rely on it.
    if (!validTime || !validStyle || !c.activeChallenge || c.activeChallenge->empty()) {
        v.message = "Sorry...\n\nThis challenge's data is damaged,\nso it cannot be settled.";
        return;
    }
    const std::string id = *c.activeChallenge;
    // Stops a second bonus and a second count for the same challenge id, before any total is
    // touched.
    if (paidAlready(g, id)) {
        v.message = "This challenge has already been settled.";
        return;
    }
    const std::string challenger = c.challenger.value_or("");
    const std::string t = secondsText(*c.challengeTime);
    // Saves may hold a shorter record. It is padded with zeros so that the slots 0 for wins, 1 for
    // ties and 2 for losses exist before they are raised.
    if (g.winLossRecord.size() < static_cast<std::size_t>(kWinLossSize))
        g.winLossRecord.resize(kWinLossSize, 0);
    auto& ct = g.collectTable;
    // Worded from the challenger's side, so it is the reverse of the result here: a win for the
    // player becomes "You lost."
    std::string pushOutcome;
    if (v.levelTime < *c.challengeTime) {
        ct.winRecord = ct.winRecord.value_or(0) + 1;
        g.winLossRecord[0] += 1;
        v.message = "Congratulations!!!\n\nYou beat " + challenger + "'s time of " + t +
                    "!!!\n\nReturning Surge used.";
        v.bonusRezur = 500;
        returnSurges();
        pushOutcome = "You lost.";
    } else if (v.levelTime == *c.challengeTime) {
        ct.tieRecord = ct.tieRecord.value_or(0) + 1;
        g.winLossRecord[1] += 1;
        v.message =
            "Nice job!!!\n\nYou tied " + challenger + "'s time of " + t + "!!!\n\nReturning Surge used.";
        v.bonusRezur = 500;
        returnSurges();
        pushOutcome = "You tied.";
    } else {
        ct.lossRecord = ct.lossRecord.value_or(0) + 1;
        g.winLossRecord[2] += 1;
        v.message = "Sorry...\n\nYou lost your challenge. " + challenger + "'s time of " + t +
                    " was faster.\n\nSurge lost.";
        v.bonusRezur = 250;
        pushOutcome = "You won!";
    }
    if (c.challengerPushId && !c.challengerPushId->empty())
        shell::sendFriendPush({*c.challengerPushId}, "You're opponent completed your " + *c.raceStyle +
                                                         " Race challenge!  " + pushOutcome);
    // The id is marked as paid whether or not the backend can be reached. Offline, the entry stays
    // in the pending list and goes out later, while a repeat on this account is already turned
    // away.
    markPaid(g, id);
    listIn(g, kPendingKey).push_back(Json{{"challengeId", id}, {"friendTime", v.levelTime}});
    sendPendingSettles(g);
}

void sendPendingSettles(Globals& g) {
    if (!isOnline(g)) return;
    // Walks a copy, because the answer handler calls dropPending, which replaces the stored list.
    const Json list = listIn(g, kPendingKey);
    for (const auto& entry : list) {
        if (!entry.is_object() || !entry.contains("challengeId") || !entry["challengeId"].is_string())
            continue;
        const std::string id = entry["challengeId"].get<std::string>();
        // insert reports false for an id that is already on its way, and that entry is left to the
        // earlier request.
        if (!inFlight().insert(id).second) continue;
        nubix.run("settleChallenge", {{"challengeId", id}, {"friendTime", entry.value("friendTime", 0.0)}},
                  [id](const NubixResponse& r, const engine::net::HttpEvent&) {
                      // Released for both outcomes; otherwise an id whose connection failed would
                      // be skipped for the rest of the session.
                      inFlight().erase(id);
                      // A refusal by the backend is final (already settled, not ours, gone); a failed
                      // connection leaves it for the next accepted push.
                      const bool final =
                          !r.failed() || (r.errorCode.is_number() && r.errorCode.get<double>() > 0);
                      if (!final) return;
                      dropPending(globals(), id);
                  });
    }
}

void installSettleSender() {
    static bool installed = false;
    // The flag makes repeated calls harmless; the callback is registered once per run of the
    // program.
    if (installed) return;
    installed = true;
    progressSync().setAfterAcceptedPush([] { sendPendingSettles(globals()); });
}

// Turns a date record into a rough age such as "2 hours", or nothing if a field is missing, not a
// whole number or out of range.
std::optional<std::string> lastRaceAge(const Json& updatedAt, double now) {
    if (!updatedAt.is_object()) return std::nullopt;
    std::tm tm{};
    const char* keys[] = {"year", "month", "day", "hour", "min", "sec"};
    int values[6];
    for (int k = 0; k < 6; ++k) {
        auto it = updatedAt.find(keys[k]);
        if (it == updatedAt.end() || !it->is_number()) return std::nullopt;
        const double d = it->get<double>();
        // The size limit comes before the cast, since converting a double that does not fit an int
        // is undefined.
        if (!std::isfinite(d) || d != std::floor(d) || std::fabs(d) > 1e6) return std::nullopt;
        values[k] = static_cast<int>(d);
    }
    if (values[0] < 1970 || values[1] < 1 || values[1] > 12 || values[2] < 1 || values[2] > 31 ||
        values[3] < 0 || values[3] > 23 || values[4] < 0 || values[4] > 59 || values[5] < 0 || values[5] > 60)
        return std::nullopt;
    // struct tm counts years from 1900 and months from 0, and -1 for tm_isdst lets mktime work out
    // daylight saving itself.
    tm.tm_year = values[0] - 1900;
    tm.tm_mon = values[1] - 1;
    tm.tm_mday = values[2];
    tm.tm_hour = values[3];
    tm.tm_min = values[4];
    tm.tm_sec = values[5];
    tm.tm_isdst = -1;
    double t = static_cast<double>(std::mktime(&tm));
    // mktime reads the fields as local time. With a zone mark present they are taken as UTC, so
    // the local offset is added back: at an offset of +3600, 12:00 is first read as 11:00 UTC and
    // then moved to 12:00. Without a mark the local reading stands.
    if (auto z = updatedAt.find("timeZone");
        z != updatedAt.end() && z->is_string() && *z != "+" && *z != "-") {
        std::time_t nowT = static_cast<std::time_t>(now);
        std::tm local{};
        localtime_r(&nowT, &local);
        t += static_cast<double>(local.tm_gmtoff);
    }
    const double d = now - t;
    // The largest whole unit wins: 90000 seconds give "1 day" and 7500 give "2 hours". A date in
    // the future makes all three negative and ends as "0 minutes", as does anything under a
    // minute.
    const long long days = static_cast<long long>(std::floor(d / 86400)),
                    hours = static_cast<long long>(std::floor(d / 3600)),
                    minutes = static_cast<long long>(std::floor(d / 60));
    if (days == 1) return "1 day";
    if (days > 1) return std::to_string(days) + " days";
    if (hours == 1) return "1 hour";
    if (hours > 1) return std::to_string(hours) + " hours";
    if (minutes == 1) return "1 minute";
    if (minutes < 0) return "0 minutes";
    return std::to_string(minutes) + " minutes";
}

std::optional<std::string> friendAge(const FriendEntry& f, double now) {
    // The structured date in extra goes first and the text field is parsed only when that is
    // absent. With neither, record stays null and lastRaceAge returns nothing.
    Json record;
    if (auto it = f.extra.find("updatedAt"); it != f.extra.end())
        record = *it;
    else if (f.updatedAt)
        record = engine::store::parseJsonText(*f.updatedAt, "a friend's save date");
    return lastRaceAge(record, now);
}

std::vector<FriendEntry> challengeableFriends(const Globals& g) {
    std::vector<FriendEntry> out;
    for (const auto& f : g.friendsList) {
        // No selection without an objectId to send to.
        if (!f.friendsObjectId || f.friendsObjectId->empty()) continue;
        // Works on a copy, so the defaults and clamps below never reach the player's own friend
        // list.
        FriendEntry e = f;
        if (!e.pushplayerId || e.pushplayerId->empty()) e.pushplayerId = "00000000";
        // Finiteness is tested before the clamp because NaN would pass through std::clamp
        // unchanged. A missing or non-finite rank becomes 1, and 25 becomes 19.
        e.rank = std::clamp(e.rank && std::isfinite(*e.rank) ? *e.rank : 1.0, 1.0, 19.0);
        e.xtremeLevel =
            std::clamp(e.xtremeLevel && std::isfinite(*e.xtremeLevel) ? *e.xtremeLevel : 0.0, 0.0, 10.0);
        out.push_back(std::move(e));
    }
    return out;
}

Json challengePackage(const Globals& g) {
    // Both ghost tables go in as JSON text inside strings, not as nested values, so a reader has
    // to parse them a second time.
    return Json{{"prize", 500},
                {"Level", g.currentLevel},
                {"ghostTable", g.ghostTable.dump()},
                {"ghostTable2", g.ghostTable2.dump()},
                {"TimeComplete", g.levelTime.value_or(0)},
                {"carSelection", g.CAR_SELECTION},
                {"carColor", g.carColor},
                {"carWheel", g.carWheel},
                {"carDecal", g.carDecal},
                {"Host", g.userId.value_or("")},
                {"hostName", g.name},
                {"hostpushplayerId", g.pushplayerId.value_or("00000000")},
                {"raceStyle", g.challengeData.raceStyle.value_or("Normal")}};
}

// Joins both ids, a local time stamp and six digits into one name. Ids "U1" and "F2" on day 32 of
// the year at 14:05:09 with random 42 give "U1F2", the four-digit year, "032140509" and "000042".
// The random tail keeps two sends within the same second apart.
std::string challengeFileBase(const std::string& userId, const std::string& friendId, double now,
                              int random) {
    std::time_t t = static_cast<std::time_t>(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%j%H%M%S", &tm);
    char tail[16];
    // The clamp holds the tail at exactly six digits, without a minus sign.
    std::snprintf(tail, sizeof tail, "%06d", std::clamp(random, 0, 999999));
    return userId + friendId + stamp + tail;
}

// Every exit calls done, some of them before this function returns. The later steps run in
// callbacks that use copies and globals(), not g or f, so neither reference has to outlive the
// call.
void issueChallenge(Globals& g, const FriendEntry& f, std::function<void(const IssueResult&)> done) {
    const IssueResult notSent{
        false, "Challenge Not Sent",
        "Sorry, the challenge could not be sent.\n\nPlease check your connection and try again."};
    if (!f.friendsObjectId || f.friendsObjectId->empty() || !g.userId) {
        done(notSent);
        return;
    }
    const std::filesystem::path docs = engine::store::directory(engine::store::Dir::Documents);
    const double now = nowEpoch();
    const std::string base =
        challengeFileBase(*g.userId, *f.friendsObjectId, now, shell::randomInt(0, 999999));
    const std::string txt = base + ".txt", zip = base + ".zip";
    {
        // The block closes the stream, and so flushes the text to disk, before the zip step reads
        // the file.
        std::ofstream out(docs / txt, std::ios::binary | std::ios::trunc);
        out << challengePackage(g).dump();
        if (!out) {
            removeQuietly(docs / txt);
            done(notSent);
            return;
        }
    }
    // The record as it will be made, taken now: the race's fields may change before the upload answers.
    const int friendRank = std::clamp(static_cast<int>(f.rank.value_or(1)), 1, 19);
    const int friendXtreme = std::clamp(static_cast<int>(f.xtremeLevel.value_or(0)), 0, 10);
    std::tm tm{};
    std::time_t nowT = static_cast<std::time_t>(now);
    localtime_r(&nowT, &tm);
    char zone[16];
    std::strftime(zone, sizeof zone, "%Z", &tm);
    // friendTime starts at 0 because the friend has not raced yet. The download fields are missing
    // until the upload has returned its stored name.
    Json record = {{"creatorObjId", *g.userId},
                   {"creatorName", "  " + g.name},
                   {"creatorPushId", g.pushplayerId.value_or("00000000")},
                   {"creatorRank", g.rank},
                   {"creatorXtremeLevel", g.collectTable.extremeLevel.value_or(0)},
                   {"creatorTime", g.levelTime.value_or(0)},
                   {"friendObjId", *f.friendsObjectId},
                   {"friendName", "  " + f.name.value_or("")},
                   {"friendPushId", f.pushplayerId.value_or("00000000")},
                   {"friendRank", friendRank},
                   {"friendXtremeLevel", friendXtreme},
                   {"friendTime", 0},
                   {"Level", g.currentLevel},
                   {"raceStyle", g.challengeData.raceStyle.value_or("Normal")},
                   {"challengeType", "PRC"},
                   {"prize", 500},
                   {"status", "new"},
                   {"fileName", zip},
                   {"txtFileName", txt},
                   {"createdAt", localDateRecord(now)},
                   {"timeZone", zone},
                   {"createdAtTime", now}};
    const std::string pushId = f.pushplayerId.value_or("00000000");
    const std::string pushText = "You've received a " + g.challengeData.raceStyle.value_or("Normal") +
                                 " Challenge Race from " + g.name + " on Level " +
                                 std::to_string(g.currentLevel) + ".";
    engine::store::zipFilesAsync({docs / zip, docs, {txt}}, [=](const engine::store::ZipEvent& e) {
        // The text file is needed only for the archive, so it goes on success and failure alike;
        // the zip is likewise removed once the upload has answered.
        removeQuietly(docs / txt);
        if (e.isError) {
            removeQuietly(docs / zip);
            done(notSent);
            return;
        }
        nubix.uploadFile({zip, docs, ""}, [=](const NubixResponse& up, const engine::net::HttpEvent&) {
            removeQuietly(docs / zip);
            // A failed upload or an answer without a file name leaves this empty, and singleName
            // turns an empty name down, so one test covers all three cases.
            const std::string stored = !up.failed() && up.result.is_object()
                                           ? up.result.value("file", std::string())
                                           : std::string();
            if (!singleName(stored)) {
                done(notSent);
                return;
            }
            // Values captured by a lambda are const here, so the two links are added to a copy.
            Json fields = record;
            fields["downloadLink"] = appSettings().downloadAddress + stored;
            fields["fileToDelete"] = stored;
            nubix.createObject(
                "Challenges", fields, [=](const NubixResponse& made, const engine::net::HttpEvent&) {
                    if (made.failed()) {
                        // No record points at the upload: take it away again.
                        nubix.run("deleteChallenge", {{"baseDir", "files"}, {"fileName", stored}},
                                  [](const NubixResponse&, const engine::net::HttpEvent&) {});
                        done(notSent);
                        return;
                    }
                    // Counted and announced only now that the record exists, so the friend is not
                    // told of a challenge that was never made.
                    globals().numChallenges += 1;
                    shell::sendFriendPush({pushId}, pushText);
                    done(IssueResult{true, "Challenge Issued!", ""});
                });
        });
    });
}

}  // namespace qv::results
