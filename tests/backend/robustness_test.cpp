// Bad input, oversize bodies, broken connections, restarts and concurrent writers.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "tests/backend/fixture.hpp"

namespace backendtest {
namespace {

// These tests drive a running server over loopback, with the fixture's client for ordinary
// requests and raw() for bytes an HTTP library would not send. Tests of bad input look at the
// error code within the answer, and several then make a normal request to show that the server
// still works. The restart and concurrency tests write through the API and read everything back
// afterwards. A client is made anew after each restartServer(), and settings put in adjust_ are
// set before it.
class Robustness : public BackendTest {
  protected:
    // Sends raw bytes on a fresh connection and reads one whole answer, unless `closeEarly` leaves
    // at once.
    std::string raw(const std::string& bytes, bool closeEarly = false) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port_));
        inet_pton(AF_INET, "127.0.0.1", &addr.sin_addr);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that
        // would end the test process. The whole request is expected to go out in one call, so it
        // should stay small.
        EXPECT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
        std::string out;
        if (!closeEarly) {
            timeval tv{5, 0};
            // The time-out holds for each recv: after five silent seconds it returns -1, the loop
            // ends, and the caller gets what has come so far.
            setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            char buf[4096];
            ssize_t n;
            while ((n = recv(fd, buf, sizeof buf, 0)) > 0) {
                out.append(buf, static_cast<std::size_t>(n));
                auto end = out.find("\r\n\r\n");
                auto length = out.find("Content-Length: ");
                // The body starts 4 bytes after `end`, and 16 is the length of "Content-Length: ".
                // With `end` at 100 and a length of 20, reading stops once 124 bytes are in.
                // Without that header it goes on until the server closes or the time-out passes.
                if (end != std::string::npos && length != std::string::npos &&
                    out.size() >= end + 4 + std::stoul(out.substr(length + 16)))
                    break;
            }
        }
        close(fd);
        return out;
    }
    std::string keys() const {
        // Each header ends in its own line break, so the text fits between other headers; the
        // caller adds the blank line that ends them.
        return std::string("X-Nubix-APP-ID: ") + kAppId + "\r\nX-Nubix-API-KEY: " + kApiKey + "\r\n";
    }
};

TEST_F(Robustness, BadBodiesAnswerClearErrors) {
    Api a = client();
    // Signed up first, so that a missing session can't be the cause of a refusal.
    a.signUp("ned@example.com");
    // The list and the quoted text are valid JSON but not records. The last case is a well-formed
    // record, refused for its 70 nested lists alone.
    struct Case {
        std::string body;
        int code;
    } cases[] = {
        {"{\"name\": ", 107},
        {"[1, 2, 3]", 107},
        {"\"text\"", 107},
        {"not json at all", 107},
        {std::string(100000, '[') + std::string(100000, ']'), 107},
        {"{\"a\":" + std::string(70, '[') + std::string(70, ']') + "}", 107},
    };
    for (const auto& c : cases) {
        Answer r = a.send("POST", "/1/objects/userData", c.body);
        // These errors travel in the envelope under HTTP status 200, unlike unknown paths and
        // oversize bodies, where the status and the code agree.
        EXPECT_EQ(r.status, 200) << c.body.substr(0, 40);
        EXPECT_EQ(r.code(), c.code) << c.body.substr(0, 40) << " -> " << r.body;
        EXPECT_FALSE(r.error().empty());
    }
    EXPECT_TRUE(a.get("/1/users/me").ok());
}

TEST_F(Robustness, KeysAreCheckedOnEveryRequest) {
    httplib::Client http("127.0.0.1", port_);
    // No keys, one key missing, a wrong API key and a wrong app id must all give the same code
    // 100.
    httplib::Headers variants[] = {
        {},
        {{"X-Nubix-APP-ID", kAppId}},
        {{"X-Nubix-APP-ID", kAppId}, {"X-Nubix-API-KEY", "wrong"}},
        {{"X-Nubix-APP-ID", "other-app"}, {"X-Nubix-API-KEY", kApiKey}},
    };
    for (const auto& h : variants) {
        for (const char* path :
             {"/1/objects/connectionTest/connTest0001", "/1/users/me", "/1/push/pending?playerId=x"}) {
            auto r = http.Get(path, h);
            // A failed connection leaves `r` empty, so this has to stop the test before `r` is
            // dereferenced.
            ASSERT_TRUE(r);
            Json j = Json::parse(r->body, nullptr, false);
            EXPECT_EQ(j.value("errorCode", 0), 100) << path;
            EXPECT_FALSE(j.contains("result"));
        }
    }
    // Header names are matched without regard to case.
    auto ok = http.Get("/1/objects/connectionTest/connTest0001",
                       {{"x-nubix-app-id", kAppId}, {"x-nubix-api-key", kApiKey}});
    EXPECT_NE(ok->body.find("\"up\""), std::string::npos);
}

TEST_F(Robustness, UnknownPathsAndMethodsAnswerAnEnvelope) {
    Api a = client();
    // In turn: an unknown name under /1, a known path with a method it doesn't serve, a path
    // outside /1, and an object path with one segment too many.
    for (const auto& [method, path] :
         std::vector<std::pair<std::string, std::string>>{{"GET", "/1/nothing"},
                                                          {"DELETE", "/1/users/me"},
                                                          {"GET", "/elsewhere"},
                                                          {"POST", "/1/objects/a/b"}}) {
        Answer r = a.send(method, path, "{}");
        EXPECT_EQ(r.status, 404) << method << ' ' << path;
        EXPECT_EQ(r.code(), 404) << r.body;
    }
}

