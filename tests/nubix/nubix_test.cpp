// Every operation of the backend client against the real backend on a free loopback port: sign-up,
// sign-in, save, query, files, routines and the session rules.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>

#include "app/nubix/mod_nubix.hpp"
#include "backend/server.hpp"
#include "engine/store/paths.hpp"
#include "tests/backend/loopback.hpp"
#include "tests/nubix/drain.hpp"

namespace {

using nlohmann::json;
using qv::NubixResponse;

// Sets the condition alone and leaves the query's other fields at their defaults.
qv::NubixQuery filter(json where) {
    qv::NubixQuery q;
    q.where = std::move(where);
    return q;
}

// Runs a real backend for each test, in a new folder and on a free port, with client_ already
// pointed at it. wait() turns the client's callback style into a plain call, and signUp() builds
// on it to give a test a registered, signed-in player. Tests that need a second player or a wrong
// key make another ModNubix on the same server.
class Nubix : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = backendtest::makeTempDir("qv-nubix");
        // No application id: the server then expects its host address, which is what the game sends.
        server_ = std::make_unique<backend::Server>(
            backendtest::loopbackSettings(dir_ / "backend", "", "nubix-test-key", "min"));
        // Comes before the client's init, which asks the running server for its address.
        server_->start();
        // As the game passes its settings: the host address with its scheme, and the client key.
        client_.init({server_->baseUrl(), "nubix-test-key"});
    }
    void TearDown() override {
        // The server goes first, so that it no longer uses the folder when the folder is deleted.
        server_.reset();
        std::filesystem::remove_all(dir_);
    }

    // Runs one operation and waits on the loop for its answer.
    template <class Start>
    NubixResponse wait(Start start) {
        // Filled by the callback, which runs while drainUntil empties the main queue. If nothing
        // arrives in time, the expectation fails and the caller gets an empty response.
        std::optional<NubixResponse> got;
        start([&](const NubixResponse& r, const engine::net::HttpEvent&) { got = r; });
        EXPECT_TRUE(nubixtest::drainUntil([&] { return got.has_value(); }));
        return got.value_or(NubixResponse{});
    }

    // Registers and signs in; returns the user's objectId.
    std::string signUp(qv::ModNubix& c, const std::string& email,
                       const std::string& password = "pa+ss word") {
        json fields = {{"email", email},
                       {"password", password},
                       {"name", email.substr(0, email.find('@'))},
                       {"FriendsList", "[]"},
                       {"authData", json::object()}};
        NubixResponse reg = wait([&](auto cb) { c.registerUser(fields, cb); });
        EXPECT_FALSE(reg.failed()) << reg.error.value_or("");
        // Registering is followed by a separate sign-in on the same client, which is what leaves
        // the session token in c.
        NubixResponse in = wait([&](auto cb) { c.loginUser(email, password, cb); });
        EXPECT_FALSE(in.failed()) << in.error.value_or("");
        // The id is taken from the sign-in's answer and is empty when the answer has none.
        return in.result.value("objectId", "");
    }

    std::filesystem::path dir_;
    std::unique_ptr<backend::Server> server_;
    qv::ModNubix client_;
};

