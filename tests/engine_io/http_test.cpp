// HTTP against a loopback cpp-httplib server: methods, headers, bodies, files, progress, failures, cancel.
#include "engine/net/http.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "engine/store/files.hpp"
#include "engine/store/json.hpp"
#include "tests/engine_io/loopback_server.hpp"
#include "tests/engine_io/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace engine::net;
using engine::store::Json;

namespace {

// Runs the asynchronous HTTP client against a server on this machine, with a fresh server and
// folder for each test. A test fills in a RequestDef, and run() starts it and drains the event
// queue until the Ended event, returning the events in the order they came. Server handlers work
// on other threads: they read fileBody_, which is complete before the server starts, and wait on a
// gate guarded by gateMutex_. TearDown opens that gate before it stops the server, so a handler
// still held there can finish.
class IoHttp : public ::testing::Test {
  protected:
    void SetUp() override {
        // Sends back what the server received, so a test can compare it with what it meant to
        // send.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            Json out = {{"method", req.method},
                        {"body", req.body},
                        {"path", req.path},
                        {"x", req.get_header_value("X-Nubix-APP-ID")},
                        {"where", req.get_param_value("where")}};
            res.set_content(out.dump(), "application/json");
        };
        auto& s = server_.http();
        s.Get("/echo", echo);
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Patch("/echo", echo);
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("gone", "text/plain");
        });
        // The handler reads fileBody_ when a request arrives, not now, so filling it further down
        // is early enough.
        s.Get("/file", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(fileBody_, "application/zip");
        });
        s.Get("/redirect",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/file"); });
        s.Put("/upload", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::to_string(req.body.size()) + ":" + req.get_header_value("filename"),
                            "text/plain");
        });
        // Promises more bytes than it sends, so the client sees the connection drop mid-body.
        s.Get("/broken", [](const httplib::Request&, httplib::Response& res) {
            // The first call, at offset 0, sends 5000 of the promised 100000 bytes; the next one,
            // at offset 5000, returns false and the connection is dropped.
            res.set_content_provider(100000, "application/zip",
                                     [](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset > 0) return false;
                                         std::string part(5000, 'p');
                                         sink.write(part.data(), part.size());
                                         return true;
                                     });
        });
        s.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock<std::mutex> lock(gateMutex_);
            // The condition is tested before waiting, so a request that arrives after the gate was
            // opened does not hang.
            gate_.wait(lock, [&] { return released_; });
            res.set_content("late", "text/plain");
        });
        // A repeating alphabet rather than one letter, so that misplaced blocks can show up in the
        // comparison. It is built before start(), after which handlers may read it without a lock.
        for (int i = 0; i < 300000; ++i) fileBody_ += static_cast<char>('a' + i % 26);
        server_.start();
    }

    void TearDown() override {
        {
            // Without the lock, the flag could change between a handler's test and its wait, and
            // the wake-up would be lost.
            std::lock_guard<std::mutex> lock(gateMutex_);
            released_ = true;
        }
        gate_.notify_all();
        server_.stop();
    }

    // Runs one request to its Ended event and returns every event it got.
    std::vector<HttpEvent> run(RequestDef def) {
        std::vector<HttpEvent> events;
        bool ended = false;
        // The callback writes to locals of this function, so the queue is drained here until Ended
        // has set the flag.
        request(std::move(def), [&](const HttpEvent& e) {
            events.push_back(e);
            ended = e.phase == Phase::Ended;
        });
        EXPECT_TRUE(iotest::drainUntil([&] { return ended; }));
        return events;
    }

    // Gives a request to this test's own server; callers then set only the fields they care about.
    RequestDef def(const std::string& path, const std::string& method = "GET") {
        RequestDef d;
        d.url = server_.url(path);
        d.method = method;
        return d;
    }

    iotest::LoopbackServer server_;
    iotest::TempDir dir_;
    std::string fileBody_;
    std::mutex gateMutex_;
    std::condition_variable gate_;
    // Read and written only under gateMutex_.
    bool released_ = false;
};

}  // namespace