TEST_F(Robustness, AnOversizeBodyIsRefusedWithAnEnvelope) {
    // The running server was started without this limit, so it takes a restart to apply. The 20000
    // bytes sent below are well past 4096.
    adjust_ = [](backend::Settings& s) { s.bodyLimit = 4096; };
    restartServer();
    Api a = client();
    a.signUp("oz@example.com");
    Answer r = a.send("PUT", "/1/files", std::string(20000, 'x'), "text/plain", {{"filename", "big.txt"}});
    EXPECT_EQ(r.status, 413);
    EXPECT_EQ(r.code(), 413) << r.body;
    // The refused upload must leave no file behind, not even a partial one.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "files"));
    EXPECT_TRUE(a.get("/1/users/me").ok());
}

TEST_F(Robustness, AGetWithABodyAndATrailingQuestionMarkIsServed) {
    // Percent-decoded this is where={}. It is 12 bytes long, and a second request follows straight
    // after them on the same connection.
    std::string body = "where=%7B%7D";
    std::string answer =
        raw("GET /1/objects/connectionTest? HTTP/1.1\r\nHost: x\r\n" + keys() +
            "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            body + "GET /1/objects/connectionTest HTTP/1.1\r\nHost: x\r\n\r\n");
    // One answer, then the connection closes: the unread body is never taken for a request.
    EXPECT_NE(answer.find("HTTP/1.1 200"), std::string::npos);
    EXPECT_NE(answer.find("\"status\":\"up\""), std::string::npos);
    EXPECT_NE(answer.find("Connection: close"), std::string::npos);
    // The search starts at 5, past the "HTTP/1.1" that opens the first answer, so a hit would be a
    // second status line.
    EXPECT_EQ(answer.find("HTTP/1.1", 5), std::string::npos);
}

TEST_F(Robustness, TheServerSurvivesAClientThatLeavesMidRequest) {
    // 5000 bytes are announced and 5 are sent, so the server is left waiting for a body. The next
    // request breaks off within a header name.
    raw("PUT /1/objects/userData/x HTTP/1.1\r\nHost: x\r\n" + keys() + "Content-Length: 5000\r\n\r\n{\"a\":",
        true);
    raw("POST /1/users HTTP/1.1\r\nHost: x\r\n" + keys() + "Content-Le", true);
    Api a = client();
    EXPECT_TRUE(a.get("/1/objects/connectionTest/connTest0001").ok());
}

TEST_F(Robustness, ARestartKeepsEverything) {
    Api a = client();
    std::string id = a.signUp("pat@example.com", "keep me");
    std::string obj = a.post("/1/objects/userData", {{"name", "Pat"}, {"rank", 6}}).result()["objectId"];
    std::string file =
        a.send("PUT", "/1/files", "zipbytes", "application/zip", {{"filename", "p.zip"}}).result()["file"];
    // Sent by a client that never signed in: this class takes writes without a session.
    ASSERT_TRUE(client().put("/1/objects/customerCount/custCount1", {{"trial", 1}}).ok());
    std::string token = a.token;

    restartServer();
    Api again = client();
    again.token = token;  // the session outlives the restart
    EXPECT_EQ(again.get("/1/users/me").result()["objectId"], id);
    EXPECT_EQ(again.get("/1/objects/userData/" + obj).result()["rank"], 6);
    EXPECT_EQ(again.get("/1/objects/customerCount/custCount1").result()["trial"], 1);
    EXPECT_EQ(again.get("/1/objects/connectionTest/connTest0001").result()["status"], "up");
    // The file is fetched by a plain client, with neither keys nor a session.
    EXPECT_EQ(httplib::Client("127.0.0.1", port_).Get(("/files/" + file).c_str())->body, "zipbytes");
    Api fresh = client();
    EXPECT_EQ(fresh.signIn("pat@example.com", "keep me"), id);
}

TEST_F(Robustness, TwoClientsWritingAtOnceLoseNothing) {
    Api a = client();
    a.signUp("quinn@example.com");
    std::string obj = a.post("/1/objects/userData", {{"name", "Q"}}).result()["objectId"];
    constexpr int kWriters = 8, kRounds = 15;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            // Each thread has a client of its own and shares just the token and the record's id.
            Api mine = client();
            mine.token = a.token;
            for (int r = 0; r < kRounds; ++r) {
                // All writers update one record but each its own field, such as field3 for writer
                // 3. An update that wrote back a stale copy of the record would undo another
                // writer's field.
                EXPECT_TRUE(mine.put("/1/objects/userData/" + obj, {{"field" + std::to_string(w), r}}).ok());
                EXPECT_TRUE(
                    mine.post("/1/objects/Challenges", {{"friendObjId", "f"}, {"w", w}, {"r", r}}).ok());
            }
        });
    for (auto& t : writers) t.join();
    Json merged = a.get("/1/objects/userData/" + obj).result();
    // Rounds count from 0, so each field must end at 14.
    for (int w = 0; w < kWriters; ++w) EXPECT_EQ(merged["field" + std::to_string(w)], kRounds - 1) << w;
    // 8 writers with 15 rounds make 120 records. The request names no limit, so the default one
    // must let them all through.
    EXPECT_EQ(a.get("/1/objects/Challenges").result().size(), static_cast<std::size_t>(kWriters * kRounds));
}

}  // namespace
}  // namespace backendtest