TEST_F(Nubix, SignUpSignInSaveAndQuery) {
    std::string id = signUp(client_, "ann@example.com");
    ASSERT_FALSE(id.empty());
    // The sign-in's token is kept without setSessionToken.
    EXPECT_FALSE(client_.sessionToken().empty());
    // Takes no id: the server knows the user from the token that the sign-in left in the client.
    NubixResponse me = wait([&](auto cb) { client_.getMe(cb); });
    ASSERT_FALSE(me.failed()) << me.error.value_or("");
    EXPECT_EQ(me.requestType, "users");
    EXPECT_EQ(me.result["objectId"], id);
    EXPECT_EQ(me.result["FriendsList"], "[]");

    // The record and the user point at each other: myObjectId holds the user's id, and the update
    // below writes the record's id into the user as userDataObjId.
    NubixResponse made = wait([&](auto cb) {
        client_.createObject("userData",
                             {{"myObjectId", id}, {"name", "ann"}, {"messages", "[]"}, {"newWins", 0}}, cb);
    });
    ASSERT_FALSE(made.failed()) << made.error.value_or("");
    std::string dataId = made.result["objectId"];
    NubixResponse linked = wait([&](auto cb) {
        client_.updateUser({{"userDataObjId", dataId}, {"currency", 40}}, cb);
    });
    ASSERT_FALSE(linked.failed()) << linked.error.value_or("");
    // Sends rank alone. The read that follows still finds messages as "[]", so an update changes
    // the named fields and keeps the others.
    NubixResponse saved = wait([&](auto cb) { client_.updateObject("userData", dataId, {{"rank", 5}}, cb); });
    ASSERT_FALSE(saved.failed());

    NubixResponse got = wait([&](auto cb) { client_.getObject("userData", dataId, cb); });
    EXPECT_EQ(got.result["rank"], 5);
    EXPECT_EQ(got.result["messages"], "[]");
    NubixResponse user = wait([&](auto cb) { client_.getUser(id, cb); });
    EXPECT_EQ(user.result["userDataObjId"], dataId);
    EXPECT_EQ(user.result["currency"], 40);

    // Used twice: before the delete it finds the one record, after it none.
    qv::NubixQuery q{{{"myObjectId", {{"$eq", id}}}}, "-createdAt", 20};
    NubixResponse found = wait([&](auto cb) { client_.getObjects("userData", q, cb); });
    ASSERT_FALSE(found.failed()) << found.error.value_or("");
    ASSERT_EQ(found.result.size(), 1u);
    EXPECT_EQ(found.result[0]["objectId"], dataId);

    NubixResponse gone = wait([&](auto cb) { client_.deleteObject("userData", dataId, cb); });
    EXPECT_FALSE(gone.failed());
    NubixResponse none = wait([&](auto cb) { client_.getObjects("userData", q, cb); });
    // No match is an empty array, not an error. The type is checked as well because empty() is
    // also true for a JSON null, which a failed request would give.
    EXPECT_TRUE(none.result.is_array() && none.result.empty());
}

TEST_F(Nubix, AFilterWithQuotesSpacesAndTypedTextArrivesIntact) {
    signUp(client_, "bo@example.com");
    // The names hold quotes and spaces, characters with a meaning in a web address (+, & and =),
    // and a dot, which has one in a pattern.
    for (const char* name : {"Bo \"the\" Racer", "a+b & c=d", "dot.name"})
        ASSERT_FALSE(wait([&](auto cb) { client_.createObject("userData", {{"name", name}}, cb); }).failed());
    NubixResponse exact = wait([&](auto cb) {
        client_.getObjects("userData", filter({{"name", "Bo \"the\" Racer"}}), cb);
    });
    ASSERT_EQ(exact.result.size(), 1u);
    NubixResponse typed = wait([&](auto cb) {
        // The text becomes A\+B and, with the "i" option, finds "a+b & c=d". Unescaped, A+B would
        // mean one or more a's followed directly by a b, and would find nothing here.
        json where = {{"name", {{"$regex", qv::ModNubix::escapePattern("A+B")}, {"$options", "i"}}}};
        client_.getObjects("userData", filter(where), cb);
    });
    ASSERT_EQ(typed.result.size(), 1u) << typed.result.dump();
    EXPECT_EQ(typed.result[0]["name"], "a+b & c=d");
    // Escaped, the dot finds "dot.name" alone. Unescaped it stands for any character and would
    // find all three names.
    NubixResponse dot = wait([&](auto cb) {
        client_.getObjects("userData", filter({{"name", {{"$regex", qv::ModNubix::escapePattern(".")}}}}),
                           cb);
    });
    EXPECT_EQ(dot.result.size(), 1u);
}

