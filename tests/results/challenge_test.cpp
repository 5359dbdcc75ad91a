// Friend challenges: issuing a run to a friend and settling a raced challenge, against the real backend on
// loopback with two accounts.
#include <filesystem>
#include <thread>

#include "app/nubix/mod_nubix.hpp"
#include "app/save/progress_sync.hpp"
#include "app/state/settings.hpp"
#include "backend/server.hpp"
#include "engine/store/database.hpp"
#include "results/challenges.hpp"
#include "results/results_scene.hpp"
#include "tests/nubix/drain.hpp"
#include "tests/results/results_fixture.hpp"
#include "tests/support/stored_object.hpp"

namespace qv::resultstest {
namespace {

using namespace qv::results;

// Plays friend challenges through a real backend running in the test process: Ann's run is sent as
// a stored record with its package, Bob races it, and the settle completes the record and reports
// back to Ann's user data. The client is one shared object whose session token decides who is
// acting, so the helpers switch the token and the globals together before each side's move.
// Answers arrive later through callbacks, so a test drains until the callback has run or the queue
// of pending settles is empty before it reads the outcome.
constexpr const char* kKey = "results-challenge-key";

// The id names the user, while dataId names that user's separate userData object, which holds the
// messages and the win and loss counts.
struct Account {
    std::string id, token, dataId;
};

class ChallengeTest : public ResultsTest {
  protected:
    ChallengeTest() {
        backend::Settings s;
        // Port 0 lets the system choose a free port, so the address is known only after start().
        // The client and the download address are therefore set up after it.
        s.port = 0;
        s.dataDir = h->dataDir() + "/backend";
        s.apiKey = kKey;
        s.passwordCost = *backend::passwordCostNamed("min");
        s.quiet = true;
        server = std::make_unique<backend::Server>(s);
        server->start();
        nubix.init({server->baseUrl(), kKey});
        appSettings().downloadAddress = server->baseUrl() + "/files/";
        ann = signUp("ann@example.com", "Ann");
        bob = signUp("bob@example.com", "Bob");
    }
    ~ChallengeTest() override {
        // Requests still in flight need the server to answer them, so they are drained before it
        // goes. The client outlives the fixture, and clearing its token keeps this test's session
        // out of the next one.
        nubixtest::drainUntil([] { return nubix.pendingCount() == 0; });
        nubix.clearSessionToken();
        server.reset();
    }

    // Turns a callback request into a blocking one by draining until the answer is stored. If none
    // comes, the test is marked as failed and an empty response is returned, so callers can still
    // read fields with their defaults.
    template <class Start>
    NubixResponse wait(Start start) {
        std::optional<NubixResponse> got;
        start([&](const NubixResponse& r, const engine::net::HttpEvent&) { got = r; });
        EXPECT_TRUE(nubixtest::drainUntil([&] { return got.has_value(); }));
        return got.value_or(NubixResponse{});
    }

    // Registering is followed by a login, whose session token is kept, and then by creating the
    // userData object under that session. The messages field holds JSON as text, so it starts as
    // the string "[]" and not as an array.
    Account signUp(const std::string& email, const std::string& name) {
        Account a;
        Json fields = {{"email", email}, {"password", "pw"}, {"name", name}, {"FriendsList", "[]"}};
        EXPECT_FALSE(wait([&](auto cb) { nubix.registerUser(fields, cb); }).failed());
        auto in = wait([&](auto cb) { nubix.loginUser(email, "pw", cb); });
        a.id = in.result.value("objectId", "");
        a.token = nubix.sessionToken();
        auto data = wait([&](auto cb) {
            nubix.createObject(
                "userData", {{"myObjectId", a.id}, {"messages", "[]"}, {"newWins", 0}, {"newLosses", 0}}, cb);
        });
        a.dataId = data.result.value("objectId", "");
        return a;
    }

