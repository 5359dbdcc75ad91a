// Challenge queries, the friends-list rebuild and the friend-request settling.
#include "app/save/social.hpp"

#include <algorithm>
#include <utility>

#include "engine/store/json_text.hpp"

namespace qv {
namespace {

// Brings challenges, friend requests and friends from the backend into Globals, reading JSON
// fields with fallbacks for missing or mistyped values. Each operation starts several requests and
// counts their answers down in a shared counter, so the last answer, successful or not, completes
// it. Friend requests can change the friends list: an accepted one adds a friend, saves the list
// and then rebuilds it, while a removal erases the friend and pushes or marks the progress.
// Callbacks check life_ first, so done is not called if the object has gone by then.
double number(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_number() ? it->get<double>() : 0.0;
}

std::string textOf(const Json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Unlike textOf, keeps "absent" apart from "empty". The duplicate test in buildFriendsList relies
// on this, since it compares ids only when both entries have one.
std::optional<std::string> optionalText(const Json& record, const char* key) {
    auto it = record.find(key);
    if (it == record.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// A friend entry from the friend's user record, with the Xtreme level the caller read from it.
FriendEntry friendFrom(const Json& user, double xtremeLevel) {
    FriendEntry f;
    f.friendsObjectId = optionalText(user, "objectId");
    f.name = optionalText(user, "name");
    f.email = optionalText(user, "email");
    f.pushplayerId = optionalText(user, "pushplayerId");
    // A rank that is missing or not a number leaves the entry's default in place.
    if (auto it = user.find("rank"); it != user.end() && it->is_number()) f.rank = it->get<double>();
    if (auto it = user.find("updatedAt"); it != user.end()) {
        if (it->is_string())
            f.updatedAt = it->get<std::string>();
        else
            f.extra["updatedAt"] = *it;  // the device date record some writers leave there
    }
    f.xtremeLevel = xtremeLevel;
    return f;
}

// The field may arrive as an object or as JSON text holding one, so text is decoded first. The
// text {"extremeLevel":7} gives 7; a missing field, a non-object or a non-numeric level gives 0.
double extremeLevelInCollectibles(const Json& user) {
    auto it = user.find("collectibles");
    if (it == user.end()) return 0;
    Json decoded = it->is_string()
                       ? engine::store::parseJsonText(it->get_ref<const std::string&>(), "a backend field")
                       : *it;
    return decoded.is_object() ? number(decoded, "extremeLevel") : 0;
}

// For field "friendObjId" and value "u1" the filter is {"friendObjId":{"$eq":"u1"}}. An empty
// order asks for no particular sorting.
NubixQuery byField(const char* field, const std::string& value, const char* order = "") {
    NubixQuery q;
    q.where = Json{{field, Json{{"$eq", value}}}};
    q.order = order;
    return q;
}

}  // namespace

SocialSync::SocialSync(Globals& g, SaveStore& store, ModNubix& client, ProgressSync& progress)
    : g_(g), store_(store), client_(client), progress_(progress) {}

void SocialSync::queryChallenges(Done done) {
    // Without a user id there is nothing to match, so done runs at once and the lists and the
    // count stay as they are.
    if (!g_.userId) {
        if (done) done();
        return;
    }
    const std::string me = *g_.userId;
    g_.numChallenges = 0;
    // Emptied up front because two of the queries append to it; the received and sent lists are
    // replaced only when their own answers arrive.
    g_.completeChallenges = Json::array();
    auto remaining = std::make_shared<int>(4);
    std::weak_ptr<int> life = life_;
    struct Query {
        const char* field;
        std::function<bool(const Json&)> keep;
        Json Globals::*into;
        bool append;
    };
    // A time that is missing reads as 0, so it passes the same filters as one never set. With
    // creatorTime 42 and friendTime 0 a challenge is kept as sent by its creator; once friendTime
    // is 50 it moves to the complete list for both players.
    const Query queries[] = {
        {"friendObjId",
         [me](const Json& c) { return textOf(c, "creatorObjId") != me && number(c, "friendTime") == 0; },
         &Globals::receivedChallenges, false},
        {"creatorObjId",
         [](const Json& c) { return number(c, "creatorTime") != 0 && number(c, "friendTime") == 0; },
         &Globals::sentChallenges, false},
        {"friendObjId",
         [](const Json& c) { return number(c, "creatorTime") != 0 && number(c, "friendTime") != 0; },
         &Globals::completeChallenges, true},
        {"creatorObjId",
         [](const Json& c) { return number(c, "creatorTime") != 0 && number(c, "friendTime") != 0; },
         &Globals::completeChallenges, true},
    };
    for (const Query& q : queries) {
        // The lambda copies q, because the queries array is gone by the time a later answer
        // arrives.
        client_.getObjects(
            "Challenges", byField(q.field, me, "createdAt"),
            [this, life, q, remaining, done](const NubixResponse& r, const engine::net::HttpEvent&) {
                if (life.expired()) return;
                if (!r.failed() && r.result.is_array()) {
                    Json kept = Json::array();
                    for (const Json& c : r.result)
                        if (c.is_object() && q.keep(c)) kept.push_back(c);
                    // Adds up over all four answers: if the two complete queries keep 2 and 1,
                    // they add 3 to the count and the shared list holds 3 records.
                    g_.numChallenges += static_cast<int>(kept.size());
                    Json& list = g_.*q.into;
                    if (!q.append || !list.is_array()) list = Json::array();
                    for (auto& c : kept) list.push_back(std::move(c));
                }
                if (--*remaining == 0 && done) done();
            });
    }
}

void SocialSync::buildFriendsList(Done done) {
    if (g_.friendsList.empty()) {
        if (done) done();
        return;
    }
    // Every build takes a new number. If build 2 starts while build 1 is waiting, finish of build
    // 1 sees 1 against 2, calls its done and leaves the lists alone.
    const std::uint64_t generation = ++buildGeneration_;
    const std::vector<FriendEntry> before = g_.friendsList;
    g_.updatedFriendsList.clear();
    // Each answer fills its friend's slot, so a failed lookup can fall back to the entry it had.
    auto answers = std::make_shared<std::vector<std::optional<FriendEntry>>>(before.size());
    // Set to the full count before the loop, because step can run inside it for a friend without
    // an id; counting up as requests start could finish the build too early.
    auto remaining = std::make_shared<std::size_t>(before.size());
    std::weak_ptr<int> life = life_;
    auto finish = [this, generation, before, answers, done]() {
        if (generation != buildGeneration_) {
            if (done) done();
            return;
        }
        std::vector<FriendEntry> rebuilt;
        for (std::size_t i = 0; i < before.size(); ++i) {
            // An empty slot means that the lookup failed or was never possible, and the entry from
            // before the build is used.
            const FriendEntry& entry = (*answers)[i] ? *(*answers)[i] : before[i];
            // Another player's record no longer carries the address, so a friend is known by the account.
            bool seen = std::any_of(rebuilt.begin(), rebuilt.end(), [&](const FriendEntry& f) {
                // When both entries have an id, the id alone decides, even if the e-mails are
                // equal. The e-mail is compared only if an id is missing, and entries lacking both
                // are all kept. The first of several duplicates survives.
                if (f.friendsObjectId && entry.friendsObjectId)
                    return *f.friendsObjectId == *entry.friendsObjectId;
                return f.email && entry.email && *f.email == *entry.email;
            });
            if (!seen) rebuilt.push_back(entry);
        }
        // Names compare by character code, so "Zoe" comes before "adam", and a missing name sorts
        // first as empty text. Friends with equal names keep their earlier order.
        std::stable_sort(rebuilt.begin(), rebuilt.end(), [](const FriendEntry& a, const FriendEntry& b) {
            return a.name.value_or("") < b.name.value_or("");
        });
        // The copy has to come before the move on the next line, which leaves rebuilt without its
        // contents.
        g_.updatedFriendsList = rebuilt;
        g_.friendsList = std::move(rebuilt);
        if (done) done();
    };
    for (std::size_t i = 0; i < before.size(); ++i) {
        auto step = [this, life, i, answers, remaining, finish](const NubixResponse& r,
                                                                const engine::net::HttpEvent&) {
            if (life.expired()) return;
            if (!r.failed() && r.result.is_object())
                (*answers)[i] = friendFrom(r.result, extremeLevelInCollectibles(r.result));
            if (--*remaining == 0) finish();
        };
        if (before[i].friendsObjectId)
            client_.getUser(*before[i].friendsObjectId, step);
        else {
            // A friend without an id gets a made-up failed answer, so the counter still goes down
            // and the old entry is kept.
            NubixResponse none;
            none.error = "no objectId";
            step(none, engine::net::HttpEvent{});
        }
    }
}

void SocialSync::updateFriendRequests(Done done) {
    // Cleared before the user id is checked, so a call without a user leaves these lists empty
    // rather than stale.
    g_.receivedFriendRequests = Json::array();
    g_.sentFriendRequests = Json::array();
    g_.friendRequestObjectId.clear();
    if (!g_.userId) {
        if (done) done();
        return;
    }
    auto remaining = std::make_shared<int>(2);
    std::weak_ptr<int> life = life_;
    auto handle = [this, life, remaining, done](const NubixResponse& r, const engine::net::HttpEvent&) {
        if (life.expired()) return;
        if (!r.failed() && r.result.is_array()) handleRequests(r.result);
        if (--*remaining == 0 && done) done();
    };
    client_.getObjects("FriendRequests", byField("requesterObjectId", *g_.userId), handle);
    client_.getObjects("FriendRequests", byField("newFriendObjectId", *g_.userId), handle);
    // Runs without waiting for the two queries, so it does not depend on what their answers
    // change.
    store_.dbPush();
}

void SocialSync::handleRequests(const Json& objects) {
    const std::string me = g_.userId.value_or("");
    for (const Json& request : objects) {
        if (!request.is_object()) continue;
        std::string status = textOf(request, "status");
        // The requester test comes first and decides the direction: a request that names this
        // player on both sides is handled as outgoing only.
        if (textOf(request, "requesterObjectId") == me) {
            g_.friendRequestObjectId.push_back(textOf(request, "objectId"));
            if (status == "accepted")
                settleAccepted(request);
            else if (status == "declined")
                client_.deleteObject("FriendRequests", textOf(request, "objectId"));
            else if (status == "none")
                g_.sentFriendRequests.push_back(request);
        } else if (textOf(request, "newFriendObjectId") == me) {
            // An incoming request marked "accepted" is left alone here; the requester's own
            // sign-in settles and deletes it.
            if (status == "none")
                g_.receivedFriendRequests.push_back(request);
            else if (status == "remove")
                settleRemoval(request);
        }
    }
}

void SocialSync::settleAccepted(const Json& request) {
    std::weak_ptr<int> life = life_;
    // Only the id is copied for the callbacks, since request refers into an answer that may be
    // gone when they run.
    std::string requestId = textOf(request, "objectId");
    client_.getUser(textOf(request, "newFriendObjectId"),
                    [this, life, requestId](const NubixResponse& r, const engine::net::HttpEvent&) {
                        if (life.expired() || r.failed() || !r.result.is_object()) return;
                        // The level comes from the record's own xtremeLevel here; a successful
                        // lookup in the rebuild below replaces it with extremeLevel from
                        // collectibles.
                        FriendEntry added = friendFrom(r.result, number(r.result, "xtremeLevel"));
                        // Drops the date from both places where friendFrom may have put it, before
                        // the list is sent.
                        added.updatedAt.reset();
                        added.extra.erase("updatedAt");
                        g_.friendsList.push_back(std::move(added));
                        progress_.sendFriendsList([this, life, requestId](bool saved) {
                            if (life.expired() || !saved)
                                return;  // the request stays for the next sign-in to settle
                            // Deleted only after the list was saved. If the friend gets added
                            // twice through a retry, the rebuild merges the entries by id.
                            client_.deleteObject("FriendRequests", requestId);
                            buildFriendsList();
                        });
                    });
}

void SocialSync::settleRemoval(const Json& request) {
    std::string former = textOf(request, "requesterObjectId");
    // An entry without an id never equals former, so it stays in the list.
    std::erase_if(g_.friendsList, [&](const FriendEntry& f) { return f.friendsObjectId == former; });
    client_.deleteObject("FriendRequests", textOf(request, "objectId"));
    if (isOnline(g_)) {
        progress_.nubixPush();
    } else {
        // Sets the marker that mergeThenReadBack tests, so that the shortened list can be pushed
        // before the backend's copy is read back.
        g_.playedOffline = 1;
        store_.dbPushSpecial();
    }
}

SocialSync& socialSync() {
    static SocialSync sync(globals(), saveStore(), nubix, progressSync());
    return sync;
}

}  // namespace qv
