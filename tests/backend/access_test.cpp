// Who may write what: own records, challenge parties, friend requests and the shared counters.
#include <functional>
#include <thread>

#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

// Sends requests to the backend as three signed-up users and checks who may change which record.
// The constructor runs anew for each test, so A, B and C start with accounts and A with a userData
// record, whose id is kept in dataA. A challenge opened through challengeFromAto is what gives the
// named friend a limited right to write to that record. In these tests code 119 answers a write
// the sender has no right to make, 111 a refused value or a missing one, and 209 a write without a
// session.
class Access : public BackendTest {
  protected:
    Access() {
        idA = a.signUp("a@example.com");
        idB = b.signUp("b@example.com");
        idC = c.signUp("c@example.com");
        // The rank of 4 and the zero counts are starting values that later tests compare with to
        // show what a write did or did not change.
        dataA = a.post("/1/objects/userData",
                       {{"name", "A"}, {"messages", "[]"}, {"newWins", 0}, {"newLosses", 0}, {"rank", 4}})
                    .result()["objectId"];
    }
    // Opens a challenge as A and returns its id. The creator is not sent, since the server takes
    // it from A's session, and a friendTime of 0 leaves the challenge open.
    std::string challengeFromAto(const std::string& friendId) {
        Answer r = a.post("/1/objects/Challenges",
                          {{"friendObjId", friendId}, {"creatorTime", 31.5}, {"friendTime", 0}});
        EXPECT_TRUE(r.ok()) << r.body;
        return r.result()["objectId"];
    }

    Api a = client(), b = client(), c = client();
    std::string idA, idB, idC, dataA;
};

TEST_F(Access, NoOneElseChangesAUserRecord) {
    EXPECT_EQ(b.put("/1/users/" + idA, {{"currency", 1000000}}).code(), 119);
    // No test step gave A a currency, so the missing field shows that the refused write left
    // nothing behind.
    EXPECT_FALSE(a.get("/1/users/me").result().contains("currency"));
}

TEST_F(Access, OnlyTheChallengePartiesChangeOrDeleteIt) {
    std::string ch = challengeFromAto(idB);
    EXPECT_EQ(c.put("/1/objects/Challenges/" + ch, {{"friendTime", 1}}).code(), 119);
    EXPECT_EQ(c.del("/1/objects/Challenges/" + ch).code(), 119);
    EXPECT_TRUE(b.put("/1/objects/Challenges/" + ch, {{"friendTime", 29.75}, {"status", "complete"}}).ok());
    // C may read the challenge it was just refused to change, and sees B's time with A still as
    // creator.
    Answer got = c.get("/1/objects/Challenges/" + ch);
    EXPECT_EQ(got.result()["friendTime"], 29.75);
    EXPECT_EQ(got.result()["creatorObjId"], idA);
    // The link itself cannot be moved to someone else.
    EXPECT_EQ(b.put("/1/objects/Challenges/" + ch, {{"friendObjId", idC}}).code(), 119);
    EXPECT_EQ(a.put("/1/objects/Challenges/" + ch, {{"creatorObjId", idC}}).code(), 119);
    // B can still delete the challenge after completing it; closing it does not take that right
    // away.
    EXPECT_TRUE(b.del("/1/objects/Challenges/" + ch).ok());
}

TEST_F(Access, AChallengeCreatorIsTheSessionsUser) {
    // The false creator does not make the request fail. The server stores the session's user in
    // its place, so the record has to be read back to see the rule at work.
    Answer r = c.post("/1/objects/Challenges", {{"creatorObjId", idA}, {"friendObjId", idB}});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(
        c.get("/1/objects/Challenges/" + r.result()["objectId"].get<std::string>()).result()["creatorObjId"],
        idC);
    EXPECT_EQ(c.post("/1/objects/Challenges", {{"creatorTime", 3}}).code(), 111);  // no friend named
}

TEST_F(Access, AFriendRequestCannotBeForged) {
    // B claims to be A here. The request is accepted but filed under B, as the read below shows.
    Answer r = b.post("/1/objects/FriendRequests",
                      {{"requesterObjectId", idA}, {"newFriendObjectId", idC}, {"status", "none"}});
    ASSERT_TRUE(r.ok()) << r.body;
    std::string req = r.result()["objectId"];
    EXPECT_EQ(c.get("/1/objects/FriendRequests/" + req).result()["requesterObjectId"], idB);
    // The addressee answers it; a third account may not touch it.
    EXPECT_EQ(a.put("/1/objects/FriendRequests/" + req, {{"status", "accepted"}}).code(), 119);
    EXPECT_TRUE(c.put("/1/objects/FriendRequests/" + req, {{"status", "accepted"}}).ok());
    // C may answer the request but not rewrite who sent it, even though both are writes to the
    // same record.
    EXPECT_EQ(c.put("/1/objects/FriendRequests/" + req, {{"requesterObjectId", idA}}).code(), 119);
    EXPECT_EQ(a.del("/1/objects/FriendRequests/" + req).code(), 119);
    EXPECT_TRUE(b.del("/1/objects/FriendRequests/" + req).ok());
}