TEST_F(IoHttp, MethodsHeadersAndBodies) {
    for (std::string method : {"GET", "POST", "PUT", "DELETE", "PATCH"}) {
        RequestDef d = def("/echo", method);
        d.headers = {{"X-Nubix-APP-ID", "host-1"}, {"Content-Type", "application/json"}};
        d.body = R"({"k":"v"})";
        auto events = run(d);
        // With no progress asked for, a request yields a single event, the Ended one.
        ASSERT_EQ(events.size(), 1u) << method;
        const HttpEvent& e = events.back();
        EXPECT_FALSE(e.isError) << e.errorMessage;
        EXPECT_EQ(e.status, 200);
        Json answer = Json::parse(e.response);
        EXPECT_EQ(answer["method"], method);
        if (method != "GET") {  // cpp-httplib drops a GET's body; GetCarriesItsBody checks that one
            EXPECT_EQ(answer["body"], R"({"k":"v"})") << method;
        }
        EXPECT_EQ(answer["x"], "host-1");
    }
    auto plain = run(def("/echo"));
    EXPECT_EQ(Json::parse(plain.back().response)["body"], "");
    bool hasType = false;
    for (auto& [k, v] : plain.back().responseHeaders)
        hasType |= (k == "Content-Type" && v == "application/json");
    EXPECT_TRUE(hasType);
}

TEST_F(IoHttp, GetCarriesItsBody) {
    // This server answers with the method and the raw body, which makes a GET's body visible.
    iotest::RawEchoServer raw;
    RequestDef d;
    // The query and the body both carry an email, so the expected answer shows that the body was
    // sent in full and not replaced by the query.
    d.url = raw.url("/login?email=a");
    d.body = "email=a&password=cA==";
    auto e = run(d).back();
    EXPECT_FALSE(e.isError) << e.errorMessage;
    EXPECT_EQ(e.response, "GET email=a&password=cA==");
}

TEST_F(IoHttp, EscapedQueryArrivesIntact) {
    // The '&' is the hard part: left unescaped it would end the parameter after "o'neil ".
    const std::string where = R"({"name":{"$regex":"o'neil & co","$options":"i"}})";
    auto events = run(def("/echo?where=" + urlEscape(where)));
    EXPECT_EQ(Json::parse(events.back().response)["where"], where);
    // A space becomes %20 and not '+', the slash is escaped too, the two UTF-8 bytes of é give
    // %C3%A9, and '~' is left alone.
    EXPECT_EQ(urlEscape("a b/é~"), "a%20b%2F%C3%A9~");
    // "%zz" is not hexadecimal and "%4" is cut short; both are kept as they stand instead of
    // failing.
    EXPECT_EQ(urlUnescape("a%20b%2F%C3%A9~%zz%4"), "a b/é~%zz%4");
}

TEST_F(IoHttp, ErrorStatusIsAnAnswerNotAFailure) {
    auto e = run(def("/missing")).back();
    // isError is about the exchange itself. A 404 that arrived whole is an answer, with its status
    // and body filled in.
    EXPECT_FALSE(e.isError);
    EXPECT_EQ(e.status, 404);
    EXPECT_EQ(e.response, "gone");
}

TEST_F(IoHttp, DownloadGoesIntoTheFileWithProgress) {
    // The docs folder is not created here, so the download has to make it.
    fs::path target = dir_ / "docs" / "pkg.zip";
    RequestDef d = def("/redirect");
    d.responseFile = target;
    d.progress = ProgressKind::Download;
    auto events = run(d);
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().phase, Phase::Began);
    const HttpEvent& end = events.back();
    EXPECT_FALSE(end.isError) << end.errorMessage;
    // The redirect is followed: the status, the byte count and the file are those of /file, not of
    // the first answer.
    EXPECT_EQ(end.status, 200);
    ASSERT_TRUE(end.responseFile);
    EXPECT_EQ(*end.responseFile, target);
    EXPECT_EQ(end.bytesTransferred, static_cast<std::int64_t>(fileBody_.size()));
    EXPECT_EQ(engine::store::readFile(target).value(), fileBody_);
    // Starting at -1 allows a first report of 0 bytes; after that the count must grow with every
    // report.
    std::int64_t last = -1;
    for (const auto& e : events)
        if (e.phase == Phase::Progress) {
            EXPECT_GT(e.bytesTransferred, last);
            last = e.bytesTransferred;
        }
    // Nothing but the finished file may remain, so a partial file under another name would fail
    // here.
    EXPECT_EQ(engine::store::listDirectory(dir_ / "docs").value(), std::vector<std::string>{"pkg.zip"});
}

TEST_F(IoHttp, FailedDownloadsLeaveNoFile) {
    for (std::string path : {"/missing", "/broken"}) {
        // A new folder for each path, so the listing shows only what this one download left
        // behind.
        iotest::TempDir docs;
        RequestDef d = def(path);
        d.responseFile = docs / "pkg.zip";
        auto e = run(d).back();
        EXPECT_FALSE(e.responseFile) << path;
        EXPECT_TRUE(engine::store::listDirectory(docs.path()).value().empty()) << path;
        if (path == "/missing") {
            EXPECT_FALSE(e.isError);
            EXPECT_EQ(e.status, 404);
            // The body of an error page goes into response, although a file was asked for.
            EXPECT_EQ(e.response, "gone");
        }
        if (path == "/broken") {
            // Unlike the 404, a body that breaks off is a failure of the exchange, even though the
            // server had begun to answer.
            EXPECT_TRUE(e.isError);
            EXPECT_FALSE(e.errorMessage.empty());
        }
    }
}

