// Challenge lists, friend requests and the friends-list rebuild against the real backend on loopback.
#include "app/save/social.hpp"

#include <algorithm>

#include "sync_fixture.hpp"

namespace qv::testing {
namespace {

// Checks how the social sync sorts challenges and friend requests into the shared table, and what
// it writes back. Each test signs up ann, gives other players their own clients to act through,
// fills the backend and the table with known objects, then runs a query through settle() and
// compares the resulting lists. The social sync is dropped before the base class takes down the
// sync, client and store it was built on.
class SocialTest : public SyncTest {
  protected:
    SocialTest() { social = std::make_unique<SocialSync>(*g, *store, client, *sync); }
    ~SocialTest() override { social.reset(); }

    // Another player with a client of their own; returns the user's objectId.
    std::string otherPlayer(ModNubix& c, const std::string& name, Json extra = Json::object()) {
        c.init({server->baseUrl(), kKey});
        Json fields = {
            {"email", name + "@example.com"}, {"password", "pw"}, {"name", name}, {"FriendsList", "[]"}};
        // Keys in extra replace the defaults above or add to them, as rank and collectibles do for
        // bo.
        fields.update(extra);
        EXPECT_FALSE(wait([&](auto cb) { c.registerUser(fields, cb); }).failed());
        // Registering is followed by a login so that c can create and update objects as this
        // player.
        auto in = wait([&](auto cb) { c.loginUser(name + "@example.com", "pw", cb); });
        return in.result.value("objectId", "");
    }
    std::string create(ModNubix& c, const char* cls, Json fields) {
        auto r = wait([&](auto cb) { c.createObject(cls, fields, cb); });
        EXPECT_FALSE(r.failed()) << r.error.value_or("");
        return r.result.value("objectId", "");
    }
    void settle(const std::function<void(SocialSync::Done)>& start) {
        bool finished = false;
        start([&] { finished = true; });
        // The done callback alone is not enough: requests or a push may still be running, and the
        // checks that follow read the backend too.
        ASSERT_TRUE(drainUntil([&] { return finished && client.pendingCount() == 0 && !sync->pushing(); }));
    }
    static std::vector<std::string> ids(const Json& list) {
        std::vector<std::string> out;
        for (const auto& o : list) out.push_back(o.value("objectId", ""));
        // Sorted, so that a comparison doesn't depend on the order of the backend's answers.
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<SocialSync> social;
};

TEST_F(SocialTest, ChallengeListsAndTheirCount) {
    signUp();
    ModNubix bo;
    std::string boId = otherPlayer(bo, "bo");
    const std::string self = *g->userId;
    // A friendTime of 0 means the challenged player has yet to race: 30.5 against 0 is still open,
    // 30.5 against 28 is complete.
    std::string received =
        create(bo, "Challenges", {{"friendObjId", self}, {"creatorTime", 30.5}, {"friendTime", 0}});
    std::string doneByMe =
        create(bo, "Challenges", {{"friendObjId", self}, {"creatorTime", 30.5}, {"friendTime", 28}});
    std::string sent =
        create(client, "Challenges", {{"friendObjId", boId}, {"creatorTime", 40}, {"friendTime", 0}});
    create(client, "Challenges",
           {{"friendObjId", boId}, {"creatorTime", 0}, {"friendTime", 0}});  // not raced yet
    std::string doneByBo =
        create(client, "Challenges", {{"friendObjId", boId}, {"creatorTime", 40}, {"friendTime", 41}});
    // Leftovers from an earlier query: both must be replaced, not added to.
    g->numChallenges = 9;
    g->completeChallenges = Json::array({{{"objectId", "stale"}}});

    settle([&](auto done) { social->queryChallenges(done); });
    EXPECT_EQ(ids(g->receivedChallenges), (std::vector<std::string>{received}));
    EXPECT_EQ(ids(g->sentChallenges), (std::vector<std::string>{sent}));
    auto complete = std::vector<std::string>{doneByMe, doneByBo};
    std::sort(complete.begin(), complete.end());
    EXPECT_EQ(ids(g->completeChallenges), complete);
    // One received, one sent and two complete make 4; the challenge with creatorTime 0 is in no
    // list and not counted.
    EXPECT_EQ(g->numChallenges, 4);
}

TEST_F(SocialTest, RebuildRefreshesFriendsKeepsUnreachableOnesAndDropsDuplicates) {
    signUp();
    ModNubix bo, cy;
    std::string boId = otherPlayer(bo, "bo", {{"collectibles", "{\"extremeLevel\":3}"}, {"rank", 6}});
    std::string cyId = otherPlayer(cy, "cy");
    // Four entries for three players: bo twice, once under an outdated name, and an id the backend
    // doesn't know.
    g->friendsList = {
        FriendEntry{boId, "old name", "bo@example.com", {}, {}, {}, 1.0, 0.0, Json::object()},
        FriendEntry{"noSuchUser", "Zed", "zed@example.com", {}, {}, {}, 2.0, 1.0, Json::object()},
        FriendEntry{cyId, "cy", "cy@example.com", {}, {}, {}, {}, {}, Json::object()},
        FriendEntry{boId, "bo again", "bo@example.com", {}, {}, {}, {}, {}, Json::object()},
    };
    settle([&](auto done) { social->buildFriendsList(done); });
    ASSERT_EQ(g->friendsList.size(), 3u);
    EXPECT_EQ(g->friendsList[0].name, "Zed");  // kept although its lookup failed
    EXPECT_EQ(g->friendsList[0].rank, 2.0);
    // Name, rank and level come from bo's account, not from the entry: rank 1 becomes 6, and the
    // level 3 is read out of the collectibles text.
    EXPECT_EQ(g->friendsList[1].name, "bo");
    EXPECT_EQ(g->friendsList[1].friendsObjectId, boId);
    EXPECT_EQ(g->friendsList[1].xtremeLevel, 3.0);
    EXPECT_EQ(g->friendsList[1].rank, 6.0);
    EXPECT_EQ(g->friendsList[2].name, "cy");
    // cy registered without collectibles, which counts as level 0.
    EXPECT_EQ(g->friendsList[2].xtremeLevel, 0.0);

    g->friendsList.clear();
    // The done callback must come even without a request, or settle() would wait in vain.
    settle([&](auto done) { social->buildFriendsList(done); });  // nothing to ask for
    EXPECT_TRUE(g->friendsList.empty());
}

TEST_F(SocialTest, FriendRequestsAreSettled) {
    signUp();
    ModNubix bo, cy, di;
    std::string boId = otherPlayer(bo, "bo");
    std::string cyId = otherPlayer(cy, "cy");
    std::string diId = otherPlayer(di, "di");
    const std::string self = *g->userId;
    std::string toBo = create(client, "FriendRequests", {{"newFriendObjectId", boId}, {"status", "none"}});
    ASSERT_FALSE(wait([&](auto cb) {
                     bo.updateObject("FriendRequests", toBo, {{"status", "accepted"}}, cb);
                 }).failed());
    std::string toCy = create(client, "FriendRequests", {{"newFriendObjectId", cyId}, {"status", "none"}});
    ASSERT_FALSE(wait([&](auto cb) {
                     cy.updateObject("FriendRequests", toCy, {{"status", "declined"}}, cb);
                 }).failed());
    std::string toDi = create(client, "FriendRequests", {{"newFriendObjectId", diId}, {"status", "none"}});
    std::string fromCy = create(cy, "FriendRequests", {{"newFriendObjectId", self}, {"status", "none"}});
    std::string fromDi = create(di, "FriendRequests", {{"newFriendObjectId", self}, {"status", "remove"}});
    // di starts as a friend, so that the "remove" request has an entry to take out.
    g->friendsList = {FriendEntry{diId, "di", "di@example.com", {}, {}, {}, {}, {}, Json::object()}};

    settle([&](auto done) { social->updateFriendRequests(done); });
    EXPECT_EQ(ids(g->sentFriendRequests), (std::vector<std::string>{toDi}));
    EXPECT_EQ(ids(g->receivedFriendRequests), (std::vector<std::string>{fromCy}));
    EXPECT_EQ(g->friendRequestObjectId.size(), 3u);
    // Bo accepted: now a friend, here and on the backend; Di removed this player.
    ASSERT_EQ(g->friendsList.size(), 1u);
    EXPECT_EQ(g->friendsList[0].friendsObjectId, boId);
    // signUp() stored an empty list, so bo's entry here shows that the new friend was sent to the
    // backend.
    auto onBackend = friendsFromJson(me()["FriendsList"]);
    ASSERT_TRUE(onBackend);
    ASSERT_EQ(onBackend->size(), 1u);
    EXPECT_EQ((*onBackend)[0].friendsObjectId, boId);
    // Accepted, declined and removal requests are deleted once dealt with, so their lookup fails,
    // while toDi, still unanswered, can be read.
    for (const auto& gone : {toBo, toCy, fromDi})
        EXPECT_TRUE(wait([&](auto cb) { client.getObject("FriendRequests", gone, cb); }).failed()) << gone;
    EXPECT_FALSE(wait([&](auto cb) { client.getObject("FriendRequests", toDi, cb); }).failed());

    // Asked again in the same session, each pending request is listed once.
    settle([&](auto done) { social->updateFriendRequests(done); });
    EXPECT_EQ(ids(g->sentFriendRequests), (std::vector<std::string>{toDi}));
    EXPECT_EQ(ids(g->receivedFriendRequests), (std::vector<std::string>{fromCy}));
}

TEST_F(SocialTest, RemovalWhileOfflineIsMarkedForTheMerge) {
    signUp();
    ModNubix di;
    std::string diId = otherPlayer(di, "di");
    create(di, "FriendRequests", {{"newFriendObjectId", *g->userId}, {"status", "remove"}});
    g->friendsList = {FriendEntry{diId, "di", "di@example.com", {}, {}, {}, {}, {}, Json::object()}};
    // The backend still answers, but with this flag the removal counts as offline play:
    // playedOffline becomes 1 and row 4 of the device file keeps it.
    g->localPlayHard = true;
    settle([&](auto done) { social->updateFriendRequests(done); });
    EXPECT_TRUE(g->friendsList.empty());
    EXPECT_EQ(g->playedOffline, 1);
    EXPECT_EQ(row("0", 4), "1");
}

}  // namespace
}  // namespace qv::testing
