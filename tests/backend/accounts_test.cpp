// The account service: sign-up, sign-in, own and other records, updates, logout and password reset.
#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

// Drives the account routes over HTTP against the server the fixture runs, with its data folder in
// dir_ and its port in port_. Api clients act as separate devices: signUp and signIn leave a
// session token in the client, and the Answer of a later request is read through ok(), code() and
// result(). Refusals on the /1 routes are told by a code in the JSON body, while the /reset web
// page uses plain HTTP statuses. State lives in the server, so the order of requests within a test
// matters, above all where a password change, reset or logout ends sessions opened earlier.
class Accounts : public BackendTest {};

TEST_F(Accounts, SignUpSignInAndReadTheOwnRecord) {
    Api a = client();
    // FriendsList is a string that happens to hold JSON text, while authData is a real object. The
    // string "[]" is expected back below, so a server that parsed it into an array would fail the
    // test.
    Json fields = {{"name", "Ann"}, {"currency", 250}, {"FriendsList", "[]"}, {"authData", Json::object()}};
    std::string id = a.signUp("ann@example.com", "pa+ss/word=", fields);
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(a.token.empty());

    Answer me = a.get("/1/users/me");
    ASSERT_TRUE(me.ok()) << me.body;
    EXPECT_EQ(me.result()["objectId"], id);
    EXPECT_EQ(me.result()["name"], "Ann");
    EXPECT_EQ(me.result()["currency"], 250);
    EXPECT_EQ(me.result()["FriendsList"], "[]");
    EXPECT_TRUE(me.result().contains("createdAt"));
    EXPECT_TRUE(me.result().contains("updatedAt"));
    EXPECT_FALSE(me.result().contains("password"));
    EXPECT_FALSE(me.result().contains("sessionToken"));
}

TEST_F(Accounts, LoginAnswerCarriesTheRecordAndAToken) {
    Api a = client();
    a.signUp("bo@example.com");
    // The address is sent partly in capitals and comes back in lower case, so the lookup must
    // ignore case. signUp got no password here, so this login relies on the helper's default being
    // "secret pass".
    Answer in =
        a.post("/1/login", {{"email", "BO@example.com"}, {"password", backend::base64Encode("secret pass")}});
    ASSERT_TRUE(in.ok()) << in.body;
    EXPECT_EQ(in.result()["email"], "bo@example.com");
    std::string token = in.result()["sessionToken"];
    // Base64 carries 6 bits a character, so 256 bits need 43 characters without padding; 42 would
    // hold only 252.
    EXPECT_GE(token.size(), 43u);  // 256 bits
    EXPECT_NE(token, a.token);     // each sign-in opens its own session
}

TEST_F(Accounts, RefusedSignIns) {
    Api a = client();
    a.signUp("cy@example.com", "right one");
    // A wrong password and an unknown address share code 101, so the reply does not tell which
    // addresses have accounts. A missing password gives 201 and a missing address 204, while a
    // value of the wrong type, or a password that is not base64, gives 111.
    struct Case {
        Json body;
        int code;
    } cases[] = {
        {{{"email", "cy@example.com"}, {"password", backend::base64Encode("wrong one")}}, 101},
        {{{"email", "nobody@example.com"}, {"password", backend::base64Encode("right one")}}, 101},
        {{{"email", "cy@example.com"}}, 201},
        {{{"password", backend::base64Encode("right one")}}, 204},
        {{{"email", "cy@example.com"}, {"password", "not*base64"}}, 111},
        {{{"email", 7}, {"password", backend::base64Encode("x")}}, 111},
    };
    for (const auto& c : cases) {
        Answer r = a.post("/1/login", c.body);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.code(), c.code) << c.body.dump() << " -> " << r.body;
        EXPECT_FALSE(r.json.contains("result"));
    }
    // Credentials in an address are never accepted, even when right.
    Answer legacy = a.get("/1/login?email=cy@example.com&password=" + backend::base64Encode("right one"));
    EXPECT_EQ(legacy.code(), 119);
}

TEST_F(Accounts, DuplicateAddressIsRefused) {
    Api a = client();
    a.signUp("dee@example.com");
    Answer again =
        a.post("/1/users", {{"email", "Dee@Example.com"}, {"password", backend::base64Encode("x")}});
    EXPECT_EQ(again.code(), 203);
}