TEST_F(Nubix, WrongPasswordGivesTheServersText) {
    signUp(client_, "cy@example.com", "right");
    // client_ already holds a token from signUp, so a fresh client is needed to show that a
    // refused sign-in leaves none behind.
    qv::ModNubix other;
    other.init({server_->baseUrl(), "nubix-test-key"});
    NubixResponse in = wait([&](auto cb) { other.loginUser("cy@example.com", "wrong", cb); });
    ASSERT_TRUE(in.failed());
    EXPECT_EQ(*in.error, "Invalid email or password.");
    EXPECT_EQ(in.errorCode, 101);
    EXPECT_TRUE(other.sessionToken().empty());
}

TEST_F(Nubix, SessionCallsStopWithoutAToken) {
    // 0 reads the user, 1 updates it and 2 signs out. Nobody has signed in during this test, so
    // the client has no token for any of them.
    for (auto op : {0, 1, 2}) {
        NubixResponse r = wait([&](auto cb) {
            if (op == 0) client_.getMe(cb);
            if (op == 1) client_.updateUser({{"rank", 1}}, cb);
            if (op == 2) client_.logoutUser(cb);
        });
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(*r.error, "Session token required. Log in.");
        // A request number of 0 marks a call that the client answered itself without sending it.
        EXPECT_EQ(r.requestId, 0u);
    }
    // A password reset needs no session, so here the empty address is what stops it.
    NubixResponse mail = wait([&](auto cb) { client_.requestPassword("", cb); });
    EXPECT_EQ(*mail.error, "Email address missing.");
    EXPECT_EQ(client_.pendingCount(), 0u);
}

// Before init names a host nothing goes out: each call answers an error through its callback, as a
// call without a session does, and no request is left pending.
TEST(NubixUnset, RequestsBeforeInitAreRefused) {
    qv::ModNubix unset;
    ASSERT_FALSE(unset.hasEndpoint());
    // Covers a query, a sign-in, a routine and an upload. The upload names a picture without a
    // folder, yet the error is about the address, so that check comes before any about the file.
    for (auto op : {0, 1, 2, 3}) {
        std::optional<NubixResponse> got;
        auto cb = [&](const NubixResponse& r, const engine::net::HttpEvent&) { got = r; };
        if (op == 0) unset.getObjects("Levels", {}, cb);
        if (op == 1) unset.loginUser("a@b.c", "pw", cb);
        if (op == 2) unset.run("rank", json::object(), cb);
        if (op == 3) unset.uploadFile({"pic.png", {}, {}}, cb);
        // drainUntil looks at the condition before it drains, so this works whether the callback
        // comes at once or through the queue.
        ASSERT_TRUE(nubixtest::drainUntil([&] { return got.has_value(); }));
        ASSERT_TRUE(got->failed()) << op;
        EXPECT_EQ(*got->error, "No backend address set.");
        EXPECT_EQ(got->requestId, 0u);
    }
    EXPECT_EQ(unset.pendingCount(), 0u);
    // Nothing is sent to this port; naming a host is enough for hasEndpoint() to become true.
    unset.init({"127.0.0.1:1", "key"});
    EXPECT_TRUE(unset.hasEndpoint());
}

TEST_F(Nubix, LogoutEndsTheSessionAndResetWritesAMessage) {
    signUp(client_, "dee+tag@example.com");
    NubixResponse out = wait([&](auto cb) { client_.logoutUser(cb); });
    ASSERT_FALSE(out.failed()) << out.error.value_or("");
    EXPECT_EQ(out.requestType, "logout");
    // The 209 comes from the server, so the client still sent its old token: signing out does not
    // clear it, and the test does so itself below. With no token the client would have refused the
    // call on its own.
    NubixResponse me = wait([&](auto cb) { client_.getMe(cb); });
    EXPECT_EQ(me.errorCode, 209);  // the server no longer knows the token
    client_.clearSessionToken();

    // Works without a session. An unencoded '+' in form data is read as a space, and the address
    // would then match no account.
    NubixResponse reset = wait([&](auto cb) { client_.requestPassword("dee+tag@example.com", cb); });
    ASSERT_FALSE(reset.failed()) << reset.error.value_or("");
    EXPECT_EQ(reset.requestType, "requestPasswordReset");
    EXPECT_FALSE(std::filesystem::is_empty(dir_ / "backend" / "outbox"));  // the '+' reached the server
}

