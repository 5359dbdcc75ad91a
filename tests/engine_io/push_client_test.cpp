// Push client against a loopback relay that answers in the backend's envelope.
#include "engine/net/push_client.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "engine/core/frame_hooks.hpp"
#include "engine/core/main_queue.hpp"
#include "engine/store/files.hpp"
#include "tests/engine_io/loopback_server.hpp"
#include "tests/engine_io/temp_dir.hpp"

using namespace engine::net;
using nlohmann::json;

namespace {

// Exercises the push client singleton against a small relay that hands out queued notifications
// and records posts. Relay handlers run on the server's threads, so they share the fixture's lists
// and counters under a mutex, while client callbacks run on the test thread when the main queue is
// drained. A test typically queues or posts something, triggers a poll directly or through
// simulated frames, then drains until the effect shows. The relay must be started before the
// client is configured, because the base URL needs its port.
class IoPush : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& s = relay_.http();
        // Both routes are registered before start(), so the server threads never see the handler
        // table change.
        s.Get("/1/push/pending", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++polls_;
            lastPollKey_ = req.get_header_value("X-Nubix-API-KEY");
            json list = json::array();
            // erase() returns the next position, so only the other branch steps forward. Entries
            // for other players stay queued.
            for (auto it = pending_.begin(); it != pending_.end();) {
                if (it->first == req.get_param_value("playerId")) {
                    list.push_back(it->second);
                    it = pending_.erase(it);
                } else {
                    ++it;
                }
            }
            // With nothing queued the answer is still {"result":[]}, and such an answer is enough
            // to register the client.
            res.set_content(json{{"result", list}}.dump(), "application/json");
        });
        s.Post("/1/push/notifications", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Recorded before the token check, so a refused post counts in posted_ as well.
            posted_.push_back(json::parse(req.body));
            // Overwritten by each post, so it holds the headers of the latest one only.
            postHeaders_ = {req.get_header_value("X-Nubix-APP-ID"), req.get_header_value("X-Nubix-API-KEY"),
                            req.get_header_value("X-Nubix-Session-Token")};
            // The refusal sets no HTTP error status, so the client can learn of it only from the
            // error field in the body.
            if (req.get_header_value("X-Nubix-Session-Token").empty())
                res.set_content(R"({"error":"Session token required. Log in.","errorCode":209})",
                                "application/json");
            else
                res.set_content(R"({"result":{"recipients":1}})", "application/json");
        });
        relay_.start();
        config_.baseUrl = relay_.url("/1/");
        config_.backendAppId = "127.0.0.1";
        config_.apiKey = "key-123";
        config_.playerIdFile = dir_ / "push-player-id";
        // The tests ask for polls themselves with pollNow(); the frame test sets its own interval.
        config_.pollIntervalMs = 0;
        client().configure(config_);
    }

    void TearDown() override {
        // The singleton outlives the fixture, so it is stopped before the relay and the handlers'
        // captured state go away.
        client().shutdown();
        relay_.stop();
    }

    PushClient& client() { return PushClient::instance(); }

    void queue(const std::string& playerId, json notification) {
        // A poll may be erasing from the same list on a relay thread.
        std::lock_guard<std::mutex> lock(mutex_);
        pending_.emplace_back(playerId, std::move(notification));
    }

    int polls() {
        std::lock_guard<std::mutex> lock(mutex_);
        return polls_;
    }

    iotest::LoopbackServer relay_;
    iotest::TempDir dir_;
    PushRelayConfig config_;
    std::mutex mutex_;
    std::vector<std::pair<std::string, json>> pending_;
    std::vector<json> posted_;
    std::vector<std::string> postHeaders_;
    std::string lastPollKey_;
    int polls_ = 0;
};

}  // namespace