TEST_F(IoHttp, UploadSendsTheFileWithProgressPhases) {
    fs::path file = dir_ / "c.zip";
    ASSERT_TRUE(engine::store::writeFileAtomic(file, std::string(200000, 'z')).ok());
    std::vector<HttpEvent> events;
    bool ended = false;
    upload(server_.url("/upload"), "PUT", file, {{"filename", "c.zip"}, {"Content-Type", "application/zip"}},
           [&](const HttpEvent& e) {
               events.push_back(e);
               ended = e.phase == Phase::Ended;
           });
    ASSERT_TRUE(iotest::drainUntil([&] { return ended; }));
    EXPECT_EQ(events.front().phase, Phase::Began);
    // The server answers with the body size it counted and the filename header, so this one string
    // confirms both.
    EXPECT_EQ(events.back().response, "200000:c.zip");
    // For an upload the count is of bytes sent, not of the 12-byte answer.
    EXPECT_EQ(events.back().bytesTransferred, 200000);
    bool sawProgress = false;
    for (const auto& e : events)
        if (e.phase == Phase::Progress) {
            sawProgress = true;
            EXPECT_LE(e.bytesTransferred, 200000);
        }
    EXPECT_TRUE(sawProgress);

    RequestDef missing = def("/upload", "PUT");
    // A file that cannot be read is reported through the callback like any other failure, and the
    // message names it.
    missing.bodyFile = dir_ / "none.zip";
    auto e = run(missing).back();
    EXPECT_TRUE(e.isError);
    EXPECT_NE(e.errorMessage.find("none.zip"), std::string::npos);
}

TEST_F(IoHttp, TimeoutRefusedAndBadInputEndInErrors) {
    RequestDef slow = def("/slow");
    // The gate on /slow stays shut until TearDown, so the 200 ms limit always runs out first.
    slow.timeoutMs = 200;
    auto timedOut = run(slow).back();
    EXPECT_TRUE(timedOut.isError);
    // -1 stands for no HTTP status received.
    EXPECT_EQ(timedOut.status, -1);
    // The first letter is left out so that "Timed out" and "timed out" both match.
    EXPECT_NE(timedOut.errorMessage.find("imed out"), std::string::npos) << timedOut.errorMessage;

    RequestDef refused;
    refused.url = "http://127.0.0.1:" + std::to_string(iotest::closedPort()) + "/x";
    auto r = run(refused).back();
    EXPECT_TRUE(r.isError);
    EXPECT_EQ(r.status, -1);
    EXPECT_FALSE(r.errorMessage.empty());

    RequestDef injected = def("/echo");
    // Sent as it is, the line break would end X-A and start a second header of the caller's
    // making, so the request has to be refused.
    injected.headers = {{"X-A", "v\r\nX-Injected: 1"}};
    auto i = run(injected).back();
    EXPECT_TRUE(i.isError);
    EXPECT_NE(i.errorMessage.find("refused header"), std::string::npos);

    // An empty address, other schemes and plain words must also end in an error event instead of
    // leaving the caller waiting.
    for (std::string url : {"", "file:///etc/passwd", "ftp://127.0.0.1/x", "not a url"}) {
        RequestDef bad;
        bad.url = url;
        EXPECT_TRUE(run(bad).back().isError) << url;
    }
    // Requests that failed must leave the pending list just as successful ones do.
    EXPECT_EQ(pendingRequests(), 0u);
}

TEST_F(IoHttp, CancelledRequestCallsNothingMore) {
    int calls = 0;
    // /slow cannot answer during the test, so the request is certain to be pending when it is
    // cancelled.
    RequestId id = request(def("/slow"), [&](const HttpEvent&) { ++calls; });
    EXPECT_EQ(pendingRequests(), 1u);
    cancel(id);
    cancel(id);        // twice is harmless
    cancel(id + 999);  // unknown too
    EXPECT_EQ(pendingRequests(), 0u);
    // A later request's answer passes through the same queue after anything the cancelled one might post.
    auto after = run(def("/echo")).back();
    EXPECT_EQ(after.status, 200);
    // A cancelled request does not even get an Ended event, so callers must not wait for one.
    EXPECT_EQ(calls, 0);
}