    // The session decides what the backend permits, and the globals decide which ids the game
    // sends, so the two must change together. It also puts the player back online, which matters
    // to a test that wants to be offline.
    void as(const Account& a, const std::string& name) {
        nubix.setSessionToken(a.token);
        g().userId = a.id;
        g().userDataObjId = a.dataId;
        g().name = name;
        g().internetAvailable = 1;
        g().localPlay = g().localPlayHard = false;
    }

    FriendEntry friendEntry(const Account& a, const std::string& name) {
        FriendEntry f;
        f.friendsObjectId = a.id;
        f.name = name;
        f.pushplayerId = "push-" + name;
        f.rank = 40;  // held to 19
        f.xtremeLevel = 2;
        return f;
    }

    // Ann's challenge record to Bob, made as the results make it.
    std::string issueFromAnn(double seconds) {
        // Ann's session stays active afterwards, so a test that goes on as Bob has to switch
        // first.
        as(ann, "Ann");
        g().friendsList = {friendEntry(bob, "Bob")};
        g().challengeData.raceStyle = "Mirror";
        g().levelTime = seconds;
        g().currentLevel = 2;
        std::optional<IssueResult> got;
        issueChallenge(g(), g().friendsList[0], [&](const IssueResult& r) { got = r; });
        EXPECT_TRUE(nubixtest::drainUntil([&] { return got.has_value(); }));
        EXPECT_TRUE(got && got->issued);
        // The new record is looked up by its creator and the last match is taken. When nothing is
        // found the id is an empty string, which the caller can check.
        auto list = wait([&](auto cb) {
            nubix.getObjects("Challenges", {{{"creatorObjId", ann.id}}, "", 0}, cb);
        });
        return list.result.is_array() && !list.result.empty() ? list.result.back().value("objectId", "") : "";
    }

    // Bob's side after accepting it in the menu.
    void accept(const std::string& challengeId, double challengerTime) {
        as(bob, "Bob");
        auto& c = g().challengeData;
        // Issuing filled this same structure on Ann's side, so it is replaced whole before Bob's
        // values go in. Nothing is sent to the backend here: the record stays "new" until the race
        // is settled.
        c = ChallengeData{};
        c.challengeType = "PRC";
        c.challenger = "Ann";
        c.challengerId = ann.id;
        c.challengeTime = challengerTime;
        c.challengerPushId = "push-Ann";
        c.challengeTable = 1;
        c.raceStyle = "Mirror";
        c.activeChallenge = challengeId;
        g().challengeRace = true;
        g().mirrorLevel = true;
        g().bossTime = challengerTime;
    }

    // Reads the record from the backend each time, so a check sees what was stored and not the
    // game's own copy.
    Json challenge(const std::string& id) {
        return wait([&](auto cb) { nubix.getObject("Challenges", id, cb); }).result;
    }
    Json userDataOf(const Account& a) {
        return wait([&](auto cb) { nubix.getObject("userData", a.dataId, cb); }).result;
    }

