// The answer table, upload media types and the endpoint, against a tiny loopback server that
// misbehaves on purpose, and without a network where none is needed.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <thread>

#include "app/nubix/mod_nubix.hpp"
#include "tests/nubix/drain.hpp"

namespace {

using nlohmann::json;
using qv::NubixResponse;

using nubixtest::drainUntil;

// Answers GET /1/objects/Row/<case> in the way the case names.
class Misbehaving : public ::testing::Test {
  protected:
    // Starts the server on a thread of its own and points two clients at it that differ in their
    // time-out. The port has to be bound before the clients are set up, since their address
    // contains it.
    void SetUp() override {
        // The pattern's one group catches the row name, which picks the misbehaviour. A name that
        // matches no branch would get an empty answer.
        http_.Get(R"(/1/objects/Row/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
            std::string c = req.matches[1];
            if (c == "silent") {
                std::unique_lock<std::mutex> lock(mutex_);
                // Holds the request open until TearDown sets release_. The condition is checked
                // again at each wake-up, so a spurious one does not let the answer out early.
                released_.wait(lock, [&] { return release_; });
                return;
            }
            // The four status cases send no body, so the client has just the number to go by.
            if (c == "missing") res.status = 404;
            if (c == "teapot") res.status = 418;
            if (c == "broken") res.status = 500;
            if (c == "gateway") res.status = 503;
            if (c == "empty") res.set_content("", "application/json");
            if (c == "null") res.set_content("null", "application/json");
            if (c == "html") res.set_content("<html>oops</html>", "text/html");
            // Sent with the ordinary success status: the client must find the error in the body.
            if (c == "error")
                res.set_content(R"({"error":"Object not found.","errorCode":101})", "application/json");
            if (c == "fine")
                res.set_content(R"({"result":{"objectId":"fine","status":"up"}})", "application/json");
            // The brackets balance, so this is well-formed JSON and nothing but its depth can be
            // the reason to refuse it.
            if (c == "deep")
                res.set_content("{\"result\":" + std::string(500000, '[') + std::string(500000, ']') + "}",
                                "application/json");
            // The comma joins both actions under the one if. The status is 302, yet the table
            // expects the body's [1] as a normal result.
            if (c == "redirect") res.set_content(R"({"result":[1]})", "application/json"), res.status = 302;
        });
        port_ = http_.bind_to_any_port("127.0.0.1");
        // The port is already bound, so the thread has only to listen. The loop after it waits for
        // the server to run, so that neither a request nor an early stop() comes before that.
        thread_ = std::thread([this] { http_.listen_after_bind(); });
        while (!http_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Only the silent row waits for the time-out; the others keep a long one so that a loaded
        // machine (a sanitizer run) cannot turn their answers into time-outs.
        client_.init({"127.0.0.1:" + std::to_string(port_), "key", false, false, 10000});
        // Used for the silent row, which gives up after 500 ms. Both clients' limits lie below the
        // 20 s of drainUntil, so a late answer shows up as the client's own time-out and not as a
        // failed wait.
        quick_.init({"127.0.0.1:" + std::to_string(port_), "key", false, false, 500});
    }
    void TearDown() override {
        {
            // Release first, then stop and join. A handler still waiting on the condition would
            // keep the server from finishing, and join() would never return.
            std::lock_guard<std::mutex> lock(mutex_);
            release_ = true;
        }
        released_.notify_all();
        http_.stop();
        thread_.join();
    }
    // Asks for one row and runs the main queue until the callback has filled the local result. If
    // no answer comes, the expectation fails with the row's name and an empty response is
    // returned, so the remaining rows still run.
    NubixResponse fetch(const std::string& c) {
        std::optional<NubixResponse> got;
        (c == "silent" ? quick_ : client_)
            .getObject("Row", c, [&](const NubixResponse& r, const engine::net::HttpEvent&) { got = r; });
        EXPECT_TRUE(drainUntil([&] { return got.has_value(); })) << c;
        return got.value_or(NubixResponse{});
    }

