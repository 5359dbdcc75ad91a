// Uploads, downloads and the deleteChallenge routine; the push relay.
#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

// Covers two services that hold things for clients: stored files and waiting push notifications.
// An upload needs a session, gets a name chosen by the server under dir_/files, can be fetched
// without keys, and is removed through the deleteChallenge routine by name or by id. A
// notification is posted for accounts or for push ids, waits on the server, and is handed out when
// a device polls with its own id. That poll has side effects: it registers the device to the
// signed-in account and takes what was waiting, so the order of fetch and post calls decides what
// the Push tests see.
class Files : public BackendTest {
  protected:
    // The bytes go as the raw request body, and the client's file name travels apart from them as
    // filename. The path can name a folder below /1/files.
    Answer upload(Api& who, const std::string& name, const std::string& type, const std::string& bytes,
                  const std::string& path = "/1/files") {
        return who.send("PUT", path, bytes, type, {{"filename", name}});
    }
};

TEST_F(Files, UploadStoresUnderAServerNameAndDownloads) {
    Api a = client();
    a.signUp("fin@example.com");
    static const char kZip[] = "PK\x03\x04 zip\0bytes";
    // The length is passed because the content has a zero byte in the middle: sizeof gives 15 with
    // the terminator, so 14 bytes are kept, where a plain C string would end after 8. The download
    // check then proves that binary data survives whole.
    std::string bytes(kZip, sizeof kZip - 1);
    Answer up = upload(a, "AbC123def.zip", "application/zip", bytes);
    ASSERT_TRUE(up.ok()) << up.body;
    std::string name = up.result()["file"];
    EXPECT_EQ(up.result()["name"], name);
    EXPECT_NE(name, "AbC123def.zip");
    // The client's name is kept as a part of the stored one, so the two differ but the original
    // can still be recognised.
    EXPECT_NE(name.find("AbC123def.zip"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "files" / name));

    httplib::Client web("127.0.0.1", port_);
    auto got = web.Get(("/files/" + name).c_str());  // the download address needs no keys
    ASSERT_TRUE(got);
    EXPECT_EQ(got->status, 200);
    EXPECT_EQ(got->body, bytes);
    EXPECT_EQ(got->get_header_value("Content-Type"), "application/zip");
    EXPECT_EQ(up.result()["url"], server_->baseUrl() + "/files/" + name);
    EXPECT_EQ(web.Get("/files/nothing-here.zip")->status, 404);
    // %2F decodes to a slash, so this asks for ../backend.db3, the database that lies right beside
    // the files folder. It must look like any missing file.
    EXPECT_EQ(web.Get("/files/..%2Fbackend.db3")->status, 404);
}

TEST_F(Files, AClientNameCannotLeaveTheFilesFolder) {
    Api a = client();
    a.signUp("gil@example.com");
    // Names that point elsewhere are cleaned rather than refused: the upload succeeds, and the
    // stored name has neither kind of slash.
    for (const char* evil : {"../../escape.txt", "..\\..\\escape.txt", "/etc/passwd.txt", ".hidden.txt"}) {
        Answer up = upload(a, evil, "text/plain", "x");
        ASSERT_TRUE(up.ok()) << up.body;
        std::string name = up.result()["file"];
        EXPECT_EQ(name.find('/'), std::string::npos) << evil;
        EXPECT_EQ(name.find('\\'), std::string::npos) << evil;
        EXPECT_TRUE(std::filesystem::exists(dir_ / "files" / name)) << evil;
    }
    // From dir_/files, "../../escape.txt" leads to the parent of dir_, so that is where a name
    // used as given would have landed.
    EXPECT_FALSE(std::filesystem::exists(dir_.parent_path() / "escape.txt"));
}

TEST_F(Files, UploadsNeedASessionAndAListedType) {
    Api anon = client();
    EXPECT_EQ(upload(anon, "a.zip", "application/zip", "x").code(), 209);
    Api a = client();
    a.signUp("hana@example.com");
    EXPECT_EQ(upload(a, "a.exe", "application/x-msdownload", "MZ").code(), 123);
    // A folder containing ".." is refused with 122, while a plain one such as pics is accepted.
    EXPECT_EQ(upload(a, "a.zip", "application/zip", "x", "/1/files/bad..dir").code(), 122);
    EXPECT_TRUE(upload(a, "a.png", "image/png", "x", "/1/files/pics").ok());
}