TEST_F(Access, AnOpponentChangesOnlyTheThreeResultFields) {
    std::string path = "/1/objects/userData/" + dataA;
    Json result = {{"messages", "[\"Your time of 31.50 beat B\"]"}, {"newWins", 1}, {"newLosses", 0}};
    // Without a challenge between them, B may not write A's results.
    EXPECT_EQ(b.put(path, result).code(), 119);
    // This challenge is the only thing that changes between the refused write above and the same
    // write below, so it must be what grants the right.
    challengeFromAto(idB);
    EXPECT_TRUE(b.put(path, result).ok());
    // One forbidden field refuses the whole write: newWins alone would be allowed, yet it still
    // reads 1 below, not 2.
    EXPECT_EQ(b.put(path, {{"newWins", 2}, {"rank", 1}}).code(), 119);
    EXPECT_EQ(b.put(path, {{"myObjectId", idB}}).code(), 119);
    EXPECT_EQ(c.put(path, result).code(), 119);  // C has no challenge with A
    EXPECT_EQ(b.del(path).code(), 119);
    Answer got = a.get(path);
    EXPECT_EQ(got.result()["newWins"], 1);
    EXPECT_EQ(got.result()["rank"], 4);
    // A did not send myObjectId when creating the record, so this value was filled in by the
    // server.
    EXPECT_EQ(got.result()["myObjectId"], idA);
    EXPECT_EQ(got.result()["messages"], result["messages"]);
}

// The fields an opponent writes hold the shape the game writes: whole counts and a short list of texts
// (as JSON text or a list), never JSON text nested deep enough to crash the player's game at sign-in.
TEST_F(Access, TheResultFieldsKeepTheShapeTheGameWrites) {
    const std::string path = "/1/objects/userData/" + dataA;
    // The brackets balance, so this is well-formed JSON and only its depth gives a reason to
    // refuse it.
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    // Each text is acceptable by itself, which leaves their number as the reason for refusal.
    Json twentyOne = Json::array();
    for (int i = 0; i < 21; ++i) twentyOne.push_back("Your time of 31.50 beat B");
    // The rows are written to one record in this order. The third sets the messages to "[]" and
    // both counts to 0, and every row after it must be refused, so the final read expects exactly
    // those values. A count of 2.0 passes as whole while 1.5 does not, and 2^64-1 is too large for
    // a signed 64-bit integer.
    const struct {
        const char* what;
        Json fields;
        bool accepted;
    } cases[] = {
        {"the game's own results", {{"messages", "[\"Your time of 31.50 beat B\"]"}, {"newWins", 1}}, true},
        {"a list itself", {{"messages", Json::array({"a", "b"})}, {"newLosses", 2.0}}, true},
        {"an empty list", {{"messages", "[]"}, {"newWins", 0}, {"newLosses", 0}}, true},
        {"JSON text nested 200,000 deep", {{"messages", deep}}, false},
        {"a list nested in the list", {{"messages", "[[\"a\"]]"}}, false},
        {"a number in the list", {{"messages", "[1]"}}, false},
        {"text that is no list", {{"messages", "hello"}}, false},
        {"21 messages", {{"messages", twentyOne.dump()}}, false},
        {"a message of 301 characters", {{"messages", Json::array({std::string(301, 'x')}).dump()}}, false},
        {"a fraction", {{"newWins", 1.5}}, false},
        {"a negative count", {{"newLosses", -1}}, false},
        {"a count as text", {{"newWins", "3"}}, false},
        {"2^64-1", {{"newWins", 18446744073709551615ull}}, false},
    };
    challengeFromAto(idB);
    // Inside this loop c is the table row and hides the client of the same name; B does the
    // writing.
    for (const auto& c : cases) {
        Answer r = b.put(path, c.fields);
        EXPECT_EQ(r.ok(), c.accepted) << c.what << ": " << r.body.substr(0, 200);
        if (!c.accepted) {
            EXPECT_EQ(r.code(), 111) << c.what;
        }
    }
    // The owner is held to the same shape, at creation too.
    EXPECT_EQ(a.put(path, {{"messages", deep}}).code(), 111);
    EXPECT_EQ(a.post("/1/objects/userData", {{"messages", deep}}).code(), 111);
    Answer got = a.get(path);
    EXPECT_EQ(got.result()["messages"], "[]");
    EXPECT_EQ(got.result()["newWins"], 0);
}

