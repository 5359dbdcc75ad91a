// Requests an attacker sends with the public keys or an ordinary session: hostile patterns, bodies past
// the limit however framed, requests hidden behind an unread body, the password-change race, forged
// log lines, and other players' private fields.
#include <iostream>
#include <mutex>
#include <optional>
#include <thread>

#include "tests/backend/fixture.hpp"
#include "tests/backend/wire.hpp"

namespace backendtest {
namespace {

// Exercises a live server on loopback through two channels: Api sends well-formed calls and parses
// the answers, while converse writes raw bytes, mostly built with request and keyLines, for
// framing that has to be exact. A fixture that needs other settings fills adjust_ and calls
// restartServer, because the base constructor has by then started a server without them. Clients
// are made after that restart, since each start asks for a free port and may get a new one. The
// data folder outlives the restart; the tests then compare error codes, record counts, log lines
// and whether the connection was closed.
std::string keyLines() {
    return std::string("X-Nubix-APP-ID: ") + kAppId + "\r\nX-Nubix-API-KEY: " + kApiKey + "\r\n";
}

// Content-Length comes from the body itself, so a body of {"a":1} announces 7. The extra text goes
// between other headers and must therefore be whole lines, each ending in \r\n. No Connection
// header is sent, so HTTP/1.1 keeps the connection open and a second request can follow in the
// same bytes.
std::string request(const std::string& head, const std::string& body, const std::string& extra = "") {
    return head + " HTTP/1.1\r\nHost: x\r\n" + keyLines() + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

using Hostile = BackendTest;

TEST_F(Hostile, PatternsAreAnsweredOrRefusedAndTheServerStaysUp) {
    Api a = client();
    a.signUp("rex@example.com");
    ASSERT_TRUE(a.post("/1/objects/X", {{"s", std::string(1 << 20, 'a')}}).ok());  // 1 MB of "a"
    ASSERT_TRUE(a.post("/1/objects/X", {{"s", "ab"}}).ok());
    // Negative, so that it cannot be taken for a count: finding 0 records is a valid outcome of an
    // accepted pattern.
    constexpr int kRefused = -1;
    // Counts refer to the two records above. (a|aa)*b finds 1, the "ab" record, as the long one
    // has no b; a{1000} finds 1, the long one; AB$ finds "ab" with option i and nothing without
    // it.
    struct Case {
        std::string pattern, options;
        int matches;  // records found, or kRefused
    } cases[] = {
        {"((a|b?){181}){181}", "", kRefused},  // nested repeats: crashed the POSIX compiler
        {"a{0,32767}", "", kRefused},          // a huge count: seconds and gigabytes to compile
        {"(((a{1,30}){1,30}){1,30})", "", kRefused},
        {"(a|aa)*b", "", 1},  // quadratic for a backtracking matcher
        {"(a*)*b", "", 1},
        {"(x+x+)+y", "", 0},
        {"(.*){1,1000}x", "", 0},
        {"(.*a){20}", "", 1},
        {"a{1000}", "", 1},
        {"AB$", "i", 1},
        {"AB$", "", 0},
        {std::string(300, 'a'), "", kRefused},  // over the length cap
        {"(a)\\1", "", kRefused},               // back-references
        {"(", "", kRefused},
    };
    Api anon = client();  // the public keys, no session
    for (const auto& c : cases) {
        Json cond = {{"$regex", c.pattern}};
        if (!c.options.empty()) cond["$options"] = c.options;
        // Indent -1 keeps the filter on one line, and the replace handler makes dump substitute
        // invalid UTF-8 where the default would throw.
        Answer r = anon.get("/1/objects/X?where=" +
                            escape(Json{{"s", cond}}.dump(-1, ' ', false, Json::error_handler_t::replace)));
        if (c.matches == kRefused) {
            EXPECT_EQ(r.code(), 102) << c.pattern.substr(0, 40) << " -> " << r.body.substr(0, 200);
        } else {
            // Fatal, because result() throws on an answer that holds no "result".
            ASSERT_TRUE(r.ok()) << c.pattern << " -> " << r.body.substr(0, 200);
            EXPECT_EQ(r.result().size(), static_cast<std::size_t>(c.matches)) << c.pattern;
        }
        // Asked after every pattern, so a server that stopped answering is tied to the pattern
        // that caused it.
        EXPECT_TRUE(anon.get("/1/objects/connectionTest/connTest0001").ok())
            << "after " << c.pattern.substr(0, 40);
    }
    // Each pattern may take the matcher's memory cap: a query holds at most eight.
    Json many = Json::array();
    // Nine different patterns, a0 to a8, so merging equal ones could not bring the count down.
    for (int i = 0; i < 9; ++i) many.push_back({{"s", {{"$regex", "a" + std::to_string(i)}}}});
    EXPECT_EQ(anon.get("/1/objects/X?where=" + escape(Json{{"$or", many}}.dump())).code(), 102);
    // Dropping a0 leaves eight, which must be accepted: the two queries stand on either side of
    // the cap.
    many.erase(many.begin());
    EXPECT_TRUE(anon.get("/1/objects/X?where=" + escape(Json{{"$or", many}}.dump())).ok());

    // The request as it was first sent, braces and quotes unescaped in the address: refused one way or
    // the other, and the server goes on.
    WireAnswer raw =
        converse(port_,
                 "GET /1/objects/X?where={\"s\":{\"$regex\":\"((a|b?){181}){181}\"}} HTTP/1.1\r\n"
                 "Host: x\r\n" +
                     keyLines() + "Connection: close\r\n\r\n");
    EXPECT_EQ(raw.answers(), 1) << raw.bytes;
    // Searches the text of the body without parsing it, so the check holds for a refusal that is
    // not JSON too.
    EXPECT_EQ(raw.firstBody().find("\"result\""), std::string::npos) << raw.bytes;
    EXPECT_TRUE(anon.get("/1/objects/connectionTest/connTest0001").ok());
}

// A small limit, so that bodies at it and past it stay quick to send.
class Framing : public BackendTest {
  protected:
    // Static and constexpr, so the settings lambda can read it without capturing anything.
    static constexpr std::size_t kLimit = 64 * 1024;
    Framing() {
        adjust_ = [](backend::Settings& s) { s.bodyLimit = kLimit; };
        restartServer();
        me.emplace(port_);
        me->signUp("fred@example.com");
    }
    // A whole header line, ready for the extra argument of request. The token is read at the call,
    // so text built earlier keeps the older token after a new sign-in.
    std::string session() const { return "X-Nubix-Session-Token: " + me->token + "\r\n"; }
    // A JSON body of exactly `size` bytes.
    static std::string jsonOfSize(std::size_t size) {
        // The frame takes 8 bytes, six for {"t":" and two for "}, so a size of 10 gives
        // {"t":"xx"}. The size must be at least 8, or the unsigned subtraction wraps around.
        return "{\"t\":\"" + std::string(size - 8, 'x') + "\"}";
    }
    // Reads the counter through a new client, so the state of the connection under test has no
    // influence on it.
    int trials() { return client().get("/1/objects/customerCount/custCount1").result()["trial"]; }

    // Optional because Api has no default constructor and the port to use is known only after the
    // restart in the constructor body.
    std::optional<Api> me;
};

TEST_F(Framing, EveryBodyIsHeldToTheLimit) {
    const std::string chunkedHead = "Transfer-Encoding: chunked\r\n";
    // The bytes are fixed while the table is built, so every case that sends a session carries the
    // token from the constructor's sign-in. The logout case belongs at the end: a case after it
    // would send a token whose session is over.
    struct Case {
        const char* what;
        std::string bytes;
        int status;
        int code;  // 0: a result
    } cases[] = {
        {"length-framed, at the limit", request("POST /1/objects/BigNotes", jsonOfSize(kLimit), session()),
         200, 0},
        {"length-framed, one past", request("POST /1/objects/BigNotes", jsonOfSize(kLimit + 1), session()),
         413, 413},
        {"upload, one past",
         request("PUT /1/files", std::string(kLimit + 1, 'x'),
                 session() + "Content-Type: text/plain\r\nfilename: a.txt\r\n"),
         413, 413},
        {"chunked, small",
         "POST /1/objects/BigNotes HTTP/1.1\r\nHost: x\r\n" + keyLines() + session() + chunkedHead +
             "\r\n7\r\n{\"a\":1}\r\n0\r\n\r\n",
         411, 411},
        {"chunked, 50 MB announced",
         "POST /1/objects/BigNotes HTTP/1.1\r\nHost: x\r\n" + keyLines() + session() + chunkedHead +
             "\r\n2FAF080\r\n" + std::string(4096, 'x'),
         411, 411},
        {"chunked upload",
         "PUT /1/files HTTP/1.1\r\nHost: x\r\n" + keyLines() + session() + chunkedHead +
             "Content-Type: text/plain\r\nfilename: b.txt\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         411, 411},
        {"compressed",
         request("POST /1/objects/BigNotes", "\x1f\x8b", session() + "Content-Encoding: gzip\r\n"), 415, 415},
        {"a length that is no number",
         "POST /1/objects/BigNotes HTTP/1.1\r\nHost: x\r\n" + keyLines() + session() +
             "Content-Length: 12abc\r\n\r\n{}",
         400, 107},
        {"form-encoded, past 8 KiB, within the limit",
         request("POST /1/objects/FormNotes", jsonOfSize(20000),
                 session() + "Content-Type: application/x-www-form-urlencoded\r\n"),
         200, 0},
        {"no length: an empty body",
         "POST /1/logout HTTP/1.1\r\nHost: x\r\n" + keyLines() + session() + "\r\n", 200, 0},
    };
    for (const auto& c : cases) {
        WireAnswer got = converse(port_, c.bytes, 1500);
        EXPECT_EQ(got.firstStatus(), c.status) << c.what << "\n" << got.bytes.substr(0, 300);
        // The non-throwing parse turns a body that is not JSON into a discarded value, for which
        // contains answers false.
        Json body = Json::parse(got.firstBody(), nullptr, false);
        if (c.code) {
            EXPECT_EQ(body.value("errorCode", 0), c.code) << c.what << ' ' << got.firstBody();
        } else {
            EXPECT_TRUE(body.contains("result")) << c.what << ' ' << got.firstBody();
        }
        // A refusal can leave body bytes unread on the connection. Kept open, it would have those
        // bytes taken for the start of the next request, so each refused case must end in a close.
        if (c.status != 200) {
            EXPECT_TRUE(got.closedByServer) << c.what;
        }
        me->signIn("fred@example.com", "secret pass");  // the logout case ends the session
    }
    // Shows that refusals left nothing behind: BigNotes holds just the body of exactly 65536
    // bytes, and FormNotes the one of 20000.
    EXPECT_EQ(me->get("/1/objects/BigNotes").result().size(), 1u);
    EXPECT_EQ(me->get("/1/objects/FormNotes").result().size(), 1u);
    // Both refused uploads must leave no file, not even a partial one. The folder has to exist, as
    // is_empty throws on a missing path.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "files"));
}

TEST_F(Framing, NothingAfterAnUnreadBodyIsServed) {
    // Counts one more local account when it runs: needs no session, so any hidden copy would show.
    const std::string hidden = request("PUT /1/objects/customerCount/custCount1", "{\"trial\":1}");
    // Stops before the blank line that ends the headers, so that each case can add its own
    // framing.
    const std::string get = "GET /1/objects/connectionTest/connTest0001 HTTP/1.1\r\nHost: x\r\n" + keyLines();
    struct Case {
        const char* what;
        std::string first;
    } cases[] = {
        {"a GET with a body by length", get + "Content-Length: 12\r\n\r\nwhere=%7B%7D"},
        {"the same after Connection: close",
         get + "Connection: close\r\nContent-Length: 12\r\n\r\nwhere=%7B%7D"},
        {"a GET with a chunked body", get + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n"},
        {"wrong keys with a body", "POST /1/objects/N HTTP/1.1\r\nHost: x\r\nContent-Length: 2\r\n\r\n{}"},
        {"an unknown path with a body", request("POST /1/nowhere", "{\"a\":1}")},
        {"a body past the limit", request("POST /1/objects/N", jsonOfSize(kLimit + 10), session())},
        {"a request line that does not parse", "GARBAGE\r\n\r\n"},
    };
    // The hidden request travels in the same bytes, directly behind the first. A server that went
    // on reading after its refusal would send a second answer and raise the counter to 1.
    for (const auto& c : cases) {
        WireAnswer got = converse(port_, c.first + hidden, 1500);
        EXPECT_EQ(got.answers(), 1) << c.what << "\n" << got.bytes.substr(0, 600);
        EXPECT_TRUE(got.closedByServer) << c.what;
        // Catches a hidden request that ran although its answer was not sent, which the count of
        // answers would miss.
        EXPECT_EQ(trials(), 0) << c.what;
    }
    // A request whose body was read leaves its connection sound for the next.
    WireAnswer sound = converse(port_, request("POST /1/objects/N", "{\"a\":1}", session()) + hidden, 1500);
    // The counterpart to the loop: here the hidden request is answered and counted. The zeros
    // above therefore mean that it was not run, not that it was malformed or refused.
    EXPECT_EQ(sound.answers(), 2) << sound.bytes;
    EXPECT_EQ(trials(), 1);
}

// Argon2id slow enough (a few milliseconds) that a sign-in overlaps a change.
class PasswordRace : public BackendTest {
  protected:
    PasswordRace() {
        // Replaces the "min" cost of the usual test settings, with which hashing might end before
        // the other request arrives.
        adjust_ = [](backend::Settings& s) { s.passwordCost = {2, 4u << 20}; };
        restartServer();
        owner.emplace(port_);
        // Sets the rule the rounds build on: password(n) is in force when round n starts, and the
        // round changes it to password(n + 1).
        owner->signUp(kEmail, password(0));
    }
    // Gives letters, digits and a hyphen only, so the value can stand in a form body without
    // URL-escaping.
    static std::string password(int n) { return "pass-" + std::to_string(n); }
    static constexpr const char* kEmail = "race@example.com";

    // The reset link's token of the newest outbox message.
    std::string resetToken() {
        EXPECT_TRUE(client().get(std::string("/1/requestPasswordReset?email=") + kEmail).ok());
        std::filesystem::path newest;
        // The greatest file name counts as the newest, which needs outbox names that sort in the
        // order they were written.
        for (auto& e : std::filesystem::directory_iterator(dir_ / "outbox"))
            if (newest.empty() || e.path().filename() > newest.filename()) newest = e.path();
        std::string mail = readFile(newest);
        // 13 is the length of "/reset?token=", so the position moves to the first character of the
        // token, which runs up to the carriage return ending that line.
        auto at = mail.find("/reset?token=") + 13;
        return mail.substr(at, mail.find('\r', at) - at);
    }

    std::optional<Api> owner;
};

TEST_F(PasswordRace, NoSessionMadeWithTheOldPasswordOutlivesAChangeOrAReset) {
    int round = 0, oldLoginsInWindow = 0;
    // Two ways of changing, six delays and three repeats make 36 rounds, each with its own pair of
    // passwords.
    for (bool viaReset : {false, true}) {
        // The delays move the sign-in across the change: at 0 ms the two start nearly together,
        // and longer ones let the change get further before the sign-in is sent.
        for (int delayMs : {0, 1, 2, 4, 8, 15}) {
            for (int rep = 0; rep < 3; ++rep, ++round) {
                const std::string oldPw = password(round), newPw = password(round + 1);
                // Fetched before the thread starts, so that asking for the mail takes no time out
                // of the window being tested.
                std::string token = viaReset ? resetToken() : "";
                // Captures locals of this round by reference, so the thread must be joined before
                // the round ends. Until then it alone uses owner.
                std::thread change([&] {
                    if (!viaReset) {
                        EXPECT_TRUE(
                            owner->put("/1/users/me", {{"password", backend::base64Encode(newPw)}}).ok());
                        return;
                    }
                    // A plain client, since Api would add the key headers and this form is posted
                    // without them.
                    httplib::Client web("127.0.0.1", port_);
                    auto r = web.Post("/reset", "token=" + token + "&password=" + newPw + "&confirm=" + newPw,
                                      "application/x-www-form-urlencoded");
                    EXPECT_TRUE(r && r->status == 200);
                });
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                // A separate client gives the sign-in its own connection and leaves the owner's
                // token alone.
                Api late = client();
                Answer in =
                    late.post("/1/login", {{"email", kEmail}, {"password", backend::base64Encode(oldPw)}});
                // The verdict has to wait for the change to finish, because a session from the old
                // password may still be valid before that.
                change.join();
                // Both outcomes are allowed. A refused sign-in came too late; an accepted one came
                // in time, and its session must now answer 209.
                if (in.ok()) {
                    ++oldLoginsInWindow;
                    late.token = in.result()["sessionToken"];
                    EXPECT_EQ(late.get("/1/users/me").code(), 209)
                        << (viaReset ? "reset" : "change") << " round " << round << " delay " << delayMs;
                }
                if (viaReset) {
                    owner->signIn(kEmail, newPw);  // a reset ends every session
                } else {
                    EXPECT_TRUE(owner->get("/1/users/me").ok()) << "the changing session stays";
                }
            }
        }
    }
    // After the loop round is 36, and password(36) is what the last round set.
    Api fresh = client();
    EXPECT_FALSE(fresh.signIn(kEmail, password(round)).empty());
    // Printed and not asserted, because it depends on timing. A count of 0 means that no sign-in
    // got in before the change, so the 209 check did not run.
    std::cout << "[ info ] sign-ins with the old password that came before the change: " << oldLoginsInWindow
              << " of " << round << "\n";
}

// A stream buffer the server's threads write the log into while the test reads it.
class Capture : public std::streambuf {
  public:
    // Returns a copy made under the lock, so the caller can search it while server threads go on
    // appending.
    std::string text() {
        std::lock_guard<std::mutex> lock(m_);
        return text_;
    }

  protected:
    // The class sets up no put area, so single characters arrive here one by one and longer runs
    // go to xsputn.
    int overflow(int c) override {
        std::lock_guard<std::mutex> lock(m_);
        if (c != EOF) text_.push_back(static_cast<char>(c));
        return c;
    }
    // Appends the whole run under one lock, so another thread cannot write into the middle of it.
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        std::lock_guard<std::mutex> lock(m_);
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }

  private:
    std::mutex m_;
    std::string text_;
};

class Logging : public BackendTest {
  protected:
    Logging() {
        adjust_ = [](backend::Settings& s) { s.quiet = false; };
        restartServer();
        // Comes after the restart, so text written to cerr while the server starts does not land
        // in the capture.
        old_ = std::cerr.rdbuf(&capture_);
    }
    ~Logging() override {
        // The server goes first, because its threads may still be writing to cerr. The old buffer
        // must then be back before capture_ is destroyed, or cerr would point at a dead object.
        server_.reset();
        std::cerr.rdbuf(old_);
    }
    // The log lines one raw request writes.
    std::vector<std::string> linesOf(const std::string& bytes) {
        // Remembers where the log stood, so that lines of earlier requests are left out of the
        // result.
        std::size_t before = capture_.text().size();
        converse(port_, bytes, 1000);
        // The log line may be written after the answer has been sent, so the loop polls for a
        // newline for up to 3 seconds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (capture_.text().find('\n', before) == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::string text = capture_.text().substr(before);
        std::vector<std::string> lines;
        // Takes only lines that have ended: from "one\ntwo" it returns "one" and leaves the rest
        // out.
        for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
            lines.push_back(text.substr(start, end - start));
        return lines;
    }

    Capture capture_;
    std::streambuf* old_ = nullptr;
};

TEST_F(Logging, LoggedPathsCannotStartALineOfTheirOwn) {
    auto get = [](const std::string& path) {
        return "GET " + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";
    };
    // %0A decodes to a line feed and must be logged as the four characters \x0a. A backslash is
    // doubled, so one sent in a path differs from an escape. The long path is cut to 200
    // characters, "/1/" and 197 letters, before the dots.
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;  // the whole line
    } cases[] = {
        {"encoded line breaks", get("/1/none%0APOST%20/1/forged%20200%0AGET%20/1/tail"),
         "GET /1/none\\x0aPOST /1/forged 200\\x0aGET /1/tail 200"},
        {"a carriage return", get("/1/x%0D%0APOST%20/1/forged"), "GET /1/x\\x0d\\x0aPOST /1/forged 200"},
        {"a terminal escape and a backslash", get("/1/%1B%5B2J%5C"), "GET /1/\\x1b[2J\\\\ 200"},
        {"bytes outside ASCII", get("/1/caf%C3%A9"), "GET /1/caf\\xc3\\xa9 200"},
        {"a long path", get("/1/" + std::string(3000, 'a')), "GET /1/" + std::string(197, 'a') + "... 200"},
        {"an unparsable request", "NOT A REQUEST\r\n\r\n", "unparsable request 400"},
    };
    // (Status 200: without keys, the key check answers these paths first.)
    for (const auto& c : cases) {
        auto lines = linesOf(c.bytes);
        // A line break that got through would make two lines here. Fatal, because lines[0] is read
        // next.
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_EQ(lines[0], c.expected) << c.what;
    }
}

class Privacy : public BackendTest {
  protected:
    // Gives Ann the same address and push id in her user record and in a userData record, and a
    // third person's address inside the text of FriendsList. Bob is the other account that reads
    // them.
    Privacy() {
        idA = a.signUp("ann@example.com", "pw",
                       {{"pushplayerId", "ann-phone"},
                        {"FriendsList", "[{\"friendsObjectId\":\"z\",\"email\":\"zed@example.com\"}]"}});
        b.signUp("bob@example.com");
        dataA =
            a.post(
                 "/1/objects/userData",
                 {{"name", "Ann"}, {"email", "ann@example.com"}, {"pushplayerId", "ann-phone"}, {"rank", 3}})
                .result()["objectId"];
    }
    // Searches the raw body, so a value is found under any field name and also inside a string
    // that itself holds JSON.
    static bool leaks(const Answer& r) {
        for (const char* secret : {"ann@example.com", "ann-phone", "zed@example.com"})
            if (r.body.find(secret) != std::string::npos) return true;
        return false;
    }

    // The base constructor has started the server by now, so port_ is set. There is no restart
    // here that could leave these clients with an old port.
    Api a = client(), b = client(), anon = client();
    std::string idA, dataA;
};

TEST_F(Privacy, AnotherAccountsRecordsComeWithoutAddressAndPushIds) {
    auto where = [](const Json& w) { return "/1/objects/userData?where=" + escape(w.dump()); };
    struct Read {
        const char* what;
        Api* who;
        std::string path;
        std::size_t records;  // 0: a single record
    } reads[] = {
        {"the user record, by another account", &b, "/1/users/" + idA, 0},
        {"the user record, without a session", &anon, "/1/users/" + idA, 0},
        {"the userData record", &b, "/1/objects/userData/" + dataA, 0},
        {"userData by myObjectId", &b, where({{"myObjectId", {{"$eq", idA}}}}), 1},
        {"every userData", &anon, "/1/objects/userData", 1},
        {"userData by the exact address", &b, where({{"email", "ann@example.com"}}), 1},
        {"the exact address as an escaped pattern, any case", &b,
         where({{"email", {{"$regex", "ANN@example\\.com"}, {"$options", "i"}}}}), 1},
    };
    for (const auto& r : reads) {
        Answer got = r.who->get(r.path);
        ASSERT_TRUE(got.ok()) << r.what << ' ' << got.body;
        // For a single record size() would count its fields, so the number is checked for lists
        // alone.
        if (r.records) {
            EXPECT_EQ(got.result().size(), r.records) << r.what;
            if (!got.result().empty()) {
                // The rank shows that the right record came back and that fields which are not
                // private still reach other accounts.
                EXPECT_EQ(got.result()[0]["rank"], 3) << r.what;
            }
        }
        EXPECT_FALSE(leaks(got)) << r.what << ' ' << got.body;
    }
    // No search can read an address or a push id out piece by piece: a pattern on them is either the
    // whole text, escaped, or refused; and nothing sorts by them.
    struct Search {
        Json where;
        // 0 differs from a refusal: the search runs and finds nothing. "ann-" gives 0 although the
        // stored id begins with it, while "ann-phone" gives 1.
        int found;  // -1: refused
    } searches[] = {
        {{{"email", {{"$regex", "^a"}}}}, -1},
        {{{"email", {{"$regex", "ann@.*"}, {"$options", "i"}}}}, -1},
        {{{"email", {{"$regex", "example"}, {"$options", "i"}}}}, 0},  // a part of it finds nothing
        {{{"pushplayerId", {{"$regex", "ann-"}}}}, 0},
        {{{"pushplayerId", {{"$regex", "ann-phone"}}}}, 1},
    };
    for (const auto& s : searches) {
        Answer got = b.get(where(s.where));
        if (s.found < 0) {
            EXPECT_EQ(got.code(), 102) << s.where.dump();
        } else {
            ASSERT_TRUE(got.ok()) << s.where.dump() << got.body;
            EXPECT_EQ(got.result().size(), static_cast<std::size_t>(s.found)) << s.where.dump();
            EXPECT_FALSE(leaks(got)) << s.where.dump();
        }
    }
    // The order of the records would tell how hidden values compare, so both directions are
    // refused.
    EXPECT_EQ(b.get("/1/objects/userData?order=email").code(), 102);
    EXPECT_EQ(b.get("/1/objects/userData?order=-pushplayerId").code(), 102);
    // The account's own come whole.
    Answer me = a.get("/1/users/me");
    EXPECT_EQ(me.result()["email"], "ann@example.com");
    EXPECT_EQ(me.result()["pushplayerId"], "ann-phone");
    EXPECT_TRUE(me.result().contains("FriendsList"));
    // Asks by record id and by account id, so the owner's full view is shown to depend on the
    // session, not on the /me path.
    EXPECT_EQ(a.get("/1/objects/userData/" + dataA).result()["email"], "ann@example.com");
    EXPECT_EQ(a.get("/1/users/" + idA).result()["pushplayerId"], "ann-phone");
}

TEST_F(Privacy, ObjectBodiesNeverStorePasswordsOrTokens) {
    Answer made = a.post("/1/objects/Notes", {{"password", "hunter2"}, {"sessionToken", "tok"}, {"keep", 1}});
    ASSERT_TRUE(made.ok()) << made.body;
    std::string path = "/1/objects/Notes/" + made.result()["objectId"].get<std::string>();
    // An update merges fields into the stored record, so it is a second way in for the two names
    // and is tried as well.
    ASSERT_TRUE(a.put(path, {{"password", "again"}, {"sessionToken", "tok2"}, {"more", 2}}).ok());
    Answer got = a.get(path);
    // The other fields are kept, so the two names are dropped from the body while the request
    // itself succeeds.
    EXPECT_EQ(got.result()["keep"], 1);
    EXPECT_EQ(got.result()["more"], 2);
    EXPECT_FALSE(got.result().contains("password"));
    EXPECT_FALSE(got.result().contains("sessionToken"));
    // Looks through the bytes of the database file, where a stored copy could lie without showing
    // in an answer.
    EXPECT_EQ(readFile(dir_ / "backend.db3").find("hunter2"), std::string::npos);
}

}  // namespace
}  // namespace backendtest