    httplib::Server http_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable released_;
    // Guarded by mutex_: the server's handler reads it while the test's thread sets it.
    bool release_ = false;
    qv::ModNubix client_;
    qv::ModNubix quick_;
};

TEST_F(Misbehaving, EveryRowOfTheAnswerTable) {
    // One expected answer. A success has a result, no error and a null code; a failure has a null
    // result, a text and a code. For "error" the text and the 101 come from the server's body,
    // while a status such as 418 is itself the code.
    struct Row {
        const char* c;
        json result;
        std::optional<std::string> error;
        json code;
    } rows[] = {
        {"silent", nullptr, "Timed out", -1},
        {"fine", {{"objectId", "fine"}, {"status", "up"}}, std::nullopt, nullptr},
        {"error", nullptr, "Object not found.", 101},
        {"empty", nullptr, "Server output missing.  Use nubix.output()", -99},
        {"null", nullptr, "Server output missing.  Use nubix.output()", -99},
        {"html", nullptr, "Data could not be decoded", -2},
        {"deep", nullptr, "Data could not be decoded", -2},  // nested 500,000 deep: refused, never built
        {"missing", nullptr, "Resource Not Found", 404},
        {"teapot", nullptr, "Resource Not Found", 418},
        {"broken", nullptr, "Server Error - Check Logs", 500},
        {"gateway", nullptr, "Server Error - Check Logs", 503},
        {"redirect", json::array({1}), std::nullopt, nullptr},
    };
    for (const auto& row : rows) {
        NubixResponse r = fetch(row.c);
        EXPECT_EQ(r.requestType, "objects") << row.c;
        EXPECT_EQ(r.result, row.result) << row.c;
        EXPECT_EQ(r.error, row.error) << row.c;
        EXPECT_EQ(r.errorCode, row.code) << row.c;
        // A request that really went out has a number other than 0, even when its answer is an
        // error.
        EXPECT_NE(r.requestId, 0u);
    }
    // Failed and timed-out requests must leave the pending list as well as answered ones.
    EXPECT_EQ(client_.pendingCount(), 0u);
    EXPECT_EQ(quick_.pendingCount(), 0u);
}

TEST(NubixAnswer, UploadMediaTypesInOrderAndAnyCase) {
    struct Case {
        const char* name;
        // No value means that the name has no listed type.
        std::optional<std::string> type;
    } cases[] = {
        {"a.txt", "text/plain"},         {"A.JPG", "image/jpeg"},           {"b.jpeg", "image/jpeg"},
        {"c.Png", "image/png"},          {"d.mov", "video/quicktime"},      {"e.mp4", "video/mp4"},
        {"f.m4v", "video/x-m4v"},        {"abc123.zip", "application/zip"}, {"g.docx", "application/msword"},
        {"h.xlsx", "application/excel"}, {"i.pdf", "application/pdf"},      {"notes.txt.zip", "text/plain"},
        {"run.exe", std::nullopt},       {"archive.tar.gz", std::nullopt},  {"", std::nullopt},
    };
    // "notes.txt.zip" gives text/plain although it ends in .zip, so the order of the types decides
    // and not the last extension. "archive.tar.gz" contains no listed one and gets nothing.
    for (const auto& c : cases) EXPECT_EQ(qv::uploadMediaType(c.name), c.type) << c.name;
}

TEST(NubixAnswer, PlainHttpOnlyToLoopback) {
    struct Case {
        std::string host;
        bool https;
        bool allowPlain;
        std::string base, appId;
    } cases[] = {
        {"127.0.0.1:8787", false, false, "http://127.0.0.1:8787/1/", "127.0.0.1:8787"},
        {"http://127.0.0.1:8787", false, false, "http://127.0.0.1:8787/1/", "127.0.0.1:8787"},
        {"http://localhost:9000/", false, false, "http://localhost:9000/1/", "localhost:9000"},
        {"[::1]:8787", false, false, "http://[::1]:8787/1/", "[::1]:8787"},
        {"api.example.com", false, false, "https://api.example.com/1/", "api.example.com"},
        {"http://api.example.com", false, false, "https://api.example.com/1/", "api.example.com"},
        {"http://api.example.com", false, true, "http://api.example.com/1/", "api.example.com"},
        {"https://127.0.0.1:8443", false, false, "https://127.0.0.1:8443/1/", "127.0.0.1:8443"},
        {"127.0.0.1:8787", true, false, "https://127.0.0.1:8787/1/", "127.0.0.1:8787"},
        {"127.evil.example.com", false, false, "https://127.evil.example.com/1/", "127.evil.example.com"},
    };
    for (const auto& c : cases) {
        auto e = qv::makeEndpoint(c.host, c.https, c.allowPlain);
        EXPECT_EQ(e.baseUrl, c.base) << c.host;
        EXPECT_EQ(e.appId, c.appId) << c.host;
    }
}

TEST(NubixAnswer, EscapedTextHasNoPatternCharactersLeft) {
    // In the C++ text "\\." is one backslash and a dot. The '@' has no meaning in a pattern and
    // stays bare.
    EXPECT_EQ(qv::ModNubix::escapePattern("a.b+c@x.com"), "a\\.b\\+c@x\\.com");
    // Closing brackets are escaped like opening ones, and the backslash itself is doubled.
    EXPECT_EQ(qv::ModNubix::escapePattern("(x)[y]{z}*?^$|\\"), "\\(x\\)\\[y\\]\\{z\\}\\*\\?\\^\\$\\|\\\\");
    EXPECT_EQ(qv::ModNubix::escapePattern("plain name"), "plain name");
}

}  // namespace