    std::unique_ptr<backend::Server> server;
    Account ann, bob;
};

TEST_F(ChallengeTest, TheSentRunBecomesARecordAndItsPackageWithNoFilesLeftBehind) {
    const std::string id = issueFromAnn(61.25);
    ASSERT_FALSE(id.empty());
    const Json c = challenge(id);
    // Both names are stored with two spaces in front.
    EXPECT_EQ(c["creatorName"], "  Ann");
    EXPECT_EQ(c["friendName"], "  Bob");
    EXPECT_EQ(c["friendObjId"], bob.id);
    EXPECT_EQ(c["friendRank"], 19);
    EXPECT_EQ(c["creatorTime"], 61.25);
    EXPECT_EQ(c["status"], "new");
    EXPECT_EQ(c["raceStyle"], "Mirror");
    EXPECT_EQ(g().numChallenges, 1);
    for (const char* f : {"downloadLink", "fileName", "txtFileName", "fileToDelete", "createdAt", "timeZone",
                          "createdAtTime"})
        EXPECT_TRUE(c.contains(f)) << f;
    // The package's name begins with the creator's id followed directly by the friend's, so the
    // prefix is compared over the combined length of the two.
    const std::string base = c["txtFileName"].get<std::string>();
    EXPECT_EQ(base.substr(0, ann.id.size() + bob.id.size()), ann.id + bob.id);
    // Once the upload is through, neither the archive nor its text part may remain in the
    // documents folder.
    for (const auto& e : std::filesystem::directory_iterator(documents()))
        EXPECT_EQ(e.path().extension() == ".zip" || e.path().extension() == ".txt", false) << e.path();
    EXPECT_EQ(c["downloadLink"], server->baseUrl() + "/files/" + c["fileToDelete"].get<std::string>());
}

TEST_F(ChallengeTest, TheTwentiethChallengeIsTheLast) {
    as(ann, "Ann");
    g().friendsList = {friendEntry(bob, "Bob")};
    // One below the limit: the first send brings the count to 20, and the second must be refused
    // without raising it.
    g().numChallenges = 19;
    g().soloLevel = true;
    handOver(2, 70);
    enterAndSettle();
    ASSERT_TRUE(live(kChallengeButton));
    ASSERT_TRUE(tap(kChallengeButton));
    ASSERT_TRUE(tap("resultsFriendRow1"));
    ASSERT_TRUE(tap("resultsSendButton"));
    // Both sides have to move for the dialog to appear: draining brings in the backend's answers,
    // and the frame inside the condition lets the scene act on them.
    ASSERT_TRUE(nubixtest::drainUntil([&] {
        h->frames(1);
        return h->showsText("Challenge Issued!");
    }));
    EXPECT_EQ(g().numChallenges, 20);
    h->advance(200);  // the "Please wait..." cover fades
    ASSERT_TRUE(tap("resultsChallengeOk"));
    EXPECT_FALSE(h->showsText("Challenge Issued!"));
    ASSERT_TRUE(tap(kChallengeButton));
    ASSERT_TRUE(tap("resultsFriendRow1"));
    ASSERT_TRUE(tap("resultsSendButton"));
    // Checked straight after the tap with no draining, because the refusal at 20 is shown without
    // waiting for the backend.
    EXPECT_TRUE(h->showsText("Challenges Maxed Out"));
    EXPECT_EQ(g().numChallenges, 20);
}

TEST_F(ChallengeTest, TheFriendListSelectsOneFriendAtATime) {
    as(ann, "Ann");
    g().soloLevel = true;
    handOver(2, 70);
    enterAndSettle();
    nubixtest::drainUntil([] { return nubix.pendingCount() == 0; });  // the connection test's answer
    ASSERT_TRUE(tap(kChallengeButton));
    EXPECT_TRUE(h->showsText(" You don't have any friends yet..."));
    EXPECT_FALSE(h->find("resultsSendButton"));
    ASSERT_TRUE(tap("resultsFriendClose"));

    // The second entry carries Ann's own id under another name; selecting works on rows, so it
    // serves as a second friend. Its push id is removed next, and it can still be chosen.
    g().friendsList = {friendEntry(bob, "Bob"), friendEntry(ann, "Cy")};
    g().friendsList[1].pushplayerId.reset();
    ASSERT_TRUE(tap(kChallengeButton));
    ASSERT_TRUE(tap("resultsFriendRow1"));
    EXPECT_TRUE(h->find("resultsSendButton"));
    ASSERT_TRUE(tap("resultsFriendRow2"));  // one at a time: Bob stays the choice
    ASSERT_TRUE(tap("resultsFriendRow1"));  // Bob again: nobody
    EXPECT_FALSE(h->find("resultsSendButton"));
    ASSERT_TRUE(tap("resultsFriendRow2"));
    EXPECT_TRUE(h->find("resultsSendButton"));
    ASSERT_TRUE(tap("resultsFriendClose"));
    EXPECT_FALSE(h->find("resultsSendButton"));
    ASSERT_TRUE(tap(kChallengeButton));
    EXPECT_FALSE(h->find("resultsSendButton"));  // a new opening starts with none
}

TEST_F(ChallengeTest, ARefusedUploadLeavesNoRecordAndNoFile) {
    as(ann, "Ann");
    // The globals still say Ann while the client has no session, so the attempt starts as usual
    // and fails at the backend.
    nubix.clearSessionToken();  // the upload needs a session
    g().levelTime = 50;
    std::optional<IssueResult> got;
    issueChallenge(g(), friendEntry(bob, "Bob"), [&](const IssueResult& r) { got = r; });
    ASSERT_TRUE(nubixtest::drainUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->issued);
    EXPECT_EQ(got->title, "Challenge Not Sent");
    EXPECT_EQ(g().numChallenges, 0);
    // Put back before the lookup, since without a session an empty answer would not show that no
    // record was made.
    nubix.setSessionToken(ann.token);
    auto list = wait([&](auto cb) {
        nubix.getObjects("Challenges", {{{"creatorObjId", ann.id}}, "", 0}, cb);
    });
    EXPECT_TRUE(list.result.empty());
    for (const auto& e : std::filesystem::directory_iterator(documents()))
        EXPECT_FALSE(e.path().extension() == ".zip" || e.path().extension() == ".txt") << e.path();
}

TEST_F(ChallengeTest, SettlingAWinCompletesTheChallengeAndTellsTheChallengerOnce) {
    const std::string id = issueFromAnn(60);
    accept(id, 60);
    handOver(2, 55);
    // Three surges were used and one is left, so returning them gives 1 + 3 = 4, which fits within
    // the tank of 6.
    g().nitrosUsed = 3;
    g().car2Table.NITRO_TANK = 6;
    g().car2Table.NITRO_FILL = 1;
    const long long before = g().CURRENCY;
    enterAndSettle();
    EXPECT_EQ(text(kMessageText),
              "Congratulations!!!\n\nYou beat Ann's time of 60.00!!!\n\nReturning Surge used.");
    EXPECT_EQ(g().car2Table.NITRO_FILL, 4);
    EXPECT_EQ(g().CURRENCY, before + 500 + 50);  // the challenge bonus and the Mirror record
    // The player's own reward is already in place by now. The backend's part runs separately, and
    // its entry leaves the pending list when that is done.
    ASSERT_TRUE(nubixtest::drainUntil([&] { return pendingSettles(g()).empty(); }));
    const Json c = challenge(id);
    EXPECT_EQ(c["status"], "complete");
    EXPECT_EQ(c["friendTime"], 55);
    const Json data = userDataOf(ann);
    const Json messages = Json::parse(data["messages"].get<std::string>());
    ASSERT_EQ(messages.size(), 1u);
    // Written from the challenger's side: Bob's 55 beats Ann's 60, so her message speaks of a loss
    // and it is her newLosses that rises.
    EXPECT_EQ(messages[0],
              "Your time of 60.00 lost to Bob's time of 55.00 on a Level 2 Mirror Challenge, but you still "
              "earned 250 Rezur!");
    EXPECT_EQ(data["newLosses"], 1);
    EXPECT_EQ(data["newWins"], 0);

    // The same challenge again: refused by the backend, and not paid again here.
    auto again = wait([&](auto cb) {
        // Even a time of 1 is refused, because the challenge is no longer open.
        nubix.run("settleChallenge", {{"challengeId", id}, {"friendTime", 1}}, cb);
    });
    EXPECT_TRUE(again.failed());
    // A new visit for the same challenge, still held in the globals, goes through the local
    // verdict alone. It must pay nothing, and Ann's list must still hold a single message.
    Visit v = moduleLoad(g());
    v.levelTime = 50;
    settleOutcome(g(), v);
    EXPECT_EQ(v.bonusRezur, 0);
    EXPECT_EQ(v.message, "This challenge has already been settled.");
    EXPECT_EQ(Json::parse(userDataOf(ann)["messages"].get<std::string>()).size(), 1u);
}

// Messages text nested 200,000 deep, stored before the backend held the field to its shape: the settle
// neither crashes on it nor keeps it, and the challenger gets the one result.
TEST_F(ChallengeTest, ASettleOverDeepStoredMessagesLeavesOnlyItsOwnResult) {
    const std::string id = issueFromAnn(60);
    // Writes to the backend's database file directly, since the text has to be in place without
    // passing through the backend's own handling of the field. The value is balanced JSON, 400,000
    // characters long.
    testsupport::rewriteStoredObject(server->settings().dataDir / "backend.db3", ann.dataId, [](Json& data) {
        data["messages"] = std::string(200000, '[') + std::string(200000, ']');
    });
    accept(id, 60);
    handOver(2, 55);
    enterAndSettle();
    ASSERT_TRUE(nubixtest::drainUntil([&] { return pendingSettles(g()).empty(); }));
    EXPECT_EQ(challenge(id)["status"], "complete");
    const Json data = userDataOf(ann);
    EXPECT_EQ(Json::parse(data["messages"].get<std::string>()).size(), 1u);
    EXPECT_EQ(data["newLosses"], 1);
}

TEST_F(ChallengeTest, OnlyTheChallengedFriendMaySettleAndOnlyOnce) {
    const std::string id = issueFromAnn(60);
    as(ann, "Ann");  // the challenger herself
    // The record's creator is signed in here, and being part of the challenge is not enough: the
    // call fails and the status stays "new".
    auto own = wait([&](auto cb) {
        nubix.run("settleChallenge", {{"challengeId", id}, {"friendTime", 1}}, cb);
    });
    EXPECT_TRUE(own.failed());
    EXPECT_EQ(challenge(id)["status"], "new");

    as(bob, "Bob");
    // Sized before any request starts, because each callback keeps a reference to its slot and
    // growing the vector could move the slots. The four calls are sent without waiting between
    // them, and exactly one may succeed.
    std::vector<std::optional<NubixResponse>> got(4);
    for (auto& slot : got)
        nubix.run("settleChallenge", {{"challengeId", id}, {"friendTime", 60}},
                  [&slot](const NubixResponse& r, const engine::net::HttpEvent&) { slot = r; });
    ASSERT_TRUE(nubixtest::drainUntil(
        [&] { return std::all_of(got.begin(), got.end(), [](const auto& s) { return s.has_value(); }); }));
    EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const auto& s) { return !s->failed(); }), 1);
    const Json data = userDataOf(ann);
    EXPECT_EQ(data["newLosses"], 1);  // a tie counts as the challenger's loss
    EXPECT_EQ(Json::parse(data["messages"].get<std::string>()).size(), 1u);
}