TEST_F(IoPush, PlayerIdIsKeptAndReportedWithATokenOnceTheRelayAnswers) {
    std::vector<std::pair<std::string, std::string>> reports;
    client().init("8c0f0f0e-0000-4000-8000-000000000001", nullptr);
    // Set after init(), yet the handler still receives the first report. That one has an empty
    // token, because no poll has been answered yet.
    client().setIdsHandler(
        [&](const std::string& id, const std::string& token) { reports.emplace_back(id, token); });
    const std::string id = client().playerId();
    EXPECT_EQ(id.size(), 36u);
    // The id is on disk straight after init(), before any contact with the relay.
    EXPECT_EQ(engine::store::readFile(dir_ / "push-player-id").value(), id);
    ASSERT_TRUE(iotest::drainUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0], std::make_pair(id, std::string()));

    client().pollNow();
    ASSERT_TRUE(iotest::drainUntil([&] { return reports.size() == 2; }));
    // Once the relay has answered, the token reported is the player id itself.
    EXPECT_EQ(reports[1], std::make_pair(id, id));
    EXPECT_TRUE(client().registered());
    EXPECT_EQ(lastPollKey_, "key-123");

    // A new start on the same device keeps the id.
    client().shutdown();
    client().configure(config_);
    client().init("8c0f0f0e-0000-4000-8000-000000000001", nullptr);
    EXPECT_EQ(client().playerId(), id);
}

TEST_F(IoPush, IncomingNotificationsReachTheHandlerWithTheirData) {
    std::vector<PushNotification> got;
    client().init("app", [&](const PushNotification& n) { got.push_back(n); });
    const std::string me = client().playerId();
    queue(me, {{"id", 1},
               {"heading", "Quorvex Racing"},
               {"content", " Ann has sent you a friend request."},
               {"data", json::object()}});
    // Here heading and content are maps keyed by language, while the first notification uses plain
    // strings; both forms must arrive as plain text.
    queue(me, {{"id", 2},
               {"heading", {{"en", "Quorvex Racing"}}},
               {"content", {{"en", "challenge"}}},
               {"data", {{"actionSelected", "id1"}}}});
    // The relay filters on the playerId parameter, so this one stays queued as long as the poll
    // names the right player.
    queue("someone-else", {{"id", 3}, {"heading", "x"}, {"content", "not mine"}});
    client().pollNow();
    client().pollNow();  // one poll at a time
    ASSERT_TRUE(iotest::drainUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0].content, " Ann has sent you a friend request.");
    EXPECT_TRUE(got[0].data.is_null());  // an empty record means no additional data
    EXPECT_EQ(got[1].heading, "Quorvex Racing");
    EXPECT_EQ(got[1].content, "challenge");
    EXPECT_EQ(got[1].data["actionSelected"], "id1");
    // The id was the number 2 in the JSON and is delivered as text.
    EXPECT_EQ(got[1].id, "2");

    // Consumed: the next poll brings nothing again.
    int before = polls();
    client().pollNow();
    // The counter rises while the relay is still handling the request, so the wait also needs the
    // request to be finished on the client's side.
    ASSERT_TRUE(iotest::drainUntil([&] { return polls() > before && engine::net::pendingRequests() == 0; }));
    // Delivers whatever is still queued; otherwise a repeated notification could go unnoticed by
    // the size check.
    engine::MainQueue::instance().drain();
    EXPECT_EQ(got.size(), 2u);
}

TEST_F(IoPush, FrameTimeDrivesThePolling) {
    config_.pollIntervalMs = 1000;
    client().configure(config_);
    client().init("app", nullptr);
    // Each call advances the hooks by n frames of 1000/60 ms, about 16.67 ms, so the interval is
    // measured in simulated time and not by the clock.
    auto frames = [](int n) {
        for (int i = 0; i < n; ++i)
            engine::FrameHooks::instance().run(engine::FramePhase::Async, 1000.0 / 60);
    };
    frames(1);  // the first frame polls at once
    // Waits until the first answer has been handled, so that an open poll cannot hold back the
    // next one.
    ASSERT_TRUE(iotest::drainUntil([&] { return client().registered(); }));
    EXPECT_EQ(polls(), 1);
    // 30 frames add 500 ms, half the interval, so no second poll is due.
    frames(30);
    engine::MainQueue::instance().drain();
    EXPECT_EQ(polls(), 1);
    // Together with the 30 before, 61 frames make about 1016.7 ms. The one frame beyond 60 keeps
    // rounding in the sum from leaving it just short of 1000.
    frames(31);
    ASSERT_TRUE(iotest::drainUntil([&] { return polls() == 2 && pendingRequests() == 0; }));
}