TEST_F(Nubix, UploadRunsAndAnUnlistedTypeAnswersAnError) {
    signUp(client_, "eve@example.com");
    auto folder = dir_ / "docs";
    std::filesystem::create_directories(folder);
    // Large enough to give the upload some progress to report.
    std::ofstream(folder / "u1u2123456789.zip", std::ios::binary) << std::string(200000, 'z');
    std::ofstream(folder / "notes.exe", std::ios::binary) << "MZ";

    std::int64_t lastProgress = 0;
    NubixResponse up = wait([&](auto cb) {
        client_.uploadFile({"u1u2123456789.zip", folder, ""}, cb, [&](const qv::NubixProgress& p) {
            // Keeps the highest count reported, so the order of the reports does not matter.
            lastProgress = std::max(lastProgress, p.bytesTransferred);
        });
    });
    ASSERT_FALSE(up.failed()) << up.error.value_or("");
    EXPECT_EQ(up.requestType, "files");
    // The name under which the server stored the file comes from its answer. The check on disk and
    // the later delete both use it rather than the name that was sent.
    std::string stored = up.result["file"];
    EXPECT_TRUE(std::filesystem::exists(dir_ / "backend" / "files" / stored));
    EXPECT_GT(lastProgress, 0);

    // The file does exist in the folder, so its type is the reason for the refusal.
    NubixResponse refused = wait([&](auto cb) { client_.uploadFile({"notes.exe", folder, ""}, cb); });
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.errorCode, qv::kNubixUnsupportedFile);
    // .zip is a listed type, so the type is not what stops this one.
    NubixResponse climbing = wait([&](auto cb) { client_.uploadFile({"../escape.zip", folder, ""}, cb); });
    EXPECT_TRUE(climbing.failed());

    NubixResponse routine = wait([&](auto cb) {
        client_.run("deleteChallenge", {{"fileName", stored}, {"baseDir", "files"}}, cb);
    });
    ASSERT_FALSE(routine.failed()) << routine.error.value_or("");
    EXPECT_EQ(routine.requestType, "code");
    // This routine answers with a plain string: its own name followed directly by the file's.
    EXPECT_EQ(routine.result, "deleteChallenge" + stored);
}

TEST_F(Nubix, TheConnectionTestRecordAndAnotherPlayersRecord) {
    // Asked before anyone signs in: this record can be read with the client key alone.
    NubixResponse test = wait([&](auto cb) { client_.getObject("connectionTest", "connTest0001", cb); });
    ASSERT_FALSE(test.failed()) << test.error.value_or("");
    EXPECT_EQ(test.result["status"], "up");

    // Holds the id of fay's account, despite its name. client_ is signed in as fay and other as
    // gus.
    std::string ann = signUp(client_, "fay@example.com");
    qv::ModNubix other;
    other.init({server_->baseUrl(), "nubix-test-key"});
    signUp(other, "gus@example.com");
    // The same id is read through both clients. The email is missing when gus asks and present
    // when fay does, so the answer depends on whose token came with the request.
    NubixResponse look = wait([&](auto cb) { other.getUser(ann, cb); });
    EXPECT_EQ(look.result["name"], "fay");
    EXPECT_FALSE(look.result.contains("email")) << "another player's address is never answered";
    NubixResponse mine = wait([&](auto cb) { client_.getUser(ann, cb); });
    EXPECT_EQ(mine.result["email"], "fay@example.com");
    // B's client cannot write A's record: updateUser only ever names "me".
    NubixResponse own = wait([&](auto cb) { other.updateUser({{"rank", 9}}, cb); });
    EXPECT_FALSE(own.failed());
    NubixResponse annAgain = wait([&](auto cb) { client_.getMe(cb); });
    // fay's user never had a rank, so finding one here would mean that gus's update had landed on
    // the wrong account.
    EXPECT_FALSE(annAgain.result.contains("rank"));
}