TEST_F(ChallengeTest, AnOfflineSettleWaitsForTheNextAcceptedPush) {
    const std::string id = issueFromAnn(60);
    accept(id, 60);
    // Must come after accept(), which puts the player online. The flag holds back the game's own
    // settle, while the test's direct lookups still reach the backend.
    g().internetAvailable = 0;
    handOver(2, 70);
    Visit v = moduleLoad(g());
    openVisit(g(), v);
    results::judge(g(), v);
    // Bob's 70 loses to 60 and pays 250 at once, though the backend has not heard of it. The
    // challenge id waits in the pending list.
    EXPECT_EQ(v.bonusRezur, 250);
    EXPECT_EQ(pendingSettles(g()), std::vector<std::string>{id});
    EXPECT_EQ(challenge(id)["status"], "new");

    g().internetAvailable = 1;
    std::optional<bool> accepted;
    progressSync().nubixPush([&](bool ok) { accepted = ok; });
    // The push reports its own acceptance, and the waiting settle is a separate request, so both
    // are awaited before the record is read.
    ASSERT_TRUE(nubixtest::drainUntil([&] { return accepted.has_value() && pendingSettles(g()).empty(); }));
    EXPECT_TRUE(*accepted);
    EXPECT_EQ(challenge(id)["status"], "complete");
    // Ann's 60 beat Bob's 70, so this time her wins go up.
    EXPECT_EQ(userDataOf(ann)["newWins"], 1);
}

}  // namespace
}  // namespace qv::resultstest