TEST_F(Accounts, GetUserAnswersAnotherRecordWithoutSecrets) {
    Api a = client(), b = client();
    std::string ida =
        a.signUp("eve@example.com", "pw", {{"rank", 4}, {"collectibles", "{\"extremeLevel\":2}"}});
    b.signUp("fay@example.com");
    Answer r = b.get("/1/users/" + ida);
    ASSERT_TRUE(r.ok()) << r.body;
    EXPECT_EQ(r.result()["rank"], 4);
    EXPECT_FALSE(r.result().contains("email")) << r.body;
    // Searching the raw body also catches a value nested inside another field, which the
    // contains() check on the top level would miss.
    EXPECT_EQ(r.body.find("eve@example.com"), std::string::npos);
    EXPECT_EQ(r.body.find("password"), std::string::npos);
    EXPECT_EQ(r.body.find("sessionToken"), std::string::npos);
    EXPECT_EQ(b.get("/1/users/NoSuchUser").code(), 101);
}

TEST_F(Accounts, UpdateMergesFieldsAndKeepsTheGamesDateRecord) {
    Api a = client();
    std::string id = a.signUp("gus@example.com", "pw", {{"currency", 5}, {"rank", 1}});
    Json date = {{"year", 2026}, {"month", 12}, {"day", 26}, {"hour", 9}, {"min", 1}, {"sec", 2}};
    // One body covers three rules: currency is replaced, the date object sent as updatedAt is
    // stored as it is instead of the server's own time, and a forged objectId is ignored without
    // failing the update. rank is left out and must keep its value of 1.
    Answer up = a.put("/1/users/me", {{"currency", 99}, {"updatedAt", date}, {"objectId", "forged"}});
    ASSERT_TRUE(up.ok()) << up.body;
    Answer me = a.get("/1/users/me");
    EXPECT_EQ(me.result()["currency"], 99);
    EXPECT_EQ(me.result()["rank"], 1);
    EXPECT_EQ(me.result()["updatedAt"], date);
    EXPECT_EQ(me.result()["objectId"], id);
}

TEST_F(Accounts, SessionIsRequiredAndEndsAtLogout) {
    Api a = client();
    EXPECT_EQ(a.get("/1/users/me").code(), 209);
    EXPECT_EQ(a.put("/1/users/me", {{"rank", 2}}).code(), 209);
    a.signUp("hal@example.com");
    ASSERT_TRUE(a.get("/1/logout").ok());
    EXPECT_EQ(a.get("/1/users/me").code(), 209);
    // A token that was never issued gets the same 209 as a missing or ended one.
    a.token = "made-up-token";
    EXPECT_EQ(a.get("/1/users/me").code(), 209);
}

TEST_F(Accounts, TheOldUpdatePathTakesOnlyTheOwnId) {
    Api a = client(), b = client();
    std::string ida = a.signUp("ida@example.com");
    std::string idb = b.signUp("jon@example.com");
    EXPECT_TRUE(b.put("/1/users/" + idb, {{"rank", 3}}).ok());
    EXPECT_EQ(b.put("/1/users/" + ida, {{"rank", 3}}).code(), 119);
    // A session token in the path must not stand in for an id, so even a live token of the other
    // account gets 119.
    EXPECT_EQ(b.put("/1/users/" + a.token, {{"rank", 3}}).code(), 119);
    // A 119 alone would not prove that nothing was written; the absent rank does.
    EXPECT_FALSE(a.get("/1/users/me").result().contains("rank"));
}

TEST_F(Accounts, PasswordChangeEndsOtherSessions) {
    Api a = client(), other = client();
    a.signUp("kim@example.com", "old");
    // This session must be opened before the change. Without it the client would have no token and
    // get 209 anyway, and the check below would show nothing.
    other.signIn("kim@example.com", "old");
    ASSERT_TRUE(a.put("/1/users/me", {{"password", backend::base64Encode("new")}}).ok());
    EXPECT_TRUE(a.get("/1/users/me").ok());
    EXPECT_EQ(other.get("/1/users/me").code(), 209);
    Answer oldLogin =
        a.post("/1/login", {{"email", "kim@example.com"}, {"password", backend::base64Encode("old")}});
    EXPECT_EQ(oldLogin.code(), 101);
    EXPECT_TRUE(
        other.post("/1/login", {{"email", "kim@example.com"}, {"password", backend::base64Encode("new")}})
            .ok());
}