TEST_F(Nubix, APushNamesTheFriendsAccountAndReachesTheFriendsDevice) {
    std::vector<std::string> tokens;
    // The listener keeps a reference to the local list, while client_ lives on after the test
    // body. It is therefore removed at the end.
    client_.setSessionListener([&](const std::string& token) { tokens.push_back(token); });
    NubixResponse refused = wait([&](auto cb) {
        client_.sendPush({"Quorvex Racing", "hi", {"someone"}, nullptr}, cb);
    });
    EXPECT_EQ(refused.errorCode, qv::kNubixRefused);

    std::string ann = signUp(client_, "hal@example.com");
    // One call so far, from the sign-in. Neither the refused push nor the registration reported a
    // token.
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0], client_.sessionToken());
    qv::ModNubix friendClient;
    friendClient.init({server_->baseUrl(), "nubix-test-key"});
    std::string ivy = signUp(friendClient, "ivy@example.com");
    // The friend stores the device's id in the friend's own user. The server can look it up there
    // when a push names the account.
    ASSERT_FALSE(wait([&](auto cb) {
                     friendClient.updateUser({{"pushplayerId", "ivy-device"}}, cb);
                 }).failed());

    // The receiver is given as ivy's account id, and the device's id appears nowhere in the
    // request.
    NubixResponse sent = wait([&](auto cb) {
        client_.sendPush(
            {"Quorvex Racing", "Hal has sent you a friend request.", {ivy}, {{"actionSelected", "id1"}}}, cb);
    });
    ASSERT_FALSE(sent.failed()) << sent.error.value_or("");
    EXPECT_EQ(sent.result["recipients"], 1);
    NubixResponse ownLook = wait([&](auto cb) { client_.getUser(ivy, cb); });
    EXPECT_FALSE(ownLook.result.contains("pushplayerId")) << "the sender never learns the friend's device";

    // Plays the friend's device with a plain HTTP client, so the three headers that ModNubix would
    // add have to be written out. The token is the friend's, not the sender's.
    httplib::Client device("127.0.0.1", server_->port());
    auto got = device.Get("/1/push/pending?playerId=ivy-device",
                          {{"X-Nubix-APP-ID", friendClient.appIdHeader()},
                           {"X-Nubix-API-KEY", "nubix-test-key"},
                           {"X-Nubix-Session-Token", friendClient.sessionToken()}});
    ASSERT_TRUE(got);
    json items = json::parse(got->body)["result"];
    ASSERT_EQ(items.size(), 1u) << got->body;
    // The sender is given as the account id of the player who was signed in on the sending client.
    EXPECT_EQ(items[0]["sender"], ann);
    EXPECT_EQ(items[0]["content"], "Hal has sent you a friend request.");
    EXPECT_EQ(items[0]["data"]["actionSelected"], "id1");

    // Clearing the token also calls the listener, with an empty string; that is the second entry
    // in the list.
    client_.clearSessionToken();
    ASSERT_EQ(tokens.size(), 2u);
    EXPECT_TRUE(tokens[1].empty());
    client_.setSessionListener(nullptr);
}

TEST_F(Nubix, WrongKeysAnswerTheServersError) {
    qv::ModNubix stranger;
    // The address is right and the key is the one thing wrong. The same record can be read with
    // the right key and no sign-in, so the refusal is about the key.
    stranger.init({server_->baseUrl(), "not-the-key"});
    NubixResponse r = wait([&](auto cb) { stranger.getObject("connectionTest", "connTest0001", cb); });
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.errorCode, 100);
}

}  // namespace