TEST_F(IoPush, PostSendsTheNotificationWithTheBackendHeaders) {
    client().init("8c0f0f0e-0000-4000-8000-000000000001", nullptr);
    std::vector<std::pair<bool, std::string>> answers;
    auto listener = [&](bool ok, const std::string& message) { answers.emplace_back(ok, message); };

    // No session token is set yet, so the relay refuses, and its error text must reach the
    // listener unchanged.
    client().postNotification("Quorvex Racing", "hello", {"p1", "p2"}, nullptr, listener);
    ASSERT_TRUE(iotest::drainUntil([&] { return answers.size() == 1; }));
    EXPECT_FALSE(answers[0].first);
    EXPECT_EQ(answers[0].second, "Session token required. Log in.");

    // Takes effect on the next post without a new configure().
    client().setSessionToken("tok");
    client().postNotification("Quorvex Racing", "You tied.", {"p1"}, {{"actionSelected", "id1"}}, listener);
    ASSERT_TRUE(iotest::drainUntil([&] { return answers.size() == 2; }));
    EXPECT_TRUE(answers[1].first) << answers[1].second;
    ASSERT_EQ(posted_.size(), 2u);
    EXPECT_EQ(posted_[1]["heading"], "Quorvex Racing");
    EXPECT_EQ(posted_[1]["content"], "You tied.");
    EXPECT_EQ(posted_[1]["playerIds"], json::array({"p1"}));
    EXPECT_EQ(posted_[1]["data"]["actionSelected"], "id1");
    // Null data is left out of the body altogether, not sent as a null field.
    EXPECT_FALSE(posted_[0].contains("data"));
    EXPECT_EQ(postHeaders_, (std::vector<std::string>{"127.0.0.1", "key-123", "tok"}));

    // An empty recipient list fails before anything is sent: the listener hears false, and posted_
    // stays at 2.
    client().postNotification("h", "c", {}, nullptr, listener);
    ASSERT_TRUE(iotest::drainUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers[2].first);
    EXPECT_EQ(posted_.size(), 2u);
}

TEST_F(IoPush, UnreachableRelayLeavesTheDeviceUnregistered) {
    // The fixture's relay keeps running, but the client now points at a port where connections are
    // refused.
    config_.baseUrl = "http://127.0.0.1:" + std::to_string(iotest::closedPort()) + "/1/";
    client().configure(config_);
    std::vector<std::string> tokens;
    client().init("app", [](const PushNotification&) { FAIL(); });
    client().setIdsHandler([&](const std::string&, const std::string& token) { tokens.push_back(token); });
    client().pollNow();
    // Two separate things are awaited: the end of the failed poll and the report that follows
    // init().
    ASSERT_TRUE(iotest::drainUntil([&] { return pendingRequests() == 0 && !tokens.empty(); }));
    engine::MainQueue::instance().drain();
    EXPECT_FALSE(client().registered());
    // Exactly one report, with an empty token: a failed poll must not produce another.
    EXPECT_EQ(tokens, std::vector<std::string>{""});

    // A post that cannot connect must still call its listener, with a message, or the wait below
    // would run out.
    bool answered = false;
    client().postNotification("h", "c", {"p"}, nullptr, [&](bool ok, const std::string& message) {
        answered = true;
        EXPECT_FALSE(ok);
        EXPECT_FALSE(message.empty());
    });
    ASSERT_TRUE(iotest::drainUntil([&] { return answered; }));
}