TEST_F(Accounts, TheServerRefusesTheConfiguredAccountAtLogin) {
    Api a = client();
    std::string id = a.signUp("lou@example.com");
    // The id exists only after sign-up, so the setting has to be applied by a restart. The account
    // must survive that restart: an unknown address would answer 101 rather than the expected 119.
    adjust_ = [id](backend::Settings& s) { s.refusedUserId = id; };
    restartServer();
    Api again = client();
    Answer r = again.post("/1/login",
                          {{"email", "lou@example.com"}, {"password", backend::base64Encode("secret pass")}});
    EXPECT_EQ(r.code(), 119);
    EXPECT_FALSE(r.json.contains("result"));
}

// directory_iterator throws when the folder is missing, so callers rely on the outbox folder
// existing even before a message is written. The order of the paths is unspecified.
std::vector<std::filesystem::path> outbox(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> out;
    for (auto& e : std::filesystem::directory_iterator(dir / "outbox")) out.push_back(e.path());
    return out;
}

TEST_F(Accounts, PasswordResetWritesAMessageAndThePageSetsTheNewPassword) {
    Api a = client();
    a.signUp("max@example.com", "forgotten");
    Answer r = a.get("/1/requestPasswordReset?email=max@example.com");
    ASSERT_TRUE(r.ok()) << r.body;
    auto messages = outbox(dir_);
    ASSERT_EQ(messages.size(), 1u);
    std::string mail = readFile(messages[0]);
    EXPECT_NE(mail.find("To: max@example.com"), std::string::npos);
    EXPECT_EQ(mail.find("forgotten"), std::string::npos);
    auto at = mail.find("/reset?token=");
    // This has to stop the test when the link is missing: npos + 13 wraps to 12, and the substr
    // below would then take mail text from character 12 on as the token. The 13 is the length of
    // "/reset?token=", and the token runs up to the carriage return that ends its line.
    ASSERT_NE(at, std::string::npos);
    std::string token = mail.substr(at + 13, mail.find('\r', at) - at - 13);

    httplib::Client web("127.0.0.1", port_);
    auto form = web.Get(("/reset?token=" + token).c_str());
    ASSERT_TRUE(form);
    EXPECT_EQ(form->status, 200);
    EXPECT_NE(form->body.find("<form"), std::string::npos);

    // A mismatch must not use up the token, since the next post succeeds with the same one.
    auto mismatch =
        web.Post("/reset", "token=" + token + "&password=a&confirm=b", "application/x-www-form-urlencoded");
    EXPECT_EQ(mismatch->status, 400);
    // In a form body + stands for a space, so the password set here is "brand new", as the sign-in
    // below spells it.
    auto set = web.Post("/reset", "token=" + token + "&password=brand+new&confirm=brand+new",
                        "application/x-www-form-urlencoded");
    EXPECT_EQ(set->status, 200);
    EXPECT_EQ(a.get("/1/users/me").code(), 209);  // sessions end with the reset
    a.signIn("max@example.com", "brand new");
    EXPECT_FALSE(a.token.empty());

    auto reused =
        web.Post("/reset", "token=" + token + "&password=x&confirm=x", "application/x-www-form-urlencoded");
    EXPECT_EQ(reused->status, 400);  // one time only
}

TEST_F(Accounts, ResetRequestAnswersAlikeForUnknownAddressesAndNeedsOne) {
    Api a = client();
    EXPECT_TRUE(a.get("/1/requestPasswordReset?email=ghost@example.com").ok());
    // The reply is a success in both cases, so only the empty outbox shows that no message was
    // made for the unknown address.
    EXPECT_TRUE(outbox(dir_).empty());
    EXPECT_EQ(a.get("/1/requestPasswordReset?").code(), 204);
    httplib::Client web("127.0.0.1", port_);
    EXPECT_EQ(web.Get("/reset?token=bogus")->status, 400);
}

}  // namespace
}  // namespace backendtest