TEST_F(Access, OnlyTheFriendOfTheOwnersOpenChallengeWritesTheResults) {
    std::string path = "/1/objects/userData/" + dataA;
    Json result = {{"messages", "[\"Your time of 31.50 lost to C\"]"}, {"newLosses", 1}};
    // The steps run in order on the same records, so challenges from earlier steps are still there
    // in later ones. In each step before sets the scene, then writer tries the same write to A's
    // record. The first two leave C as the creator, forged name or not, so A has opened no
    // challenge until the third.
    struct Step {
        const char* what;
        std::function<void()> before;
        Api* writer;
        bool accepted;
    } steps[] = {
        {"C names A as the friend of C's own challenge",
         [&] {
             c.post("/1/objects/Challenges", {{"friendObjId", idA}});
         },
         &c, false},
        {"C forges A as the creator",
         [&] {
             c.post("/1/objects/Challenges", {{"friendObjId", idC}, {"creatorObjId", idA}});
         },
         &c, false},
        {"A challenges C, still open", [&] { challengeFromAto(idC); }, &c, true},
        {"B is not that challenge's friend", [] {}, &b, false},
    };
    for (auto& step : steps) {
        step.before();
        EXPECT_EQ(step.writer->put(path, result).ok(), step.accepted) << step.what;
    }
    EXPECT_EQ(a.get(path).result()["newLosses"], 1);

    // Closed, by the friend's time or by its status: the friend's right ends with it.
    for (Json close : {Json{{"friendTime", 30.25}}, Json{{"status", "complete"}}}) {
        // Each round needs a new challenge because the one before it has been closed.
        std::string ch = challengeFromAto(idB);
        // Shows that B holds the right while the challenge is open, so the refusal further down
        // can only come from closing it.
        EXPECT_TRUE(b.put(path, {{"newWins", 1}}).ok()) << close.dump();
        ASSERT_TRUE(b.put("/1/objects/Challenges/" + ch, close).ok());
        Answer late = b.put(path, {{"newLosses", 99}});
        EXPECT_EQ(late.code(), 119) << close.dump() << late.body;
    }
    // The third step set this to 1, and neither attempt to write 99 got through.
    EXPECT_EQ(a.get(path).result()["newLosses"], 1);
}

TEST_F(Access, WritesNeedASession) {
    // This client does not sign up, so it has no session to send.
    Api anon = client();
    EXPECT_EQ(anon.post("/1/objects/userData", {{"name", "x"}}).code(), 209);
    EXPECT_EQ(anon.put("/1/objects/userData/" + dataA, {{"newWins", 5}}).code(), 209);
    EXPECT_EQ(anon.del("/1/objects/userData/" + dataA).code(), 209);
    EXPECT_TRUE(anon.get("/1/objects/userData/" + dataA).ok());  // reads only need the keys
}

TEST_F(Access, TheFixedRecordsAreKeptByTheServer) {
    EXPECT_EQ(a.put("/1/objects/connectionTest/connTest0001", {{"status", "down"}}).code(), 119);
    EXPECT_EQ(a.del("/1/objects/connectionTest/connTest0001").code(), 119);
    EXPECT_EQ(a.del("/1/objects/customerCount/custCount1").code(), 119);
    // Adding a record of this class is refused too, not just changing or deleting the fixed one.
    EXPECT_EQ(a.post("/1/objects/connectionTest", {{"status", "up"}}).code(), 119);
    EXPECT_EQ(a.get("/1/objects/connectionTest/connTest0001").result()["status"], "up");
}

TEST_F(Access, TheCustomerCountGrowsByOnePerRequest) {
    Api anon = client();  // local accounts are counted without an online session
    std::string path = "/1/objects/customerCount/custCount1";
    Answer first = anon.put(path, {{"trial", 1}});
    ASSERT_TRUE(first.ok()) << first.body;
    EXPECT_EQ(first.result()["trial"], 1);
    // The number sent is not stored: 999999 moves the count from 1 to 2, just as sending 1 moved
    // it from 0 to 1.
    EXPECT_TRUE(anon.put(path, {{"trial", 999999}}).ok());
    EXPECT_EQ(anon.get(path).result()["trial"], 2);
    // A second field or a count sent as text refuses the request, and neither attempt may add to
    // the count.
    EXPECT_EQ(anon.put(path, {{"trial", 3}, {"other", 1}}).code(), 119);
    EXPECT_EQ(anon.put(path, {{"trial", "3"}}).code(), 111);

    // Eight threads send five requests each, so 40 are added to the 2 already counted and the
    // total must be 42. Two requests that read the same old value and both stored its successor
    // would leave it lower.
    std::vector<std::thread> devices;
    for (int i = 0; i < 8; ++i)
        devices.emplace_back([&] {
            // Every thread makes its own client, so no client object is shared between threads.
            Api d = client();
            for (int k = 0; k < 5; ++k) EXPECT_TRUE(d.put(path, {{"trial", 3}}).ok());
        });
    // All threads must finish before the count is read, and before path, which they hold by
    // reference, goes out of scope.
    for (auto& t : devices) t.join();
    EXPECT_EQ(anon.get(path).result()["trial"], 42);
}

}  // namespace
}  // namespace backendtest