TEST_F(Files, DeleteChallengeKeepsItsSafeRules) {
    Api a = client(), b = client();
    a.signUp("ivy@example.com");
    b.signUp("jay@example.com");
    std::string one = upload(a, "one.zip", "application/zip", "1").result()["file"];
    Answer second = upload(a, "two.zip", "application/zip", "2");
    std::int64_t twoId = second.result()["id"];
    std::string two = second.result()["file"];

    // Code 122 covers a base folder other than files, even the real outbox, and a file name with a
    // path in it. A well-formed name or number that matches no file gives 101. The text "1 OR 1=1"
    // gives 111, as an id has to be a number and is not read up to its first non-digit.
    struct Case {
        Json input;
        int code;
    } refused[] = {
        {{{"fileName", one}, {"baseDir", "../files"}}, 122},
        {{{"fileName", one}, {"baseDir", "outbox"}}, 122},
        {{{"fileName", "../backend.db3"}, {"baseDir", "files"}}, 122},
        {{{"fileName", "sub/" + one}, {"baseDir", "files"}}, 122},
        {{{"fileName", "missing.zip"}, {"baseDir", "files"}}, 101},
        {{{"id", "1 OR 1=1"}}, 111},
        {{{"id", 999}}, 101},
    };
    for (const auto& c : refused)
        EXPECT_EQ(a.post("/1/code/deleteChallenge", c.input).code(), c.code) << c.input.dump();
    // Only the uploader may delete. This has to run while the file still exists, so that the
    // refusal is about the owner and not about a missing file.
    EXPECT_EQ(b.post("/1/code/deleteChallenge", {{"fileName", one}, {"baseDir", "files"}}).code(), 119);
    EXPECT_EQ(a.post("/1/code/noSuchRoutine", Json::object()).code(), 141);

    Answer byName = a.post("/1/code/deleteChallenge", {{"fileName", one}, {"baseDir", "files"}});
    ASSERT_TRUE(byName.ok()) << byName.body;
    // The two ways of deleting answer differently: by name the routine's name is joined to the
    // file name, by id the text is fixed.
    EXPECT_EQ(byName.result(), "deleteChallenge" + one);
    EXPECT_FALSE(std::filesystem::exists(dir_ / "files" / one));

    Answer byId = a.post("/1/code/deleteChallenge", {{"id", twoId}});
    ASSERT_TRUE(byId.ok()) << byId.body;
    EXPECT_EQ(byId.result(), "file deleted - all done");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "files" / two));
    EXPECT_TRUE(std::filesystem::exists(dir_ / "backend.db3"));
}

class Push : public BackendTest {
  protected:
    // A device signed in to `who` asks for what waits for it (and so takes it).
    Answer fetch(Api& who, const std::string& playerId) {
        return who.get("/1/push/pending?playerId=" + playerId);
    }
};

TEST_F(Push, NotificationsReachEachDeviceOfTheNamedAccountOnce) {
    Api kay = client(), lou = client(), louPhone = client();
    std::string sender = kay.signUp("kay@example.com");
    // The pushplayerId field given at sign-up already registers lou-desk, so this device needs no
    // poll before the post.
    std::string louId = lou.signUp("lou@example.com", "pw", {{"pushplayerId", "lou-desk"}});
    louPhone.signIn("lou@example.com", "pw");
    EXPECT_TRUE(fetch(louPhone, "lou-phone").result().empty());  // a signed-in poll registers its id
    Json note = {{"heading", "Quorvex Racing"},
                 {"content", "You've received a Normal Challenge Race from kay on Level 3."},
                 {"userIds", {louId}},
                 {"data", {{"goTo", "challenges"}}}};
    Answer posted = kay.post("/1/push/notifications", note);
    ASSERT_TRUE(posted.ok()) << posted.body;
    // Recipients counts devices, not accounts: the one named account has lou-desk and lou-phone.
    // Each has its own copy, so the desk taking its copy leaves the phone's in place.
    EXPECT_EQ(posted.result()["recipients"], 2);

    Answer first = fetch(lou, "lou-desk");
    ASSERT_TRUE(first.ok()) << first.body;
    ASSERT_EQ(first.result().size(), 1u);
    EXPECT_EQ(first.result()[0]["heading"], note["heading"]);
    EXPECT_EQ(first.result()[0]["content"], note["content"]);
    EXPECT_EQ(first.result()[0]["data"], note["data"]);
    EXPECT_EQ(first.result()[0]["sender"], sender);
    EXPECT_TRUE(fetch(lou, "lou-desk").result().empty());
    EXPECT_EQ(fetch(louPhone, "lou-phone").result().size(), 1u);
}

TEST_F(Push, PostingNeedsASessionAndTheSenderCannotBeForged) {
    Api anon = client(), a = client(), b = client();
    std::string idB = b.signUp("bea@example.com", "pw", {{"pushplayerId", "p1"}});
    Json note = {{"heading", "h"}, {"content", "c"}, {"userIds", {idB}}};
    EXPECT_EQ(anon.post("/1/push/notifications", note).code(), 209);
    std::string me = a.signUp("lee@example.com");
    // The posted sender is replaced with the id of the session's account, without refusing the
    // request.
    note["sender"] = "someone-else";
    ASSERT_TRUE(a.post("/1/push/notifications", note).ok());
    EXPECT_EQ(fetch(b, "p1").result()[0]["sender"], me);
}

TEST_F(Push, PendingNotificationsGoOnlyToTheAccountTheyAreFor) {
    Api a = client(), b = client(), c = client(), anon = client();
    a.signUp("ada@example.com");
    std::string idB = b.signUp("ben@example.com", "pw", {{"pushplayerId", "ben-phone"}});
    c.signUp("cat@example.com");
    ASSERT_TRUE(
        a.post("/1/push/notifications", {{"heading", "h"}, {"content", "for B"}, {"userIds", {idB}}}).ok());
    // A code of 0 stands for a successful but empty answer. A signed-in stranger who knows the
    // push id is therefore not told that it belongs to someone else or that something waits for
    // it.
    struct Case {
        const char* who;
        Api* asker;
        int code;
    } refused[] = {
        {"no session", &anon, 209},
        {"a session of another account", &c, 0},
        {"the sender", &a, 0},
    };
    for (const auto& r : refused) {
        Answer got = fetch(*r.asker, "ben-phone");
        if (r.code)
            EXPECT_EQ(got.code(), r.code) << r.who;
        else
            EXPECT_TRUE(got.ok() && got.result().empty()) << r.who << got.body;
    }
    // Nothing was taken by those asks: B's own device still finds it.
    Answer mine = fetch(b, "ben-phone");
    // This also shows that polling with another account's push id did not move the device to the
    // asker.
    ASSERT_EQ(mine.result().size(), 1u) << mine.body;
    EXPECT_EQ(mine.result()[0]["content"], "for B");
}

TEST_F(Push, APushIdNamedDirectlyReachesOnlyTheSendersOwnDevice) {
    Api a = client(), b = client();
    a.signUp("ari@example.com");
    b.signUp("bix@example.com", "pw", {{"pushplayerId", "bix-phone"}});
    EXPECT_TRUE(fetch(a, "ari-phone").result().empty());
    // The three ids are the sender's own device, one registered to another account, and one nobody
    // has used yet. The first and last are counted, which gives the 2 below.
    Json note = {{"heading", "h"}, {"content", "c"}, {"playerIds", {"ari-phone", "bix-phone", "new-device"}}};
    Answer sent = a.post("/1/push/notifications", note);
    ASSERT_TRUE(sent.ok()) << sent.body;
    EXPECT_EQ(sent.result()["recipients"], 2);  // not B's device
    EXPECT_TRUE(fetch(b, "bix-phone").result().empty());
    EXPECT_EQ(fetch(a, "ari-phone").result().size(), 1u);
    EXPECT_EQ(fetch(a, "new-device").result().size(), 1u);  // the first account signed in on it takes it
}

TEST_F(Push, MalformedNotificationsAreRefused) {
    Api a = client();
    // The account is signed in so that the refusals come from the content, with 111, and not from
    // a missing session, with 209.
    std::string me = a.signUp("mo@example.com");
    // In turn: no heading, no recipients, userIds as a bare string, a number among the ids, a
    // translated heading that is not text, and playerIds as a bare string.
    Json bad[] = {
        {{"content", "c"}, {"userIds", {me}}},
        {{"heading", "h"}, {"content", "c"}},
        {{"heading", "h"}, {"content", "c"}, {"userIds", me}},
        {{"heading", "h"}, {"content", "c"}, {"userIds", {1}}},
        {{"heading", {{"en", 5}}}, {"content", "c"}, {"userIds", {me}}},
        {{"heading", "h"}, {"content", "c"}, {"playerIds", "p"}},
    };
    for (const auto& b : bad) EXPECT_EQ(a.post("/1/push/notifications", b).code(), 111) << b.dump();
    EXPECT_EQ(a.get("/1/push/pending").code(), 111);
    // Heading and content may also be objects that map a language code to its text.
    Json languages = {{"heading", {{"en", "Hi"}}}, {"content", {{"en", "Text"}}}, {"userIds", {me}}};
    EXPECT_TRUE(a.post("/1/push/notifications", languages).ok());
}

}  // namespace
}  // namespace backendtest
